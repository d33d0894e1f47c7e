// The playground page: wires the picture, the command text, runs and the stepper together.
// Every answer about the language comes from the module (plix-module.js); this file only
// handles events and decides what to show.
import { PlixModule } from './plix-module.js';
import { Picture } from './picture.js';
import { PathIndex } from './path-index.js';
import { GridView } from './grid-view.js';
import { CommandView } from './command-view.js';
import { append_output, input_bytes } from './output-view.js';
import { picture_fragment, picture_from_fragment } from './picture-link.js';
import { export_svg } from './export-svg.js';
import { EXAMPLES } from './examples-data.js';

const $ = (id) => document.getElementById(id);
const text_encoder = new TextEncoder();
const ARROWS = ['', '→', '←', '↘', '↙', '↓', '↑', '↗', '↖'];

const page = {
  plix: null,
  wasm_module: null,
  picture: new Picture([]),
  name: 'untitled.plix',
  walk: null,
  index: null,
  insert_mode: false,
  input_file: null,
  worker: null,
  worker_busy: false,
  stepper: null,        // the last state the stepper reported, or null
  stepper_stale: true,  // the picture changed since the stepper started
  selected: -1,         // the selected position in the command text
  timings: {},
};
window.plix_page = page;  // for the tests and the benchmarks

// ---- module and worker --------------------------------------------------------------

async function load_wasm_module() {
  if (globalThis.PLIX_WASM_BASE64) {
    const bytes = Uint8Array.from(atob(globalThis.PLIX_WASM_BASE64), (c) => c.charCodeAt(0));
    return WebAssembly.compile(bytes);
  }
  return WebAssembly.compileStreaming(fetch(new URL('./plix.wasm', import.meta.url)));
}

function start_worker() {
  const worker = globalThis.PLIX_WORKER_SOURCE
    // The inlined worker has no imports left, so it runs as a classic script, which a page
    // opened from disk may start from a blob.
    ? new Worker(URL.createObjectURL(new Blob([globalThis.PLIX_WORKER_SOURCE], { type: 'text/javascript' })))
    : new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
  worker.onmessage = (event) => on_worker_message(event.data);
  worker.onerror = (event) => on_worker_message({ type: 'failure', message: event.message || 'the worker failed' });
  worker.postMessage({ type: 'init', module: page.wasm_module });
  page.worker = worker;
}

function set_busy(busy, what = '') {
  page.worker_busy = busy;
  $('stop').disabled = !busy;
  $('run').disabled = busy;
  for (const id of ['step', 'step-over', 'step-to-breakpoint', 'step-back', 'step-reset']) $(id).disabled = busy || !page.plix.can_step;
  document.body.dataset.running = busy ? what : '';
}

function on_worker_message(message) {
  if (message.type === 'output') {
    append_output($('output'), message.bytes);
  } else if (message.type === 'run-end') {
    set_busy(false);
    page.timings.run_ms = message.milliseconds;
    $('run-status').textContent = `finished in ${message.milliseconds.toFixed(0)} ms`;
    document.body.dataset.runEnding = String(message.ending);
    if (message.ending !== 0) show_run_error(message.message, message.error_position);
  } else if (message.type === 'step-state') {
    set_busy(false);
    show_stepper(message.state);
  } else if (message.type === 'failure') {
    // The worker's module is unusable after a trap (out of memory): start a fresh one.
    page.worker.terminate();
    start_worker();
    set_busy(false);
    page.stepper = null;
    $('run-status').textContent = `failed: ${message.message}`;
    if (message.out_of_memory) show_run_error(page.plix.out_of_memory_message, -1);
  }
}

// ---- the picture ---------------------------------------------------------------------

/// The module's walk of `bytes`. A module that ran out of memory traps and is unusable after
/// it, so a fresh one takes its place and the walk reports what plix would.
function walk_picture(bytes) {
  try {
    return page.plix.walk(bytes);
  } catch (error) {
    if (!(error instanceof WebAssembly.RuntimeError)) throw error;
    const message = page.plix.out_of_memory_message;
    PlixModule.instantiate(page.wasm_module).then((fresh) => { page.plix = fresh; });
    return {
      ending: 4, commands: '', partners: new Int32Array(0), message, steps: new Int32Array(0), step_count: 0,
      ending_cells: new Int32Array(0), rows: [],
    };
  }
}

