import { start_server, open_browser } from './tests/harness.mjs';
const server = await start_server();
const b = await open_browser(server.url);
const page = b.page;
await page.selectOption('#examples', { index: 8 });
await page.waitForFunction(() => document.getElementById('picture-name').textContent.startsWith('mandelbrot'));
const r = await page.evaluate(async () => {
  const p = window.plix_page; const out = {};
  const t = (name, f) => { const b = performance.now(); const v = f(); out[name] = (out[name] || 0) + performance.now() - b; return v; };
  out.steps = p.index.count;
  for (let i = 0; i < 10; ++i) {
    await new Promise(r => requestAnimationFrame(r));
    p.picture.overwrite(5, 5, i % 2 ? 0x30 : 0x31);
    const bytes = t('to_bytes', () => p.picture.to_bytes());
    const walk = t('walk', () => p.plix.walk(bytes));
    t('index', () => new (p.index.constructor)(walk, p.picture.row_count));
    t('layout0', () => document.querySelector('.grid-sizer').getBoundingClientRect().height);
    t('grid', () => p.views.grid.render());
    const g = p.views.grid; const [f, l] = g.drawn_range;
    const list = t('steps_in_rows', () => p.index.steps_in_rows(f, l));
    out.drawn = list.length;
    t('layoutX', () => document.querySelector('.grid-sizer').getBoundingClientRect().height);
    t('marks', () => g.render_marks());
    t('lights', () => g.render_lights());
    t('layout1', () => document.querySelector('.grid-sizer').getBoundingClientRect().height);
    t('commands', () => p.views.commands.show(walk.commands + ' '));
    t('layout2', () => document.querySelector('.grid-sizer').getBoundingClientRect().height);
    t('refresh', () => p.refresh());
    t('layout3', () => document.querySelector('.grid-sizer').getBoundingClientRect().height);
  }
  for (const k in out) if (k !== 'steps' && k !== 'drawn') out[k] = +(out[k] / 10).toFixed(2);
  return out;
});
console.log(r);
await b.close(); server.stop();
