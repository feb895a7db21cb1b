// The simulation on the page's workers, in Debian's chromium through playwright-core: a
// replayed sample of 999 values, then 10000 replications at its n = 999 from a fixed
// seed. The report the page writes (its simulation section among it) equals byte for byte
// the terminal build's after the same walk, on 1, 4 and all the page's threads, and in
// the one-thread build that runs where the page cannot be isolated (no service worker).
// A key stops a run at a multiple of 10, and Start again gives a new program.
// Usage: node threads_test.mjs PAGE_DIR NATIVE_SESSION
// Exits 0 when every check passed, 1 at the first that failed (named on stderr).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';
import { Failure, check, waitText, waitCursor, keys, waitFiles, download, stopRun, WAIT } from './screen.mjs';

const [pageDir, nativeSession] = process.argv.slice(2).map(p => path.resolve(p));
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik_web_threads_'));
const SEED = '-1';

// 999 values of a fixed sequence, as a batch file.
const values = [];
for (let k = 0; k < 999; k++) values.push((50 + 10 * Math.sin(k * 12.9898) * Math.cos(k * 0.7)).toFixed(3));
fs.writeFileSync(path.join(tmp, 'big.dat'), values.join('\n') + '\nQ\n');

// The walk: what to wait for (text, {at: [row, col], text} or {cursor: [row, col]}), then
// the keys.
const toWorksheet = [
  ['choice -->', 'a'],
  ['Press the   K   or   B   key now -->', 'b'],
  ['FileNames', 'Enter'],
  ['The ZORVIK Batch Input file is to be: big .DAT', ' '],
  ['Detailed Output [big.out] :', 'Enter'],
  ['The ZORVIK Output file is to be: big.out', ' '],
  ['Press a Key to Display a Data Listing...', ' '],
  ['Press a Key to Display a 20-Line Data Histogram...', ' '],
  ['LowLimit Freq       Press a Key...', ' '],
  ['choice -->', 'c'],
  [{ at: [0, 29], text: '  Zorvik Spreadsheet ' }],
  [{ cursor: [4, 14] }, 'ArrowDown'],
  [{ cursor: [6, 23] }, 'ArrowDown'],
  [{ cursor: [12, 66] }, 'ArrowDown'],
];
const walk = [
  ['Press a KEY', ' '],
  ...toWorksheet,
  [{ cursor: [19, 7] }, 'Enter'],
  [{ at: [21, 31], text: '10000' }],
  [{ cursor: [19, 7] }, 'Escape'],
  ['choice -->', 'x'],
];

async function step(page, [wait, ...names]) {
  if (typeof wait === 'string') await waitText(page, wait);
  else if (wait.cursor) await waitCursor(page, ...wait.cursor);
  else await waitText(page, wait.text, ...wait.at);
  await keys(page, ...names);
}

// The terminal build's report after the walk.
const BYTES = { Enter: '\\r', Escape: '\\e', ArrowDown: '\\e[B' };
const nativeDir = path.join(tmp, 'native');
fs.mkdirSync(nativeDir);
fs.copyFileSync(path.join(tmp, 'big.dat'), path.join(nativeDir, 'big.dat'));
const script = walk.map(([wait, ...names]) => {
  const at = typeof wait === 'string' ? wait : wait.cursor ? `#${wait.cursor}` : `@${wait.at} ${wait.text}`;
  return at + '\t' + names.map(n => BYTES[n] || n).join('');
}).join('\n') + '\n';
const native = spawnSync(nativeSession, [nativeDir], { input: script, env: { ...process.env, ZORVIK_SEED: SEED } });
if (native.status !== 0) {
  console.error('FAIL the terminal build\'s walk: ' + native.stderr);
  process.exit(1);
}
const want = fs.readFileSync(path.join(nativeDir, 'big.out'));

// The page's walk in a fresh browser context (its own storage), threads as asked.
async function pageWalk(browser, server, { threads, block, then }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 720 },
                                             serviceWorkers: block ? 'block' : 'allow' });
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    await page.goto(server.url + '?seed=' + SEED + (threads ? '&threads=' + threads : ''));
    await waitText(page, 'Press a KEY');
    const build = await page.evaluate(() => zorvik.build());
    const cores = await page.evaluate(() => Math.min(navigator.hardwareConcurrency || 1, 16));
    const note = await page.textContent('#build');
    if (block) {
      check(!build.threaded && /one thread/.test(note), `no service worker, yet ${JSON.stringify(build)}: ${note}`);
    } else {
      check(build.threaded && build.threads === (threads || cores),
            `asked for ${threads || 'all ' + cores} threads, runs ${JSON.stringify(build)}`);
      check(note.includes(build.threads + (build.threads === 1 ? ' thread' : ' threads')), 'the Files panel says ' + note);
    }
    await page.setInputFiles('#upload', path.join(tmp, 'big.dat'));
    await waitFiles(page, 'big.dat');
    for (const s of walk) await step(page, s);
    await page.waitForSelector('#restart:not([hidden])', { timeout: WAIT });
    const got = await download(page, 'big.out');
    check(got.equals(want), `big.out differs from the terminal build's:\n${got}\n---\n${want}`);
    if (then) await then(page);
    check(errors.length === 0, 'page errors: ' + errors.join('; '));
    return build;
  } finally {
    await context.close();
  }
}

// After Start again, runs stopped by keys: on one thread while the counters go (the run
// takes long enough to be caught), on all the threads typed in the same turn as the
// Enter that starts the run (it would be over first).
async function stops(page, live) {
  await page.click('#restart');
  await waitText(page, 'Press a KEY');
  await keys(page, ' ');
  for (const s of toWorksheet) await step(page, s);
  for (const key of live ? ['z'] : ['z', 'Escape', 'ArrowUp'])
    console.log(`     ${key} stopped it at ${await stopRun(page, key, !live)}`);
}

const cases = [
  ['on 1 thread; a key stops a run, after Start again', { threads: 1, then: page => stops(page, true) }],
  ['on 4 threads', { threads: 4 }],
  ['on all the threads; keys stop runs, after Start again', { then: page => stops(page, false) }],
  ['in the one-thread build, without a service worker', { block: true }],
];
let status = 0;
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
const server = await serve(pageDir);
try {
  for (const [name, options] of cases) {
    try {
      const build = await pageWalk(browser, server, options);
      console.log(`ok   the report equals the terminal build's ${name} (${build.threads} ${build.threaded ? 'in a worker' : 'on the page\'s thread'})`);
    } catch (e) {
      console.error('FAIL ' + name + ': ' + (e instanceof Failure ? e.message : e.stack));
      status = 1;
      break;
    }
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(status);
