// The HTML report of a stored batch file from the page's Files panel, in both builds, in Debian's
// chromium through playwright-core: beside each .dat's download (and only a .dat's), a
// report link whose page is the shell's own `zorvik --report NAME --format html` (at the
// title the program has no limits of its own yet; app/web_report's unit test holds the
// worksheet's), byte for byte but for the date; it opens with no console error, a page
// per file and its pictures.
// Usage: node report_test.mjs PAGE_DIR NATIVE_ZORVIK
// Exits 0 when every check passed, 1 at the first that failed (named on stderr).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';
import { Failure, check, waitText, waitFiles } from './screen.mjs';

const [pageDir, nativeZorvik] = process.argv.slice(2).map(p => path.resolve(p));
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik_web_report_'));

// A sample that drifts up and is skewed, with one outlier: the chart's test 1 flags it and a
// fit is suggested.
const values = [];
for (let i = 0; i < 120; i++) values.push((48 + 0.02 * i + Math.exp(Math.sin(i * 1.7) * 0.8)).toFixed(4));
values[90] = (60).toFixed(4);
fs.writeFileSync(path.join(tmp, 'drift.dat'), values.join('\n') + '\nQ\n');

const DATE = /<span class="date">[^<]*<\/span>/g;
// The two builds' libm (glibc's and musl's) differ in the last bit of erfc in about 2 % of
// arguments, so a figure's exact text (data-v) may differ there: held to 15 digits, every
// figure shown and every coordinate byte for byte.
const figures15 = s => s.replace(/data-v="(-?\d[\d.]*(?:e[-+]?\d+)?)"/g, (m, v) => `data-v="${Number(v).toPrecision(15)}"`);
let status = 0;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
const server = await serve(pageDir);
// The threaded build, then the one-thread one (no service worker to isolate the page).
try {
  for (const serviceWorkers of ['allow', 'block']) {
    const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 720 }, serviceWorkers });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    await page.goto(server.url);
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await page.setInputFiles('#upload', path.join(tmp, 'drift.dat'));
    await waitFiles(page, 'drift.dat');

    const links = await page.$$eval('#files li', lis => lis.map(li => ({
      name: li.querySelector('a[download]').getAttribute('download'),
      report: li.querySelector('a.report') && li.querySelector('a.report').getAttribute('download'),
    })));
    check(links.some(l => l.name === 'drift.dat' && l.report === 'drift.html'), 'drift.dat has no report link: ' + JSON.stringify(links));
    check(links.every(l => /\.dat$/i.test(l.name) === (l.report !== null)), 'a report link beside a file that is no .dat: ' + JSON.stringify(links));

    const before = Date.now() / 1000;
    const [d] = await Promise.all([page.waitForEvent('download'), page.click('#files a.report[data-report="drift.dat"]')]);
    const got = fs.readFileSync(await d.path()).toString();
    check(d.suggestedFilename() === 'drift.html', 'the report downloads as ' + d.suggestedFilename());
    check(errors.length === 0, 'page errors: ' + errors.join('; '));

    // The shell's report of the same file, dated alike.
    const shell = spawnSync(nativeZorvik, ['--report', 'drift.dat', '--format', 'html'],
                            { cwd: tmp, env: { ...process.env, SOURCE_DATE_EPOCH: String(Math.floor(before)) } });
    check(shell.status === 0, 'the shell: ' + shell.stderr);
    const want = shell.stdout.toString();
    const dates = got.match(DATE) || [];
    check(dates.length === 1, 'the page has ' + dates.length + ' dates');
    const shown = new Date(dates[0].replace(/<[^>]*>/g, '').replace(' UTC', 'Z').replace(' ', 'T')).getTime() / 1000;
    check(Math.abs(shown - before) < 120, 'the date is not the page\'s clock: ' + dates[0]);
    if (figures15(got.replace(DATE, '')) !== figures15(want.replace(DATE, ''))) {
      const a = figures15(got.replace(DATE, '')), b = figures15(want.replace(DATE, ''));
      let k = 0;
      while (k < a.length && a[k] === b[k]) k++;
      throw new Failure(`the page's report differs from the shell's at byte ${k}:\n` +
                        `page:  ${a.slice(Math.max(0, k - 80), k + 80)}\nshell: ${b.slice(Math.max(0, k - 80), k + 80)}`);
    }

    // Opened, it is a page of its own: no error, one printed page, its pictures drawn.
    const view = await context.newPage();
    const viewErrors = [];
    view.on('console', m => { if (m.type() === 'error') viewErrors.push(m.text()); });
    view.on('pageerror', e => viewErrors.push(e.message));
    await view.setContent(got);
    check(viewErrors.length === 0, 'the report\'s console: ' + viewErrors.join('; '));
    const counts = await view.evaluate(() => ({
      pages: document.querySelectorAll('section.page').length,
      bars: document.querySelectorAll('rect.bar').length,
      flags: document.querySelectorAll('circle.flag').length,
      curves: document.querySelectorAll('path.curve').length,
    }));
    check(counts.pages === 1 && counts.bars === 20 && counts.curves >= 1 && counts.flags > 0,
          'the report holds ' + JSON.stringify(counts));
    const build = await page.evaluate(() => zorvik.build().threaded ? 'threaded' : 'one-thread');
    check(build === (serviceWorkers === 'allow' ? 'threaded' : 'one-thread'), 'the ' + build + ' build runs');
    console.log('ok   the Files panel\'s report of drift.dat is the shell\'s (' + build + ' build), ' + JSON.stringify(counts));
    await context.close();
  }
} catch (e) {
  console.error('FAIL ' + (e instanceof Failure ? e.message : e.stack));
  status = 1;
} finally {
  server.close();
  await browser.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(status);
