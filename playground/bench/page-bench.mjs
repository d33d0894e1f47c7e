// Times the playground page in headless Chromium and writes one JSON file:
//   node page-bench.mjs OUT.json PORTABLE_RUNNER MANDELBROT.b CLASSIC.plix
// Figures (milliseconds, each the median of its runs, with min, max and the runs):
//   ready_ms: navigation to a usable page (module compiled, first picture shown);
//   edit_mandelbrot_ms / edit_classic_ms: one edit of a cell to the picture walked,
//     indexed and drawn, layout included (mandelbrot drawn at width 200; a full classic
//     picture of 10,000 lines of 200);
//   run_mandelbrot_page_ms: a whole run of mandelbrot's picture in the page's worker;
//   run_mandelbrot_portable_ms: the portable engine on the command line on mandelbrot.b.
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { start_server, open_browser, goto_ready, SITE } from '../tests/harness.mjs';
import path from 'node:path';

const [out_file, portable_runner, mandelbrot_program, classic_picture] = process.argv.slice(2);
const RUNS = Number(process.env.PAGE_RUNS || 10);

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { median, min: sorted[0], max: sorted[sorted.length - 1], runs: sorted.length };
}

async function edit_times(page, runs) {
  return page.evaluate(async (count) => {
    const plix_page = window.plix_page;
    const times = [];
    // A cell on the path: the cell of the middle step; writing the same byte back keeps the picture.
    const index = plix_page.index;
    const step = index.count >> 1;
    const row = index.count ? index.row(step) : 0;
    const column = index.count ? index.column(step) : 0;
    const byte = plix_page.picture.cell(row, column);
    for (let i = 0; i < count; ++i) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const begin = performance.now();
      plix_page.picture.overwrite(row, column, i % 2 ? byte : 0x30);
      plix_page.refresh();
      void document.querySelector('.grid-sizer').getBoundingClientRect().height;
      times.push(performance.now() - begin);
    }
    plix_page.picture.overwrite(row, column, byte);
    plix_page.refresh();
    return times;
  }, runs);
}

async function open_file(page, file) {
  const opened = await page.evaluate(() => Number(document.body.dataset.opened || 0));
  await page.setInputFiles('#open-file', file);
  await page.waitForFunction((before) => Number(document.body.dataset.opened) > before, opened, { timeout: 60000 });
}

const server = await start_server();
const browser = await open_browser(null);
const page = browser.page;
const results = { module_bytes: fs.statSync(path.join(SITE, 'plix.wasm')).size };
try {
  const ready = [];
  for (let i = 0; i < RUNS; ++i) {
    await goto_ready(page, server.url);
    ready.push(await page.evaluate(() => window.plix_page.timings.ready_ms));
  }
  results.ready_ms = summary(ready);

  await page.selectOption('#examples', { label: (await page.$$eval('#examples option', (o) => o.map((x) => x.label))).find((l) => l.startsWith('mandelbrot')) });
  await page.waitForFunction(() => document.getElementById('picture-name').textContent.startsWith('mandelbrot'));
  results.mandelbrot_rows = await page.evaluate(() => window.plix_page.picture.row_count);
  results.edit_mandelbrot_ms = summary(await edit_times(page, RUNS * 3));

  const page_runs = [];
  for (let i = 0; i < Math.max(3, RUNS >> 1); ++i) {
    await page.click('#run');
    await page.waitForFunction(() => document.body.dataset.running === '', null, { timeout: 300000 });
    page_runs.push(await page.evaluate(() => window.plix_page.timings.run_ms));
  }
  results.run_mandelbrot_page_ms = summary(page_runs);

  await open_file(page, classic_picture);
  results.classic_rows = await page.evaluate(() => window.plix_page.picture.row_count);
  results.edit_classic_ms = summary(await edit_times(page, RUNS));
} finally {
  await browser.close();
  server.stop();
}

const portable = [];
for (let i = 0; i < Math.max(3, RUNS >> 1); ++i) {
  const begin = process.hrtime.bigint();
  execFileSync(portable_runner, ['portable', mandelbrot_program], { stdio: ['ignore', 'ignore', 'inherit'] });
  portable.push(Number(process.hrtime.bigint() - begin) / 1e6);
}
results.run_mandelbrot_portable_ms = summary(portable);
results.run_ratio = results.run_mandelbrot_page_ms.median / results.run_mandelbrot_portable_ms.median;
results.targets = { ready_ms: 1000, edit_mandelbrot_ms: 16, edit_classic_ms: 200, run_ratio: 4, module_bytes: 1048576 };
fs.writeFileSync(out_file, JSON.stringify(results, null, 2) + '\n');
console.log(JSON.stringify(results, null, 2));
