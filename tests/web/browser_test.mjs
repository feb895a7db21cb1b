// The page in Debian's chromium, headless, through playwright-core: a session from the
// title to the end, with every cell of #screen held against the program's own cell page
// at each step, in the threaded build and again in the one-thread build (the service
// worker blocked). Usage: node browser_test.mjs PAGE_DIR NATIVE_ZORVIK [--shot FILE.png]
// Exits 0 when every step passed, 1 at the first that failed (named on stderr).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';
import { check, domDiff, rows, waitText, cursorAt, waitCursor, keys, dialogue, keyboardSetUp,
         sampleEnd, batchReplay, storedFiles, download, deleteFile, stopRun, keysTaken,
         WAIT, runSteps } from './screen.mjs';

const [pageDir, nativeZorvik] = process.argv.slice(2);
const shotAt = process.argv.indexOf('--shot');
const shot = shotAt > 0 ? process.argv[shotAt + 1] : null;

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik_web_'));
const SHIFT = 'up.dat';
fs.writeFileSync(path.join(tmp, SHIFT), '12.5\n13.1\n11.8\n12.9\n12.2\nQ\n');

const steps = [
  ['the title, then the main menu', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    check(await cursorAt(page) === null, 'a cursor shows on the title');
    const r = await rows(page);
    check(r[0].startsWith('┌───') && r[24].startsWith('└───'), 'the frame is not drawn in box lines');
    // Whole pixels per cell, growing with the window in whole steps.
    const size = () => page.evaluate(() => {
      const s = getComputedStyle(document.documentElement);
      const r = document.getElementById('screen').getBoundingClientRect();
      return [parseFloat(s.getPropertyValue('--cw')), parseFloat(s.getPropertyValue('--ch')), r.width, r.height];
    });
    const [cw, ch, w, h] = await size();
    check(Number.isInteger(cw) && Number.isInteger(ch) && w === 80 * cw && h === 25 * ch,
          `cells of ${cw} x ${ch} px in a screen of ${w} x ${h}`);
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.waitForFunction(cw => parseFloat(getComputedStyle(document.documentElement)
      .getPropertyValue('--cw')) !== cw, cw, { timeout: 2000 }).catch(() => {});
    const [cw2, ch2, w2] = await size();
    check(Number.isInteger(cw2) && Number.isInteger(ch2) && cw2 > cw && w2 === 80 * cw2,
          `cells of ${cw2} x ${ch2} px after the window grew`);
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.waitForFunction(cw => parseFloat(getComputedStyle(document.documentElement)
      .getPropertyValue('--cw')) === cw, cw, { timeout: 2000 }).catch(() => {});
    check((await size())[0] === cw, 'the cells do not come back with the window');
    await keys(page, ' ');
    await waitText(page, 'choice -->');
  }],
  ['the worksheet: defaults and the bound 1.046', async page => {
    await keys(page, 'c');
    await waitText(page, '  Zorvik Spreadsheet ', 0, 29);
    await waitCursor(page, 4, 14);
    await waitText(page, '    0.000', 4, 10);
    await waitText(page, 'American  Cp  =  1.667');
    await keysTaken(page, 'ArrowDown', 'ArrowDown');
    await waitCursor(page, 12, 66);
    await keys(page, 'ArrowDown');
    await waitText(page, ' 1.046', 14, 64);
    await waitText(page, '   1.046', 19, 4);
    await waitCursor(page, 19, 7);
  }],
  ['F1 on a field and back, cell for cell', async page => {
    const before = await page.evaluate(() => zorvik.cells());
    await keys(page, 'F1');
    await waitText(page, ' Any key goes back ');
    await keys(page, 'z');
    await waitCursor(page, 19, 7);
    const after = await page.evaluate(() => zorvik.cells());
    check(JSON.stringify(after) === JSON.stringify(before), 'the screen after the help is not the one before');
    await keys(page, 'Escape');
    await waitText(page, 'choice -->');
  }],
  ['Ctrl-C asks, from the key and from its button; another key goes on', async page => {
    const before = await page.evaluate(() => zorvik.cells());
    await keys(page, 'Control+c');
    await waitText(page, '...Hit the ESCape Key to Quit, any other key to Continue...');
    await keys(page, 'Enter');
    await waitText(page, 'choice -->');
    check(JSON.stringify(await page.evaluate(() => zorvik.cells())) === JSON.stringify(before),
          'the menu is not back as it was');
    await page.click('#keys button[data-key="Ctrl-C"]');
    await waitText(page, '...Hit the ESCape Key to Quit, any other key to Continue...');
    await page.click('#keys button[data-key="ArrowUp"]');
    await waitText(page, 'choice -->');
  }],
  ['the keyboard analysis with a recording', async page => {
    // The third value is typed 77 and taken back to 7.
    await dialogue(page, [...keyboardSetUp('run1'),
      ['Observation 0 :', ['12.5'], 'Enter'], ['Observation 1 :', ['3'], 'Enter'],
      ['Observation 2 :', ['77'], 'Backspace', 'Enter'], ['Observation 3 :', ['q'], 'Enter'],
      ['Press a Key to Display a Data Listing...']]);
    // The recording is written at its close, just before the prompt: its save to storage
    // may still be on its way.
    await page.evaluate(() => zorvik.saved());
    check((await storedFiles(page)).includes('run1.dat'), 'run1.dat is not listed');
    check((await download(page, 'run1.dat')).toString() === '     12.5\n        3\n        7\nQ\n',
          'run1.dat holds other values');
    await dialogue(page, sampleEnd);
  }],
  ['a reload, then the replay of the recording through the picker', async page => {
    await page.reload();
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    check((await storedFiles(page)).includes('run1.dat'), 'run1.dat is gone after the reload');
    await keys(page, ' ');
    await dialogue(page, batchReplay('run1'));
    const report = (await download(page, 'run1.out')).toString();
    check(report.startsWith('Sample Statistics...\nNumber Data Values  =    3.'), 'run1.out:\n' + report);
  }],
  ['an uploaded .dat replayed; its .out equals the terminal build\'s', async page => {
    // The recording deleted first, the upload is the only file the picker offers.
    await deleteFile(page, 'run1.dat');
    await page.focus('#screen');
    check(!(await storedFiles(page)).includes('run1.dat'), 'run1.dat still listed after its delete');
    await page.setInputFiles('#upload', path.join(tmp, SHIFT));
    const deadline = Date.now() + WAIT;
    while (!(await storedFiles(page)).includes(SHIFT)) {
      check(Date.now() < deadline, SHIFT + ' is not listed after the upload');
      await page.waitForTimeout(20);
    }
    await dialogue(page, batchReplay('up'));
    const got = await download(page, 'up.out');
    const want = execFileSync(nativeZorvik, ['--report', path.join(tmp, SHIFT)]);
    check(got.equals(want), `up.out differs from the terminal build's:\n${got}\n---\n${want}`);
  }],
  ['a simulation stopped by a key at a multiple of 10', async page => {
    await keys(page, 'c');
    await waitText(page, '  Zorvik Spreadsheet ', 0, 29);
    await waitCursor(page, 4, 14);
    await keys(page, 'ArrowRight', 'ArrowRight');
    await waitCursor(page, 4, 62);
    await keys(page, 'Backspace', 'Backspace');
    await page.keyboard.type('999');
    await waitText(page, ' 999', 4, 59);
    await keys(page, 'ArrowDown');
    await waitCursor(page, 5, 64);
    await keysTaken(page, 'ArrowDown', 'ArrowDown', 'ArrowDown');
    await waitCursor(page, 19, 7);
    // On all the threads a run is over before a key could be pressed after its counters
    // move: there the key comes in the same turn as the Enter.
    const reps = await stopRun(page, 'z', (await page.evaluate(() => zorvik.build())).threaded);
    console.log('     stopped at ' + reps);
    await keys(page, 'Escape');
    await waitText(page, 'choice -->');
  }],
  ['X, the last screen and Start again', async page => {
    await keys(page, 'x');
    await page.waitForSelector('#restart:not([hidden])', { timeout: WAIT });
    const r = (await rows(page)).join('\n');
    check(r.includes('The last output file created by ZORVIK was named... up.out'), 'no reminder:\n' + r);
    check(await cursorAt(page) === null, 'a cursor shows after the end');
    check((await domDiff(page)) === '', 'the last screen differs from the program\'s');
    await page.click('#restart');
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    const names = await storedFiles(page);
    check(['run1.out', 'up.dat', 'up.out'].every(n => names.includes(n)),
          'files lost over the restart: ' + names);
    await keys(page, ' ');
    await waitText(page, 'choice -->');
  }],
];

