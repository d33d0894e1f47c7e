// The drawing of a walk's steps: a line per step, coloured by the command it emitted, with
// an arrowhead, a tint on cells whose step emits and a ring on cells whose step emits
// nothing. Shared by the picture view (which sets the paths' data in place) and the SVG
// export (which writes them out as markup).

export const COMMAND_CLASS = {
  '+': 'plus', '-': 'minus', '>': 'right', '<': 'left',
  '[': 'open', ']': 'close', '.': 'out', ',': 'in',
};

function number(value) {
  return String(Math.round(value * 10) / 10);
}

/// Where a cell's centre is in `geometry`.
export function cell_center(geometry, row, column) {
  return [(column + 0.5) * geometry.cell_width, (row + 0.5) * geometry.cell_height];
}

/// The pieces of path data that do not depend on where a step is, one per way a step can go
/// (row change and column change, -1 to 1 each, as (row + 1) * 3 + column + 1).
function step_shapes(geometry) {
  const { cell_width: width, cell_height: height } = geometry;
  const shapes = [];
  for (let row_change = -1; row_change <= 1; ++row_change) {
    for (let column_change = -1; column_change <= 1; ++column_change) {
      const dx = column_change * width;
      const dy = row_change * height;
      const length = Math.hypot(dx, dy) || 1;
      const [ux, uy] = [dx / length, dy / length];
      const back = height * 0.28;
      const side = height * 0.16;
      const [tip_x, tip_y] = [dx * 0.72, dy * 0.72];
      const left = [-ux * back - uy * side, -uy * back + ux * side];
      const right = [-ux * back + uy * side, -uy * back - ux * side];
      shapes.push({
        line: `l${number(dx)} ${number(dy)}`,
        arrow: `m${number(tip_x)} ${number(tip_y)}l${number(left[0])} ${number(left[1])}`
          + `l${number(right[0] - left[0])} ${number(right[1] - left[1])}z`,
      });
    }
  }
  const radius = Math.min(width, height) * 0.12;
  return {
    steps: shapes,
    cell: `h${number(width)}v${number(height)}h${number(-width)}z`,
    ring: `m${number(-radius)} 0a${number(radius)} ${number(radius)} 0 1 0 ${number(2 * radius)} 0`
      + `a${number(radius)} ${number(radius)} 0 1 0 ${number(-2 * radius)} 0`,
  };
}

/// Path data of `step_list` (step indices into `index`): for each name ("step plus",
/// "arrow plus", "emits plus", ..., "silent-cells") its `d`.
export function path_data(index, step_list, geometry) {
  const commands = index.walk.commands;
  const shapes = step_shapes(geometry);
  const { cell_width: width, cell_height: height } = geometry;
  const center_x = new Map();
  const center_y = new Map();
  const x_of = (column) => {
    let text = center_x.get(column);
    if (text === undefined) center_x.set(column, text = number((column + 0.5) * width));
    return text;
  };
  const y_of = (row) => {
    let text = center_y.get(row);
    if (text === undefined) center_y.set(row, text = number((row + 0.5) * height));
    return text;
  };
  const data = {};
  const add = (name, text) => { data[name] = (data[name] || '') + text; };
  const corner = `m${number(-width / 2)} ${number(-height / 2)}`;
  for (const step of step_list) {
    const from_row = index.from_row(step);
    const from_column = index.from_column(step);
    const row = index.row(step);
    const column = index.column(step);
    const begin = index.text_begin(step);
    const emitted = index.text_end(step) > begin;
    const kind = emitted ? COMMAND_CLASS[commands[begin]] : 'silent';
    const shape = shapes.steps[(row - from_row + 1) * 3 + (column - from_column + 1)];
    const from = `M${x_of(from_column)} ${y_of(from_row)}`;
    add(`step ${kind}`, from + shape.line);
    add(`arrow ${kind}`, from + shape.arrow);
    const at = `M${x_of(column)} ${y_of(row)}`;
    if (emitted) add(`emits ${kind}`, at + corner + shapes.cell);
    else add('silent-cells', at + shapes.ring);
  }
  return data;
}

/// The same as SVG markup, cells first so that lines and arrows lie over them.
export function path_markup(index, step_list, geometry) {
  const data = path_data(index, step_list, geometry);
  const names = Object.keys(data).sort((a, b) => layer_of(a) - layer_of(b));
  return names.map((name) => `<path class="${name}" d="${data[name]}"/>`).join('');
}

/// Drawing order: tints, rings, lines, arrowheads.
export function layer_of(name) {
  return name.startsWith('emits') ? 0 : name === 'silent-cells' ? 1 : name.startsWith('step') ? 2 : 3;
}

/// A box around a cell, for marks and highlights.
export function cell_box(geometry, row, column, kind, extra = '') {
  return `<rect class="${kind}" x="${number(column * geometry.cell_width)}" y="${number(row * geometry.cell_height)}"`
    + ` width="${number(geometry.cell_width)}" height="${number(geometry.cell_height)}" ${extra}/>`;
}
