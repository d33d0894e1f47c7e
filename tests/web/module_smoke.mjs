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
  if (ending !== 0) continue;

  const commandsCopy = Buffer.from(commands);
  output = [];
  const run = plixModule.plix_run(...pass(commandsCopy), 0, 0);
  const runMessage = bytes(plixModule.plix_run_message(), plixModule.plix_run_message_length());
  const expected = execFileSync(plix, [picture], { input: '' });
  check(Buffer.concat([...output, runMessage]).equals(expected), `${picture}: run output as plix (ending ${run})`);
}

console.log(failures === 0 ? `module smoke test passed (${pictures.length} pictures)` : `${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