// Storage that refuses (as in a private window): the page says so, and the program's own
// failed-write box comes up at the first value of the recording.
const refusedSteps = [
  ['storage refused: the page says so and the program shows its failed-write box', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    const said = await page.textContent('#status');
    check(/refuses to store files/.test(said), 'the page does not say that storage refuses: ' + said);
    await keys(page, ' ');
    await dialogue(page, [...keyboardSetUp('run9'), ['Observation 0 :', ['12.5'], 'Enter']]);
    await waitText(page, 'Cannot write to run9.dat: No space left on device.');
    await keys(page, ' ');
    await waitText(page, 'Observation 1 :');
  }],
];
const refuseStorage = () => {
  IDBFactory.prototype.open = function () { throw new DOMException('refused here', 'SecurityError'); };
};

// Each list, the script run before the page's, and whether the service worker may run:
// without it the page is not isolated and runs its one-thread build.
const scenarios = [[steps, null, 'allow'], [steps, null, 'block'], [refusedSteps, refuseStorage, 'allow']];
const server = await serve(pageDir);
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
let status = 0;
try {
  for (const [list, init, serviceWorkers] of scenarios) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, acceptDownloads: true,
                                               serviceWorkers });
    if (init) await context.addInitScript(init);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    await page.goto(server.url);
    status = await runSteps(list, step => step(page), errors,
                            serviceWorkers === 'block' ? ' (one-thread build)' : '');
    if (status === 0 && shot && !init && serviceWorkers === 'allow') {
      // The README's picture: the worksheet after the bound and a whole simulation.
      await keys(page, 'c');
      await waitCursor(page, 4, 14);
      await keysTaken(page, 'ArrowDown', 'ArrowDown', 'ArrowDown');
      await waitCursor(page, 19, 7);
      await keys(page, 'Enter');
      await waitText(page, '10000', 21, 31);
      await waitCursor(page, 19, 7);
      await page.screenshot({ path: shot });
    }
    await context.close();
    if (status !== 0) break;
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(status);