/// Opens a file's bytes: the module's loader says what its rows are.
function open_picture(bytes, name) {
  const walk = walk_picture(bytes);
  page.picture = new Picture(walk.rows);
  page.name = name;
  $('picture-name').textContent = name;
  document.body.dataset.opened = String(Number(document.body.dataset.opened || 0) + 1);
  grid.caret = { row: 0, column: 0 };
  grid.breakpoints.clear();
  grid.scroller.scrollTop = 0;
  grid.scroller.scrollLeft = 0;
  const zoom = grid.fitting_zoom(page.picture.row_count, page.picture.column_count);
  $('zoom').value = String(zoom);
  grid.set_zoom(zoom);
  show_walk(walk);
}

/// Walks the edited picture again and redraws everything that depends on it.
function refresh() {
  const begin = performance.now();
  const walk = walk_picture(page.picture.to_bytes());
  show_walk(walk);
  page.timings.refresh_ms = performance.now() - begin;
}

page.refresh = refresh;

function show_walk(walk) {
  page.walk = walk;
  page.index = new PathIndex(walk, page.picture.row_count);
  page.selected = -1;
  page.stepper_stale = true;
  grid.show(page.picture, page.index);
  commands.show(walk.commands, walk.partners);
  $('command-count').textContent = `${walk.commands.length.toLocaleString('en')} commands, ${walk.step_count.toLocaleString('en')} steps`;
  const layout = $('layout-message');
  layout.hidden = walk.ending === 0;
  // The report's leading line end only closes the line of commands before it.
  layout.textContent = walk.message.replace(/^\n/, '');
  document.body.dataset.walkEnding = String(walk.ending);
  clear_run_error();
  update_lights();
  schedule_link();
}

// ---- lights: hover, selection, partners, the stepper's command and run errors ---------

const light_state = { hover_cell: null, hover_position: -1, current: -1, error: -1 };

function cell_of_position(position) {
  const step = position >= 0 && position < page.index.step_of_position.length ? page.index.step_of_position[position] : -1;
  return step < 0 ? null : { row: page.index.row(step), column: page.index.column(step), step };
}

function update_lights() {
  const lights = [];
  const spans = { 'light-hover': [], 'light-selected': [], 'light-partner': [], 'light-current': [], 'light-error': [] };
  const light_position = (position, kind) => {
    if (position < 0) return;
    spans[`light-${kind}`].push([position, position + 1]);
    const cell = cell_of_position(position);
    if (cell) lights.push({ row: cell.row, column: cell.column, kind });
  };
  if (light_state.hover_cell) {
    const { row, column } = light_state.hover_cell;
    lights.push({ row, column, kind: 'hover' });
    for (const step of page.index.visits(row, column)) {
      spans['light-hover'].push([page.index.text_begin(step), page.index.text_end(step)]);
      for (let position = page.index.text_begin(step); position < page.index.text_end(step); ++position) {
        const partner = commands.partner_of(position);
        if (partner >= 0) light_position(partner, 'partner');
      }
    }
  }
  light_position(light_state.hover_position, 'hover');
  for (const position of new Set([page.selected, light_state.hover_position])) {
    if (position < 0) continue;
    if (position === page.selected) light_position(position, 'selected');
    const partner = commands.partner_of(position);
    if (partner >= 0) light_position(partner, 'partner');
  }
  light_position(light_state.current, 'current');
  light_position(light_state.error, 'error');
  grid.set_lights(lights);
  for (const [name, list] of Object.entries(spans)) commands.light(name, list);
}

function visit_lines(row, column) {
  const visits = page.index.visits(row, column);
  const byte = page.picture.cell(row, column);
  const lines = [`line ${row + 1}, letter ${column + 1}: ${byte === 0x20 ? 'blank' : `'${String.fromCharCode(byte)}' (0x${byte.toString(16).padStart(2, '0')})`}`];
  if (row === 0 && column === 0) lines.push('start of the path');
  if (visits.length === 0) lines.push('no step of the path comes here');
  for (const step of visits.slice(0, 12)) {
    const begin = page.index.text_begin(step);
    const end = page.index.text_end(step);
    const emitted = page.walk.commands.slice(begin, end);
    lines.push(`step ${step + 1} ${ARROWS[page.index.direction(step)]} count ${page.index.repeat(step)}: `
      + (end > begin ? `"${emitted}" at ${begin}${end - begin > 1 ? `..${end - 1}` : ''}` : 'emits nothing'));
  }
  if (visits.length > 12) lines.push(`… ${visits.length - 12} more visits`);
  return lines.join('\n');
}

// ---- editing ---------------------------------------------------------------------------

