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
  // Hovering a cell on the path lists its visits; the view is kept for the README.
  await page.hover('#commands');
  await screenshot(page, 'alphabet-view');
});
