// The edited picture: its rows of bytes as the module's loader read them, and the edits a
// grid editor makes. A cell past the end of its row is blank.

const SPACE = 0x20;
const LINE_END = 0x0a;

export class Picture {
  constructor(rows = []) {
    this.rows = rows.map((row) => Uint8Array.from(row));
  }

  get row_count() {
    return this.rows.length;
  }

  get column_count() {
    let widest = 0;
    for (const row of this.rows) widest = Math.max(widest, row.length);
    return widest;
  }

  cell(row, column) {
    const line = this.rows[row];
    return line && column < line.length ? line[column] : SPACE;
  }

  /// The file the picture saves as: its rows, each ended by a line end, trailing blanks kept.
  to_bytes() {
    let size = 0;
    for (const row of this.rows) size += row.length + 1;
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const row of this.rows) {
      bytes.set(row, at);
      at += row.length;
      bytes[at++] = LINE_END;
    }
    return bytes;
  }

  ensure_row(row) {
    while (this.rows.length <= row) this.rows.push(new Uint8Array(0));
  }

  /// Writes `byte` at the cell, widening its row with blanks as needed.
  overwrite(row, column, byte) {
    this.ensure_row(row);
    let line = this.rows[row];
    if (column >= line.length) {
      const wider = new Uint8Array(column + 1).fill(SPACE);
      wider.set(line);
      line = wider;
    }
    line[column] = byte;
    this.rows[row] = line;
  }

  /// Inserts `byte` before the cell, moving the rest of the row right.
  insert(row, column, byte) {
    this.ensure_row(row);
    const line = this.rows[row];
    const start = Math.min(column, line.length);
    const wider = new Uint8Array(Math.max(line.length, column) + 1).fill(SPACE);
    wider.set(line.subarray(0, start));
    wider[column] = byte;
    wider.set(line.subarray(start), column + 1);
    this.rows[row] = wider;
  }

  /// Removes the cell, moving the rest of the row left.
  remove(row, column) {
    const line = this.rows[row];
    if (!line || column >= line.length) return;
    const narrower = new Uint8Array(line.length - 1);
    narrower.set(line.subarray(0, column));
    narrower.set(line.subarray(column + 1), column);
    this.rows[row] = narrower;
  }

  /// Splits the row at the cell (insert mode's Enter).
  split_row(row, column) {
    this.ensure_row(row);
    const line = this.rows[row];
    this.rows.splice(row, 1, line.slice(0, column), line.slice(Math.min(column, line.length)));
  }

  /// Joins the row with the one before it (insert mode's Backspace at a row's start).
  join_with_previous(row) {
    if (row <= 0 || row >= this.rows.length) return 0;
    const before = this.rows[row - 1];
    const joined = new Uint8Array(before.length + this.rows[row].length);
    joined.set(before);
    joined.set(this.rows[row], before.length);
    this.rows.splice(row - 1, 2, joined);
    return before.length;
  }
}
