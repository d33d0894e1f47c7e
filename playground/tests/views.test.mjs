// Opening by paste and by drop, and the SVG export of the path view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import {
  ROOT, PLIX, page_session, plix, plix_draw, scratch_file, draw_in_page, screenshot,
} from './harness.mjs';

const session = page_session();

const ALPHABET = path.join(ROOT, 'examples/alphabet.plix');

async function opened_count(page) {
  return page.evaluate(() => Number(document.body.dataset.opened || 0));
}

for (const way of ['paste', 'drop']) {
  test(`a picture opened by ${way} shows plix's command text`, async () => {
    const page = session.browser.page;
    const before_count = await opened_count(page);
    await page.evaluate(([text, how]) => {
      const data = new DataTransfer();
      if (how === 'paste') {
        data.setData('text/plain', text);
        document.getElementById('grid').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      } else {
        data.items.add(new File([text], 'dropped.plix'));
        document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      }
    }, [fs.readFileSync(ALPHABET, 'latin1'), way]);
    await page.waitForFunction((count) => Number(document.body.dataset.opened) > count, before_count);
    assert.equal(await page.textContent('#commands'), plix(ALPHABET, { debug: true }).toString());
  });
}

test('the SVG export holds the picture and a line per step', async () => {
  const page = session.browser.page;
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export-svg')]);
  const svg = fs.readFileSync(await download.path(), 'utf8');
  const parsed = await page.evaluate((text) => {
    const document_ = new DOMParser().parseFromString(text, 'image/svg+xml');
    if (document_.querySelector('parsererror')) return null;
    return {
      rows: [...document_.querySelectorAll('text')].map((t) => t.textContent),
      segments: [...document_.querySelectorAll('path')].filter((p) => p.getAttribute('class').startsWith('step ')).map((p) => p.getAttribute('d')).join('').split('M').length - 1,
      steps: window.plix_page.index.count,
    };
  }, svg);
  assert.ok(parsed, 'well-formed SVG');
  assert.deepEqual(parsed.rows, fs.readFileSync(ALPHABET, 'latin1').replace(/\n$/, '').split('\n'));
  assert.equal(parsed.segments, parsed.steps);
  assert.ok(parsed.steps > 0);
});

/// The brackets of `text` alone: on a fresh tape every loop of them is passed over at once,
/// so plix ends them quickly, with its unbalanced-brackets error unless each has a partner.
function brackets_of(text) {
  return text.replace(/[^[\]]/g, '');
}

/// How plix ends the command text `text`, drawn by plix-draw: its status and what it prints.
function plix_run_of(text) {
  const picture = scratch_file('drawn.plix', plix_draw(scratch_file('text.b', text)));
  const run = spawnSync(PLIX, [picture], { encoding: 'latin1', timeout: 60000 });
  return { status: run.status, output: run.stdout + run.stderr };
}

test('a run, a hovered bracket and its partner (the README view)', async () => {
  const page = session.browser.page;
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.running === '');
  assert.deepEqual(Buffer.from(await page.textContent('#output'), 'latin1'), plix(ALPHABET));
  // Hover the cell whose step emits the first "[": its visits are listed, and the "]" that
  // closes its loop is lit in the text and in the picture.
  const spot = await page.evaluate(() => {
    const { index, walk, views } = window.plix_page;
    const step = index.step_of_position[walk.commands.indexOf('[')];
    const box = document.querySelector('.grid-sizer').getBoundingClientRect();
    const { cell_width, cell_height } = views.grid.geometry;
    return { x: box.x + (index.column(step) + 0.5) * cell_width, y: box.y + (index.row(step) + 0.5) * cell_height };
  });
  await page.mouse.move(spot.x, spot.y);
  await page.waitForSelector('#visit-tip:not([hidden])');
  assert.match(await page.textContent('#visit-tip'), /"\[" at \d+/);
  const partner = await page.$eval('#commands', (e) => e.dataset.lightPartner);
  const commands = await page.textContent('#commands');
  const [open, close] = [commands.indexOf('['), Number(partner.split('-')[0])];
  assert.equal(commands[close], ']');
  // plix pairs them so too: the brackets from the "[" to the "]" and the brackets between
  // them both run without plix's unbalanced-brackets error.
  assert.deepEqual(plix_run_of(brackets_of(commands.slice(open, close + 1))), { status: 0, output: '' });
  assert.deepEqual(plix_run_of(brackets_of(commands.slice(open + 1, close))), { status: 0, output: '' });
  assert.equal(await page.$$eval('.light.partner', (cells) => cells.length), 1);
  await page.setViewportSize({ width: 1100, height: 560 });
  await page.mouse.move(spot.x, spot.y + 1);
  await screenshot(page, 'alphabet-view');
  await page.setViewportSize({ width: 1400, height: 900 });
});

test('brackets in the page pair as plix pairs them; one without a partner has none', async () => {
  const page = session.browser.page;
  const text = '+]+[[-]+[>[<]';
  await draw_in_page(page, text, 40);
  const partners = await page.evaluate((length) => {
    const { commands } = window.plix_page.views;
    return Array.from({ length }, (_, at) => commands.partner_of(at));
  }, text.length);
  assert.equal(await page.textContent('#commands'), text);
  for (let at = 0; at < text.length; ++at) {
    const partner = partners[at];
    if (!'[]'.includes(text[at])) {
      assert.equal(partner, -1, `no partner for "${text[at]}" at ${at}`);
    } else if (partner >= 0) {
      assert.equal(partners[partner], at, `pairs go both ways (${at})`);
      const [open, close] = [Math.min(at, partner), Math.max(at, partner)];
      assert.deepEqual(plix_run_of(brackets_of(text.slice(open, close + 1))), { status: 0, output: '' });
      assert.deepEqual(plix_run_of(brackets_of(text.slice(open + 1, close))), { status: 0, output: '' });
    }
  }
  // The stray "]", the "[" left open: plix stops at the first with its error.
  assert.deepEqual([1, 3, 8].map((at) => partners[at]), [-1, -1, -1]);
  assert.equal([...partners].filter((partner) => partner >= 0).length, 4);
  assert.match(plix_run_of(text).output, /^Plix Syntax Error: Unbalanced brackets \[\]\n$/);
});
