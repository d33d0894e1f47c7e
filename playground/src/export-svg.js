// The whole path view as a standalone SVG file: the picture's characters and the path.
import { path_markup, cell_box } from './path-svg.js';
import { row_text, escape_html } from './grid-view.js';

const EXPORT_STYLE = `
text { font: 14px monospace; fill: #333; white-space: pre; }
.step { fill: none; stroke-width: 2; stroke-linecap: round; }
.arrow { stroke: none; }
.emits { fill-opacity: 0.16; } .emits.plus { fill: #d62728; } .emits.minus { fill: #1f77b4; } .emits.right { fill: #2ca02c; } .emits.left { fill: #9467bd; }
.emits.open { fill: #ff7f0e; } .emits.close { fill: #8c564b; } .emits.out { fill: #e377c2; } .emits.in { fill: #17becf; } .silent-cells { fill: none; stroke: #999; stroke-width: 1; }
.step.plus { stroke: #d62728; } .step.minus { stroke: #1f77b4; } .step.right { stroke: #2ca02c; } .step.left { stroke: #9467bd; }
.step.open { stroke: #ff7f0e; } .step.close { stroke: #8c564b; } .step.out { stroke: #e377c2; } .step.in { stroke: #17becf; }
.silent { stroke: #bbb; stroke-dasharray: 3 3; }
.arrow.plus { fill: #d62728; } .arrow.minus { fill: #1f77b4; } .arrow.right { fill: #2ca02c; } .arrow.left { fill: #9467bd; }
.arrow.open { fill: #ff7f0e; } .arrow.close { fill: #8c564b; } .arrow.out { fill: #e377c2; } .arrow.in { fill: #17becf; }
.arrow.silent { fill: #bbb; }
.start-mark { fill: none; stroke: #2ca02c; stroke-width: 2; }
`;

export function export_svg(picture, index, geometry) {
  const width = (picture.column_count + 1) * geometry.cell_width;
  const height = (Math.max(picture.row_count, index.row_count) + 1) * geometry.cell_height;
  let text = '';
  picture.rows.forEach((row, number) => {
    const y = (number + 0.78) * geometry.cell_height;
    text += `<text x="0" y="${y.toFixed(1)}" textLength="${(row.length * geometry.cell_width).toFixed(1)}">${escape_html(row_text(row))}</text>\n`;
  });
  const all_steps = Int32Array.from({ length: index.count }, (_, i) => i);
  return `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">
<style>${EXPORT_STYLE}</style>
<rect width="100%" height="100%" fill="#fff"/>
${text}${path_markup(index, all_steps, geometry)}${cell_box(geometry, 0, 0, 'start-mark')}
</svg>
`;
}
