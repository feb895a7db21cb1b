// The HTML report of a table of samples in Debian's chromium, headless, through
// playwright-core, held against the JSON of the same run: no console error; every number
// on the pages is the JSON's; each picture's bars, curves, limit lines and points lie
// where the figures say (read back from the SVG through each plot's stated mapping); the
// printed PDF has one page per file on A4 and on Letter.
// Usage: node report_html_test.mjs ZORVIK [--shots DIR]  (PNG of each page and the PDFs)
// Exits 0 when every check passed, 1 otherwise (each failure named on stderr).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const zorvik = path.resolve(process.argv[2]);
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? path.resolve(process.argv[shotsAt + 1]) : null;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik-html-'));
let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    if (failures <= 40) console.error('FAIL: ' + what);
  }
}

// The table of samples: a real one, a skewed one (a fit is suggested), one that shifts
// (the chart's tests fire), one value, all equal, huge and tiny magnitudes, limits far
// outside the data, and a file that is not there.
function lcg(seed) {
  let s = seed;
  return () => (s = (s * 1103515245 + 12345) % 2147483648) / 2147483648;
}
function normals(n, mean, sd, seed) {
  const u = lcg(seed), v = [];
  for (let i = 0; i < n; i++)
    v.push(mean + sd * Math.sqrt(-2 * Math.log(u() || 1e-12)) * Math.cos(2 * Math.PI * u()));
  return v;
}
const dat = v => v.map(x => x.toPrecision(8)).join('\n') + '\nQ\n';
const shift = normals(60, 50, 0.3, 7).map((x, i) => (i >= 40 ? x + 1.2 : x));
const files = {
  'shift.dat': dat(shift),
  'skewed.dat': dat(normals(150, 0, 0.6, 11).map(Math.exp)),
  'one.dat': '50.2\nQ\n',
  'equal.dat': '50\n50\n50\n50\n50\nQ\n',
  'huge.dat': dat(normals(40, 5e300, 1e299, 3)),
  'tiny.dat': dat(normals(40, 5e-300, 1e-301, 5)),
  'far.dat': dat(normals(30, 0.5, 0.01, 9)),
  // Past the program's 1100: the chart draws columns, and its many tests still fit the page.
  'big.dat': dat(normals(200000, 50, 1, 13).map((x, i) => x + (i % 5000 < 40 ? 2.5 : 0))),
};
for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
fs.copyFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), '../../docs/examples/SHIFT1.DAT'),
                path.join(dir, 'SHIFT1.DAT'));
