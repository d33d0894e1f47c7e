// The picture as a monospace grid with its path drawn over it. Only the rows in view (and a
// margin) are in the document, so a picture of 10,000 rows costs what a screenful costs.
import { path_data, layer_of, cell_box, cell_center } from './path-svg.js';

// Rows drawn beyond the view on each side, so that a small scroll shows no gap.
const OVERSCAN_ROWS = 4;

/// What a byte looks like in the grid: printable ASCII as itself, anything else as a dot
/// that keeps the cell's width.
export function cell_glyph(byte) {
  return byte >= 0x21 && byte <= 0x7e ? String.fromCharCode(byte) : byte === 0x20 ? ' ' : '\u00b7';
}

export function row_text(row) {
  let text = '';
  for (const byte of row) text += cell_glyph(byte);
  return text;
}

function escape_html(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
}

export class GridView {
  constructor(scroller) {
    this.scroller = scroller;
    this.sizer = scroller.querySelector('.grid-sizer');
    this.rows_layer = scroller.querySelector('.grid-rows');
    this.svg = scroller.querySelector('.grid-path');
    this.path_layer = this.svg.querySelector('.path-layer');
    this.mark_layer = this.svg.querySelector('.mark-layer');
    this.light_layer = this.svg.querySelector('.light-layer');
    this.zoom = 1;
    this.geometry = this.measure();
    this.picture = null;
    this.index = null;
    this.walk = null;
    this.caret = { row: 0, column: 0 };
    this.breakpoints = new Set();
    this.lights = [];  // { row, column, kind }
    this.drawn_range = null;
    scroller.addEventListener('scroll', () => this.schedule());
    new ResizeObserver(() => this.schedule(true)).observe(scroller);
  }

  /// Draws the cells `zoom` times their normal size.
  set_zoom(zoom) {
    this.zoom = zoom;
    this.rows_layer.style.fontSize = `${14 * zoom}px`;
    this.rows_layer.style.lineHeight = `${18 * zoom}px`;
    this.geometry = this.measure();
    this.schedule(true);
  }

  /// The largest zoom up to 3 at which the whole picture fits the view, at least 1.
  fitting_zoom(rows, columns) {
    const base = { width: this.geometry.cell_width / this.zoom, height: this.geometry.cell_height / this.zoom };
    const fit = Math.min(this.scroller.clientWidth / ((columns + 2) * base.width), this.scroller.clientHeight / ((rows + 2) * base.height));
    return [3, 2, 1.5, 1].find((zoom) => zoom <= fit) || 1;
  }

  measure() {
    const probe = document.createElement('span');
    probe.className = 'grid-probe';
    probe.textContent = 'M'.repeat(100);
    this.rows_layer.appendChild(probe);
    const box = probe.getBoundingClientRect();
    probe.remove();
    return { cell_width: box.width / 100 || 8, cell_height: box.height || 16 };
  }

  /// Shows `picture` with the walk `index` (a PathIndex) over it.
  show(picture, index) {
    this.picture = picture;
    this.index = index;
    this.walk = index.walk;
    this.render();
  }

  schedule(force = false) {
    if (force) this.drawn_range = null;
    if (this.pending) return;
    this.pending = requestAnimationFrame(() => {
      this.pending = 0;
      this.render();
    });
  }

  visible_rows() {
    const { cell_height } = this.geometry;
    const first = Math.max(0, Math.floor(this.scroller.scrollTop / cell_height) - OVERSCAN_ROWS);
    const last = Math.ceil((this.scroller.scrollTop + this.scroller.clientHeight) / cell_height) + OVERSCAN_ROWS;
    return [first, last];
  }

  /// Redraws what is in view: the rows' text, the path's steps and the marks.
  render() {
    if (!this.picture) return;
    const { cell_width, cell_height } = this.geometry;
    const rows = Math.max(this.picture.row_count, this.index.row_count) + 2;
    const columns = Math.max(this.picture.column_count, 1) + 2;
    this.sizer.style.width = `${columns * cell_width}px`;
    this.sizer.style.height = `${rows * cell_height}px`;
    this.svg.setAttribute('width', columns * cell_width);
    this.svg.setAttribute('height', rows * cell_height);
    const [first, last_wanted] = this.visible_rows();
    const last = Math.min(last_wanted, rows);
    this.rows_layer.style.top = `${first * cell_height}px`;
    let text = '';
    for (let row = first; row < Math.min(last + 1, this.picture.row_count); ++row) {
      text += row_text(this.picture.rows[row]) + '\n';
    }
    // Most edits leave the rows in view as they were (or change one); equal text is not set again.
    if (text !== this.rows_text) this.rows_layer.textContent = this.rows_text = text;
    // A step is drawn when its cell is in view; the margin covers steps coming in from outside.
    this.draw_path(path_data(this.index, this.index.steps_in_rows(first, last), this.geometry));
    this.drawn_range = [first, last];
    this.render_marks();
    this.render_lights();
  }

