// The page's figures, measured side by side with the terminal build in one run: the
// sizes (raw and gzipped) of the published folder and of what each build's visit loads,
// the first screen after navigation online and offline (from the service worker's
// cache), the time of a key's answer, 1100 values pasted at the first observation, and
// 10000 replications at n = 999 (best of 5) in the threaded build on all the page's
// threads and in the one-thread build against the native one-thread loop, with a key's
// answer in the DOM while a run goes (the key stops it; its answer is the page the
// program then shows) and the longest stretch the one-thread build kept the browser's
// thread; and the price at n = 1100 for all eight tests in both builds (F3's chart, the T
// key) and in the threaded build's wasm in node against the terminal build on every core;
// the longest stall of the page's thread while a file of 10^5 values is uploaded.
// The keys typed during the runs and during a price are timed at rest and again with the
// machine loaded by as many busy processes as it has cores (the slowest of 5 each).
// Usage: node bench.mjs PAGE_DIR NATIVE_FIGURES [THREADED_WEB_FIGURES_JS]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const [pageDir, nativeFigures, webFigures] = process.argv.slice(2);
const COMMON = ['index.html', 'page.js', 'style.css', 'DejaVuSansMono.ttf', 'sw.js'];
const BUILDS = { threaded: ['zorvik-mt.js', 'zorvik-mt.wasm', 'zorvik-mt.worker.js'], 'one-thread': ['zorvik.js', 'zorvik.wasm'] };
const kb = n => (n / 1024).toFixed(1) + ' KB';
const sizes = {};
for (const f of fs.readdirSync(pageDir).sort()) {
  const raw = fs.readFileSync(path.join(pageDir, f));
  sizes[f] = [raw.length, zlib.gzipSync(raw, { level: 9 }).length];
  console.log(`${f.padEnd(22)} ${kb(sizes[f][0]).padStart(10)} raw ${kb(sizes[f][1]).padStart(10)} gzipped`);
}
const sum = (files, k) => files.reduce((t, f) => t + sizes[f][k], 0);
const all = Object.keys(sizes);
console.log(`${'the published folder'.padEnd(22)} ${kb(sum(all, 0)).padStart(10)} raw ${kb(sum(all, 1)).padStart(10)} gzipped`);
for (const [name, files] of Object.entries(BUILDS))
  console.log(`${('a ' + name + ' visit').padEnd(22)} ${kb(sum([...COMMON, ...files], 0)).padStart(10)} raw ` +
              `${kb(sum([...COMMON, ...files], 1)).padStart(10)} gzipped`);

const native = parseFloat(execFileSync(nativeFigures, ['--bench']).toString());
// The price: "MS THREADS" from each tool.
function price(cmd, args) {
  try {
    const [ms, threads] = execFileSync(cmd, args, { stdio: ['ignore', 'pipe', 'ignore'] }).toString().split(' ').map(Number);
    return ms > 0 ? { ms, threads } : null;
  } catch (e) {
    return null;
  }
}
const nativePrice = price(nativeFigures, ['--bench-price']);
const webPrice = webFigures ? price('node', ['--no-experimental-fetch', webFigures, '--bench-price']) : null;

// The load: one busy process a core, while the keys are timed again.
let load = [];
function loadOn() {
  const cores = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  load = Array.from({ length: cores }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
}
function loadOff() {
  load.forEach(p => p.kill());
  load = [];
}
process.on('exit', loadOff);
const server = await serve(pageDir);
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });

async function open(serviceWorkers) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, serviceWorkers });
  const page = await context.newPage();
  await page.goto(server.url);
  return [context, page];
}
const waiting = page => page.waitForFunction(() => zorvik.waiting(), null, { polling: 5 });
const screenHas = (page, row, col, text) => page.waitForFunction(
  ([r, c, t]) => [...document.querySelectorAll('#screen .row')].some((x, i) =>
    r < 0 ? x.textContent.includes(t) : i === r && x.textContent.substr(c, t.length) === t),
  [row, col, text], { polling: 5 });