const names = ['SHIFT1.DAT', ...Object.keys(files), 'missing.dat'];
const env = { ...process.env, SOURCE_DATE_EPOCH: '1700000000' };
function run(format, extra) {
  try {
    return execFileSync(zorvik, ['--report', ...names, '--lsl', '49', '--usl', '51', '--format', format, ...extra],
                        { cwd: dir, env, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 28 }).toString();
  } catch (e) {
    return e.stdout.toString(); // status 1: missing.dat
  }
}
const json = JSON.parse(run('json', ['--details', '--histogram']));
const html = run('html', []);
check(html === run('html', []), 'the same run with SOURCE_DATE_EPOCH gives the same bytes');
check(!/<script|src=|href=|@import|url\((?!#)/i.test(html), 'the page loads nothing and runs nothing');
fs.writeFileSync(path.join(dir, 'report.html'), html);

const at = (obj, key) => key.split('.').reduce((o, k) => (o === undefined || o === null ? undefined : o[k]), obj);
const near = (a, b, tol) => Math.abs(a - b) <= tol;

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
const page = await browser.newPage({ viewport: { width: 820, height: 1100 } });
const errors = [];
page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
page.on('pageerror', e => errors.push(String(e)));
page.on('requestfailed', r => errors.push('request ' + r.url()));
await page.goto('file://' + path.join(dir, 'report.html'));
check(errors.length === 0, 'console errors: ' + errors.join('; '));

const pages = await page.$$eval('section.page', ss => ss.map(s => {
  const num = el => ({ key: el.dataset.key, v: el.dataset.v, text: el.textContent });
  const plot = g => g && {
    x0: +g.dataset.x0, x1: +g.dataset.x1, px0: +g.dataset.px0, px1: +g.dataset.px1,
    y0: +g.dataset.y0, y1: +g.dataset.y1, py0: +g.dataset.py0, py1: +g.dataset.py1,
  };
  const path = d => [...d.matchAll(/[ML]\s*(-?[\d.]+)\s+(-?[\d.]+)/g)].map(m => [+m[1], +m[2]]);
  const hist = s.querySelector('g.plot.hist'), ich = s.querySelector('g.plot.ichart');
  return {
    title: s.querySelector('h1').textContent,
    date: s.querySelector('.date') && s.querySelector('.date').textContent,
    numbers: [...s.querySelectorAll('[data-key].v')].map(num),
    hist: plot(hist),
    bars: [...s.querySelectorAll('rect.bar')].map(r => ({
      low: +r.dataset.low, count: +r.dataset.count, x: +r.getAttribute('x'),
      y: +r.getAttribute('y'), w: +r.getAttribute('width'), h: +r.getAttribute('height') })),
    normal: [...s.querySelectorAll('path.curve.normal')].map(p => path(p.getAttribute('d'))),
    fit: [...s.querySelectorAll('path.curve.fit')].map(p => ({ cls: p.getAttribute('class'), pts: path(p.getAttribute('d')) })),
    limits: [...s.querySelectorAll('line.limit')].map(l => ({ cls: l.getAttribute('class'), v: +l.dataset.v, x: +l.getAttribute('x1') })),
    offscale: [...s.querySelectorAll('text.offscale')].map(t => ({ cls: t.getAttribute('class'), v: +t.dataset.v })),
    ichart: plot(ich), mrchart: plot(s.querySelector('g.plot.mrchart')),
    cls: [...s.querySelectorAll('line.cl')].map(l => ({ key: l.dataset.key, v: +l.dataset.v, y: +l.getAttribute('y1') })),
    flags: [...s.querySelectorAll('circle.flag')].map(c => ({ cls: c.getAttribute('class'), obs: +c.dataset.obs,
      tests: c.dataset.tests, v: +c.dataset.v, cx: +c.getAttribute('cx'), cy: +c.getAttribute('cy') })),
    ticks: [...s.querySelectorAll('text.tick')].map(t => t.textContent),
    series: [...s.querySelectorAll('polyline.series.i')].map(p => p.getAttribute('points')),
    tests: [...s.querySelectorAll('.tests li')].map(li => ({ test: +li.dataset.test, chart: li.dataset.chart, text: li.textContent })),
  };
}));
check(pages.length === names.length, `${pages.length} pages for ${names.length} files`);
const map = (p, v, axis) => axis === 'x' ? p.px0 + (v - p.x0) / (p.x1 - p.x0) * (p.px1 - p.px0)
                                         : p.py0 + (v - p.y0) / (p.y1 - p.y0) * (p.py1 - p.py0);
const unmap = (p, u) => p.x0 + (u - p.px0) / (p.px1 - p.px0) * (p.x1 - p.x0);
const pdf = z => Math.exp(-z * z / 2) / Math.sqrt(2 * Math.PI);

const values = name => fs.existsSync(path.join(dir, name))
  ? fs.readFileSync(path.join(dir, name), 'utf8').split('\n').filter(l => /^\s*[-+.\d]/.test(l)).map(Number) : [];

for (let k = 0; k < Math.min(pages.length, json.length); k++) {
  const p = pages[k], j = json[k], name = names[k], where = `${name}: `;
  check(p.title.endsWith(j.file), where + 'heading names the file');
  check(p.date === '2023-11-14 22:13 UTC', where + 'date from SOURCE_DATE_EPOCH: ' + p.date);
  // Every number is the JSON's: its own text in data-v, shown to seven digits.
  for (const n of p.numbers) {
    const want = at(j, n.key);
    check(want !== undefined, where + n.key + ' is not in the JSON');
    if (want === null || want === undefined) {
      check(n.v === 'null' && n.text === '\u2013', where + n.key + ' null shows a dash');
      continue;
    }
    check(Number(n.v) === want, `${where}${n.key}: data-v ${n.v}, JSON ${want}`);
    const shown = Number(n.text);
    check(/^-?\d+$/.test(n.v) ? shown === want : shown === Number(want.toPrecision(7)),
          `${where}${n.key}: shows ${n.text} for ${want}`);
  }
  if (j.n === 0) continue;
  check(p.numbers.some(n => n.key === 'n'), where + 'n shown');
  if (j.n >= 8) check(p.numbers.some(n => n.key === 'details.sample.anderson_darling.p'), where + 'normality test shown');
  check(p.numbers.some(n => n.key === 'details.worksheet.cpm_lower'), where + 'the bound shown');
  check(p.numbers.some(n => n.key === 'details.worksheet.confidence'), where + 'its confidence shown');
  if (j.within !== undefined) check(p.numbers.some(n => n.key === 'within.sigma'), where + 'within sigma shown');
  if (j.overall !== undefined) check(p.numbers.some(n => n.key === 'overall.ppk'), where + 'Ppk shown');
  if (j.nonnormal && j.nonnormal.suggested && j.nonnormal.suggested !== 'normal')
    check(p.numbers.some(n => n.key === `nonnormal.${j.nonnormal.suggested}.ppk`), where + 'the fit\'s Ppk shown');

  // The histogram: one bar per class, its height the class's count.
  const h = p.hist;
  check(h !== null, where + 'a histogram');
  if (h === null) continue;
  if (j.histogram) {
    check(p.bars.length === 20, where + p.bars.length + ' bars');
    p.bars.forEach((b, c) => {
      check(b.count === j.histogram[c].count && b.low === j.histogram[c].low, `${where}bar ${c} is class ${c}`);
      check(near(b.x, map(h, b.low, 'x'), 0.02), `${where}bar ${c} at its lower limit`);
      check(near(b.y, map(h, b.count, 'y'), 0.02) && near(b.y + b.h, h.py0, 0.02), `${where}bar ${c} height`);
    });
    const w = j.histogram[1].low - j.histogram[0].low;
    const sigma = j.overall ? j.overall.sigma : j.sd_n1;
    check(p.normal.length === (sigma > 0 ? 1 : 0), where + 'the normal curve where sigma > 0');
    for (const [u, v] of p.normal[0] || []) {
      const x = unmap(h, u), want = j.n * w * pdf((x - j.mean) / sigma) / sigma;
      check(near(v, map(h, want, 'y'), 0.02), `${where}normal curve at ${x}: ${v} for ${map(h, want, 'y')}`);
    }
  } else {
    check(p.bars.length === 1 && p.bars[0].count === j.n, where + 'one bar of every value');
    check(p.normal.length === 0, where + 'no curve without scatter');
  }
  const sugg = j.nonnormal && j.nonnormal.suggested;
  check(p.fit.length === (j.histogram && sugg && sugg !== 'normal' && at(j, `nonnormal.${sugg}`) ? 1 : 0),
        where + `the suggested fit's curve (${sugg})`);
  for (const f of p.fit) {
    if (sugg === 'lognormal' || sugg === 'weibull') {
      const w = j.histogram[1].low - j.histogram[0].low;
      for (const [u, v] of f.pts) {
        const x = unmap(h, u);
        const d = sugg === 'lognormal'
          ? (x > 0 ? pdf((Math.log(x) - j.nonnormal.lognormal.meanlog) / j.nonnormal.lognormal.sdlog) / (x * j.nonnormal.lognormal.sdlog) : 0)
          : (x > 0 ? (j.nonnormal.weibull.shape / j.nonnormal.weibull.scale) * Math.pow(x / j.nonnormal.weibull.scale, j.nonnormal.weibull.shape - 1) * Math.exp(-Math.pow(x / j.nonnormal.weibull.scale, j.nonnormal.weibull.shape)) : 0);
        check(near(v, map(h, j.n * w * d, 'y'), 0.05), `${where}${sugg} curve at ${x}`);
      }
    }
  }
  // LSL, USL and target: a line where it lies in the view, an edge mark where it does not.
  for (const [cls, key] of [['lsl', 'lsl'], ['usl', 'usl'], ['target', 'target']]) {
    const v = j.limits[key];
    if (v === null || v === undefined) continue;
    const line = p.limits.find(l => l.cls.includes(cls)), off = p.offscale.find(t => t.cls.includes(cls));
    check((line !== undefined) !== (off !== undefined), `${where}${cls} drawn once`);
    if (line) {
      check(line.v === v && near(line.x, map(h, v, 'x'), 0.02), `${where}${cls} line at ${v}`);
      check(v >= h.x0 && v <= h.x1, `${where}${cls} inside the view`);
    }
    if (off) check(off.v === v && (v < h.x0 || v > h.x1), `${where}${cls} marked off the view`);
  }
  check(p.ticks.every(t => t.length <= 12 && !/e[+-]\d{3}.*e/.test(t)), where + 'readable ticks: ' + p.ticks.join(' '));
  check(new Set(p.ticks).size > 1, where + 'ticks tell apart');

  // The control chart: its lines at the JSON's figures, each flagged point at its value.
  if (!j.chart || j.chart.ucl === null) continue; // n < 2: no chart
  const ic = p.ichart;
  check(ic !== null, where + 'a control chart');
  if (!ic) continue;
  for (const key of ['center', 'ucl', 'lcl']) {
    const l = p.cls.find(c => c.key === 'chart.' + key);
    check(l && l.v === j.chart[key] && near(l.y, map(ic, j.chart[key], 'y'), 0.02), `${where}${key} line`);
  }
  for (const key of ['mr_center', 'mr_ucl']) {
    const l = p.cls.find(c => c.key === 'chart.' + key);
    check(l && l.v === j.chart[key] && near(l.y, map(p.mrchart, j.chart[key], 'y'), 0.02), `${where}${key} line`);
  }
  const v = values(name);
  if (v.length === j.n && v.length <= 1100) {
    const pts = (p.series[0] || '').trim().split(/\s+/).map(s => s.split(',').map(Number));
    check(pts.length === v.length, `${where}${pts.length} points for ${v.length} values`);
    pts.forEach(([x, y], i) => check(near(x, map(ic, i, 'x'), 0.02) && near(y, map(ic, v[i], 'y'), 0.02), `${where}point ${i}`));
  }
  const want = new Map();
  for (const t of j.chart.tests || [])
    for (const o of t.points) {
      const key = (t.chart === 'MR' ? 'mr ' : 'i ') + o;
      want.set(key, (want.get(key) || []).concat(t.test));
    }
  const got = new Map(p.flags.map(f => [(f.cls.includes(' mr') ? 'mr ' : 'i ') + f.obs, f]));
  const label = tests => [...new Set(tests)].sort().join(',');
  if (j.n <= 1100) {
    // Every flagged point marked, with its tests.
    check(got.size === want.size, `${where}${got.size} flagged marks for ${want.size} flagged points`);
    for (const [key, tests] of want) {
      const f = got.get(key);
      check(f && f.tests === label(tests), `${where}flag ${key} with tests ${tests}`);
      if (f && key.startsWith('i ')) check(near(f.cy, map(ic, v[f.obs], 'y'), 0.02), `${where}flag ${key} at its value`);
    }
  } else {
    // Columns of observations: each mark is a flagged point of its column, at its value.
    check(got.size > 0 && got.size <= 2 * 640, `${where}${got.size} marks for the columns`);
    for (const [key, f] of got) {
      check(want.has(key) && f.tests === label(want.get(key)), `${where}mark ${key} is a flagged point`);
      if (key.startsWith('i ')) check(near(f.cy, map(ic, v[f.obs], 'y'), 0.02), `${where}mark ${key} at its value`);
    }
  }
  check(p.tests.length === (j.chart.tests || []).length, `${where}the tests that fired, in words`);
  p.tests.forEach((t, i) => {
    check(t.test === j.chart.tests[i].test && t.chart === j.chart.tests[i].chart, `${where}test ${i} named`);
    check(j.chart.tests[i].points.slice(0, 6).every(o => new RegExp(`\\b${o}\\b`).test(t.text)), `${where}test ${i} lists its points`);
  });
}
// The shifted sample fires tests: the fixture is no good otherwise.
const shifted = json[names.indexOf('shift.dat')];
if (shifted.chart) check((shifted.chart.tests || []).length > 0, 'shift.dat fires tests');

// Printed: one page per file on both papers.
for (const format of ['A4', 'Letter']) {
  const pdf = await page.pdf({ format, printBackground: true });
  const count = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
  check(count === names.length, `${format}: ${count} printed pages for ${names.length} files`);
  if (shots) fs.writeFileSync(path.join(shots, `report-${format}.pdf`), pdf);
}
if (shots) {
  const sections = await page.$$('section.page');
  for (let k = 0; k < sections.length; k++)
    await sections[k].screenshot({ path: path.join(shots, `report-${k + 1}.png`) });
}
await browser.close();
fs.rmSync(dir, { recursive: true, force: true });
if (failures > 0) {
  console.error(`${failures} checks failed`);
  process.exit(1);
}
console.log(`report_html: ${pages.length} pages checked against the JSON`);
