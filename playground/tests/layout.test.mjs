// Layout errors where they are, and live editing: the page's message is plix's, byte for
// byte, and its marker sits on the cell the message names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import {
  ROOT, FIXTURES, PLIX, page_session, plix, scratch_file, open_picture, saved_picture, screenshot,
} from './harness.mjs';

const session = page_session();

/// The cell a layout message names, counted from 0.
function named_cell(message) {
  const [, line, letter] = /Plix Layout Error at \[(\d+)\]\[(\d+)\]/.exec(message);
  return [Number(line) - 1, Number(letter) - 1];
}

async function marker_cell(page, selector) {
  return page.$eval(selector, (mark) => [Number(mark.dataset.row), Number(mark.dataset.column)]);
}

for (const [fixture, marker] of [['fork.plix', '.fork-mark'], ['endless.plix', '.cycle-mark']]) {
  test(`${fixture}: the message as plix prints it, the marker at its cell`, async () => {
    const page = session.browser.page;
    const file = path.join(FIXTURES, fixture);
    await open_picture(page, fixture, fs.readFileSync(file));
    const expected = plix(file).toString('latin1').replace(/^\n/, '');
    assert.equal(await page.textContent('#layout-message'), expected);
    assert.deepEqual(await marker_cell(page, marker), named_cell(expected));
    const debug = plix(file, { debug: true }).toString('latin1');
    assert.equal(await page.textContent('#commands'), debug.slice(0, debug.indexOf('\nPlix Layout Error')));
    await screenshot(page, fixture.replace('.plix', '-view'));
  });
}

test('the fork marker draws its competing ways', async () => {
  const page = session.browser.page;
  await open_picture(page, 'fork.plix', fs.readFileSync(path.join(FIXTURES, 'fork.plix')));
  const ways = await page.$$eval('.fork-way-cell', (cells) => cells.map((c) => [Number(c.dataset.row), Number(c.dataset.column)]));
  assert.ok(ways.length >= 2, 'at least two competing ways');
  const rows = fs.readFileSync(path.join(FIXTURES, 'fork.plix'), 'latin1').split('\n');
  const [fork_row, fork_column] = await marker_cell(page, '.fork-mark');
  for (const [row, column] of ways) {
    assert.ok(Math.abs(row - fork_row) <= 1 && Math.abs(column - fork_column) <= 1, 'a way is a neighbour of the fork');
    assert.notEqual((rows[row] || '')[column] ?? ' ', ' ', 'a way is a path cell');
  }
});

test('typing into a cell updates the path, the command text and the error', async () => {
  const page = session.browser.page;
  // hello.plix with one more '#' beside its start: the edit makes or breaks a fork.
  const original = fs.readFileSync(path.join(ROOT, 'examples/hello.plix'));
  await open_picture(page, 'hello.plix', original);
  const cases = [
    { row: 1, column: 0, key: '#' },
    { row: 1, column: 0, key: ' ' },
    { row: 0, column: 2, key: '7' },
  ];
  for (const edit of cases) {
    const geometry = await page.evaluate(() => document.querySelector('.grid-sizer').getBoundingClientRect().toJSON());
    const size = await page.evaluate(() => {
      const probe = document.querySelector('.caret');
      return { width: Number(probe.getAttribute('width')), height: Number(probe.getAttribute('height')) };
    });
    await page.mouse.click(geometry.x + (edit.column + 0.5) * size.width, geometry.y + (edit.row + 0.5) * size.height);
    await page.keyboard.press(edit.key === ' ' ? 'Space' : edit.key);
    const picture = await saved_picture(page);
    const file = scratch_file('edited.plix', picture);
    const debug = plix(file, { debug: true }).toString('latin1');
    const error_at = debug.indexOf('\nPlix Layout Error');
    const shown = await page.textContent('#commands');
    assert.equal(shown, error_at < 0 ? debug : debug.slice(0, error_at), `after typing ${edit.key}`);
    const message = await page.$eval('#layout-message', (e) => (e.hidden ? '' : e.textContent));
    assert.equal(message, error_at < 0 ? '' : plix(file).toString('latin1').replace(/^\n/, ''));
    const byte = picture.toString('latin1').split('\n')[edit.row][edit.column];
    assert.equal(byte, edit.key, 'the typed character is in its cell');
  }
});

test('insert mode moves the rest of the row right', async () => {
  const page = session.browser.page;
  await open_picture(page, 'row.plix', Buffer.from('#12\n'));
  await page.click('#edit-mode');
  await page.focus('#grid');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('5');
  await page.click('#edit-mode');
  assert.equal((await saved_picture(page)).toString(), '#512\n');
});

test('a walk that runs the module out of memory shows plix\'s own message, and the next walk works', async () => {
  const page = session.browser.page;
  // plix's words for it, from plix itself: a picture too big for the memory it is given.
  const big = scratch_file('big.plix', Buffer.alloc(40_000_000, '9'));
  const limited = spawnSync('prlimit', ['--as=268435456', PLIX, big], { encoding: 'latin1', timeout: 60000 });
  fs.rmSync(path.dirname(big), { recursive: true });
  const expected = limited.stdout + limited.stderr;
  assert.match(expected, /^Plix Error: /);
  const hello = path.join(ROOT, 'examples/hello.plix');
  await open_picture(page, 'hello.plix', fs.readFileSync(hello));
  // The next walk asks the module for more memory than it can have: a real trap.
  await page.evaluate(() => {
    const { plix } = window.plix_page;
    plix.walk = () => plix.exports.plix_buffer(0xffffffff);
    window.plix_page.refresh();
  });
  assert.equal(await page.evaluate(() => document.body.dataset.walkEnding), '4');
  assert.equal(await page.$eval('#layout-message', (e) => (e.hidden ? '' : e.textContent)), expected);
  await page.waitForFunction(() => !Object.hasOwn(window.plix_page.plix, 'walk'));
  await page.evaluate(() => window.plix_page.refresh());
  assert.equal(await page.evaluate(() => document.body.dataset.walkEnding), '0');
  assert.equal(await page.textContent('#commands'), plix(hello, { debug: true }).toString('latin1'));
});
