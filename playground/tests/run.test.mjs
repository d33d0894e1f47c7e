// Runs in the page: drawn corpus programs give plix's output byte for byte, run errors show
// plix's message and light the command that caused them, and Stop ends an endless run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  CORPUS, PLIX_DRAW, page_session, plix, scratch_file, draw_in_page, run_in_page, shown_output, screenshot,
} from './harness.mjs';
import { execFileSync } from 'node:child_process';

const session = page_session();

test('every corpus program drawn and run in the page gives the output of plix', async () => {
  const programs = fs.readdirSync(CORPUS).filter((name) => name.endsWith('.b')).sort();
  assert.ok(programs.length > 10, 'the corpus is there');
  for (const name of programs) {
    const source = fs.readFileSync(path.join(CORPUS, name));
    const input_file = path.join(CORPUS, name.replace(/\.b$/, '.in'));
    const input = fs.existsSync(input_file) ? fs.readFileSync(input_file) : Buffer.alloc(0);
    const picture = await draw_in_page(session.browser.page, source.toString('latin1'));
    // The page draws as plix-draw does; the picture then runs in the page as plix runs it.
    const drawn_file = scratch_file(name, source);
    assert.deepEqual(picture, execFileSync(PLIX_DRAW, ['--width', '200', drawn_file], { maxBuffer: 1 << 28 }), `${name}: drawn as plix-draw draws`);
    await run_in_page(session.browser.page, input);
    const expected = plix(scratch_file('picture.plix', picture), { input });
    const shown = await shown_output(session.browser.page);
    const message = await session.browser.page.$eval('#run-message', (e) => (e.hidden ? '' : e.textContent));
    assert.deepEqual(Buffer.concat([shown, Buffer.from(message, 'latin1')]), expected, `${name}: output`);
  }
});

// Each program and the position of the command whose run fails.
const RUN_ERRORS = [
  { program: '+++.>>+<<<', position: 9 },   // the pointer leaves the tape on the left
  { program: '++.]+', position: 3 },        // a close with no open
  { program: '+[-]++[.-', position: 6 },    // an open with no close, reached with a non-zero cell
];

for (const { program, position } of RUN_ERRORS) {
  test(`run error of ${program}: plix's message, the command and its cell lit`, async () => {
    const page = session.browser.page;
    const picture = await draw_in_page(page, program, 40);
    const commands = await page.textContent('#commands');
    assert.equal(commands, program);
    await run_in_page(page);
    const expected = plix(scratch_file('error.plix', picture));
    const shown = await shown_output(page);
    const message = await page.textContent('#run-message');
    assert.deepEqual(Buffer.concat([shown, Buffer.from(message, 'latin1')]), expected);
    assert.match(message, /^Plix Syntax Error: /);
    assert.equal(await page.$eval('#commands', (e) => e.dataset.lightError), `${position}-${position + 1}`);
    const lit = await page.$eval('.light.error', (e) => [Number(e.dataset.row), Number(e.dataset.column)]);
    const emitted_by = await page.evaluate((p) => {
      const index = window.plix_page.index;
      const step = index.step_of_position[p];
      return [index.row(step), index.column(step)];
    }, position);
    assert.deepEqual(lit, emitted_by, 'the cell whose step emitted the command');
    if (position === 9) await screenshot(page, 'run-error-view');
  });
}

test('Stop ends +[] within a second, and the next run works', async () => {
  const page = session.browser.page;
  await draw_in_page(page, '+[]', 40);
  await page.click('#run');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => document.body.dataset.running), 'run');
  const began = Date.now();
  await page.click('#stop');
  await page.waitForFunction(() => document.body.dataset.running === '' && document.getElementById('run-status').textContent === 'stopped', null, { timeout: 1000 });
  assert.ok(Date.now() - began < 1000);
  const picture = await draw_in_page(page, '++++++++[>++++++++<-]>+.', 40);
  await run_in_page(page);
  assert.deepEqual(await shown_output(page), plix(scratch_file('a.plix', picture)));
});

test('input given as text with escapes reaches the program as bytes', async () => {
  const page = session.browser.page;
  const picture = await draw_in_page(page, ',.,.,.,.', 40);
  await page.setInputFiles('#input-file', []);
  await page.fill('#input-text', 'a\\x00\\xff\\n');
  await page.check('#input-escapes');
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.running === '');
  const expected = plix(scratch_file('echo.plix', picture), { input: Buffer.from([0x61, 0x00, 0xff, 0x0a]) });
  assert.deepEqual(await shown_output(page), expected);
  assert.equal(await page.$$eval('#output .byte', (marks) => marks.map((m) => m.textContent).join(' ')), '\\x00 \\xFF');
});
