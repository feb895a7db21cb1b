// The page's edges, in Debian's chromium through playwright-core: what the screen-reader
// switch says along an analysis and on the worksheet, the browser's zoom growing the
// screen's text, the Files panel (beside the screen, its targets for a finger, Delete
// that asks, the HTML report once the program has ended, the keys going back to the
// screen), the program writing over a stored file, and the hint for touch screens.
// Usage: node edges_test.mjs PAGE_DIR [--only GROUP] [--shots DIR]
// Exits 0 when every step passed, 1 at the first that failed (named on stderr).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';
import { Failure, check, rows, waitText, waitCursor, cursorAt, keys, keysTaken, dialogue, keyboardSetUp, sampleEnd,
         storedFiles, until, storedRecords, WAIT, runSteps } from './screen.mjs';

const [pageDir] = process.argv.slice(2);
const onlyAt = process.argv.indexOf('--only');
const only = onlyAt > 0 ? process.argv[onlyAt + 1] : null;
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : null;
const shot = async (page, name) => { if (shots) await page.screenshot({ path: path.join(shots, name + '.png') }); };
// The same through a CDP session whose device metrics stand for a zoom: playwright's own
// screenshot lays the page out again at the context's viewport.
const zoomShot = async (cdp, name) => {
  if (shots) fs.writeFileSync(path.join(shots, name + '.png'), Buffer.from((await cdp.send('Page.captureScreenshot')).data, 'base64'));
};
const DESKTOP = { viewport: { width: 1280, height: 720 }, acceptDownloads: true };
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik_edges_'));
const TAP = path.join(tmp, 'tap1.dat');
fs.writeFileSync(TAP, '1\n2\nQ\n');

// The names the page's storage holds, as another tab reads them.
const storedNames = async page => (await storedRecords(page)).map(r => r[0]);

// ==== The screen reader ====
// Every saying of the live region, in order, kept by the page itself (across its reload).
const keepSayings = () => {
  window.zorvikSaid = [];
  document.addEventListener('DOMContentLoaded', () => {
    const spoken = document.getElementById('spoken');
    new MutationObserver(() => window.zorvikSaid.push(spoken.textContent.replace(/\u00a0$/, '')))
      .observe(spoken, { childList: true, characterData: true, subtree: true });
  });
};
const sayings = page => page.evaluate(() => window.zorvikSaid.slice());
// Waits until the region has said text (a string: said exactly; a pattern: matched) since
// the saying numbered from; returns the number after it.
async function heard(page, from, want) {
  let said = [];
  const ok = t => typeof want === 'string' ? t === want : want.test(t);
  const deadline = Date.now() + WAIT;
  for (;;) {
    said = await sayings(page);
    const at = said.slice(from).findIndex(ok);
    if (at >= 0) return from + at + 1;
    if (Date.now() > deadline)
      throw new Failure(`not said: ${want}; said since: ${JSON.stringify(said.slice(from))}`);
    await new Promise(r => setTimeout(r, 20));
  }
}

