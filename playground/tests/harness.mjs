// Shared by the browser tests: the built page served as `make playground` serves it,
// Debian's Chromium driven headless, and the command-line plix of the same tree, which
// every test compares the page with.
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = path.resolve(ROOT, process.env.PLAYGROUND_DIR || 'build-playground');
export const PLIX = path.join(ROOT, 'build/plix');
export const PLIX_DRAW = path.join(ROOT, 'build/plix-draw');
export const CORPUS = path.resolve(ROOT, process.env.CORPUS_DIR || '../shared/bf');
export const FIXTURES = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');
export const SCREENSHOTS = path.join(SITE, 'screenshots');

const CHROMIUM_FLAGS = [
  '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

/// Debian's chromium, found on PATH: nothing is downloaded.
export function chromium_path() {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(folder, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium is not on PATH (apt-get install chromium)');
}

/// Starts serve.py on the built page and resolves to its URL.
export function start_server() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(ROOT, 'playground/serve.py'), SITE], { stdio: ['ignore', 'pipe', 'inherit'] });
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(seen);
      if (match) {
        resolve({
          url: match[0],
          // Ctrl-C as a user stops it; a server that hangs on is killed.
          stop: () => {
            server.kill('SIGINT');
            setTimeout(() => server.exitCode === null && server.signalCode === null && server.kill('SIGKILL'), 2000).unref();
          },
        });
      }
    });
    server.on('exit', (code) => reject(new Error(`serve.py ended with ${code}`)));
  });
}

/// A fresh browser (its own new profile folder) with one page on the playground at `url`.
export async function open_browser(url) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'plix-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromium_path(),
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1400, height: 900 },
    acceptDownloads: true,
  });
  // Nothing may leave the machine: any request elsewhere fails the test.
  const outside = [];
  await context.route((request_url) => !/^(http:\/\/127\.0\.0\.1[:/]|file:|blob:|data:)/.test(request_url.href), (route) => {
    outside.push(route.request().url());
    return route.abort();
  });
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  if (url) await goto_ready(page, url);
  return {
    page, errors, outside,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// A server and a browser for the tests of one file, started before its first test and
/// stopped after its last.
export function page_session() {
  const session = {};
  before(async () => {
    session.server = await start_server();
    session.browser = await open_browser(session.server.url);
  });
  after(async () => {
    await session.browser?.close();
    session.server?.stop();
  });
  return session;
}

export async function goto_ready(page, url) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready="yes"]', { timeout: 15000 });
}

/// What the command-line plix prints for `file` (debug mode when `debug`), given `input`.
export function plix(file, { debug = false, input = Buffer.alloc(0) } = {}) {
  return execFileSync(PLIX, debug ? [file, '--debug'] : [file], { input, maxBuffer: 1 << 28, timeout: 120000 });
}

export function plix_draw(file, width = 200) {
  return execFileSync(PLIX_DRAW, ['--width', String(width), file], { maxBuffer: 1 << 28 });
}

export function scratch_file(name, bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'plix-web-'));
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  return file;
}

/// Opens a picture in the page through its file picker.
export async function open_picture(page, name, bytes) {
  const opened = await page.evaluate(() => Number(document.body.dataset.opened || 0));
  await page.setInputFiles('#open-file', { name, mimeType: 'text/plain', buffer: Buffer.from(bytes) });
  await page.waitForFunction((before) => Number(document.body.dataset.opened) > before, opened);
}

/// Draws brainfuck in the page at `width` and returns the picture it shows.
export async function draw_in_page(page, text, width = 200) {
  await page.evaluate(() => { document.querySelector('.draw-box').open = true; });
  await page.fill('#draw-text', text);
  await page.fill('#draw-width', String(width));
  const opened = await page.evaluate(() => Number(document.body.dataset.opened || 0));
  await page.click('#draw');
  await page.waitForFunction((before) => Number(document.body.dataset.opened) > before, opened);
  return saved_picture(page);
}

/// The page's picture as its Save button writes it.
export async function saved_picture(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  return fs.readFileSync(await download.path());
}

/// The bytes the page's output shows (marked bytes read back from their elements).
export async function shown_output(page) {
  return Buffer.from(await page.evaluate(() => {
    const bytes = [];
    for (const node of document.getElementById('output').childNodes) {
      if (node.nodeType === Node.TEXT_NODE) for (const c of node.data) bytes.push(c.charCodeAt(0));
      else if (node.dataset.byte !== undefined) bytes.push(Number(node.dataset.byte));
    }
    return bytes;
  }));
}

/// Runs the page's picture with `input` (bytes, through the input file picker) and waits
/// for the run to end.
export async function run_in_page(page, input = Buffer.alloc(0), timeout = 120000) {
  await page.setInputFiles('#input-file', { name: 'input.bin', mimeType: 'application/octet-stream', buffer: Buffer.from(input) });
  await page.waitForFunction(() => document.getElementById('input-file-name').textContent !== '');
  await page.click('#run');
  await page.waitForFunction(() => document.body.dataset.running === '', null, { timeout });
}

export async function screenshot(page, name) {
  fs.mkdirSync(SCREENSHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SCREENSHOTS, `${name}.png`) });
}
