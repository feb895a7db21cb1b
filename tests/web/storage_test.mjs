// The page's storage under any interleaving, in Debian's chromium through playwright-core:
// random schedules of three tabs of the page recording (a file written as the program
// writes one, in pieces, each piece saved), uploading, deleting, reloading, closing in the
// middle of a save, and going offline and back. After each schedule no file is lost, none
// is back after its delete, and every tab's Files list is what storage holds.
// Usage: node storage_test.mjs PAGE_DIR [--seeds FIRST COUNT]
// Exits 0 when every schedule passed, 1 at the first that failed (its seed and steps on
// stderr).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';
import { Failure, check, waitText, storedFiles, until, storedRecords } from './screen.mjs';

const [pageDir] = process.argv.slice(2);
const seedsAt = process.argv.indexOf('--seeds');
// The fixed seed list: schedules 1 to 200, each drawn from its own seed.
const FIRST = seedsAt > 0 ? +process.argv[seedsAt + 1] : 1;
const COUNT = seedsAt > 0 ? +process.argv[seedsAt + 2] : 200;
const TABS = 3, STEPS = 7, ABSENT = '(absent)';
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik_storage_'));

// mulberry32: a small generator whose sequence the seed alone fixes.
function generator(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { below: n => Math.floor(next() * n), chance: p => next() < p };
}

// The records of the page's storage as a tab reads them: name to text.
async function stored(page) {
  const out = {};
  for (const [name, bytes] of await storedRecords(page)) out[name] = Buffer.from(bytes).toString();
  return out;
}

// A tab whose page has loaded its files and shows its first screen.
async function openTab(context, url) {
  const page = await context.newPage();
  page.on('pageerror', e => errors.push(e.message));
  await page.goto(url);
  await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
  return page;
}
async function settled(page) {
  await page.evaluate(() => zorvik.saved());
}
// Delete, then Delete in its question, as a click on each button does. (Playwright's own
// click waits for animation frames, which a tab in the background does not get.)
async function deleteListed(page, name) {
  return page.evaluate(n => {
    const li = [...document.querySelectorAll('#files li')].find(l => l.querySelector(`a[download="${n}"]`));
    if (!li) return false;
    li.querySelector('button:not([data-answer])').click();
    document.querySelector(`#files button[data-answer="yes"][data-name="${n}"]`).click();
    return true;
  }, name);
}

