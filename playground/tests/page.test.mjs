// Opening pictures: the command text and the path the page shows are those of plix.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  ROOT, SITE, CORPUS, page_session, open_browser, goto_ready, plix, plix_draw, scratch_file,
  open_picture, run_in_page, shown_output, screenshot,
} from './harness.mjs';

// The steps of the README's direction table: row change, column change, command.
const DIRECTIONS = {
  1: [0, 1, '+'], 2: [0, -1, '-'], 3: [1, 1, '>'], 4: [1, -1, '<'],
  5: [1, 0, '['], 6: [-1, 0, ']'], 7: [-1, 1, '.'], 8: [-1, -1, ','],
};

const session = page_session();

/// The page's steps, and the segments its SVG draws, checked against the picture and
/// against plix's command text: every step goes one cell in its direction onto a path
/// cell, emits its direction's command `count` times, and together they emit the text.
async function check_path(page, picture, expected_commands) {
  const shown = await page.evaluate(() => {
    const index = window.plix_page.index;
    const steps = [];
    for (let i = 0; i < index.count; ++i) steps.push(Array.from(index.steps.subarray(6 * i, 6 * i + 6)));
    const segments = [...document.querySelectorAll('.path-layer path.step')].map((p) => p.getAttribute('d')).join('');
    return { steps, segments, drawn_rows: window.plix_page.views.grid.drawn_range };
  });
  const rows = picture.toString('latin1').split('\n');
  const cell = (row, column) => (rows[row] || '')[column] ?? ' ';
  let [row, column] = [0, 0];
  let emitted = '';
  for (const [to_row, to_column, direction, count, begin, end] of shown.steps) {
    const [row_change, column_change, command] = DIRECTIONS[direction];
    assert.deepEqual([to_row, to_column], [row + row_change, column + column_change], 'a step goes one cell in its direction');
    assert.notEqual(cell(to_row, to_column), ' ', `step onto a blank at ${to_row},${to_column}`);
    assert.equal(begin, emitted.length);
    emitted += command.repeat(count);
    assert.equal(end, emitted.length);
    [row, column] = [to_row, to_column];
  }
  assert.equal(emitted, expected_commands);
  // One drawn segment per step onto a row in view.
  const [first, last] = shown.drawn_rows;
  const in_view = shown.steps.filter(([to_row]) => to_row >= first && to_row <= last).length;
  assert.ok(in_view > 0);
  assert.equal((shown.segments.match(/M/g) || []).length, in_view, 'one segment per step in view');
}

async function check_loaded(page, name, picture) {
  const file = scratch_file(name, picture);
  await open_picture(page, name, picture);
  const expected = plix(file, { debug: true }).toString('latin1');
  assert.equal(await page.textContent('#commands'), expected, `${name}: command text`);
  await check_path(page, picture, expected);
}

test('every example loads with the command text and path of plix --debug', async () => {
  for (const name of fs.readdirSync(path.join(ROOT, 'examples')).filter((n) => n.endsWith('.plix'))) {
    await check_loaded(session.browser.page, name, fs.readFileSync(path.join(ROOT, 'examples', name)));
  }
  await open_picture(session.browser.page, 'hello.plix', fs.readFileSync(path.join(ROOT, 'examples/hello.plix')));
  await session.browser.page.hover('#grid', { position: { x: 30, y: 30 } });
  await screenshot(session.browser.page, 'picture-view');
});

test('drawn corpus programs load with the command text and path of plix --debug', async () => {
  for (const name of ['squares', 'rot13', 'sierpinski', 'numwarp']) {
    await check_loaded(session.browser.page, `${name}.plix`, plix_draw(path.join(CORPUS, `${name}.b`), 80));
  }
});

test('the examples menu offers every example and opens it', async () => {
  const options = await session.browser.page.$$eval('#examples option', (list) => list.map((o) => o.value).filter(Boolean));
  for (const name of fs.readdirSync(path.join(ROOT, 'examples')).filter((n) => n.endsWith('.plix'))) {
    assert.ok(options.includes(name), `${name} in the menu`);
  }
  assert.ok(options.some((o) => o.startsWith('mandelbrot')), 'a drawn corpus program in the menu');
  await session.browser.page.selectOption('#examples', 'cat.plix');
  await session.browser.page.waitForFunction(() => document.getElementById('picture-name').textContent === 'cat.plix');
  assert.equal(await session.browser.page.textContent('#commands'), plix(path.join(ROOT, 'examples/cat.plix'), { debug: true }).toString());
});

test('a picture linked by the address opens from it', async () => {
  const page = session.browser.page;
  await open_picture(page, 'hello.plix', fs.readFileSync(path.join(ROOT, 'examples/hello.plix')));
  await page.click('#copy-link');
  await page.waitForFunction(() => location.hash.startsWith('#picture='));
  const linked = await page.evaluate(() => location.href);
  const other = await open_browser(null);
  try {
    await goto_ready(other.page, linked);
    assert.equal(await other.page.textContent('#commands'), plix(path.join(ROOT, 'examples/hello.plix'), { debug: true }).toString());
  } finally {
    await other.close();
  }
});

test('the single file works opened from disk, offline', async () => {
  const other = await open_browser(null);
  try {
    await goto_ready(other.page, pathToFileURL(path.join(SITE, 'plix-playground.html')).href);
    await other.page.selectOption('#examples', 'hello.plix');
    await other.page.waitForFunction(() => document.getElementById('picture-name').textContent === 'hello.plix');
    await run_in_page(other.page);
    assert.deepEqual(await shown_output(other.page), plix(path.join(ROOT, 'examples/hello.plix')));
    assert.deepEqual(other.errors, []);
    assert.deepEqual(other.outside, [], 'nothing fetched from outside');
  } finally {
    await other.close();
  }
  assert.deepEqual(session.browser.errors, []);
  assert.deepEqual(session.browser.outside, [], 'nothing fetched from outside');
});
