// SVG markup for a walk's steps: a line per step, coloured by the command it emitted, with
// an arrowhead, a tint on cells whose step emits and a ring on cells whose step emits
// nothing. Shared by the picture view and the SVG export.

export const COMMAND_CLASS = {
  '+': 'plus', '-': 'minus', '>': 'right', '<': 'left',
  '[': 'open', ']': 'close', '.': 'out', ',': 'in',
};

/// Geometry of one cell on screen.
export function cell_center(geometry, row, column) {
  return [(column + 0.5) * geometry.cell_width, (row + 0.5) * geometry.cell_height];
}

function number(value) {
  return Math.round(value * 10) / 10;
}

/// The markup of `step_list` (step indices into `index`), drawn in `geometry`.
export function path_markup(index, step_list, geometry) {
  const commands = index.walk.commands;
  const lines = {};
  const arrows = {};
  const cells = {};
  let rings = '';
  const radius = Math.min(geometry.cell_width, geometry.cell_height) * 0.12;
  const { cell_width, cell_height } = geometry;
  for (const step of step_list) {
    const [x1, y1] = cell_center(geometry, index.from_row(step), index.from_column(step));
    const [x2, y2] = cell_center(geometry, index.row(step), index.column(step));
    const emitted = index.text_end(step) > index.text_begin(step);
    const kind = emitted ? COMMAND_CLASS[commands[index.text_begin(step)]] : 'silent';
    lines[kind] = (lines[kind] || '') + `M${number(x1)} ${number(y1)}L${number(x2)} ${number(y2)}`;
    const dx = x2 - x1;
    const dy = y2 - y1;
    const length = Math.hypot(dx, dy) || 1;
    const ux = dx / length;
    const uy = dy / length;
    const tip_x = x1 + dx * 0.72;
    const tip_y = y1 + dy * 0.72;
    const back = geometry.cell_height * 0.28;
    const side = geometry.cell_height * 0.16;
    arrows[kind] = (arrows[kind] || '') + `M${number(tip_x)} ${number(tip_y)}`
      + `L${number(tip_x - ux * back - uy * side)} ${number(tip_y - uy * back + ux * side)}`
      + `L${number(tip_x - ux * back + uy * side)} ${number(tip_y - uy * back - ux * side)}Z`;
    // A cell whose step emits is tinted in its command's colour; one that emits nothing gets a ring.
    if (emitted) {
      cells[kind] = (cells[kind] || '') + `M${number(x2 - cell_width / 2)} ${number(y2 - cell_height / 2)}h${number(cell_width)}v${number(cell_height)}h${number(-cell_width)}z`;
    } else rings += `M${number(x2 - radius)} ${number(y2)}a${number(radius)} ${number(radius)} 0 1 0 ${number(2 * radius)} 0a${number(radius)} ${number(radius)} 0 1 0 ${number(-2 * radius)} 0`;
  }
  let markup = '';
  for (const [kind, data] of Object.entries(cells)) markup += `<path class="emits ${kind}" d="${data}"/>`;
  for (const [kind, data] of Object.entries(lines)) markup += `<path class="step ${kind}" d="${data}"/>`;
  for (const [kind, data] of Object.entries(arrows)) markup += `<path class="arrow ${kind}" d="${data}"/>`;
  markup += `<path class="silent-cells" d="${rings}"/>`;
  return markup;
}

/// A box around a cell, for marks and highlights.
export function cell_box(geometry, row, column, kind, extra = '') {
  return `<rect class="${kind}" x="${number(column * geometry.cell_width)}" y="${number(row * geometry.cell_height)}"`
    + ` width="${number(geometry.cell_width)}" height="${number(geometry.cell_height)}" ${extra}/>`;
}
