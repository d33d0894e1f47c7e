// Opening by paste and by drop, and the SVG export of the path view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ROOT, start_server, open_browser, plix, screenshot } from './harness.mjs';

let server;
let browser;
before(async () => {
  server = await start_server();
  browser = await open_browser(server.url);
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const ALPHABET = path.join(ROOT, 'examples/alphabet.plix');

async function opened_count(page) {
  return page.evaluate(() => Number(document.body.dataset.opened || 0));
}

for (const way of ['paste', 'drop']) {
  test(`a picture opened by ${way} shows plix's command text`, async () => {
    const page = browser.page;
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
  const page = browser.page;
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

test('a run, a hovered bracket and its partner (the README view)', async () => {
  const page = browser.page;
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
  assert.equal(commands[Number(partner.split('-')[0])], ']');
  assert.equal(await page.$$eval('.light.partner', (cells) => cells.length), 1);
  await page.setViewportSize({ width: 1100, height: 560 });
  await page.mouse.move(spot.x, spot.y + 1);
  await screenshot(page, 'alphabet-view');
  await page.setViewportSize({ width: 1400, height: 900 });
});