function set_insert_mode(insert) {
  page.insert_mode = insert;
  $('edit-mode').textContent = insert ? 'Insert' : 'Overwrite';
  document.body.dataset.editMode = insert ? 'insert' : 'overwrite';
}

function move_caret(row, column) {
  grid.caret = { row: Math.max(0, row), column: Math.max(0, column) };
  grid.render_lights();
  grid.reveal(grid.caret.row, grid.caret.column);
}

function type_bytes(bytes) {
  let { row, column } = grid.caret;
  for (const byte of bytes) {
    if (page.insert_mode) page.picture.insert(row, column, byte);
    else page.picture.overwrite(row, column, byte);
    column += 1;
  }
  grid.caret = { row, column };
  refresh();
}

function on_grid_key(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  const { row, column } = grid.caret;
  const picture = page.picture;
  let handled = true;
  switch (event.key) {
    case 'ArrowLeft': move_caret(row, column - 1); break;
    case 'ArrowRight': move_caret(row, column + 1); break;
    case 'ArrowUp': move_caret(row - 1, column); break;
    case 'ArrowDown': move_caret(row + 1, column); break;
    case 'Home': move_caret(row, 0); break;
    case 'End': move_caret(row, (picture.rows[row] || []).length); break;
    case 'Insert': set_insert_mode(!page.insert_mode); break;
    case 'Enter':
      if (page.insert_mode) {
        picture.split_row(row, column);
        grid.caret = { row: row + 1, column: 0 };
        refresh();
      } else move_caret(row + 1, 0);
      break;
    case 'Backspace':
      if (page.insert_mode) {
        if (column > 0) {
          picture.remove(row, column - 1);
          grid.caret = { row, column: column - 1 };
        } else if (row > 0) {
          grid.caret = { row: row - 1, column: picture.join_with_previous(row) };
        }
        refresh();
      } else if (column > 0) {
        if (column - 1 < (picture.rows[row] || []).length) picture.overwrite(row, column - 1, 0x20);
        grid.caret = { row, column: column - 1 };
        refresh();
      }
      break;
    case 'Delete':
      if (page.insert_mode) picture.remove(row, column);
      else if (column < (picture.rows[row] || []).length) picture.overwrite(row, column, 0x20);
      refresh();
      break;
    default:
      if (event.key.length === 1) type_bytes(text_encoder.encode(event.key));
      else handled = false;
  }
  if (handled) event.preventDefault();
}

// ---- runs and the stepper ---------------------------------------------------------------

function current_input() {
  if (page.input_file) return page.input_file;
  return input_bytes($('input-text').value, $('input-escapes').checked);
}

function clear_output() {
  $('output').textContent = '';
  clear_run_error();
}

function clear_run_error() {
  $('run-message').hidden = true;
  $('run-message').textContent = '';
  light_state.error = -1;
  delete document.body.dataset.runEnding;
}

function show_run_error(message, position) {
  $('run-message').hidden = false;
  $('run-message').textContent = message;
  $('run-message').dataset.position = position;
  light_state.error = position;
  update_lights();
  commands.reveal(position);
  const cell = cell_of_position(position);
  if (cell) grid.reveal(cell.row, cell.column);
}

function run() {
  if (page.walk.ending !== 0) {
    $('run-status').textContent = 'the path does not end: nothing to run';
    return;
  }
  clear_output();
  page.stepper = null;
  $('stepper').hidden = true;
  light_state.current = -1;
  update_lights();
  $('run-status').textContent = 'running…';
  set_busy(true, 'run');
  page.worker.postMessage({ type: 'run', commands: page.walk.commands, input: current_input() });
}

function stop() {
  page.worker.terminate();
  start_worker();
  set_busy(false);
  page.stepper = null;
  page.stepper_stale = true;
  $('run-status').textContent = 'stopped';
  document.body.dataset.stopped = String(Date.now());
}

/// Positions of the commands emitted on breakpoint cells.
function breakpoint_positions() {
  const positions = [];
  for (const key of grid.breakpoints) {
    const [row, column] = key.split(',').map(Number);
    for (const step of page.index.visits(row, column)) {
      for (let p = page.index.text_begin(step); p < page.index.text_end(step); ++p) positions.push(p);
    }
  }
  return positions.sort((a, b) => a - b);
}

function step(mode, max_steps) {
  if (page.walk.ending !== 0) {
    $('run-status').textContent = 'the path does not end: nothing to step';
    return;
  }
  set_busy(true, 'step');
  if (page.stepper_stale || !page.stepper) {
    clear_output();
    page.stepper_stale = false;
    page.worker.postMessage({ type: 'step_start', commands: page.walk.commands, input: current_input() });
  }
  if (max_steps === 0) return;
  page.worker.postMessage({ type: 'step', max_steps, breakpoints: breakpoint_positions(), mode });
}

