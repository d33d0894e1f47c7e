// The stepper: after N commands of hello the page shows the tape, pointer and output that
// plix gives for hello's first N commands.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT, page_session, plix, plix_draw, scratch_file, open_picture, shown_output, screenshot } from './harness.mjs';

const session = page_session();

/// plix's output for brainfuck `text`, drawn and run.
function run_brainfuck(text) {
  return plix(scratch_file('program.plix', plix_draw(scratch_file('program.b', text))));
}

async function stepper_view(page) {
  return page.evaluate(() => ({
    steps: Number(document.getElementById('step-count').textContent),
    pointer: Number(document.getElementById('data-pointer').textContent),
    tape: [...document.querySelectorAll('#tape tbody tr')].map((row) => [...row.cells].map((c) => c.textContent)),
  }));
}

async function click_and_wait(page, selector) {
  await page.click(selector);
  await page.waitForFunction(() => document.body.dataset.running === '');
}

test('stepping hello N commands shows the tape plix has after them', async () => {
  const page = session.browser.page;
  const hello = path.join(ROOT, 'examples/hello.plix');
  await open_picture(page, 'hello.plix', fs.readFileSync(hello));
  const commands = plix(hello, { debug: true }).toString('latin1');
  let done = 0;
  for (const target of [1, 7, 40, 75]) {
    while (done < target) {
      await click_and_wait(page, '#step');
      done += 1;
    }
    const view = await stepper_view(page);
    assert.equal(view.steps, target);
    const prefix = commands.slice(0, target);
    // The pointer is where plix says: one more step left from cell 0 leaves the tape.
    const back_to_zero = prefix + '<'.repeat(view.pointer);
    assert.doesNotMatch(run_brainfuck(back_to_zero).toString('latin1'), /Array-Over/);
    assert.match(run_brainfuck(back_to_zero + '<').toString('latin1'), /Array-Over\/Underflow/);
    // The cells shown are those plix prints when told to print them after the prefix.
    const first = Number(view.tape[0][0]);
    const last = Number(view.tape[view.tape.length - 1][0]);
    const dump = back_to_zero + '>'.repeat(first) + '.>'.repeat(last - first + 1);
    const printed = run_brainfuck(dump).subarray(run_brainfuck(prefix).length);
    assert.deepEqual(view.tape.map((row) => Number(row[1])), [...printed], `tape after ${target} commands`);
    for (const [cell, decimal, hex] of view.tape) {
      assert.equal(parseInt(hex, 16), Number(decimal), `hex of cell ${cell}`);
    }
    assert.deepEqual(await shown_output(page), run_brainfuck(prefix), 'output so far');
    const current = await page.$eval('#commands', (e) => e.dataset.lightCurrent);
    assert.equal(current, `${target}-${target + 1}`, 'the next command is lit');
  }
  await screenshot(page, 'stepping-view');
  // Back replays from the start to one command fewer.
  await click_and_wait(page, '#step-back');
  await page.waitForFunction((n) => Number(document.getElementById('step-count').textContent) === n, done - 1);
  assert.equal((await stepper_view(page)).steps, done - 1);
});

test('run to a breakpoint stops before the first command of the cell', async () => {
  const page = session.browser.page;
  const picture = plix_draw(scratch_file('loop.b', '++++[>++<-]>.'), 40);
  await open_picture(page, 'loop.plix', picture);
  // The cell whose step emits the '.' is the breakpoint.
  const cell = await page.evaluate(() => {
    const index = window.plix_page.index;
    const position = window.plix_page.walk.commands.indexOf('.');
    const step = index.step_of_position[position];
    return { row: index.row(step), column: index.column(step), position };
  });
  const box = await page.evaluate(() => document.querySelector('.grid-sizer').getBoundingClientRect().toJSON());
  const size = await page.evaluate(() => {
    const caret = document.querySelector('.caret');
    return { width: Number(caret.getAttribute('width')), height: Number(caret.getAttribute('height')) };
  });
  await page.keyboard.down('Shift');
  await page.mouse.click(box.x + (cell.column + 0.5) * size.width, box.y + (cell.row + 0.5) * size.height);
  await page.keyboard.up('Shift');
  await click_and_wait(page, '#step-to-breakpoint');
  await page.waitForFunction(() => document.getElementById('step-position').textContent !== '0');
  assert.equal(Number(await page.textContent('#step-position')), cell.position);
  const view = await stepper_view(page);
  const pointer_row = view.tape.find((row) => Number(row[0]) === view.pointer);
  assert.equal(Number(pointer_row[1]), 8);
});

test('over a loop stops after its close, with the tape plix has there', async () => {
  const page = session.browser.page;
  const program = '++++[>++<-]>.';
  await open_picture(page, 'over.plix', plix_draw(scratch_file('over.b', program), 40));
  await page.click('#step-reset');
  await page.waitForFunction(() => document.body.dataset.running === '');
  for (let i = 0; i < 4; ++i) await click_and_wait(page, '#step');
  assert.equal(Number(await page.textContent('#step-position')), program.indexOf('['));
  await click_and_wait(page, '#step-over');
  const after_loop = program.indexOf(']') + 1;
  assert.equal(Number(await page.textContent('#step-position')), after_loop);
  const view = await stepper_view(page);
  const prefix = program.slice(0, after_loop);
  assert.equal(view.tape[0][0], '0', 'the tape shown starts at cell 0');
  const printed = run_brainfuck(prefix + '<'.repeat(view.pointer) + '.>'.repeat(view.tape.length));
  assert.deepEqual(view.tape.map((row) => Number(row[1])), [...printed].slice(0, view.tape.length));
});
