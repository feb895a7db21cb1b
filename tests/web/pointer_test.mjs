// Clicks and taps on the page's screen, in Debian's chromium, headless: a click on a menu
// choice chooses it as its letter does, a click on a worksheet field moves the cursor
// there (the old field left as an arrow leaves it), a tap onto the bound under test
// computes the bound first, a click on the help box closes it, a tap on a file of the
// picker replays it, and on the chart the key row's T and a tap on the chosen tests' name
// step them. Then the same with the page's click
// handler taken out, which must fail. Usage: node pointer_test.mjs PAGE_DIR
// Exits 0 when every step passed, 1 at the first that failed (named on stderr).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';
import { WAIT, Failure, check, rows, waitText, waitCursor } from './screen.mjs';

const [pageDir] = process.argv.slice(2);

// The middle of the cell (row, col) on the page, in CSS pixels.
async function cellCentre(page, row, col) {
  return page.evaluate(([r, c]) => {
    const b = document.querySelectorAll('#screen .row')[r].children[c].getBoundingClientRect();
    return [b.left + b.width / 2, b.top + b.height / 2];
  }, [row, col]);
}

// The first cell showing text, or a failure.
async function find(page, text) {
  const rs = await rows(page);
  for (let r = 0; r < rs.length; r++) {
    const c = rs[r].indexOf(text);
    if (c >= 0) return [r, c];
  }
  throw new Failure(`${JSON.stringify(text)} is not on the screen:\n${rs.join('\n')}`);
}

async function clickCell(page, row, col) {
  const [x, y] = await cellCentre(page, row, col);
  await page.mouse.click(x, y);
}