const reader = [
  ['the analysis said: each prompt, the values typed and taken, the listing\'s figures, F3\'s chart', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await page.check('#reader');
    await page.focus('#screen');
    await keys(page, ' ');
    await waitText(page, 'choice -->');
    // Each row: the keys, then what must be said after them, in order. A key typed at a
    // prompt is said alone (one at a time here: keys typed ahead are said together).
    const walk = [
      [['a', 'k'], [/^Keyboard Input of Parameters Selected.* Specify filename to save Keyboard Input \[<<none>>\] :$/]],
      [['r'], ['r']], [['u'], ['u']],
      [['Enter'], ['The filename for saving Keyboard input is to be : ru.dat. Specify filename for Detailed Output [ru.out] :']],
      [['Enter'], [/^The ZORVIK Output file is to be: ru\.out\b/]],
      [[' '], [/Show Default Specification Limits \[Y\|n\] \? :$/]],
      [['n'], [/Observation 0 : <<$/]],
      [['1'], ['1']], [['2'], ['2']], [['.'], ['.']], [['5'], ['5']],
      [['Enter'], ['Input Value = 12.5. Observation 1 : <<']],
      [['3'], ['3']], [['7'], ['7']], [['Backspace'], ['Deleted 7']],
      [['Enter'], ['Input Value = 3. Observation 2 : <<']],
      [['q'], ['q']], [['Enter'], ['Data Entry Complete. Press a Key to Display a Data Listing...']],
      [[' '], [/^12\.5 3\. Number of Data Values = 2\. Maximum Data Value = 12\.5\. Minimum Data Value = 3\. Data Mean Value = 7\.75\. Data Standard Deviation = 4\.75\. Press a Key/]],
    ];
    let at = (await sayings(page)).length;
    for (const [input, want] of walk) {
      for (const k of input) { if (Array.isArray(k)) await page.keyboard.type(k[0]); else await keys(page, k); }
      for (const w of want) at = await heard(page, at, w);
    }
    // F3's chart on the listing: its text as the screen shows it.
    const before = await rows(page);
    await keys(page, 'F3');
    await until('the F3 box', async () => (await rows(page)).some((r, i) => r !== before[i]) &&
                                        await page.evaluate(() => zorvik.waiting()));
    const boxLine = (await rows(page)).map(r => r.replace(/[\u2500-\u257f]/g, ' ').replace(/\s+/g, ' ').trim())
      .find((r, i) => r && r !== before[i].replace(/[\u2500-\u257f]/g, ' ').replace(/\s+/g, ' ').trim());
    at = await heard(page, at, new RegExp(boxLine.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    await shot(page, 'reader-f3');
    await keys(page, 'Escape');
    await until('the listing again', async () => (await rows(page)).join('\n') === before.join('\n') &&
                                            await page.evaluate(() => zorvik.waiting()));
    await keys(page, ' ');
    await waitText(page, 'LowLimit Freq       Press a Key...');
    await keys(page, ' ');
    await waitText(page, 'choice -->');
  }],
  ['the worksheet said: each field as its own label and value, a refused key, the simulation, F2', async page => {
    let at = (await sayings(page)).length;
    await keys(page, 'c');
    await waitCursor(page, 4, 14);
    at = await heard(page, at, /^Zorvik Spreadsheet Specification Limits/);
    const walk = [
      [['ArrowRight'], 'Upper specification limit, 100.000'],
      [['ArrowDown'], 'Target value, 50.000'],
      [['x'], 'Not taken. Target value, 50.000'],          // a refused key: the field again
      [['ArrowDown'], 'Desired Alpha Level, 0.050'],
      // The bound under test as its own field, with the bound computed beside it.
      [['ArrowDown'], /^Bound under test in the simulation, as a lower bound on Cpm, (\d\.\d{3})\. Approx\. Lower Bound = \1\./],
      [['Enter'], /(^|\. )Number Monte-Carlo Replic= 10000\. Observed Fraction < Bound= 0\.\d{3}$/],
      [['Enter'], /(^|\. )Number Monte-Carlo Replic= 10000\. Observed Fraction < Bound= 0\.\d{3}$/], // again
      [['F2'], /^More figures .*Any key goes back$/],
      [['z'], /^Bound under test in the simulation, as a lower bound on Cpm, \d\.\d{3}$/], // back from the box
    ];
    // Each key at a wait of the program's: the worksheet drops keys typed while it computes.
    for (const [input, want] of walk) {
      await keysTaken(page, ...input);
      at = await heard(page, at, want);
    }
    check(await page.getAttribute('#spoken', 'aria-live') === 'polite', 'the region is not polite');
  }],
];

// ==== Zoom ====
// The screen's text as drawn: a cell's width in device pixels, and the font's.
const drawnText = page => page.evaluate(() => {
  const cell = document.querySelector('#screen .row span').getBoundingClientRect();
  const s = getComputedStyle(document.documentElement);
  return { cell: cell.width * devicePixelRatio, font: parseFloat(s.getPropertyValue('--fs')),
           cssCell: cell.width, dpr: devicePixelRatio, width: innerWidth };
});
// The browser's zoom: the window keeps its device pixels, a CSS pixel grows. (On a
// display of 1920 x 1080 device pixels, whose size in CSS pixels the zoom divides.)
// Chromium's outerWidth stays the window's, as a real zoom leaves it.
const zoomTo = (cdp, z) => cdp.send('Emulation.setDeviceMetricsOverride',
  { width: Math.round(1280 / z), height: Math.round(720 / z), deviceScaleFactor: z, mobile: false,
    screenWidth: Math.round(1920 / z), screenHeight: Math.round(1080 / z) });
// A browser that shows no zoom in outerWidth.
const hideZoom = () => { Object.defineProperty(Navigator.prototype, 'userAgentData', { get: () => undefined }); };
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
let sizes = {}; // the screen's text at 100 % and zoomed to 150 % while open (the first step)
const zoom = [
  ['zoom 150 %: the screen\'s text grows as the page\'s does, and comes back at 100 %', async (page, ctx) => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await keys(page, ' ', 'c');
    await waitCursor(page, 4, 14);
    const plain = await drawnText(page);
    const body = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('status')).fontSize) * devicePixelRatio);
    const cdp = await ctx.newCDPSession(page);
    await zoomTo(cdp, 1.5);
    await until('the zoom', async () => (await drawnText(page)).dpr === 1.5);
    // The page takes a resize as a zoom once it has settled.
    let zoomed = plain;
    try {
      await until('the screen\'s text grown', async () => {
        zoomed = await drawnText(page);
        return zoomed.cell / plain.cell >= 1.4 && zoomed.font / plain.font >= 1.4;
      }, 3000);
    } catch (e) { /* told below */ }
    const bodyZoomed = await page.evaluate(() => parseFloat(getComputedStyle(document.getElementById('status')).fontSize) * devicePixelRatio);
    check(bodyZoomed / body > 1.45, `the page's own text grew ${bodyZoomed / body} times`);
    check(zoomed.cell / plain.cell >= 1.4 && zoomed.font / plain.font >= 1.4,
          `at 150 % the cell is ${zoomed.cell} device pixels and the font ${zoomed.font}, at 100 % ${plain.cell} and ${plain.font}`);
    check(Number.isInteger(Math.round(zoomed.cell * 100) / 100), `a cell of ${zoomed.cell} device pixels`);
    // The whole screen stays reachable: the page scrolls to its last cell.
    await page.evaluate(() => document.querySelectorAll('#screen .row')[24].lastElementChild.scrollIntoView());
    const last = await page.evaluate(() => document.querySelectorAll('#screen .row')[24].lastElementChild.getBoundingClientRect().toJSON());
    check(last.right <= 1280 / 1.5 + 1 && last.bottom <= 480 + 1 && last.left >= 0, 'the last cell is out of reach: ' + JSON.stringify(last));
    await zoomShot(cdp, 'zoom150');
    await zoomTo(cdp, 1);
    await until('100 % again', async () => (await drawnText(page)).dpr === 1);
    await until('the screen laid out as before', async () => (await drawnText(page)).font === plain.font);
    sizes = { plain, zoomed };
  }],
  ['a tab opened zoomed: at 150 % as one zoomed while open, after a reload too, and back at 100 % as before', async page => {
    const same = (a, b) => Math.abs(a.cell - b.cell) < 0.01 && a.font === b.font;
    const told = t => `a cell of ${t.cell} device pixels, a font of ${t.font}`;
    // Each row: the device, the zoom the tab opens at, whether the browser shows its zoom,
    // the text the tab shows then (desktop and phone at 100 %: as laid out before the zoom
    // was read, which a misread zoom would change).
    const rows = [
      ['a desktop at 100 %', DESKTOP, 1, true, { cell: 11, font: 18.93 }],
      ['a phone at 100 %', PHONE, 1, true, { cell: 13, font: 23.58 }],
      ['a desktop at 150 %', DESKTOP, 1.5, true, sizes.zoomed],
      // Such a browser fits the zoomed window as at 100 %, and follows the zoom from there.
      ['a desktop at 150 % in a browser that shows no zoom', DESKTOP, 1.5, false, { cell: 12, font: 20.93 }],
    ];
    for (const [what, device, z, shows, want] of rows) {
      const ctx = await page.context().browser().newContext(device);
      if (!shows) await ctx.addInitScript(hideZoom);
      const tab = await ctx.newPage();
      const cdp = await ctx.newCDPSession(tab);
      if (z !== 1) await zoomTo(cdp, z);
      await tab.goto(page.url());
      await waitText(tab, 'Press a KEY to start at the MAIN MEMU...');
      const opened = await drawnText(tab);
      check(same(opened, want), `${what}: ${told(opened)}, not ${told(want)}`);
      if (z !== 1) {
        await zoomShot(cdp, shows ? 'opened150' : 'opened150-noshow');
        await tab.reload();
        await waitText(tab, 'Press a KEY to start at the MAIN MEMU...');
        const again = await drawnText(tab);
        check(same(again, opened), `${what}, reloaded: ${told(again)}, not ${told(opened)}`);
        await zoomTo(cdp, 1);
        let back = null;
        try {
          await until('100 % again', async () => same(back = await drawnText(tab), sizes.plain), 3000);
        } catch (e) { check(false, `${what}, back at 100 %: ${told(back)}, not ${told(sizes.plain)}`); }
        // Zoomed while open, either browser grows the screen's text (once 100 % has settled).
        await tab.waitForTimeout(300);
        await zoomTo(cdp, 1.5);
        try {
          await until('150 % again', async () => same(back = await drawnText(tab), sizes.zoomed), 3000);
        } catch (e) { check(false, `${what}, zoomed again: ${told(back)}, not ${told(sizes.zoomed)}`); }
      }
      await ctx.close();
    }
  }],
  ['about 1000 px wide: the Files panel beside the screen; narrower, under it', async page => {
    for (const [width, beside] of [[1000, true], [1600, true], [900, false]]) {
      await page.setViewportSize({ width, height: 700 });
      await page.waitForTimeout(200);
      const [scr, panel] = await page.evaluate(() => ['screen', 'storage'].map(id => document.getElementById(id).getBoundingClientRect().toJSON()));
      const isBeside = panel.left >= scr.right && panel.top < scr.bottom && panel.right <= width;
      check(isBeside === beside, `at ${width} px the panel is at ${panel.left},${panel.top}, the screen ends at ${scr.right},${scr.bottom}`);
      check(scr.right <= width, `at ${width} px the screen is ${scr.right} px wide`);
      if (width === 1000) await shot(page, 'beside1000');
    }
  }],
];

