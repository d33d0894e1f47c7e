// Runs and steps programs off the page's thread, so an endless program never freezes the
// page; the page ends a run at once by terminating this worker.
import { PlixModule } from './plix-module.js';

const text_encoder = new TextEncoder();
let plix = null;
let pending_output = [];
let pending_size = 0;
let last_post = 0;

function post_output() {
  if (pending_size === 0) return;
  const bytes = new Uint8Array(pending_size);
  let at = 0;
  for (const chunk of pending_output) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  pending_output = [];
  pending_size = 0;
  last_post = performance.now();
  self.postMessage({ type: 'output', bytes }, [bytes.buffer]);
}

// Output comes in many small chunks; posting them in batches keeps the page responsive.
function collect_output(bytes) {
  pending_output.push(bytes);
  pending_size += bytes.length;
  if (pending_size > 65536 || performance.now() - last_post > 50) post_output();
}

const handlers = {
  async init({ module }) {
    plix = await PlixModule.instantiate(module, collect_output);
    self.postMessage({ type: 'ready' });
  },
  run({ commands, input }) {
    const started = performance.now();
    const result = plix.run(text_encoder.encode(commands), input);
    post_output();
    self.postMessage({ type: 'run-end', ...result, milliseconds: performance.now() - started });
  },
  step_start({ commands, input }) {
    plix.stepper_start(text_encoder.encode(commands), input);
    self.postMessage({ type: 'step-state', state: plix.stepper_state() });
  },
  step({ max_steps, breakpoints, mode }) {
    self.postMessage({ type: 'step-state', state: plix.stepper_run(max_steps, breakpoints, mode) });
  },
};

// Messages are handled one after the other: a run posted while the module is still being
// instantiated waits for it.
let queue = Promise.resolve();

async function handle(message) {
  try {
    await handlers[message.type](message);
  } catch (error) {
    self.postMessage({
      type: 'failure',
      message: String((error && error.message) || error),
      out_of_memory: error instanceof WebAssembly.RuntimeError,
    });
  }
}

self.onmessage = (event) => {
  queue = queue.then(() => handle(event.data));
};
