// The page's one door to the language: every answer about a picture, a drawing or a run
// comes from the project's C++ compiled to WebAssembly. This file only moves bytes in and
// out of the module's memory.

// Commands are plain ASCII, so a byte per character reads them back.
const latin1_decoder = new TextDecoder('latin1');

/// Imports for a module compiled from `wasm_module`: `env.plix_output` passes output on to
/// `on_output(bytes)`; any system import the module still names answers "not supported"
/// (the module does no I/O of its own).
function module_imports(wasm_module, on_output, memory_of) {
  const imports = { env: {} };
  imports.env.plix_output = (pointer, length) => {
    on_output(new Uint8Array(memory_of().buffer, pointer, length).slice());
  };
  for (const wanted of WebAssembly.Module.imports(wasm_module)) {
    if (wanted.kind !== 'function') continue;
    imports[wanted.module] ??= {};
    if (imports[wanted.module][wanted.name]) continue;
    imports[wanted.module][wanted.name] = wanted.name === 'proc_exit'
      ? (status) => { throw new Error(`the module exited with status ${status}`); }
      : () => 52;  // ENOSYS
  }
  return imports;
}

export class PlixModule {
  /// Instantiates a compiled `WebAssembly.Module`; `on_output` receives a run's bytes as the
  /// module makes them.
  static async instantiate(wasm_module, on_output = () => {}) {
    let instance = null;
    const imports = module_imports(wasm_module, (bytes) => on_output(bytes), () => instance.exports.memory);
    instance = await WebAssembly.instantiate(wasm_module, imports);
    if (instance.exports._initialize) instance.exports._initialize();
    return new PlixModule(instance.exports);
  }

  constructor(exports) {
    this.exports = exports;
    // Read now: after a trap (out of memory) the page shows it without asking the module.
    this.out_of_memory_message = latin1_decoder.decode(
      this.bytes_at(exports.plix_out_of_memory_message(), exports.plix_out_of_memory_message_length()));
  }

  /// Whether the module has the stepper.
  get can_step() {
    return typeof this.exports.plix_stepper_start === 'function';
  }

  bytes_at(pointer, length) {
    return new Uint8Array(this.exports.memory.buffer, pointer, length).slice();
  }

  int32s_at(pointer, count) {
    return new Int32Array(this.exports.memory.buffer, pointer, count).slice();
  }

  /// Copies the byte arrays one after the other into the module's scratch buffer and
  /// returns where each begins.
  put(...parts) {
    const total = parts.reduce((sum, part) => sum + part.length, 0);
    const start = this.exports.plix_buffer(Math.max(total, 1));
    const memory = new Uint8Array(this.exports.memory.buffer);
    let at = start;
    const starts = [];
    for (const part of parts) {
      memory.set(part, at);
      starts.push(at);
      at += part.length;
    }
    return starts;
  }

  /// Loads `picture` (the file's bytes) and walks its path.
  walk(picture) {
    const e = this.exports;
    const [pointer] = this.put(picture);
    const ending = e.plix_walk(pointer, picture.length);
    const step_count = e.plix_step_count();
    // The source as the walk read it: rows separated by line ends, a final one beginning none.
    const source = this.bytes_at(e.plix_source_text(), e.plix_source_text_length());
    const rows = [];
    let row_start = 0;
    for (let i = 0; i <= source.length; ++i) {
      if (i === source.length ? i > row_start : source[i] === 0x0a) {
        rows.push(source.subarray(row_start, i));
        row_start = i + 1;
      }
    }
    return {
      ending,
      commands: latin1_decoder.decode(this.bytes_at(e.plix_command_text(), e.plix_command_text_length())),
      partners: this.int32s_at(e.plix_bracket_partners(), e.plix_command_text_length()),
      message: latin1_decoder.decode(this.bytes_at(e.plix_message(), e.plix_message_length())),
      steps: this.int32s_at(e.plix_steps(), 6 * step_count),
      step_count,
      ending_cells: this.int32s_at(e.plix_ending_cells(), 2 * e.plix_ending_cell_count()),
      rows,
    };
  }

  /// The picture plix-draw makes of the brainfuck `text` at most `width` columns wide.
  draw(text, width) {
    const e = this.exports;
    const [pointer] = this.put(text);
    const status = e.plix_draw(pointer, text.length, width);
    const result = this.bytes_at(e.plix_draw_result(), e.plix_draw_result_length());
    return status === 0 ? { picture: result } : { error: new TextDecoder().decode(result) };
  }

  /// Runs `commands` (bytes) on `input` with the portable engine; output goes to `on_output`.
  run(commands, input) {
    const e = this.exports;
    const [command_pointer, input_pointer] = this.put(commands, input);
    const ending = e.plix_run(command_pointer, commands.length, input_pointer, input.length);
    if (ending === 0) return { ending };
    return {
      ending,
      message: latin1_decoder.decode(this.bytes_at(e.plix_run_message(), e.plix_run_message_length())),
      error_position: e.plix_run_error_position(),
    };
  }

  stepper_start(commands, input) {
    const [command_pointer, input_pointer] = this.put(commands, input);
    this.exports.plix_stepper_start(command_pointer, commands.length, input_pointer, input.length);
  }

  /// Runs the stepper (mode 0: `max_steps` commands, 1: over the loop at the current `[`,
  /// 2: to a breakpoint position) and returns its state, with the tape cells within
  /// `tape_radius` of the pointer.
  stepper_run(max_steps, breakpoints, mode, tape_radius = 8) {
    const e = this.exports;
    const breakpoint_bytes = new Uint8Array(new Int32Array(breakpoints).buffer);
    const [pointer] = this.put(breakpoint_bytes);
    e.plix_stepper_run(max_steps, pointer, breakpoints.length, mode);
    return this.stepper_state(tape_radius);
  }

  stepper_state(tape_radius = 8) {
    const e = this.exports;
    const data_pointer = e.plix_stepper_pointer();
    const first = Math.max(0, data_pointer - tape_radius);
    const last = Math.min(30000, data_pointer + tape_radius);
    const ending = e.plix_stepper_ending();
    return {
      position: e.plix_stepper_position(),
      pointer: data_pointer,
      tape_first: first,
      tape: this.bytes_at(e.plix_stepper_tape() + first, last - first + 1),
      output: this.bytes_at(e.plix_stepper_output(), e.plix_stepper_output_length()),
      step_count: Number(e.plix_stepper_step_count()),
      ending,
      message: ending > 0 ? latin1_decoder.decode(this.bytes_at(e.plix_stepper_message(), e.plix_stepper_message_length())) : '',
    };
  }
}