/// Steps back one command by replaying from the start.
function step_back() {
  if (!page.stepper || page.stepper.step_count === 0) return;
  const target = page.stepper.step_count - 1;
  page.stepper_stale = true;
  step(0, target);
}

function show_stepper(state) {
  page.stepper = state;
  $('stepper').hidden = false;
  $('step-count').textContent = state.step_count;
  $('data-pointer').textContent = state.pointer;
  $('step-position').textContent = state.position;
  const body = $('tape').querySelector('tbody');
  body.textContent = '';
  state.tape.forEach((value, offset) => {
    const cell = state.tape_first + offset;
    const row = body.insertRow();
    row.dataset.cell = cell;
    if (cell === state.pointer) row.className = 'pointer';
    const shown = value >= 0x20 && value <= 0x7e ? String.fromCharCode(value) : '';
    for (const text of [cell, value, value.toString(16).padStart(2, '0'), shown]) row.insertCell().textContent = text;
  });
  $('output').textContent = '';
  append_output($('output'), state.output);
  clear_run_error();
  if (state.ending > 0) {
    show_run_error(state.message, state.position);
    light_state.current = -1;
  } else {
    light_state.current = state.ending === 0 ? -1 : state.position;
  }
  $('run-status').textContent = state.ending === -1 ? `paused after ${state.step_count} commands` : `ended after ${state.step_count} commands`;
  update_lights();
  if (light_state.current >= 0) {
    commands.reveal(light_state.current);
    const cell = cell_of_position(light_state.current);
    if (cell) grid.reveal(cell.row, cell.column);
  }
}

// ---- files, links, drawing -------------------------------------------------------------