// ==== The Files panel ====
const record = (name, values) => [...keyboardSetUp(name).map((row, i) => i === 2 ? ['Keyboard Input [', [name], 'Enter'] : row),
  ...values.map((v, i) => [`Observation ${i} :`, [String(v)], 'Enter']), [`Observation ${values.length} :`, ['q'], 'Enter'], ...sampleEnd];

const panel = [
  ['the storage note keeps quiet until there is a file; the program writing over one says so', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    check(!(await page.isVisible('#kept')), 'the note speaks of keeping files before there is one');
    await keys(page, ' ');
    await dialogue(page, record('run1', [1, 2]));
    await page.evaluate(() => zorvik.saved());
    check(await page.isVisible('#kept'), 'the note is not there with a file to keep');
    check(!/replacing/.test(await page.textContent('#status')), 'a first recording is told as replacing one');
    await dialogue(page, record('run1', [3, 4]));
    const said = await page.textContent('#status');
    check(/replacing the one kept before: run1\.dat, run1\.out/.test(said), 'the status says: ' + said);
  }],
  ['Delete asks: Keep and Escape keep the file, Delete deletes it', async page => {
    const del = '#files li:has(a[download="run1.dat"]) button:not([data-answer])';
    await page.click(del);
    check(/Delete run1\.dat\?/.test(await page.textContent('#files')), 'no question');
    check(await page.evaluate(() => document.activeElement.getAttribute('data-answer')) === 'keep',
          'the focus is not on Keep');
    await shot(page, 'delete-asks');
    await page.click('#files button[data-answer="keep"]');
    check((await storedFiles(page)).includes('run1.dat'), 'Keep deleted the file');
    await page.click(del);
    await page.keyboard.press('Escape');
    check((await storedFiles(page)).includes('run1.dat') && !(await page.$('#files button[data-answer]')),
          'Escape did not keep the file');
    await page.click(del);
    await page.click('#files button[data-answer="yes"]');
    await page.evaluate(() => zorvik.saved());
    check(!(await storedFiles(page)).includes('run1.dat'), 'run1.dat is still listed');
    check(!(await storedNames(page)).includes('run1.dat'), 'run1.dat is still stored');
  }],
  ['after a download or a click on the panel, the next key the panel does not use goes to the screen', async page => {
    await waitText(page, 'choice -->');
    const [d] = await Promise.all([page.waitForEvent('download'), page.click('#files a[download="run1.out"]')]);
    await d.path();
    check(await page.evaluate(() => document.activeElement.getAttribute('download')) === 'run1.out', 'the link lost the focus');
    // Space, which a link has no use for, is the program's: the menu refuses it.
    await page.keyboard.press(' ');
    await waitText(page, 'Press A C or X -->');
    check(await page.evaluate(() => document.activeElement.id) === 'screen', 'the focus is not on the screen');
    await page.keyboard.press('c');
    await waitCursor(page, 4, 14);
    // A click on a button of the panel (Keep), then an arrow key: the program's.
    await page.click('#files li:has(a[download="run1.out"]) button');
    await page.click('#files button[data-answer="keep"]');
    check(await page.evaluate(() => document.activeElement.tagName) === 'BUTTON', 'the focus left the panel');
    await page.keyboard.press('ArrowRight');
    await until('the cursor on the upper limit', async () => { const c = await cursorAt(page); return c && c[0] === 4 && c[1] > 30; });
    await page.keyboard.press('Escape');
    await waitText(page, 'choice -->');
  }],
  ['the HTML report link, once the program has ended, is disabled and says why', async page => {
    await dialogue(page, record('run2', [4, 5]));
    await page.evaluate(() => zorvik.saved());
    check(await page.$('#files a.report[href]'), 'no live report link while the program runs');
    await keys(page, 'x');
    await page.waitForSelector('#restart:not([hidden])', { timeout: WAIT });
    const link = await page.$('#files a.report');
    check(await link.getAttribute('aria-disabled') === 'true' && await link.getAttribute('href') === null,
          'the report link is not disabled');
    check(await page.isVisible('#report-why') && /Start again/.test(await page.textContent('#report-why')) &&
          await link.getAttribute('aria-describedby') === 'report-why', 'the reason is not given');
    let downloads = 0;
    page.on('download', () => downloads++);
    await link.click({ force: true }); // playwright itself holds back from a disabled link
    await page.waitForTimeout(300);
    check(downloads === 0, 'the disabled link downloaded');
    await shot(page, 'report-disabled');
    await page.click('#restart');
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    check(await page.$('#files a.report[href]') && !(await page.isVisible('#report-why')), 'the link is not back after Start again');
  }],
];