// ==== One schedule ====
// Steps come in rounds: each round gives one operation to each of some tabs, and they run
// at once. The model keeps, for each name, the contents storage may hold at the end (or
// ABSENT): one after an operation that ran alone on the name, several where operations on
// it overlapped or a tab closed while saving it.
async function schedule(seed, context, url, tabs) {
  const rnd = generator(seed);
  const names = ['a', 'b', 'c'].map(l => `s${seed}${l}.dat`);
  const model = new Map(names.map(n => [n, new Set([ABSENT])]));
  const log = [];
  let offline = false;

  for (let round = 0; round < STEPS; round++) {
    const count = 1 + rnd.below(TABS);
    const chosen = [];
    while (chosen.length < count) {
      const t = rnd.below(TABS);
      if (!chosen.includes(t)) chosen.push(t);
    }
    // Each operation says which name it touches and the contents it may leave there.
    const ops = [];
    for (const t of chosen) {
      const kind = ['record', 'record', 'upload', 'delete', 'delete', 'reload', 'close', 'offline'][rnd.below(8)];
      const name = names[rnd.below(names.length)];
      const pieces = Array.from({ length: 1 + rnd.below(3) }, (_, k) => `${(round * 10 + k + rnd.below(90) / 10).toFixed(1)}\n`);
      ops.push({ t, kind, name, pieces });
    }
    const touched = new Map(); // name -> the outcomes of this round's operations on it
    const outcome = (name, values) => {
      if (!touched.has(name)) touched.set(name, []);
      touched.get(name).push(values);
    };
    // The network goes first (playwright cannot switch it while a tab closes), the rest at once.
    for (const op of ops.filter(o => o.kind === 'offline')) {
      offline = !offline;
      log.push(`network ${offline ? 'off' : 'on'}`);
      await context.setOffline(offline);
    }
    await Promise.all(ops.filter(o => o.kind !== 'offline').map(async op => {
      const page = tabs[op.t];
      if (op.kind === 'record') {
        log.push(`tab ${op.t}: record ${op.name} in ${op.pieces.length} pieces`);
        await page.evaluate(([n, p]) => zorvik.writeAsProgram(n, p), [op.name, op.pieces]);
        await settled(page);
        outcome(op.name, [op.pieces.join('')]);
      } else if (op.kind === 'upload') {
        log.push(`tab ${op.t}: upload ${op.name}`);
        const file = path.join(tmp, op.name);
        const text = op.pieces.join('') + 'Q\n';
        fs.writeFileSync(file, text);
        await page.setInputFiles('#upload', file);
        // The page says it stored the file (another tab may delete it at once).
        await until(`tab ${op.t} storing ${op.name}`, async () =>
          (await page.textContent('#upload-said')).startsWith(op.name + ' stored'));
        await page.evaluate(() => { document.getElementById('upload-said').textContent = ''; });
        await settled(page);
        outcome(op.name, [text]);
      } else if (op.kind === 'delete') {
        // A delete as the user makes it: the file listed in that tab, Delete, Delete.
        if (!(await deleteListed(page, op.name))) { log.push(`tab ${op.t}: ${op.name} not listed, no delete`); return; }
        log.push(`tab ${op.t}: delete ${op.name}`);
        await settled(page);
        outcome(op.name, [ABSENT]);
      } else if (op.kind === 'reload') {
        log.push(`tab ${op.t}: reload${offline ? ' (offline)' : ''}`);
        await page.reload();
        await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
      } else if (op.kind === 'close') {
        // The tab closes while its recording is being saved: storage may keep any of the
        // states the file went through, or what it held before.
        log.push(`tab ${op.t}: record ${op.name} in ${op.pieces.length} pieces, closed while saving`);
        await page.evaluate(([n, p]) => zorvik.writeAsProgram(n, p), [op.name, op.pieces]);
        await page.close();
        const states = [''];
        op.pieces.forEach((p, k) => states.push(op.pieces.slice(0, k + 1).join('')));
        outcome(op.name, [...model.get(op.name), ...states]);
        tabs[op.t] = await openTab(context, url);
      }
    }));
    // One operation alone on a name leaves its outcome; overlapping ones, any of theirs.
    for (const [name, outs] of touched) {
      if (outs.length === 1) model.set(name, new Set(outs[0]));
      else model.set(name, new Set(outs.flat()));
    }
  }
  if (offline) await context.setOffline(false);

  // The end: every tab done saving, then storage against the model and every tab's list
  // against storage (a tab hears of the others' saves a moment after them).
  for (const page of tabs) await settled(page);
  const got = await stored(tabs[0]);
  const report = what => new Failure(`seed ${seed}: ${what}\nsteps:\n  ${log.join('\n  ')}\n` +
    `storage: ${JSON.stringify(got)}\nmodel: ${JSON.stringify([...model].map(([n, v]) => [n, [...v]]))}`);
  for (const name of Object.keys(got))
    if (!model.has(name)) throw report(`${name} is stored, from an earlier schedule`);
  for (const [name, allowed] of model) {
    const have = name in got ? got[name] : ABSENT;
    if (!allowed.has(have))
      throw report(have === ABSENT ? `${name} is lost` : allowed.has(ABSENT) && allowed.size === 1
        ? `${name} is back after its delete` : `${name} holds ${JSON.stringify(have)}`);
  }
  const want = Object.keys(got).sort().join(', ');
  for (let t = 0; t < TABS; t++) {
    try {
      await until(`tab ${t}'s list`, async () => (await storedFiles(tabs[t])).sort().join(', ') === want, 3000);
    } catch (e) {
      throw report(`tab ${t} lists ${(await storedFiles(tabs[t])).sort().join(', ')}, storage holds ${want}`);
    }
  }

  // Clean for the next schedule: every file deleted from the first tab, every list empty.
  for (const name of Object.keys(got)) await deleteListed(tabs[0], name);
  await settled(tabs[0]);
  for (let t = 0; t < TABS; t++)
    await until(`tab ${t} empty after the clean-up`, async () => (await storedFiles(tabs[t])).length === 0);
  check(Object.keys(await stored(tabs[0])).length === 0, `seed ${seed}: storage not empty after the clean-up`);
}

const errors = [];
const server = await serve(pageDir);
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
let status = 0;
const started = Date.now();
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const tabs = [];
  for (let t = 0; t < TABS; t++) tabs.push(await openTab(context, server.url));
  for (let seed = FIRST; seed < FIRST + COUNT; seed++) {
    await schedule(seed, context, server.url, tabs);
    check(errors.length === 0, `seed ${seed}: page errors: ${errors.join('; ')}`);
  }
  console.log(`ok   ${COUNT} schedules of three tabs (seeds ${FIRST} to ${FIRST + COUNT - 1}), ` +
              `${((Date.now() - started) / 1000).toFixed(0)} s`);
} catch (e) {
  console.error('FAIL ' + (e instanceof Failure ? e.message : e.stack));
  status = 1;
} finally {
  await browser.close();
  server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(status);
