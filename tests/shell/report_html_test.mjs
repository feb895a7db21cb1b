// The HTML report in Debian's chromium, headless, through playwright-core, held against the
// JSON of the same run: no console error; every number on the pages is the JSON's (its own
// text in data-v, shown to its digits); each picture's bars, curves, limit lines, points and
// flagged marks lie where the figures say (read back through each plot's stated mapping);
// tables have headed columns, notes name no JSON key, nothing lies outside its page at a
// desk's width or a phone's, and the printed PDF has one sheet per file on A4 and Letter,
// two- and one-sided. JSON objects with the keys the page renders when present (the
// headline, the rounding, the chosen tests and their price, intervals, labels) are drawn
// by ZORVIK_HTML_PAGE from fixtures made here.
// Usage: node report_html_test.mjs ZORVIK ZORVIK_HTML_PAGE [--shots DIR]  (PNGs and PDFs)
// Exits 0 when every check passed, 1 otherwise (each failure named on stderr).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const zorvik = path.resolve(process.argv[2]);
const htmlPage = path.resolve(process.argv[3]);
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? path.resolve(process.argv[shotsAt + 1]) : null;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik-html-'));
let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    if (failures <= 60) console.error('FAIL: ' + what);
  }
}

// The table of samples: a real one, a skewed one (a fit is suggested), one that shifts
// (the chart's tests fire), one value, all equal, huge and tiny magnitudes, limits far
// outside the data, many values, and a file that is not there.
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
const examples = path.join(path.dirname(new URL(import.meta.url).pathname), '../../docs/examples');
for (const f of ['SHIFT1.DAT', 'FLATNESS.DAT']) fs.copyFileSync(path.join(examples, f), path.join(dir, f));
const names = ['SHIFT1.DAT', 'FLATNESS.DAT', ...Object.keys(files), 'missing.dat'];
const env = { ...process.env, SOURCE_DATE_EPOCH: '1700000000' };
function run(format, limits, extra, files = names) {
  try {
    return execFileSync(zorvik, ['--report', ...files, ...limits, '--format', format, ...extra],
                        { cwd: dir, env, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 1 << 28 }).toString();
  } catch (e) {
    return e.stdout.toString(); // status 1: missing.dat
  }
}
const values = name => fs.existsSync(path.join(dir, name))
  ? fs.readFileSync(path.join(dir, name), 'utf8').split('\n').filter(l => /^\s*[-+.\d]/.test(l)).map(Number) : [];

