// The page's figures, measured side by side with the terminal build in one run: the
// sizes (raw and gzipped), the first screen after navigation online and offline (from
// the service worker's cache), the time of a key's answer, 1100 values pasted at the
// first observation, and 10000 replications at n = 999 against the native one-thread
// loop (best of 5 each), with the longest stretch the simulation kept the browser's thread.
// Usage: node bench.mjs PAGE_DIR NATIVE_FIGURES
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const [pageDir, nativeFigures] = process.argv.slice(2);
const PAGE = ['index.html', 'page.js', 'style.css', 'zorvik.js', 'zorvik.wasm', 'DejaVuSansMono.ttf', 'sw.js'];
const kb = n => (n / 1024).toFixed(1) + ' KB';
let total = 0;
for (const f of PAGE) {
  const raw = fs.readFileSync(path.join(pageDir, f));
  const gz = zlib.gzipSync(raw, { level: 9 }).length;
  total += gz;
  console.log(`${f.padEnd(20)} ${kb(raw.length).padStart(10)} raw ${kb(gz).padStart(10)} gzipped`);
}
console.log(`${'the whole page'.padEnd(20)} ${''.padStart(14)} ${kb(total).padStart(10)} gzipped`);

const native = parseFloat(execFileSync(nativeFigures, ['--bench']).toString());

const server = await serve(pageDir);
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
const page = await context.newPage();
const waiting = () => page.waitForFunction(() => zorvik.waiting(), null, { polling: 5 });
const screenHas = (row, col, text) => page.waitForFunction(
  ([r, c, t]) => [...document.querySelectorAll('#screen .row')].some((x, i) =>
    r < 0 ? x.textContent.includes(t) : i === r && x.textContent.substr(c, t.length) === t),
  [row, col, text], { polling: 5 });

await page.goto(server.url);
await screenHas(-1, 0, 'Press a KEY');
const first = await page.evaluate(() => window.zorvikFirstScreen);
await waiting();
// A key's answer: from the key event to the changed cells in the DOM.
const answer = await page.evaluate(() => new Promise(resolve => {
  const t0 = performance.now();
  new MutationObserver((m, o) => { o.disconnect(); resolve(performance.now() - t0); })
    .observe(document.getElementById('screen'), { subtree: true, childList: true, characterData: true, attributes: true });
  document.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true }));
}));
await screenHas(-1, 0, 'choice -->');
await waiting();

// The first screen again from the service worker's cache, the network off (best of 3).
await page.evaluate(() => navigator.serviceWorker.ready);
await page.waitForFunction(() => !!navigator.serviceWorker.controller);
await context.setOffline(true);
let offline = Infinity;
for (let k = 0; k < 3; k++) {
  await page.reload();
  await screenHas(-1, 0, 'Press a KEY');
  offline = Math.min(offline, await page.evaluate(() => window.zorvikFirstScreen));
}
await context.setOffline(false);
await waiting();
await page.keyboard.press(' ');
await screenHas(-1, 0, 'choice -->');
await waiting();

// 1100 values pasted at "Observation 0", until the program waits for the next one.
for (const k of ['a', 'k', ...'bench', 'Enter', 'Enter', ' ', 'Enter']) {
  await page.keyboard.press(k);
  await waiting();
}
await screenHas(-1, 0, 'Observation 0 :');
const values = Array.from({ length: 1100 }, (_, k) => (50 + ((k * 7919) % 2000) / 100).toFixed(2));
const pasted = await page.evaluate(t => zorvik.pasteUntilDone(t), values.join('\n') + '\n');
await screenHas(-1, 0, 'Observation 1100 :');
for (const k of ['q', 'Enter', ' ', ' ', ' ']) {
  await page.keyboard.press(k);
  await waiting();
}
await screenHas(-1, 0, 'choice -->');
await page.keyboard.press('c');
await screenHas(0, 29, '  Zorvik Spreadsheet ');
await waiting();
for (const k of ['ArrowRight', 'ArrowRight', 'Backspace', 'Backspace', '9', '9', '9', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown']) {
  await page.keyboard.press(k);
  await waiting();
}
let best = Infinity, longest = 0;
for (let rep = 0; rep < 5; rep++) {
  await page.evaluate(() => zorvik.timing());
  const ms = await page.evaluate(() => zorvik.keyUntilWait('Enter'));
  const t = await page.evaluate(() => zorvik.timing());
  const reps = await page.evaluate(() => document.querySelectorAll('#screen .row')[21].textContent.substr(31, 5));
  if (reps !== '10000') throw new Error('the run ended at ' + reps);
  best = Math.min(best, ms);
  console.log(`run ${rep}: ${(ms).toFixed(0)} ms, ${t.turns} turns of the browser, ${t.turnTime.toFixed(1)} ms in them`);
  longest = Math.max(longest, t.longestBusy);
}
await browser.close();
server.close();
console.log(`first screen after navigation  ${first.toFixed(0)} ms online, ${offline.toFixed(0)} ms offline`);
console.log(`1100 values pasted             ${pasted.toFixed(0)} ms`);
console.log(`a key answered in the DOM      ${answer.toFixed(1)} ms`);
console.log(`10000 replications at n = 999: page ${best.toFixed(0)} ms, terminal build ${native.toFixed(0)} ms` +
            ` (one thread): ratio ${(best / native).toFixed(2)}`);
console.log(`longest stretch without giving the browser a turn during the runs: ${longest.toFixed(1)} ms`);