  /// Sets the data of the path layer's elements in place, one element per name.
  draw_path(data) {
    this.path_elements ??= new Map();
    for (const [name, element] of this.path_elements) {
      if (!(name in data)) element.setAttribute('d', '');
    }
    let added = false;
    for (const [name, d] of Object.entries(data)) {
      let element = this.path_elements.get(name);
      if (!element) {
        element = document.createElementNS('http://www.w3.org/2000/svg', 'path');
        element.setAttribute('class', name);
        this.path_elements.set(name, element);
        added = true;
      }
      element.setAttribute('d', d);
    }
    if (added) {
      const ordered = [...this.path_elements.entries()].sort(([a], [b]) => layer_of(a) - layer_of(b));
      for (const [, element] of ordered) this.path_layer.appendChild(element);
    }
  }

  render_marks() {
    const g = this.geometry;
    let markup = cell_box(g, 0, 0, 'start-mark', 'data-row="0" data-column="0"');
    const cells = this.walk.ending_cells;
    if (this.walk.ending === 1 && cells.length >= 2) {
      const [fork_row, fork_column] = [cells[0], cells[1]];
      const [x1, y1] = cell_center(g, fork_row, fork_column);
      for (let i = 2; i + 1 < cells.length; i += 2) {
        const [x2, y2] = cell_center(g, cells[i], cells[i + 1]);
        markup += `<line class="fork-way" x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}"/>`;
        markup += cell_box(g, cells[i], cells[i + 1], 'fork-way-cell', `data-row="${cells[i]}" data-column="${cells[i + 1]}"`);
      }
      markup += cell_box(g, fork_row, fork_column, 'fork-mark', `data-row="${fork_row}" data-column="${fork_column}"`);
    } else if (this.walk.ending === 2 && cells.length >= 2) {
      let data = '';
      for (let i = 0; i + 1 < cells.length; i += 2) {
        const [x, y] = cell_center(g, cells[i], cells[i + 1]);
        data += `${i === 0 ? 'M' : 'L'}${x} ${y}`;
      }
      const [x0, y0] = cell_center(g, cells[0], cells[1]);
      markup += `<path class="cycle" d="${data}L${x0} ${y0}"/>`;
      markup += cell_box(g, cells[0], cells[1], 'cycle-mark', `data-row="${cells[0]}" data-column="${cells[1]}"`);
    }
    for (const key of this.breakpoints) {
      const [row, column] = key.split(',').map(Number);
      markup += cell_box(g, row, column, 'breakpoint', `data-row="${row}" data-column="${column}"`);
    }
    if (markup !== this.marks_markup) this.mark_layer.innerHTML = this.marks_markup = markup;
  }

  /// Lights cells: `lights` is a list of { row, column, kind } (hover, partner, current, error).
  set_lights(lights) {
    this.lights = lights;
    this.render_lights();
  }

  render_lights() {
    const g = this.geometry;
    let markup = '';
    for (const light of this.lights) {
      markup += cell_box(g, light.row, light.column, `light ${light.kind}`, `data-row="${light.row}" data-column="${light.column}"`);
    }
    markup += cell_box(g, this.caret.row, this.caret.column, 'caret');
    if (markup !== this.lights_markup) this.light_layer.innerHTML = this.lights_markup = markup;
  }

  /// Brings a cell into view.
  reveal(row, column) {
    const { cell_width, cell_height } = this.geometry;
    const top = row * cell_height;
    const left = column * cell_width;
    const s = this.scroller;
    if (top < s.scrollTop || top + cell_height > s.scrollTop + s.clientHeight) s.scrollTop = top - s.clientHeight / 2;
    if (left < s.scrollLeft || left + cell_width > s.scrollLeft + s.clientWidth) s.scrollLeft = left - s.clientWidth / 2;
  }

  /// The cell under a mouse event.
  cell_at(event) {
    const box = this.sizer.getBoundingClientRect();
    return {
      row: Math.floor((event.clientY - box.top) / this.geometry.cell_height),
      column: Math.floor((event.clientX - box.left) / this.geometry.cell_width),
    };
  }
}

export { escape_html };