// The first screen, across the first visit's one reload into the isolated page.
async function title(page) {
  for (;;) {
    try {
      await screenHas(page, -1, 0, 'Press a KEY');
      await waiting(page);
      return;
    } catch (e) {
      if (!/context was destroyed|navigat/i.test(e.message)) throw e;
    }
  }
}
// A key's answer: from the key event to the changed cells in the DOM.
const answerTime = page => page.evaluate(() => new Promise(resolve => {
  const t0 = performance.now();
  new MutationObserver((m, o) => { o.disconnect(); resolve(performance.now() - t0); })
    .observe(document.getElementById('screen'), { subtree: true, childList: true, characterData: true, attributes: true });
  document.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true }));
}));

// From the menu: 1100 values pasted at "Observation 0", until the program waits for the
// next one; then the worksheet at n = 999 and the runs. Returns the figures.
async function simulations(page) {
  for (const k of ['a', 'k', ...'bench', 'Enter', 'Enter', ' ', 'Enter']) {
    await page.keyboard.press(k);
    await waiting(page);
  }
  await screenHas(page, -1, 0, 'Observation 0 :');
  const values = Array.from({ length: 1100 }, (_, k) => (50 + ((k * 7919) % 2000) / 100).toFixed(2));
  const pasted = await page.evaluate(t => zorvik.pasteUntilDone(t), values.join('\n') + '\n');
  await screenHas(page, -1, 0, 'Observation 1100 :');
  for (const k of ['q', 'Enter', ' ']) {
    await page.keyboard.press(k);
    await waiting(page);
  }
  // The price of all eight tests for the 1100 values: F3's chart, T to tests 1, 2, 5 and
  // 6, and T again, timed until its price is on the screen.
  await screenHas(page, -1, 0, 'Press a Key to Display a 20-Line Data Histogram...');
  await page.keyboard.press('F3');
  await screenHas(page, 19, 0, ' Chosen (T): test 1   false alarm');
  await waiting(page);
  await page.keyboard.press('t');
  await screenHas(page, 19, 0, ' Chosen (T): tests 1, 2, 5 and 6   false alarm');
  await waiting(page);
  const t0 = Date.now();
  await page.keyboard.press('t');
  await screenHas(page, 19, 0, ' Chosen (T): tests 1 to 8   false alarm');
  const priced = Date.now() - t0;
  await waiting(page);
  // Keys typed while a price goes: T to tests 1 to 8 and MR starts one, T again while it
  // runs goes back to test 1 (priced already): from the key's time stamp to the set's
  // name in the DOM; T twice more to tests 1 to 8. The slowest of 5, at rest and loaded.
  async function priceKeys(how) {
    let slowest = 0;
    for (let rep = 0; rep < 5; rep++) {
      await page.keyboard.press('t');
      await screenHas(page, 19, 0, ' Chosen (T): tests 1 to 8 and MR');
      await page.evaluate(() => {
        window.zorvikAnswer = new Promise(resolve => document.addEventListener('keydown', e => {
          const t0 = e.timeStamp, row = document.querySelectorAll('#screen .row')[19];
          new MutationObserver((m, o) => {
            if (!row.textContent.startsWith(' Chosen (T): test 1 ')) return;
            o.disconnect();
            resolve(performance.now() - t0);
          }).observe(row, { subtree: true, childList: true, characterData: true });
        }, { once: true, capture: true }));
      });
      await page.waitForTimeout(20);
      await page.keyboard.press('t');
      const ms = await page.evaluate(() => window.zorvikAnswer);
      console.log(`  a key during a price ${rep} (${how}): ${ms.toFixed(1)} ms`);
      slowest = Math.max(slowest, ms);
      await screenHas(page, 19, 0, ' Chosen (T): test 1   false alarm');
      await waiting(page);
      for (const set of [' Chosen (T): tests 1, 2, 5 and 6   false alarm', ' Chosen (T): tests 1 to 8   false alarm']) {
        await page.keyboard.press('t');
        await screenHas(page, 19, 0, set);
        await waiting(page);
      }
    }
    return slowest;
  }
  const duringPrice = await priceKeys('at rest');
  loadOn();
  const duringPriceLoaded = await priceKeys('loaded').finally(loadOff);
  for (const k of ['Escape', ' ', ' ']) {
    await page.keyboard.press(k);
    await waiting(page);
  }
  await screenHas(page, -1, 0, 'choice -->');
  await page.keyboard.press('c');
  await screenHas(page, 0, 29, '  Zorvik Spreadsheet ');
  await waiting(page);
  for (const k of ['ArrowRight', 'ArrowRight', 'Backspace', 'Backspace', '9', '9', '9', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown']) {
    await page.keyboard.press(k);
    await waiting(page);
  }
  const build = await page.evaluate(() => zorvik.build());
  let best = Infinity, longest = 0, during = 0;
  for (let rep = 0; rep < 5; rep++) {
    await page.evaluate(() => zorvik.timing());
    const ms = await page.evaluate(() => zorvik.keyUntilWait('Enter'));
    const t = await page.evaluate(() => zorvik.timing());
    const reps = await page.evaluate(() => document.querySelectorAll('#screen .row')[21].textContent.substr(31, 5));
    if (reps !== '10000') throw new Error('the run ended at ' + reps);
    best = Math.min(best, ms);
    console.log(`  run ${rep}: ${(ms).toFixed(0)} ms` +
                (build.threaded ? '' : `, ${t.turns} turns of the browser, ${t.turnTime.toFixed(1)} ms in them`));
    longest = Math.max(longest, t.longestBusy);
  }
  // A key typed while a run goes, a third of the way in: from its event's time stamp to
  // the program's page in the DOM (the run stopped, the program waits). Best of 5 would
  // hide the slow ones: the slowest is kept, at rest and loaded.
  async function runKeys(how) {
    let slowest = 0;
    for (let rep = 0; rep < 5; rep++) {
      await page.evaluate(() => {
        window.zorvikAnswer = new Promise(resolve => document.addEventListener('keydown', e => {
          const t0 = e.timeStamp, t1 = performance.now();
          zorvik.whenWaits().then(t => resolve([t - t0, t1 - t0]));
        }, { once: true, capture: true }));
        zorvik.keyUntilWait('Enter');
      });
      await page.waitForTimeout(best / 3);
      await page.keyboard.press('z');
      const [ms, queued] = await page.evaluate(() => window.zorvikAnswer);
      await waiting(page);
      const reps = await page.evaluate(() => document.querySelectorAll('#screen .row')[21].textContent.substr(31, 5));
      console.log(`  a key during run ${rep} (${how}): ${ms.toFixed(1)} ms, ${queued.toFixed(1)} of them before ` +
                  `the page's handler; ${reps.trim() === '10000' ? 'the run had ended' : 'stopped at ' + reps.trim()}`);
      slowest = Math.max(slowest, ms);
    }
    return slowest;
  }
  during = await runKeys('at rest');
  loadOn();
  const duringLoaded = await runKeys('loaded').finally(loadOff);
  return { build, best, longest, during, duringLoaded, pasted, priced, duringPrice, duringPriceLoaded };
}

// The upload of 10^5 values, one a line (worst of 5): the longest stretch between two
// turns the page's thread is free for (a message to itself, over and over), from the
// upload until the page says it is stored.
const BIG = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik_bench_')), 'big.csv');
fs.writeFileSync(BIG, Array.from({ length: 100000 }, (_, k) => (40 + ((k * 7919) % 20000) / 1000).toFixed(3)).join('\n') + '\n');
async function uploadStall(page) {
  let worst = 0;
  for (let rep = 0; rep < 5; rep++) {
    await page.evaluate(() => {
      window.zorvikTicks = { at: [], on: true };
      const ch = new MessageChannel(), t = window.zorvikTicks;
      ch.port1.onmessage = () => { t.at.push(performance.now()); if (t.on) ch.port2.postMessage(0); };
      ch.port2.postMessage(0);
      document.getElementById('upload-said').textContent = '';
    });
    await page.setInputFiles('#upload', BIG);
    await page.waitForFunction(() => /stored/.test(document.getElementById('upload-said').textContent), null, { polling: 5 });
    const stall = await page.evaluate(() => {
      const t = window.zorvikTicks;
      t.on = false;
      return Math.max(...t.at.slice(1).map((x, i) => x - t.at[i]));
    });
    worst = Math.max(worst, stall);
  }
  return worst;
}

const [context, page] = await open('allow');
await title(page);
const first = await page.evaluate(() => window.zorvikFirstScreen);
const answer = await answerTime(page);
await screenHas(page, -1, 0, 'choice -->');
await waiting(page);

// The first screen again from the service worker's cache, the network off (best of 3).
await page.evaluate(() => navigator.serviceWorker.ready);
await page.waitForFunction(() => !!navigator.serviceWorker.controller);
await context.setOffline(true);
let offline = Infinity;
for (let k = 0; k < 3; k++) {
  await page.reload();
  await title(page);
  offline = Math.min(offline, await page.evaluate(() => window.zorvikFirstScreen));
}
await context.setOffline(false);
await page.keyboard.press(' ');
await screenHas(page, -1, 0, 'choice -->');
await waiting(page);
const stall = await uploadStall(page);
console.log('the threaded build:');
const threaded = await simulations(page);
if (!threaded.build.threaded) throw new Error('the page did not run its threaded build');
await context.close();

// The one-thread build, where no service worker isolates the page.
const [context1, page1] = await open('block');
await title(page1);
const first1 = await page1.evaluate(() => window.zorvikFirstScreen);
const answer1 = await answerTime(page1);
await screenHas(page1, -1, 0, 'choice -->');
await waiting(page1);
const stall1 = await uploadStall(page1);
console.log('the one-thread build:');
const single = await simulations(page1);
if (single.build.threaded) throw new Error('the page ran its threaded build without a service worker');
await context1.close();

await browser.close();
server.close();
const cores = threaded.build.threads;
console.log(`first screen after navigation  threaded ${first.toFixed(0)} ms online (after the first visit's reload), ` +
            `${offline.toFixed(0)} ms offline; one-thread ${first1.toFixed(0)} ms`);
console.log(`1100 values pasted             threaded ${threaded.pasted.toFixed(0)} ms, one-thread ${single.pasted.toFixed(0)} ms`);
const ms = x => x.toFixed(1) + ' ms';
console.log(`a key answered in the DOM      threaded ${ms(answer)}, one-thread ${ms(answer1)}, the program waiting`);
console.log(`  slowest of 5, at rest / with ${os.availableParallelism ? os.availableParallelism() : os.cpus().length} busy processes:`);
console.log(`  during a run on ${threaded.build.threads} threads  ${ms(threaded.during)} / ${ms(threaded.duringLoaded)}`);
console.log(`  during the one-thread run   ${ms(single.during)} / ${ms(single.duringLoaded)}`);
console.log(`  during a price, threaded    ${ms(threaded.duringPrice)} / ${ms(threaded.duringPriceLoaded)}`);
console.log(`  during a price, one-thread  ${ms(single.duringPrice)} / ${ms(single.duringPriceLoaded)}`);
console.log(`the longest stall of the page's thread during an upload of 10^5 values (worst of 5): ` +
            `threaded ${stall.toFixed(1)} ms, one-thread ${stall1.toFixed(1)} ms`);
console.log(`10000 replications at n = 999, terminal build ${native.toFixed(0)} ms (one thread):`);
console.log(`  the page on ${cores} threads     ${threaded.best.toFixed(0)} ms: ratio ${(threaded.best / native).toFixed(2)}`);
console.log(`  the page's one-thread build ${single.best.toFixed(0)} ms: ratio ${(single.best / native).toFixed(2)}`);
console.log(`longest stretch the one-thread build kept the browser's thread during the runs: ${single.longest.toFixed(1)} ms`);
console.log(`the price at n = 1100, all eight tests, terminal build on ${nativePrice.threads} threads ` +
            `${nativePrice.ms.toFixed(0)} ms (best of 3):`);
console.log(`  the page on ${cores} threads (F3, T)     ${threaded.priced} ms: ratio ${(threaded.priced / nativePrice.ms).toFixed(2)}`);
console.log(`  the page's one-thread build (F3, T) ${single.priced} ms: ratio ${(single.priced / nativePrice.ms).toFixed(2)}`);
if (webPrice)
  console.log(`  the threaded wasm in node on ${webPrice.threads} threads ${webPrice.ms.toFixed(0)} ms: ` +
              `ratio ${(webPrice.ms / nativePrice.ms).toFixed(2)}`);