// ==== A phone ====
const phone = [
  ['every target of the Files panel is at least 44 x 44 px', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await page.setInputFiles('#upload', TAP);
    await page.waitForSelector('#files a[download="tap1.dat"]');
    await page.tap('#files li:has(a[download="tap1.dat"]) button');
    const small = await page.evaluate(() => [...document.querySelectorAll('#storage a, #storage button, #storage input, #storage select, .switch')]
      .filter(e => e.offsetParent !== null)
      .map(e => [e.textContent.trim() || e.id || e.tagName, e.getBoundingClientRect()])
      .filter(([, r]) => r.width < 44 || r.height < 44).map(([n, r]) => `${n} ${r.width}x${r.height}`));
    check(small.length === 0, 'targets under 44 px: ' + small.join('; '));
    await shot(page, 'phone-panel');
    await page.tap('#files button[data-answer="keep"]');
  }],
  ['a first visit on a touch screen hints "tap the screen to type", until the first tap', async page => {
    check(await page.isVisible('#hint') && /Tap the screen to type/.test(await page.textContent('#hint')), 'no hint');
    await page.tap('#screen');
    check(!(await page.isVisible('#hint')), 'the hint stays after a tap');
    await page.reload();
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    check(!(await page.isVisible('#hint')), 'the hint is back after the first tap');
  }],
];

// group, its steps, the context's options, a script before the page's own
const groups = [
  ['reader', reader, DESKTOP, keepSayings],
  ['zoom', zoom, DESKTOP],
  ['panel', panel, DESKTOP],
  ['phone', phone, PHONE],
];

if (shots) fs.mkdirSync(shots, { recursive: true });
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
const server = await serve(pageDir);
let status = 0;
try {
  for (const [group, list, options, init] of groups) {
    if (only && only !== group) continue;
    const context = await browser.newContext({ acceptDownloads: true, ...options });
    if (init) await context.addInitScript(init);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    await page.goto(server.url);
    status = await runSteps(list, step => step(page, context), errors);
    await context.close();
    if (status !== 0) break;
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(status);
