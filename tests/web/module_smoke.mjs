// Loads the playground's WebAssembly module in node and checks it against the command-line
// plix built from the same tree: the command text, the layout error report and the output
// of a run. Usage: node module_smoke.mjs MODULE PLIX PICTURE...
// Exits 77 (skipped) when the module has not been built (make wasm).
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';

const [modulePath, plix, ...pictures] = process.argv.slice(2);
if (!existsSync(modulePath)) {
  console.log(`skipped: no module at ${modulePath} (make wasm builds it)`);
  process.exit(77);
}

const compiled = new WebAssembly.Module(readFileSync(modulePath));
const imports = WebAssembly.Module.imports(compiled).map((entry) => `${entry.module}.${entry.name}`);
let failures = 0;
function check(condition, what) {
  if (!condition) {
    console.log(`FAIL: ${what}`);
    failures += 1;
  }
}
check(imports.length === 1 && imports[0] === 'env.plix_output', `imports are only env.plix_output: ${imports}`);

let output = [];
const instance = new WebAssembly.Instance(compiled, {
  env: { plix_output: (pointer, length) => output.push(bytes(pointer, length)) },
});
const plixModule = instance.exports;
plixModule._initialize();

function bytes(pointer, length) {
  return Buffer.from(new Uint8Array(plixModule.memory.buffer, pointer, length));
}
function pass(data) {
  const pointer = plixModule.plix_buffer(data.length);
  new Uint8Array(plixModule.memory.buffer, pointer, data.length).set(data);
  return [pointer, data.length];
}

for (const picture of pictures) {
  const source = readFileSync(picture);
  const ending = plixModule.plix_walk(...pass(source));
  const commands = bytes(plixModule.plix_command_text(), plixModule.plix_command_text_length());
  const message = bytes(plixModule.plix_message(), plixModule.plix_message_length());
  const debug = execFileSync(plix, [picture, '--debug']);
  check(Buffer.concat([commands, message]).equals(debug), `${picture}: command text and report as plix --debug`);
  check((ending === 0) === (message.length === 0), `${picture}: ending ${ending} and message agree`);

  // The steps tile the command text, each span its direction's command.
  const stepCount = plixModule.plix_step_count();
  const steps = new Int32Array(plixModule.memory.buffer, plixModule.plix_steps(), 6 * stepCount);
  let textEnd = 0;
  for (let step = 0; step < stepCount; step += 1) {
    const [, , direction, count, begin, end] = steps.subarray(6 * step, 6 * step + 6);
    const span = commands.subarray(begin, end).toString('latin1');
    if (begin !== textEnd || end - begin !== count || span !== '+-><[].,'[direction - 1].repeat(count)) {
      check(false, `${picture}: step ${step} does not continue the command text`);
      break;
    }
    textEnd = end;
  }
  check(textEnd === commands.length, `${picture}: the steps emit the whole command text`);
  // A report names the cell where the walk stopped: the fork's, or where the cycle closes,
  // which is the cell of its first step.
  const reported = /at \[(\d+)\]\[(\d+)\]/.exec(message.toString('latin1'));
  const cells = new Int32Array(plixModule.memory.buffer, plixModule.plix_ending_cells(), 2 * plixModule.plix_ending_cell_count());
  if (reported) {
    const at = [Number(reported[1]) - 1, Number(reported[2]) - 1];
    check(cells.length >= 2 && cells[0] === at[0] && cells[1] === at[1], `${picture}: ending cells start at the reported cell`);
  } else {
    check(cells.length === 0, `${picture}: no ending cells when the path ended`);
  }
  if (ending !== 0) continue;

  const commandsCopy = Buffer.from(commands);
  // plix-draw's picture of the commands walks back to them.
  check(plixModule.plix_draw(...pass(commandsCopy), 200) === 0, `${picture}: draws at width 200`);
  const drawn = Buffer.from(bytes(plixModule.plix_draw_result(), plixModule.plix_draw_result_length()));
  check(plixModule.plix_walk(...pass(drawn)) === 0 &&
        bytes(plixModule.plix_command_text(), plixModule.plix_command_text_length()).equals(commandsCopy),
        `${picture}: its drawn picture walks back to its commands`);

  output = [];
  const run = plixModule.plix_run(...pass(commandsCopy), 0, 0);
  const runMessage = bytes(plixModule.plix_run_message(), plixModule.plix_run_message_length());
  const expected = execFileSync(plix, [picture], { input: '' });
  check(Buffer.concat([...output, runMessage]).equals(expected), `${picture}: run output as plix (ending ${run})`);
}

console.log(failures === 0 ? `module smoke test passed (${pictures.length} pictures)` : `${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