async function tapCell(page, row, col) {
  const [x, y] = await cellCentre(page, row, col);
  await page.touchscreen.tap(x, y);
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik_pointer_'));
fs.writeFileSync(path.join(tmp, 'tap.dat'), '12.5\n13.1\n11.8\nQ\n');

const steps = [
  ['a click on a menu choice is its letter', async (page, wait) => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await page.keyboard.press(' ');
    await waitText(page, 'choice -->');
    // Beside the choices a click is no key: the menu does not answer "Press A C or X".
    await clickCell(page, 4, 30);
    await page.waitForTimeout(100);
    check(!(await rows(page)).some(r => r.includes('Press A C or X')), 'a click beside the choices was a key');
    const [r, c] = await find(page, 'C = Capability');
    await clickCell(page, r, c + 8);
    await waitText(page, '  Zorvik Spreadsheet ', 0, 29, wait);
    await waitCursor(page, 4, 14);
  }],
  ['a click on a field leaves the old one as an arrow does', async (page, wait) => {
    // 1 typed in the lower limit; the click on alpha stores it and recomputes Cp.
    await page.keyboard.type('1');
    await waitText(page, '    1.000', 4, 10);
    await clickCell(page, 12, 68);
    await waitCursor(page, 12, 66, wait);
    await waitText(page, 'American  Cp  =  1.650');
    await waitText(page, '    1.000', 4, 10);
    // A click on the field being edited is no key.
    await clickCell(page, 12, 64);
    await page.waitForTimeout(100);
    await waitCursor(page, 12, 66);
  }],
  ['a click on the help box closes it', async (page, wait) => {
    const before = await page.evaluate(() => zorvik.cells());
    await page.keyboard.press('F1');
    await waitText(page, ' Any key goes back ');
    const [r, c] = await find(page, ' Any key goes back ');
    await clickCell(page, r, c + 5);
    const deadline = Date.now() + wait;
    while ((await rows(page)).some(x => x.includes(' Any key goes back '))) {
      check(Date.now() < deadline, 'the help box stays after a click on it');
      await page.waitForTimeout(20);
    }
    await waitCursor(page, 12, 66);
    check(JSON.stringify(await page.evaluate(() => zorvik.cells())) === JSON.stringify(before),
          'the screen after the help is not the one before');
    await page.keyboard.press('Escape');
    await waitText(page, 'choice -->');
  }],
  ['a tap onto the bound under test computes the bound before the run', async (page, wait) => {
    // A new lower limit withdraws the bound; the tap from there onto the bound under test
    // passes through alpha as the arrows do, so that Enter tests the bound computed.
    await page.keyboard.press('c');
    await waitText(page, '  Zorvik Spreadsheet ', 0, 29, wait);
    await waitCursor(page, 4, 14);
    await page.keyboard.type('2');
    await waitText(page, '   12.000', 4, 10);
    await tapCell(page, 19, 6);
    await waitCursor(page, 19, 7, wait);
    const r = await rows(page);
    const bound = r[14].substr(64, 6).trim(), tested = r[19].substr(4, 8).trim();
    check(/^\d\.\d{3}$/.test(bound) && +bound > 0 && tested === bound,
          `the bound ${JSON.stringify(bound)} and the bound under test ${JSON.stringify(tested)}:\n${r.join('\n')}`);
    await page.keyboard.press('Enter');
    await waitText(page, '10000', 21, 31, 60000);
    check((await rows(page))[19].substr(4, 8).trim() === bound, 'the run tested another bound');
    await page.keyboard.press('Escape');
    await waitText(page, 'choice -->');
  }],
  ['a tap on a file of the picker replays it', async (page, wait) => {
    await page.setInputFiles('#upload', path.join(tmp, 'tap.dat'));
    const deadline = Date.now() + WAIT;
    while (!(await page.$$eval('#files a[download]', as => as.map(a => a.getAttribute('download')))).includes('tap.dat')) {
      check(Date.now() < deadline, 'tap.dat is not listed after the upload');
      await page.waitForTimeout(20);
    }
    let [r, c] = await find(page, 'A = Analyses');
    await tapCell(page, r, c);
    await waitText(page, 'Press the   K   or   B   key now -->', undefined, undefined, wait);
    [r, c] = await find(page, 'B = Batch File');
    await clickCell(page, r, c + 4);
    await waitText(page, 'FileNames', undefined, undefined, wait);
    [r, c] = await find(page, 'tap');
    await tapCell(page, r, c + 1);
    await waitText(page, 'The ZORVIK Batch Input file is to be: tap .DAT', undefined, undefined, wait);
  }],
  ['the key row\'s T and a tap on the set\'s name step the chart\'s tests', async (page, wait) => {
    for (const [text, key] of [['The ZORVIK Batch Input file is to be: tap .DAT', ' '],
                               ['Detailed Output [tap.out] :', 'Enter'],
                               ['The ZORVIK Output file is to be: tap.out', ' '],
                               ['Press a Key to Display a Data Listing...', ' ']]) {
      await waitText(page, text);
      await page.keyboard.press(key);
    }
    await waitText(page, 'Press a Key to Display a 20-Line Data Histogram...');
    await page.click('#keys button[data-key="F3"]');
    await waitText(page, ' Chosen (T): test 1   false alarm', 19, 0);
    await page.click('#keys button[data-key="T"]');
    await waitText(page, ' Chosen (T): tests 1, 2, 5 and 6   false alarm', 19, 0);
    await tapCell(page, 19, 14);
    await waitText(page, ' Chosen (T): tests 1 to 8   false alarm', 19, 0, wait);
    await page.keyboard.press('Escape');
    await waitText(page, 'Press a Key to Display a 20-Line Data Histogram...');
  }],
];

// The page, and a copy of it whose screen takes no clicks, which must fail.
fs.cpSync(pageDir, path.join(tmp, 'planted'), { recursive: true });
const pageJs = path.join(tmp, 'planted', 'page.js');
const planted = fs.readFileSync(pageJs, 'utf8').replace("screen.addEventListener('click', sendPointer);", '');
check(planted !== fs.readFileSync(pageJs, 'utf8'), 'nothing planted in page.js');
fs.writeFileSync(pageJs, planted);

async function runSteps(browser, dir, wait, quiet) {
  const server = await serve(dir);
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  let failed = null;
  try {
    await page.goto(server.url);
    for (const [name, step] of steps) {
      try {
        await step(page, wait);
        check(errors.length === 0, 'page errors: ' + errors.join('; '));
        if (!quiet) console.log('ok   ' + name);
      } catch (e) {
        failed = name + ': ' + (e instanceof Failure ? e.message : e.stack);
        break;
      }
    }
  } finally {
    await context.close();
    server.close();
  }
  return failed;
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
let status = 0;
try {
  const failed = await runSteps(browser, pageDir, WAIT, false);
  if (failed) {
    console.error('FAIL ' + failed);
    status = 1;
  } else {
    const caught = await runSteps(browser, path.join(tmp, 'planted'), 1500, true);
    if (caught) {
      console.log('caught: a screen without its click handler (' + caught.split('\n')[0].slice(0, 90) + ')');
    } else {
      console.error('FAIL the page without its click handler passed the pointer tests');
      status = 1;
    }
  }
} finally {
  await browser.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(status);