// Documents: the run two-sided, the run one-sided (USL only), and the fixtures.
const docs = [];
for (const [label, limits] of [['two-sided', ['--lsl', '49', '--usl', '51']], ['one-sided', ['--usl', '51']]]) {
  const json = JSON.parse(run('json', limits, ['--details', '--histogram']));
  const html = run('html', limits, []);
  if (label === 'two-sided') {
    check(html === run('html', limits, []), 'the same run with SOURCE_DATE_EPOCH gives the same bytes');
    check(!/<script|src=|href=|@import|url\((?!#)/i.test(html), 'the page loads nothing and runs nothing');
  }
  docs.push({ label, json, html, values: json.map(j => values(j.file)) });
}
// The most a page holds: every test chosen on 200000 values, one-sided, each with its price.
{
  const limits = ['--usl', '51', '--tests', 'all,mr'], few = ['big.dat', 'shift.dat'];
  const json = JSON.parse(run('json', limits, ['--details', '--histogram'], few));
  docs.push({ label: 'every-test', json, html: run('html', limits, [], few), values: json.map(j => values(j.file)) });
  // The same in subgroups of five: the taller X-bar picture beside the long lists.
  const sub = [...limits, '--subgroup', '5'];
  const subJson = JSON.parse(run('json', sub, ['--details', '--histogram'], few));
  docs.push({ label: 'subgroups', json: subJson, html: run('html', sub, [], few), values: subJson.map(j => values(j.file)) });
}

// Fixtures: real objects with the keys of the headline, the rounding, the chosen tests,
// their price, the intervals and the labels, as their owners write them.
const baseJson = (file, limits) => JSON.parse(execFileSync(zorvik, ['--report', file, ...limits, '--format', 'json', '--details', '--histogram'],
  { cwd: dir, env, stdio: ['ignore', 'pipe', 'ignore'] }).toString())[0];
function withCommon(j, v) {
  if (!('column' in j)) // an object of before the column's name: its points counted from 0
    for (const t of j.chart.tests || []) t.points = t.points.map(p => p + 1);
  j.column = 'Flatness';
  j.values = v;
  return j;
}
const flat = withCommon(baseJson('FLATNESS.DAT', ['--usl', '0.08']), values('FLATNESS.DAT'));
flat.headline = {
  model: 'boxcox', leads: true, ppl: null, ppu: flat.nonnormal.boxcox.ppk, ppk: flat.nonnormal.boxcox.ppk,
  ppm: { below: null, above: flat.nonnormal.boxcox.ppm.above, total: flat.nonnormal.boxcox.ppm.total },
  normal_p: flat.details.sample.anderson_darling.p, note: 'normal model rejected (p = 6.6e-05)',
  suggestion: 'the Box-Cox fit describes these data; its Ppk 0.85 leads', stable_first: false,
};
flat.resolution = { step: 0.0001, distinct: 45, rounded: false, note: null };
flat.limits.lower_bound = 0;
flat.nonnormal.lognormal.accepted = false;
flat.nonnormal.lognormal.why = 'p of ln x below 0.05';
flat.nonnormal.weibull.accepted = true;
flat.nonnormal.weibull.why = null;
flat.nonnormal.weibull.a2_modified = flat.nonnormal.weibull.a2 * (1 + 0.2 / Math.sqrt(flat.n));
flat.nonnormal.weibull.a2_critical = 0.757;
flat.nonnormal.boxcox.accepted = true;
flat.nonnormal.boxcox.why = null;
flat.chart.tests_chosen = ['1'];
flat.chart.tests = flat.chart.tests.filter(t => t.test === 1 && t.chart === 'I');
flat.chart.verdict = '1 point fails test 1; a stable process of 50 values shows as many in 13 % of studies: no evidence against stability';
flat.chart.price = { replications: 20000, false_alarm: 0.1259, p: 0.1259, p_se: 0.0023,
  power: [0.5, 1, 1.5, 2, 3].map((shift, k) => ({ shift, probability: [0.21, 0.45, 0.71, 0.88, 0.99][k] })),
  se: 0.00234, method: 'simulation', seen: 1 };

// Rounded data: a gauge that reads to 0.01, seven distinct values.
const roundedValues = normals(80, 50, 0.02, 21).map(x => Math.round(x * 100) / 100);
fs.writeFileSync(path.join(dir, 'rounded.dat'), roundedValues.map(x => x.toFixed(2)).join('\n') + '\nQ\n');
const rounded = withCommon(baseJson('rounded.dat', ['--lsl', '49.9', '--usl', '50.1']), values('rounded.dat'));
rounded.resolution = { step: 0.01, distinct: new Set(roundedValues).size, rounded: true,
  note: 'the data are rounded to 0.01: the normality test and the fits react to the rounding' };
rounded.headline = { model: 'normal', leads: false, ppl: rounded.overall.ppl, ppu: rounded.overall.ppu,
  ppk: rounded.overall.ppk, ppm: rounded.overall.ppm, normal_p: null, note: null,
  suggestion: 'the normal model describes these data', stable_first: false };
// The interval keys beside each index, as the subgroups' owner writes them.
for (const [side, keys] of [['within', ['cp', 'cpl', 'cpu', 'cpk']], ['overall', ['pp', 'ppl', 'ppu', 'ppk', 'cpm']]])
  for (const k of keys) {
    const c = rounded[side][k];
    rounded[side][k + '_ci'] = c === null ? null : { level: 0.95, lower: c * 0.8, upper: c * 1.2, nu: 79,
      method: k === 'cp' || k === 'pp' ? 'chi-square' : k === 'cpm' ? "chi-square, Boyles' nu" : 'normal approximation' };
  }

// Many flags: every test chosen, a long list capped at 40 per test; labels under the chart.
const manyValues = normals(900, 50, 1, 31).map((x, i) => x + (Math.floor(i / 30) % 2 ? 3.5 : 0));
fs.writeFileSync(path.join(dir, 'many.dat'), dat(manyValues));
const many = withCommon(baseJson('many.dat', ['--lsl', '40', '--usl', '60']), values('many.dat'));
many.labels = manyValues.map((_, i) => 'P-' + String(1000 + i));
many.chart.tests_chosen = ['1', '2', '5', '6'];
many.chart.tests = many.chart.tests.filter(t => t.chart === 'I' && [1, 2, 5, 6].includes(t.test));

const none = withCommon(baseJson('FLATNESS.DAT', ['--usl', '0.08']), values('FLATNESS.DAT'));
none.headline = { model: null, leads: false, ppl: null, ppu: null, ppk: null, ppm: { below: null, above: null, total: null },
  normal_p: 6.6e-5, note: null, suggestion: 'none of the fits describes these data; look for mixtures, outliers or a gauge\'s resolution',
  stable_first: true };
none.chart.tests_chosen = ['1', 'mr'];
none.chart.verdict = 'a verdict';
none.chart.limits_from = 'historical';
none.chart.historical = { mean: 0.02, sigma: 0.013 };
const fixtures = [flat, rounded, many, none];
fs.writeFileSync(path.join(dir, 'fixtures.json'), JSON.stringify(fixtures));
const fixtureHtml = execFileSync(htmlPage, [path.join(dir, 'fixtures.json')], { env, maxBuffer: 1 << 26 }).toString();
docs.push({ label: 'fixtures', json: fixtures.map(f => { const c = { ...f }; delete c.values; return c; }),
            html: fixtureHtml, values: fixtures.map(f => f.values) });

const at = (obj, key) => key.split('.').reduce((o, k) => (o === undefined || o === null ? undefined : o[k]), obj);
const near = (a, b, tol) => Math.abs(a - b) <= tol;
// Phi to about 1e-7 (Abramowitz and Stegun 7.1.26), enough for plotting positions.
function phi(z) {
  const t = 1 / (1 + 0.3275911 * Math.abs(z) / Math.SQRT2);
  const e = 1 - (((((1.061405429 * t - 1.453152027) * t) + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t * Math.exp(-z * z / 2);
  return z >= 0 ? (1 + e) / 2 : (1 - e) / 2;
}
const pdf = z => Math.exp(-z * z / 2) / Math.sqrt(2 * Math.PI);
const map = (p, v, axis) => axis === 'x' ? p.px0 + (v - p.x0) / (p.x1 - p.x0) * (p.px1 - p.px0)
                                         : p.py0 + (v - p.y0) / (p.y1 - p.y0) * (p.py1 - p.py0);
const unmap = (p, u) => p.x0 + (u - p.px0) / (p.px1 - p.px0) * (p.x1 - p.x0);
// The fit the page shows beside the normal model: the headline's when it has one.
const shownFit = j => {
  const s = j.headline ? j.headline.model : j.nonnormal && j.nonnormal.suggested;
  return ['lognormal', 'weibull', 'boxcox'].includes(s) ? s : null;
};
function boxcoxMoments(v, l) {
  const y = v.map(x => (l === 0 ? Math.log(x) : (x ** l - 1) / l));
  const m = y.reduce((a, b) => a + b, 0) / y.length;
  return [m, Math.sqrt(y.reduce((a, b) => a + (b - m) ** 2, 0) / (y.length - 1))];
}
// The model's distribution function at x, in the data's units.
function cdf(j, model, x, v) {
  if (model === 'normal') return phi((x - j.mean) / j.overall.sigma);
  const f = j.nonnormal[model];
  if (model === 'lognormal') return phi((Math.log(x) - f.meanlog) / f.sdlog);
  if (model === 'weibull') return 1 - Math.exp(-Math.pow(x / f.scale, f.shape));
  const [m, s] = boxcoxMoments(v, f.lambda);
  return phi(((f.lambda === 0 ? Math.log(x) : (x ** f.lambda - 1) / f.lambda) - m) / s);
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
const page = await browser.newPage({ viewport: { width: 820, height: 1100 } });
const errors = [];
page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
page.on('pageerror', e => errors.push(String(e)));
page.on('requestfailed', r => errors.push('request ' + r.url()));

// Each element's box within its page's, and the page within the window's width.
const outside = () => page.$$eval('section.page', ss => {
  const bad = [];
  for (const s of ss) {
    const r = s.getBoundingClientRect();
    for (const e of s.querySelectorAll('*')) {
      if (e.closest('svg') && e.tagName !== 'svg') continue; // an SVG's parts are inside its box
      if (e.parentElement.closest('.wide') && getComputedStyle(e.parentElement.closest('.wide')).overflowX === 'auto')
        continue; // inside a box that scrolls sideways
      const b = e.getBoundingClientRect();
      if (b.width === 0 && b.height === 0) continue;
      if (b.left < r.left - 1 || b.right > r.right + 1 || b.top < r.top - 1 || b.bottom > r.bottom + 1)
        bad.push(s.querySelector('h1').textContent + ': ' + e.tagName + '.' + e.className + ' ' + (e.textContent || '').slice(0, 40));
    }
    if (r.right > document.documentElement.clientWidth + 1) bad.push('page wider than the window');
    // A table within the column it stands in, so that none runs over its neighbour.
    for (const t of s.querySelectorAll('table')) {
      const b = t.getBoundingClientRect(), c = t.parentElement.getBoundingClientRect();
      if (b.left < c.left - 1 || b.right > c.right + 1)
        bad.push(s.querySelector('h1').textContent + ': table.' + t.className + ' wider than its column');
    }
  }
  if (document.documentElement.scrollWidth > document.documentElement.clientWidth + 1) bad.push('the window scrolls sideways');
  return bad;
});
// Each SVG text within its SVG's view box.
const textOutside = () => page.$$eval('section.page svg', svgs => {
  const bad = [];
  for (const svg of svgs) {
    const r = svg.getBoundingClientRect();
    for (const t of svg.querySelectorAll('text, circle')) {
      const b = t.getBoundingClientRect();
      if (b.left < r.left - 0.5 || b.right > r.right + 0.5 || b.top < r.top - 0.5 || b.bottom > r.bottom + 0.5)
        bad.push(svg.getAttribute('class') + ': ' + t.tagName + ' ' + t.textContent);
    }
  }
  return bad;
});

for (const doc of docs) {
  const file = path.join(dir, doc.label + '.html');
  fs.writeFileSync(file, doc.html);
  if (shots) fs.writeFileSync(path.join(shots, doc.label + '.html'), doc.html);
  await page.setViewportSize({ width: 820, height: 1100 });
  await page.goto('file://' + file);
  check(errors.length === 0, doc.label + ': console errors: ' + errors.join('; '));
  const pages = await page.$$eval('section.page', ss => ss.map(s => {
    const num = el => ({ key: el.dataset.key, v: el.dataset.v, p: el.dataset.p, text: el.textContent });
    const plot = g => g && {
      x0: +g.dataset.x0, x1: +g.dataset.x1, px0: +g.dataset.px0, px1: +g.dataset.px1,
      y0: +g.dataset.y0, y1: +g.dataset.y1, py0: +g.dataset.py0, py1: +g.dataset.py1, cls: g.getAttribute('class'),
    };
    const path = d => [...d.matchAll(/[ML]\s*(-?[\d.]+)\s+(-?[\d.]+)/g)].map(m => [+m[1], +m[2]]);
    const q = sel => [...s.querySelectorAll(sel)];
    return {
      title: s.querySelector('h1').textContent,
      date: s.querySelector('.date') && s.querySelector('.date').textContent,
      numbers: q('[data-key].v').map(num),
      keys: q('[data-key]').map(e => e.dataset.key),
      tables: q('table').map(t => ({ cls: t.className, heads: t.querySelectorAll('thead th').length, rows: t.querySelectorAll('tbody tr, tr').length })),
      notes: q('.notes li').map(li => li.textContent),
      headline: s.querySelector('.headline') && s.querySelector('.headline').textContent,
      leadCells: q('table.capability td.lead [data-key]').map(e => e.dataset.key),
      rejected: q('table.capability th.rejected').map(e => e.textContent),
      hist: plot(s.querySelector('g.plot.hist')),
      bars: q('rect.bar').map(r => ({
        low: +r.dataset.low, high: +r.dataset.high, count: +r.dataset.count, x: +r.getAttribute('x'),
        y: +r.getAttribute('y'), w: +r.getAttribute('width'), h: +r.getAttribute('height') })),
      overallCurve: q('path.curve.normal.overall').map(p => path(p.getAttribute('d'))),
      withinCurve: q('path.curve.normal.within').map(p => path(p.getAttribute('d'))),
      fit: q('path.curve.fit').map(p => ({ cls: p.getAttribute('class'), pts: path(p.getAttribute('d')) })),
      legend: q('svg.histogram .legend text').map(t => t.textContent),
      limits: q('line.limit').map(l => ({ cls: l.getAttribute('class'), v: +l.dataset.v, x: +l.getAttribute('x1') })),
      offscale: q('text.offscale').map(t => ({ cls: t.getAttribute('class'), v: +t.dataset.v })),
      qq: plot(s.querySelector('g.plot.qq')),
      qqPoints: q('g.plot.qq circle.pt').map(c => ({ cls: c.getAttribute('class'), rank: +c.dataset.rank, p: +c.dataset.p,
        q: +c.dataset.q, v: +c.dataset.v, cx: +c.getAttribute('cx'), cy: +c.getAttribute('cy') })),
      qqLine: q('g.plot.qq path.fitline').map(p => path(p.getAttribute('d'))),
      ichart: plot(s.querySelector('g.plot.ichart')), mrchart: plot(s.querySelector('g.plot.mrchart')),
      cls: q('line.cl').map(l => ({ key: l.dataset.key, v: +l.dataset.v, y: +l.getAttribute('y1') })),
      flags: q('circle.flag').map(c => ({ cls: c.getAttribute('class'), obs: +c.dataset.obs,
        tests: c.dataset.tests, v: +c.dataset.v, cx: +c.getAttribute('cx'), cy: +c.getAttribute('cy') })),
      flagDigits: q('text.flagno').length,
      ticks: q('text.tick').map(t => t.textContent),
      series: q('polyline.series.i').map(p => p.getAttribute('points')),
      tests: q('table.tests tr[data-test]').map(tr => ({ test: +tr.dataset.test, chart: tr.dataset.chart, obs: tr.querySelector('td.obs').textContent })),
      testsCaption: s.querySelector('table.tests caption') && s.querySelector('table.tests caption').textContent,
      price: q('table.price [data-key]').map(e => e.dataset.key),
      priceCaption: s.querySelector('table.price + .caption') && s.querySelector('table.price + .caption').textContent,
      ci: q('.ci [data-key]').map(e => e.dataset.key),
      intervalNote: q('.caption').map(c => c.textContent).filter(t => t.includes('intervals')),
    };
  }));
  const where0 = doc.label + ': ';
  check(pages.length === doc.json.length, `${where0}${pages.length} pages for ${doc.json.length} files`);
  for (let k = 0; k < Math.min(pages.length, doc.json.length); k++) {
    const p = pages[k], j = doc.json[k], v = doc.values[k], where = `${doc.label}: ${j.file}: `;
    check(p.title.includes(j.file), where + 'heading names the file');
    if (j.column) check(p.title.includes(j.column), where + 'heading names the column');
    check(p.date === '2023-11-14 22:13 UTC', where + 'date from SOURCE_DATE_EPOCH: ' + p.date);
    // Every number is the JSON's: its own text in data-v, shown to seven digits or to the
    // digits data-p names (indices, ppm, p and A^2: three).
    for (const n of p.numbers) {
      const want = at(j, n.key);
      check(want !== undefined, where + n.key + ' is not in the JSON');
      if (want === null || want === undefined) {
        check(n.v === 'null' && n.text === '\u2013', where + n.key + ' null shows a dash');
        continue;
      }
      check(Number(n.v) === want, `${where}${n.key}: data-v ${n.v}, JSON ${want}`);
      const shown = Number(n.text.replace(/,/g, ''));
      const digits = n.p ? +n.p : 7;
      check(/^-?\d+$/.test(n.v) ? shown === want : shown === Number(want.toPrecision(digits)),
            `${where}${n.key}: shows ${n.text} for ${want} to ${digits} digits`);
    }
    // The study's figures only: none of the worksheet's training figures.
    check(!p.keys.some(key => /^(indices|bound)\b|^details\.worksheet/.test(key)), where + 'no worksheet figure: ' +
          p.keys.filter(key => /^(indices|bound)\b|^details\.worksheet/.test(key)).join(' '));
    for (const key of ['within.cpk', 'overall.ppk'])
      if (at(j, key) !== undefined && at(j, key) !== null) {
        const n = p.numbers.find(x => x.key === key);
        check(n && n.p === '3', where + key + ' to three digits');
      }
    check(p.tables.every(t => t.heads >= 2), where + 'every table has headed columns: ' + p.tables.map(t => t.cls + ' ' + t.heads).join(', '));
    check(p.notes.every(s => !/\b[a-z_]+\.[a-z_]+\b/.test(s) && !s.startsWith('zorvik:')), where + 'notes in plain words: ' + p.notes.join(' | '));
    if (j.limits && j.limits.lsl === null && j.limits.usl !== null && j.n > 1)
      check(p.notes.some(s => /one-sided/i.test(s) && /Cp and Pp need both limits/.test(s)), where + 'the one-sided note');
    if (j.n === 0) continue;
    check(p.numbers.some(n => n.key === 'n'), where + 'n shown');
    if (j.n >= 8) check(p.numbers.some(n => n.key === 'details.sample.anderson_darling.p'), where + 'normality test shown');
    for (const key of ['within.sigma', 'overall.sigma', 'within.cpk', 'overall.ppk', 'overall.ppm.total'])
      if (typeof at(j, key) === 'number') check(p.numbers.some(n => n.key === key), where + key + ' shown');
    if (j.nonnormal)
      for (const f of ['lognormal', 'weibull', 'boxcox'])
        if (j.nonnormal[f]) check(p.numbers.some(n => n.key === `nonnormal.${f}.ppk`), `${where}the ${f} fit's Ppk shown`);

    // The headline: the fit's figures lead when the normal model is rejected.
    if (j.headline) {
      check(p.headline !== null, where + 'a headline');
      if (j.headline.leads) {
        for (const key of ['headline.ppu', 'headline.ppk', 'headline.ppm.total'])
          check(p.leadCells.includes(key), where + key + ' leads the capability table');
        check(p.rejected.some(t => t.includes(j.headline.note)), where + 'the normal figures marked rejected');
        check(p.headline.includes(j.headline.note), where + 'the headline says the normal model is rejected');
      } else {
        check(p.leadCells.length === 0, where + 'no column leads when the normal model stands');
      }
      if (j.headline.suggestion) check(p.headline.includes(j.headline.suggestion), where + 'the suggestion shown');
    }
    if (j.resolution && j.resolution.note) check(p.headline && p.headline.includes(j.resolution.note), where + 'the rounding note');
    if (j.chart && j.chart.verdict) check(p.headline && p.headline.includes(j.chart.verdict), where + 'the verdict');
    if (j.chart && j.chart.price)
      for (const key of ['chart.price.false_alarm', 'chart.price.p', ...j.chart.price.power.map((_, i) => `chart.price.power.${i}.probability`)])
        check(p.price.includes(key) || key === 'chart.price.p', where + key + ' in the table of the price');
    // What no replication showed is said as the text says it, not as a p or an se of 0.
    if (j.chart && j.chart.price && j.chart.price.replications > 0) {
      const c = p.priceCaption || '', pr = j.chart.price, reps = pr.replications.toLocaleString('en-US');
      check(pr.seen === 0 ? c.includes('No point flagged') && !c.includes('as many')
            : pr.p > 0 ? c.includes('stable) = ') : c.includes(`in none of ${reps} studies`), `${where}p ${pr.p} said: ${c}`);
      check(pr.se > 0 === !c.includes('false-alarm probability (standard error below'), `${where}se ${pr.se} said: ${c}`);
      check(!/ = 0(?![.\d])|standard error 0(?![.\d])/.test(c), `${where}no p or se of 0 shown: ${c}`);
      check(c.includes(`simulation, ${reps} replications`), `${where}the replications grouped: ${c}`);
    }
    for (const side of ['within', 'overall'])
      for (const [key, ci] of Object.entries(j[side] || {}))
        if (key.endsWith('_ci') && ci) {
          const base = `${side}.${key}`;
          check(p.ci.includes(base + '.lower') && p.ci.includes(base + '.upper'), where + base + ' beside its index');
          check(p.intervalNote.some(t => t.includes(ci.method)), where + base + "'s method named");
        }

    // The histogram: one bar per class, its height the class's count; with rounded data one
    // class per multiple of the resolution.
    const h = p.hist;
    check(h !== null, where + 'a histogram');
    if (h === null) continue;
    const spread = j.max > j.min;
    if (j.resolution && j.resolution.rounded && j.resolution.step > 0 && spread) {
      const step = j.resolution.step;
      check(h.cls.includes('steps'), where + 'classes of the resolution');
      check(p.bars.length === Math.round(j.max / step) - Math.round(j.min / step) + 1, where + p.bars.length + ' classes of the resolution');
      p.bars.forEach((b, c) => {
        const mid = (b.low + b.high) / 2;
        check(near(b.high - b.low, step, step * 1e-9) && near(mid / step, Math.round(mid / step), 1e-6), `${where}class ${c} centred on a multiple of ${step}`);
        check(b.count === v.filter(x => Math.round(x / step) === Math.round(mid / step)).length, `${where}class ${c} counts its values`);
      });
      check(p.bars.reduce((a, b) => a + b.count, 0) === j.n, where + 'every value in a class');
    } else if (j.histogram) {
      check(p.bars.length === 20, where + p.bars.length + ' bars');
      p.bars.forEach((b, c) => check(b.count === j.histogram[c].count && b.low === j.histogram[c].low, `${where}bar ${c} is class ${c}`));
    } else {
      check(p.bars.length === 1 && p.bars[0].count === j.n, where + 'one bar of every value');
    }
    if (spread) p.bars.forEach((b, c) => {
      check(near(b.x, map(h, b.low, 'x'), 0.02), `${where}bar ${c} at its lower limit`);
      check(near(b.y, map(h, b.count, 'y'), 0.02) && near(b.y + b.h, h.py0, 0.02), `${where}bar ${c} height`);
    });
    // The normal curves: overall sigma solid, within sigma dashed, named in the legend.
    const w = p.bars.length > 1 ? p.bars[0].high - p.bars[0].low : 0;
    const sigma = j.overall ? j.overall.sigma : j.sd_n1;
    const within = j.within ? j.within.sigma : null;
    check(p.overallCurve.length === (spread && sigma > 0 ? 1 : 0), where + 'the overall normal curve where sigma > 0');
    check(p.withinCurve.length === (spread && within > 0 && isFinite(within) ? 1 : 0), where + 'the within normal curve');
    for (const [curve, s] of [[p.overallCurve[0], sigma], [p.withinCurve[0], within]])
      for (const [u, y] of curve || []) {
        const x = unmap(h, u), want = j.n * w * pdf((x - j.mean) / s) / s;
        check(near(y, map(h, want, 'y'), 0.02), `${where}normal curve (sigma ${s}) at ${x}`);
      }
    if (p.overallCurve.length) check(p.legend.some(t => /overall/.test(t)), where + 'the legend names the overall curve');
    if (p.withinCurve.length) check(p.legend.some(t => /within/.test(t)), where + 'the legend names the within curve');
    const fit = shownFit(j);
    check(p.fit.length === (spread && fit && j.nonnormal[fit] ? 1 : 0), `${where}the fit's curve (${fit})`);
    for (const f of p.fit) {
      check(p.legend.some(t => t.includes('fit')), where + 'the legend names the fit');
      if (fit === 'lognormal' || fit === 'weibull')
        for (const [u, y] of f.pts) {
          const x = unmap(h, u), g = j.nonnormal[fit];
          const d = x <= 0 ? 0 : fit === 'lognormal' ? pdf((Math.log(x) - g.meanlog) / g.sdlog) / (x * g.sdlog)
            : (g.shape / g.scale) * Math.pow(x / g.scale, g.shape - 1) * Math.exp(-Math.pow(x / g.scale, g.shape));
          check(near(y, map(h, j.n * w * d, 'y'), 0.05), `${where}${fit} curve at ${x}`);
        }
    }
    // LSL, USL and target: a line where it lies in the view, an edge mark where it does not.
    for (const key of ['lsl', 'usl', 'target']) {
      const lv = j.limits[key];
      if (lv === null || lv === undefined) continue;
      const line = p.limits.find(l => l.cls.includes(key)), off = p.offscale.find(t => t.cls.includes(key));
      check((line !== undefined) !== (off !== undefined), `${where}${key} drawn once`);
      if (line) check(line.v === lv && near(line.x, map(h, lv, 'x'), 0.02) && lv >= h.x0 && lv <= h.x1, `${where}${key} line at ${lv}`);
      if (off) check(off.v === lv && (lv < h.x0 || lv > h.x1), `${where}${key} marked off the view`);
    }
    check(p.ticks.every(t => t.length <= 12 && !/e[+-]\d{3}.*e/.test(t)), where + 'readable ticks: ' + p.ticks.join(' '));
    check(new Set(p.ticks).size > 1, where + 'ticks tell apart');

    // The probability plot: each point is an ordered value at its plotting position,
    // against the model's quantile there; the line is y = x.
    if (v.length >= 3 && spread && sigma > 0) {
      const qq = p.qq;
      check(qq !== null, where + 'a probability plot');
      if (!qq) continue;
      const sorted = [...v].sort((a, b) => a - b);
      const normalPts = p.qqPoints.filter(c => c.cls.split(' ').includes('normal'));
      const fitPts = p.qqPoints.filter(c => c.cls.split(' ').includes('fit'));
      check(normalPts.length === Math.min(v.length, 400), `${where}${normalPts.length} normal points`);
      check(fitPts.length === (fit ? Math.min(v.length, 400) : 0) || (fit === 'boxcox' && fitPts.length > 0), `${where}${fitPts.length} points of the fit ${fit}`);
      check(normalPts.length > 0 && normalPts[0].rank === 1 && normalPts[normalPts.length - 1].rank === v.length, where + 'the least and the greatest value plotted');
      for (const c of p.qqPoints) {
        const model = c.cls.split(' ').includes('normal') ? 'normal' : fit;
        check(c.v === sorted[c.rank - 1], `${where}point of rank ${c.rank} is that ordered value`);
        check(near(c.p, (c.rank - 0.375) / (v.length + 0.25), 1e-15), `${where}rank ${c.rank} at its plotting position`);
        check(near(cdf(j, model, c.q, v), c.p, 2e-6), `${where}${model} quantile at ${c.p}: ${c.q}`);
        check(near(c.cx, map(qq, c.q, 'x'), 0.02) && near(c.cy, map(qq, c.v, 'y'), 0.02), `${where}point of rank ${c.rank} where its figures say`);
      }
      check(p.qqLine.length === 1 && p.qqLine[0].every(([x, y]) => near(unmap(qq, x), qq.y0 + (y - qq.py0) / (qq.py1 - qq.py0) * (qq.y1 - qq.y0), 1e-6 * (qq.x1 - qq.x0))),
            where + 'the line is value = quantile');
    }

    // The control chart: its lines at the JSON's figures, one mark per flagged point.
    if (!j.chart || j.chart.ucl === null) continue; // n < 2: no chart
    const first = j.first_point !== undefined ? j.first_point : 'column' in j ? 1 : 0;
    const chosen = t => !j.chart.tests_chosen ||
      j.chart.tests_chosen.includes(t.chart === 'I' || t.chart === 'X-bar' ? String(t.test) : 'mr');
    // The individuals chart (the X-bar picture with subgroups is drawn by its own code).
    picture: if (!j.subgroups) {
      const ic = p.ichart;
      check(ic !== null, where + 'a control chart');
      if (!ic) break picture;
      for (const key of ['center', 'ucl', 'lcl']) {
        const l = p.cls.find(c => c.key === 'chart.' + key);
        check(l && l.v === j.chart[key] && near(l.y, map(ic, j.chart[key], 'y'), 0.02), `${where}${key} line`);
      }
      for (const key of ['mr_center', 'mr_ucl']) {
        const l = p.cls.find(c => c.key === 'chart.' + key);
        check(l && l.v === j.chart[key] && near(l.y, map(p.mrchart, j.chart[key], 'y'), 0.02), `${where}${key} line`);
      }
      if (v.length <= 1100) {
        const pts = (p.series[0] || '').trim().split(/\s+/).map(s => s.split(',').map(Number));
        check(pts.length === v.length, `${where}${pts.length} points for ${v.length} values`);
        pts.forEach(([x, y], i) => check(near(x, map(ic, i + first, 'x'), 0.02) && near(y, map(ic, v[i], 'y'), 0.02), `${where}point ${i}`));
      }
      const want = new Map();
      for (const t of (j.chart.tests || []).filter(chosen))
        for (const o of t.points) {
          const key = (t.chart === 'MR' ? 'mr ' : 'i ') + o;
          want.set(key, (want.get(key) || []).concat(t.test));
        }
      const got = new Map(p.flags.map(f => [(f.cls.includes(' mr') ? 'mr ' : 'i ') + f.obs, f]));
      check(got.size === p.flags.length, where + 'one mark per flagged point');
      check(p.flagDigits === 0, where + 'no test digits over the marks');
      const label = tests => [...new Set(tests)].sort().join(',');
      if (v.length <= 1100) {
        check(got.size === want.size, `${where}${got.size} flagged marks for ${want.size} flagged points`);
        for (const [key, tests] of want) {
          const f = got.get(key);
          check(f && f.tests === label(tests), `${where}flag ${key} with tests ${tests}`);
          if (f && key.startsWith('i ')) check(near(f.cy, map(ic, v[f.obs - first], 'y'), 0.02) && near(f.cx, map(ic, f.obs, 'x'), 0.02), `${where}flag ${key} at its value`);
        }
      } else {
        // Columns of observations: each mark is a flagged point of its column, at its value.
        check(got.size > 0 && got.size <= 2 * 640, `${where}${got.size} marks for the columns`);
        for (const [key, f] of got) {
          check(want.has(key) && f.tests === label(want.get(key)), `${where}mark ${key} is a flagged point`);
          if (key.startsWith('i ')) check(near(f.cy, map(ic, v[f.obs - first], 'y'), 0.02), `${where}mark ${key} at its value`);
        }
      }
    }
    // The chosen tests that fired, in a table: their observations, at most 40 each.
    const fired = (j.chart.tests || []).filter(chosen);
    check(p.tests.length === fired.length, `${where}${p.tests.length} tests in the table for ${fired.length}`);
    p.tests.forEach((t, i) => {
      const ft = fired[i];
      check(t.test === ft.test && t.chart === ft.chart, `${where}test ${i} named`);
      const listed = t.obs.replace(/ and [\d,]+ more$/, '').split(', ').map(s => +s.split(' ')[0]);
      check(listed.length === Math.min(40, ft.points.length) && listed.every((o, m) => o === ft.points[m]),
            `${where}test ${ft.test} lists its first ${Math.min(40, ft.points.length)} points: ${listed.length}`);
      if (ft.points.length > listed.length)
        check(t.obs.endsWith(` and ${(ft.points.length - listed.length).toLocaleString('en-US')} more`), `${where}test ${ft.test}: and N more`);
      if (j.labels) check(t.obs.includes('(' + j.labels[ft.points[0] - first] + ')'), `${where}test ${ft.test} names its points' labels`);
    });
    if (j.chart.tests_chosen) check(p.testsCaption.includes('chosen'), where + 'the chosen set named');
    if (j.chart.limits_from === 'historical')
      check(p.keys.includes('chart.historical.mean') && p.keys.includes('chart.historical.sigma'), where + 'the given mean and sigma named');
  }
  // Nothing outside its page at a desk's width and a phone's; no text outside its picture.
  const bad = await outside();
  check(bad.length === 0, where0 + 'outside the page at 820 px: ' + bad.slice(0, 5).join('; '));
  const badText = await textOutside();
  check(badText.length === 0, where0 + 'outside its picture: ' + badText.slice(0, 5).join('; '));
  await page.setViewportSize({ width: 390, height: 844 });
  const badPhone = await outside();
  check(badPhone.length === 0, where0 + 'outside the page at 390 px: ' + badPhone.slice(0, 5).join('; '));
  const small = await page.$$eval('section.page td, section.page th, section.page p, section.page li',
    es => es.filter(e => e.textContent.trim() && parseFloat(getComputedStyle(e).fontSize) < 8).length);
  check(small === 0, `${where0}${small} texts under 8 px on a phone`);
  if (shots) {
    const sections = await page.$$('section.page');
    for (let k = 0; k < sections.length; k++)
      await sections[k].screenshot({ path: path.join(shots, `${doc.label}-phone-${k + 1}.png`) });
  }
  await page.setViewportSize({ width: 820, height: 1100 });

  // Printed: one sheet per file on both papers.
  for (const format of ['A4', 'Letter']) {
    const pdf = await page.pdf({ format, printBackground: true });
    const count = (pdf.toString('latin1').match(/\/Type\s*\/Page[^s]/g) || []).length;
    check(count === pages.length, `${where0}${format}: ${count} printed sheets for ${pages.length} files`);
    if (shots) fs.writeFileSync(path.join(shots, `${doc.label}-${format}.pdf`), pdf);
  }
  if (shots) {
    const sections = await page.$$('section.page');
    for (let k = 0; k < sections.length; k++)
      await sections[k].screenshot({ path: path.join(shots, `${doc.label}-${k + 1}.png`) });
  }
}
// The fixtures are no good unless they show what they are for.
const shifted = docs[0].json[names.indexOf('shift.dat')];
check(shifted.chart && (shifted.chart.tests || []).length > 0, 'shift.dat fires tests');
check(many.chart.tests.some(t => t.points.length > 40), 'many.dat has a test with more than 40 points');
check(docs.some(d => d.json.some(j => j.chart && j.chart.price && j.chart.price.p === 0)), 'a run where no replication showed as many');
check(docs.some(d => d.json.some(j => j.chart && j.chart.price && j.chart.price.se === 0)), 'a run whose false alarm has an se of 0');
await browser.close();
fs.rmSync(dir, { recursive: true, force: true });
if (failures > 0) {
  console.error(`${failures} checks failed`);
  process.exit(1);
}
console.log(`report_html: ${docs.map(d => d.json.length).join(' + ')} pages checked against the JSON`);