function download(bytes, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

async function read_file(file) {
  return new Uint8Array(await file.arrayBuffer());
}

let link_timer = 0;
function schedule_link() {
  clearTimeout(link_timer);
  link_timer = setTimeout(async () => {
    const fragment = await picture_fragment(page.picture.to_bytes());
    $('link-status').textContent = fragment ? '' : 'too large to link';
    page.fragment = fragment;
    history.replaceState(null, '', fragment || location.pathname + location.search);
  }, 300);
}

function draw_brainfuck(text) {
  const width = Number($('draw-width').value) || 200;
  const drawn = page.plix.draw(text_encoder.encode(text), width);
  if (drawn.error) {
    $('draw-message').textContent = drawn.error;
    return;
  }
  $('draw-message').textContent = `drawn at width ${width}`;
  open_picture(drawn.picture, 'drawn.plix');
}

// ---- wiring ---------------------------------------------------------------------------------

const grid = new GridView($('grid'));
const commands = new CommandView($('commands'));
page.views = { grid, commands };

function wire() {
  const scroller = $('grid');
  scroller.addEventListener('keydown', on_grid_key);
  scroller.addEventListener('mousedown', (event) => {
    const { row, column } = grid.cell_at(event);
    if (event.shiftKey) {
      const key = `${row},${column}`;
      if (grid.breakpoints.has(key)) grid.breakpoints.delete(key);
      else grid.breakpoints.add(key);
      grid.render_marks();
      event.preventDefault();
      return;
    }
    move_caret(row, column);
  });
  scroller.addEventListener('mousemove', (event) => {
    const cell = grid.cell_at(event);
    const tip = $('visit-tip');
    if (!light_state.hover_cell || light_state.hover_cell.row !== cell.row || light_state.hover_cell.column !== cell.column) {
      light_state.hover_cell = cell;
      tip.textContent = visit_lines(cell.row, cell.column);
      update_lights();
    }
    tip.hidden = false;
    tip.style.left = `${event.clientX + 14}px`;
    tip.style.top = `${event.clientY + 14}px`;
  });
  // A scroll moves the picture under the pointer: the visits shown would be another cell's.
  scroller.addEventListener('scroll', () => {
    if (!light_state.hover_cell) return;
    light_state.hover_cell = null;
    $('visit-tip').hidden = true;
    update_lights();
  });
  scroller.addEventListener('mouseleave', () => {
    light_state.hover_cell = null;
    $('visit-tip').hidden = true;
    update_lights();
  });
  const command_pane = $('commands');
  command_pane.addEventListener('mousemove', (event) => {
    const position = commands.position_at(event);
    if (position === light_state.hover_position) return;
    light_state.hover_position = position;
    update_lights();
  });
  command_pane.addEventListener('mouseleave', () => {
    light_state.hover_position = -1;
    update_lights();
  });
  command_pane.addEventListener('click', (event) => {
    page.selected = commands.position_at(event);
    update_lights();
    const cell = cell_of_position(page.selected);
    if (cell) grid.reveal(cell.row, cell.column);
  });

  $('edit-mode').addEventListener('click', () => set_insert_mode(!page.insert_mode));
  $('zoom').addEventListener('change', (event) => grid.set_zoom(Number(event.target.value)));
  $('open-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (file) open_picture(await read_file(file), file.name);
    event.target.value = '';
  });
  $('examples').addEventListener('change', (event) => {
    const example = EXAMPLES.find((e) => e.name === event.target.value);
    if (example) open_picture(Uint8Array.from(atob(example.picture), (c) => c.charCodeAt(0)), example.name);
    event.target.value = '';
  });
  $('save').addEventListener('click', () => download(page.picture.to_bytes(), page.name, 'text/plain'));
  $('export-svg').addEventListener('click', () => {
    download(export_svg(page.picture, page.index, grid.geometry), page.name.replace(/\.\w+$/, '') + '.svg', 'image/svg+xml');
  });
  $('copy-link').addEventListener('click', async () => {
    const fragment = await picture_fragment(page.picture.to_bytes());
    if (!fragment) {
      $('link-status').textContent = 'too large to link';
      return;
    }
    history.replaceState(null, '', fragment);
    $('link-status').textContent = 'link in the address bar';
    navigator.clipboard?.writeText(location.href).catch(() => {});
  });
  $('run').addEventListener('click', run);
  $('stop').addEventListener('click', stop);
  $('step').addEventListener('click', () => step(0, 1));
  $('step-over').addEventListener('click', () => step(1, 2147483647));
  $('step-to-breakpoint').addEventListener('click', () => step(2, 2147483647));
  $('step-back').addEventListener('click', step_back);
  $('step-reset').addEventListener('click', () => {
    page.stepper_stale = true;
    step(0, 0);
  });
  $('input-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    page.input_file = file ? await read_file(file) : null;
    $('input-file-name').textContent = file ? `${file.name} (${page.input_file.length} bytes)` : '';
  });
  $('input-text').addEventListener('input', () => {
    page.input_file = null;
    $('input-file-name').textContent = '';
    page.stepper_stale = true;
  });
  $('draw').addEventListener('click', () => draw_brainfuck($('draw-text').value));
  $('draw-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (file) {
      $('draw-text').value = new TextDecoder('latin1').decode(await read_file(file));
      draw_brainfuck($('draw-text').value);
    }
    event.target.value = '';
  });

  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file) open_picture(await read_file(file), file.name);
  });
  document.addEventListener('paste', (event) => {
    const target = event.target;
    if (target.closest && target.closest('input, textarea')) return;
    const text = event.clipboardData.getData('text/plain');
    if (!text) return;
    event.preventDefault();
    // One line goes in at the caret; more than one is a picture of its own.
    if (target === $('grid') && !text.includes('\n')) type_bytes(text_encoder.encode(text));
    else open_picture(text_encoder.encode(text), 'pasted.plix');
  });
}

async function start() {
  for (const example of EXAMPLES) $('examples').add(new Option(example.name, example.name));
  page.wasm_module = await load_wasm_module();
  page.plix = await PlixModule.instantiate(page.wasm_module);
  start_worker();
  wire();
  set_busy(false);
  $('draw-width').min = page.plix.exports.plix_draw_minimum_width();
  $('draw-width').max = page.plix.exports.plix_draw_maximum_width();
  const linked = await picture_from_fragment(location.hash).catch(() => null);
  if (linked) open_picture(linked, 'linked.plix');
  else {
    const first = EXAMPLES.find((e) => e.name === 'hello.plix') || EXAMPLES[0];
    if (first) open_picture(Uint8Array.from(atob(first.picture), (c) => c.charCodeAt(0)), first.name);
    else open_picture(new Uint8Array(0), 'untitled.plix');
  }
  set_insert_mode(false);
  $('grid').focus();
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  // From the start of navigation: loading the page and compiling the module count too.
  page.timings.ready_ms = performance.now();
  document.body.dataset.ready = 'yes';
}

start().catch((error) => {
  document.body.dataset.ready = 'failed';
  $('run-status').textContent = `the page could not start: ${error.message}`;
  throw error;
});
