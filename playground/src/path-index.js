// Indexes a walk's steps for the views: the steps by row (to draw what is in view and to
// find a cell's visits) and the step that emitted each position of the command text.

/// The walk's steps: step i is (row, column, direction, count, text_begin, text_end) at
/// `steps[6 * i ...]`; the path starts at (0, 0) before step 0.
export class PathIndex {
  constructor(walk, row_count) {
    this.walk = walk;
    this.steps = walk.steps;
    this.count = walk.step_count;
    const steps = this.steps;
    const count = this.count;
    let rows = row_count;
    for (let i = 0; i < count; ++i) if (steps[6 * i] >= rows) rows = steps[6 * i] + 1;
    this.row_count = rows;
    // Counting sort of the steps by their row, keeping walk order within a row.
    const row_start = new Int32Array(rows + 1);
    for (let i = 0; i < count; ++i) row_start[steps[6 * i] + 1] += 1;
    for (let row = 0; row < rows; ++row) row_start[row + 1] += row_start[row];
    const by_row = new Int32Array(count);
    const next = row_start.slice(0, rows);
    for (let i = 0; i < count; ++i) by_row[next[steps[6 * i]]++] = i;
    const step_of_position = new Int32Array(walk.commands.length).fill(-1);
    for (let i = 0; i < count; ++i) {
      for (let p = steps[6 * i + 4], end = steps[6 * i + 5]; p < end; ++p) step_of_position[p] = i;
    }
    this.row_start = row_start;
    this.by_row = by_row;
    this.step_of_position = step_of_position;
  }

  row(step) { return this.steps[6 * step]; }
  column(step) { return this.steps[6 * step + 1]; }
  direction(step) { return this.steps[6 * step + 2]; }
  repeat(step) { return this.steps[6 * step + 3]; }
  text_begin(step) { return this.steps[6 * step + 4]; }
  text_end(step) { return this.steps[6 * step + 5]; }

  /// The cell a step comes from: the previous step's cell, or the start.
  from_row(step) { return step === 0 ? 0 : this.steps[6 * (step - 1)]; }
  from_column(step) { return step === 0 ? 0 : this.steps[6 * (step - 1) + 1]; }

  /// Steps whose cell lies in rows first..last, in walk order within each row.
  steps_in_rows(first, last) {
    const low = this.row_start[Math.max(0, Math.min(first, this.row_count))];
    const high = this.row_start[Math.max(0, Math.min(last + 1, this.row_count))];
    return this.by_row.subarray(low, high);
  }

  /// Every step onto the cell, in walk order.
  visits(row, column) {
    const found = [];
    for (const step of this.steps_in_rows(row, row)) {
      if (this.column(step) === column) found.push(step);
    }
    return found;
  }
}
