// The page on other devices and in other situations, in Debian's chromium through
// playwright-core: a phone with touch only, paste, the upload of a spreadsheet's numbers,
// two tabs at once, no network, no IndexedDB, the keyboard and focus as on any page, the
// zoom, the screen-reader switch, and the published folder itself.
// Usage: node page_test.mjs PAGE_DIR NATIVE_ZORVIK [--only GROUP]
// Exits 0 when every step passed, 1 at the first that failed (named on stderr).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';
import { check, domDiff, rows, waitText, waitCursor, keys, dialogue, keyboardSetUp,
         sampleEnd, batchReplay, storedFiles, download, deleteFile, waitFiles, until, storedRecords,
         keysTaken, WAIT, runSteps } from './screen.mjs';

const [pageDir, nativeZorvik] = process.argv.slice(2);
const onlyAt = process.argv.indexOf('--only');
const only = onlyAt > 0 ? process.argv[onlyAt + 1] : null;
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvik_page_'));
const DESKTOP = { viewport: { width: 1280, height: 720 }, acceptDownloads: true };

// A recording's file as the program writes it: each value as %9.7g, then Q.
const recorded = values => values.map(v => String(v).padStart(9)).join('\n') + '\nQ\n';
// From the main menu to the first observation of a recording as name, whatever the
// last recording was.
const setUp = name => keyboardSetUp(name).map((row, i) => i === 2 ? ['Keyboard Input [', [name], 'Enter'] : row);
// A recording of values typed as name, through to the menu again.
const recording = (name, values) => [...setUp(name),
  ...values.map((v, i) => [`Observation ${i} :`, [String(v)], 'Enter']),
  [`Observation ${values.length} :`, ['q'], 'Enter'], ...sampleEnd];

// A PNG screenshot as RGBA rows (8-bit RGB or RGBA, not interlaced, as chromium writes).
function decodePng(buf) {
  let at = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), type = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels;
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? px[y * stride + x - channels] : 0, b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      px[y * stride + x] = (line[x] + pred) & 255;
    }
  }
  return { width, height, at: (x, y) => [...px.subarray(y * stride + x * channels, y * stride + x * channels + 3)] };
}

// ==== A phone, touch only ====
const tapKey = (page, key) => page.tap(`#keys button[data-key="${key}"]`);
// Text as a soft keyboard types it: input events on the hidden field, no key events.
const softType = (page, text) => page.keyboard.insertText(text);
// A dialogue by touch: each row's text waited for, then taps of the key row (names) and
// soft-keyboard text (in an array).
async function touchDialogue(page, list) {
  for (const [text, ...input] of list) {
    await waitText(page, text);
    for (const k of input) {
      if (Array.isArray(k)) await softType(page, k[0]); else await tapKey(page, k);
    }
  }
}

const phone = [
  ['390 px: the screen fits the width, the key row wraps and its keys fit a finger', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    const m = await page.evaluate(() => {
      const screen = document.getElementById('screen').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('#keys button[data-key]')].map(b => b.getBoundingClientRect());
      return { inner: innerWidth, scroll: document.documentElement.scrollWidth, right: screen.right,
               tops: new Set(buttons.map(b => Math.round(b.top))).size,
               widest: Math.max(...buttons.map(b => b.right)),
               smallest: Math.min(...buttons.map(b => Math.min(b.width, b.height))),
               keys: [...document.querySelectorAll('#keys button[data-key]')].map(b => b.dataset.key) };
    });
    check(m.scroll <= m.inner && m.right <= m.inner, `the page is ${m.scroll} px wide, the screen ends at ${m.right}, in ${m.inner}`);
    check(m.tops > 1 && m.widest <= m.inner, `the key row is ${m.tops} rows, reaching ${m.widest} px`);
    check(m.smallest >= 44, `a key of ${m.smallest} px`);
    for (const k of ['Escape', 'Enter', 'Backspace', 'ArrowLeft', 'ArrowUp', 'ArrowDown', 'ArrowRight',
                     'PageUp', 'PageDown', 'F1', 'F2', 'F3', 'T', 'S', 'Ctrl-C'])
      check(m.keys.includes(k), 'no key ' + k + ' in the row');
  }],
  ['a tap focuses the hidden field, which raises the keyboard as plain text', async page => {
    await page.tap('#screen');
    const f = await page.evaluate(() => {
      const t = document.activeElement;
      return t && t.id === 'typed' && [t.getAttribute('autocorrect'), t.getAttribute('autocapitalize'),
                                       t.getAttribute('spellcheck'), t.getAttribute('autocomplete')].join(' ');
    });
    check(f === 'off off false off', 'the focus after a tap: ' + f);
  }],
  ['by taps and the soft keyboard: the title, a simulation, its result', async page => {
    await tapKey(page, 'Enter');
    await touchDialogue(page, [['choice -->', ['c']]]);
    await waitCursor(page, 4, 14);
    for (let i = 0; i < 3; i++) await tapKey(page, 'ArrowDown');
    await waitCursor(page, 19, 7);
    await tapKey(page, 'Enter');
    await waitText(page, '10000', 21, 31);
    await waitCursor(page, 19, 7);
    await tapKey(page, 'Escape');
    await waitText(page, 'choice -->');
  }],
  ['by taps and the soft keyboard: a typed sample analysis, Backspace from the row', async page => {
    await touchDialogue(page, [['choice -->', ['a']], ['Press the   K   or   B   key now -->', ['k']],
      ['Keyboard Input [<<none>>] :', ['tap1'], 'Enter'], ['Detailed Output [tap1.out] :', 'Enter'],
      ['The ZORVIK Output file is to be: tap1.out', 'Enter'], ['Show Default Specification Limits [Y|n] ? :', 'Enter'],
      ['Observation 0 :', ['12.5'], 'Enter'], ['Observation 1 :', ['39'], 'Backspace', 'Enter'],
      ['Observation 2 :', ['q'], 'Enter'], ['Press a Key to Display a Data Listing...', 'Enter'],
      ['Press a Key to Display a 20-Line Data Histogram...', 'Enter'], ['LowLimit Freq       Press a Key...', 'Enter'],
      ['choice -->']]);
    await waitFiles(page, 'tap1.dat');
    const got = (await page.evaluate(() => new TextDecoder().decode(zorvik.file('tap1.dat'))));
    check(got === recorded([12.5, 3]), 'tap1.dat holds ' + JSON.stringify(got));
  }],
];

// ==== Paste, keys and focus, the screen reader, on a desktop ====
// 1100 values with three decimals, from a fixed linear congruential series.
const many = (() => {
  const out = [];
  for (let k = 0, x = 12345; k < 1100; k++) {
    x = (x * 1103515245 + 12345) % 2147483648;
    out.push((40 + (x % 20000) / 1000).toFixed(3));
  }
  return out;
})();
const pasteAt = (page, text) => page.evaluate(t => {
  const data = new DataTransfer();
  data.setData('text/plain', t);
  document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
}, text);

// Paste in either build: its keys are taken one at each wait, so that the prompt after a
// full sample, which drops keys typed ahead, takes the next pasted key as its answer.
const pastes = [
  ['a paste past the full sample: the prompt that drops keys typed ahead takes the next pasted key', async page => {
    await dialogue(page, setUp('full'));
    await waitText(page, 'Observation 0 :');
    await page.evaluate(t => zorvik.pasteUntilDone(t), many.join('\n') + '\n7\n ');
    await dialogue(page, sampleEnd.slice(1));
    const out = (await download(page, 'full.out')).toString();
    check(out.includes('Number Data Values  = 1100.'), 'full.out:\n' + out.slice(0, 300));
  }],
];

const desktop = [
  ['the keys the program does not use stay the browser\'s', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await page.focus('#screen');
    const before = await page.evaluate(() => zorvik.cells());
    // key, ctrlKey, claimed by the page
    const table = [['F5', false, false], ['F11', false, false], ['F12', false, false], ['F4', false, false],
                   ['Tab', false, false], ['r', true, false], ['l', true, false], ['t', true, false],
                   ['v', true, false], ['Enter', false, true]];
    for (const [key, ctrlKey, claimed] of table) {
      const prevented = await page.evaluate(([key, ctrlKey]) => {
        const e = new KeyboardEvent('keydown', { key, ctrlKey, bubbles: true, cancelable: true });
        document.getElementById('screen').dispatchEvent(e);
        return e.defaultPrevented;
      }, [key, ctrlKey]);
      check(prevented === claimed, `${ctrlKey ? 'Ctrl-' : ''}${key} is ${prevented ? '' : 'not '}claimed by the page`);
      if (!claimed) {
        await page.waitForTimeout(30);
        check(JSON.stringify(await page.evaluate(() => zorvik.cells())) === JSON.stringify(before),
              `${key} reached the program`);
      }
      await page.focus('#screen');
    }
    await waitText(page, 'choice -->');
  }],
  ['Ctrl-C over selected text copies it; without a selection it asks', async page => {
    const before = await page.evaluate(() => zorvik.cells());
    await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents([...document.querySelectorAll('#screen .row')].find(r => r.textContent.includes('Main Menu')));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
    });
    await keys(page, 'Control+c');
    await page.waitForTimeout(100);
    check(JSON.stringify(await page.evaluate(() => zorvik.cells())) === JSON.stringify(before),
          'Ctrl-C over a selection reached the program');
    check(await page.evaluate(() => String(getSelection()).includes('Main Menu')), 'the selection is gone');
    await page.evaluate(() => getSelection().removeAllRanges());
    await keys(page, 'Control+c');
    await waitText(page, '...Hit the ESCape Key to Quit, any other key to Continue...');
    await keys(page, 'Enter');
    await waitText(page, 'choice -->');
  }],
  ['a paste with control characters: line breaks are Enter, the rest is dropped', async page => {
    await dialogue(page, keyboardSetUp('ctl1'));
    await waitText(page, 'Observation 0 :');
    // Tab, Escape, NUL, DEL, BEL and a C1 control amid the digits; CR LF, CR and LF.
    await pasteAt(page, '1\t2\x1b.5\x00\r\n3\x7f\x07\r4\x85.25\nq\n');
    await dialogue(page, sampleEnd);
    const got = await download(page, 'ctl1.dat');
    check(got.toString() === recorded([12.5, 3, 4.25]), 'ctl1.dat holds ' + JSON.stringify(got.toString()));
  }],
  ['1100 values pasted at "Observation 0": all entered, and the report equals the shell\'s', async page => {
    await dialogue(page, setUp('many'));
    await waitText(page, 'Observation 0 :');
    const ms = await page.evaluate(t => zorvik.pasteUntilDone(t), many.join('\n') + '\n');
    console.log(`     1100 values entered in ${ms.toFixed(0)} ms`);
    await dialogue(page, [['Observation 1100 :', ['q'], 'Enter'], ...sampleEnd]);
    const dat = (await download(page, 'many.dat')).toString();
    check(dat === recorded(many.map(Number)), 'many.dat differs from the values pasted');
    fs.writeFileSync(path.join(tmp, 'many.dat'), dat);
    const got = await download(page, 'many.out');
    const want = execFileSync(nativeZorvik, ['--report', path.join(tmp, 'many.dat')]);
    check(got.toString().includes('Number Data Values  = 1100.'), 'many.out:\n' + got.toString().slice(0, 300));
    check(got.equals(want), `many.out differs from the shell report:\n${got.toString().slice(0, 400)}\n---\n${want.toString().slice(0, 400)}`);
  }],
  ...pastes,
  ['Tab and Shift-Tab: the key row and the Files list with a visible focus; Enter downloads', async page => {
    await page.focus('#screen');
    await keys(page, 'Tab');
    check(await page.evaluate(() => document.activeElement.closest('#keys') !== null), 'Tab does not reach the key row');
    await keys(page, 'Shift+Tab');
    check(await page.evaluate(() => document.activeElement.id) === 'screen', 'Shift-Tab does not come back to the screen');
    let found = false;
    for (let i = 0; i < 40 && !found; i++) {
      await keys(page, 'Tab');
      found = await page.evaluate(() => document.activeElement.getAttribute('download') === 'ctl1.dat');
    }
    check(found, 'Tab never reaches the download link of ctl1.dat');
    const outline = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2;
    });
    check(outline, 'the focused link shows no focus');
    const [d] = await Promise.all([page.waitForEvent('download'), keys(page, 'Enter')]);
    check(fs.readFileSync(await d.path()).toString() === recorded([12.5, 3, 4.25]), 'Enter downloaded something else');
    check(await page.evaluate(() => zorvik.waiting()), 'the program took the Enter');
  }],
  ['Space and Enter on a focused key button work the button', async page => {
    await page.focus('#keys button[data-key="F1"]');
    await keys(page, ' ');
    await waitText(page, ' Any key goes back ');
    await keys(page, 'Enter'); // F1 again, from the focused button: back
    await waitText(page, 'choice -->');
    check(!(await rows(page)).join('').includes('Any key goes back'), 'the help box is still open');
    await page.focus('#screen');
  }],
  ['the screen-reader switch: a box\'s text, the field with its value, the prompt', async page => {
    await page.check('#reader');
    await page.focus('#screen');
    const spoken = () => page.textContent('#spoken');
    await keys(page, 'F1');
    await waitText(page, ' Any key goes back ');
    await until('the help box said', async () => /Main menu A Analyses of Sample Data/.test(await spoken()));
    await keys(page, 'z', 'c');
    await waitCursor(page, 4, 14);
    // The field the cursor moves to (the sample's figures are in the worksheet now), with
    // its label and value.
    await keys(page, 'ArrowDown');
    await waitCursor(page, 6, 23);
    await until('the target field said', async () => await spoken() === 'Target value, 50.000');
    // The menu drops the keys typed before it shows: a is pressed once it waits.
    await keys(page, 'Escape');
    await waitText(page, 'choice -->');
    await keys(page, 'a');
    await until('the prompt said', async () => /Press the K or B key now -->/.test(await spoken()));
    check(await page.getAttribute('#spoken', 'aria-live') === 'polite', 'the region is not polite');
    await keys(page, 'Escape');
    await waitText(page, 'choice -->');
  }],
];

// ==== Zoom: no lines across the cells ====
// A block of blank cells of one background, two rows high, in the screenshot: every
// device pixel inside it, across the cells' edges, has the background's colour.
const BACKGROUNDS = [[0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170]];
async function cleanCells(page, scale) {
  const cells = await page.evaluate(() => zorvik.cells());
  let best = null;
  for (let r = 0; r < 24; r++) {
    for (let c = 0; c < 80;) {
      const v = cells[r * 80 + c];
      let e = c;
      while (e < 80 && cells[r * 80 + e] === v && cells[(r + 1) * 80 + e] === v) e++;
      if ((v & 255) === 32 && (v >> 12 & 7) !== 0 && e - c >= 4 && (!best || e - c > best[2] - best[1])) best = [r, c, e, v];
      c = Math.max(e, c + 1);
    }
  }
  check(best, 'no block of blank coloured cells to look at');
  const [r, c0, c1, v] = best;
  // The block's edges as laid out: the first cell's top left, the last one's bottom right.
  const [tl, br] = await page.evaluate(([r, c0, c1]) => {
    const rs = document.querySelectorAll('#screen .row');
    return [rs[r].children[c0].getBoundingClientRect().toJSON(), rs[r + 1].children[c1 - 1].getBoundingClientRect().toJSON()];
  }, [r, c0, c1]);
  const png = decodePng(await page.screenshot());
  const want = BACKGROUNDS[v >> 12 & 7];
  const x0 = Math.ceil(tl.left * scale) + 1, x1 = Math.floor(br.right * scale) - 1;
  const y0 = Math.ceil(tl.top * scale) + 1, y1 = Math.floor(br.bottom * scale) - 1;
  let bad = 0, first = '';
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const p = png.at(x, y);
      if (p.some((q, i) => Math.abs(q - want[i]) > 2)) { if (!bad++) first = `${x},${y} is ${p}`; }
    }
  }
  check(bad === 0, `at ${scale * 100} %: ${bad} device pixels of cells ${r},${c0}-${c1 - 1} are not ${want} (${first})`);
}
const zoomSteps = scale => [
  [`${scale * 100} % zoom: whole device pixels per cell, no line across the worksheet's cells`, async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await keys(page, ' ', 'c');
    await waitCursor(page, 4, 14);
    await cleanCells(page, scale);
    const cw = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width / 80 * devicePixelRatio);
    check(Math.abs(cw - Math.round(cw)) < 0.01, `a cell is ${cw} device pixels wide`);
    // Here the scale is the display's own (outerWidth is innerWidth), no zoom: the screen
    // fits the window beside the Files panel.
    const [scr, panel] = await page.evaluate(() => ['screen', 'storage'].map(id => document.getElementById(id).getBoundingClientRect().toJSON()));
    check(panel.left >= scr.right && panel.top < scr.bottom && panel.right <= 1280, `the panel is at ${panel.left},${panel.top}, the screen ends at ${scr.right}`);
  }],
];

// ==== Two tabs ====
// The records of the page's storage as another tab sees them: name and bytes.
const storeSnapshot = async page => JSON.stringify(await storedRecords(page));


const twoTabs = [
  ['two tabs in turn: each keeps the other\'s recording, and the list follows at once', async (a, b) => {
    await waitText(a, 'Press a KEY to start at the MAIN MEMU...');
    await waitText(b, 'Press a KEY to start at the MAIN MEMU...');
    await keys(a, ' ');
    await keys(b, ' ');
    await dialogue(a, recording('tabA', [1.5, 2.5]));
    await waitFiles(b, 'tabA.dat', 'tabA.out'); // without a reload
    await dialogue(b, recording('tabB', [7, 8, 9]));
    await waitFiles(a, 'tabB.dat', 'tabB.out');
  }],
  ['two tabs recording at once keep both recordings', async (a, b) => {
    const va = [11, 12, 13, 14, 15, 16], vb = [21, 22, 23, 24, 25, 26];
    await Promise.all([dialogue(a, recording('oneA', va)), dialogue(b, recording('oneB', vb))]);
    await waitFiles(a, 'oneA.dat', 'oneB.dat');
    await waitFiles(b, 'oneA.dat', 'oneB.dat');
  }],
  ['no tab changes the records while another holds the lock', async (a, b, c) => {
    await waitText(c, 'Press a KEY to start at the MAIN MEMU...');
    await c.evaluate(() => new Promise(held => {
      navigator.locks.request('zorvik-storage', () => new Promise(release => { window.releaseLock = release; held(); }));
    }));
    const before = await storeSnapshot(c);
    await dialogue(a, [...setUp('lockA'), ['Observation 0 :', ['5'], 'Enter'], ['Observation 1 :']]);
    await dialogue(b, [...setUp('lockB'), ['Observation 0 :', ['6'], 'Enter'], ['Observation 1 :']]);
    await a.waitForTimeout(300);
    const during = await storeSnapshot(c);
    await c.evaluate(() => window.releaseLock());
    check(during === before, 'the records changed while another tab held the lock');
    await dialogue(a, [['Observation 1 :', ['7'], 'Enter'], ['Observation 2 :', ['q'], 'Enter'], ...sampleEnd]);
    await dialogue(b, [['Observation 1 :', ['8'], 'Enter'], ['Observation 2 :', ['q'], 'Enter'], ...sampleEnd]);
  }],
  ['a third tab lists every file, and each downloads byte for byte', async (a, b, c) => {
    const want = { 'tabA.dat': recorded([1.5, 2.5]), 'tabB.dat': recorded([7, 8, 9]),
                   'oneA.dat': recorded([11, 12, 13, 14, 15, 16]), 'oneB.dat': recorded([21, 22, 23, 24, 25, 26]),
                   'lockA.dat': recorded([5, 7]), 'lockB.dat': recorded([6, 8]) };
    await c.reload();
    await waitText(c, 'Press a KEY to start at the MAIN MEMU...');
    await waitFiles(c, ...Object.keys(want), 'tabA.out', 'tabB.out', 'oneA.out', 'oneB.out');
    for (const [name, text] of Object.entries(want)) {
      const got = (await download(c, name)).toString();
      check(got === text, `${name} holds ${JSON.stringify(got)}`);
      check((await download(a, name)).toString() === text, `${name} differs in the first tab`);
    }
    // The reports too: the same bytes in every tab.
    for (const name of ['oneA.out', 'oneB.out'])
      check((await download(a, name)).equals(await download(c, name)), name + ' differs between the tabs');
  }],
];

// ==== Offline ====
const offline = [
  ['offline: opened once, the page reloads with no network, runs the worksheet and records', async (page, ctx, server) => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    // Given its time to take over; without it the reload below shows no page.
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 5000 }).catch(() => {});
    server.close();
    await ctx.setOffline(true);
    await page.reload({ timeout: WAIT });
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await keys(page, ' ', 'c');
    await waitCursor(page, 4, 14);
    await keysTaken(page, 'ArrowDown', 'ArrowDown', 'ArrowDown');
    await waitCursor(page, 19, 7);
    await keys(page, 'Enter');
    await waitText(page, '10000', 21, 31);
    await waitCursor(page, 19, 7);
    await keys(page, 'Escape');
    await dialogue(page, recording('off1', [4, 5]));
    check((await download(page, 'off1.dat')).toString() === recorded([4, 5]), 'off1.dat differs');
  }],
];

// ==== A new build, and the files of the page's earlier storage ====
// The page's folder copied, so that a new build can be put in its place.
const served = path.join(tmp, 'site');
const update = [
  ['a new build replaces the cached files on the next visit', async (page, ctx) => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: WAIT });
    const before = await page.evaluate(() => caches.keys());
    // The new build: another page script, and the worker's cache named after it.
    fs.appendFileSync(path.join(served, 'page.js'), '\nwindow.zorvikBuild = 2;\n');
    const sw = fs.readFileSync(path.join(served, 'sw.js'), 'utf8');
    fs.writeFileSync(path.join(served, 'sw.js'), sw.replace(/var CACHE = 'zorvik-([^']*)'/, "var CACHE = 'zorvik-$1x'"));
    // Later than the copy by more than the server's one-second dates, as a new build is.
    const later = new Date(Date.now() + 5000);
    for (const f of ['page.js', 'sw.js']) fs.utimesSync(path.join(served, f), later, later);
    let build;
    // The visit that finds the new worker still shows the old files; the worker takes
    // over once it has cached the new ones. (The browser looks for a new worker when it
    // sees fit; the test asks at once.)
    for (let visit = 0; visit < 3 && build !== 2; visit++) {
      // Only the navigation's start is awaited: a loaded machine may keep the threaded build's
      // load event back for long, and waitText waits for the screen itself.
      await page.reload({ waitUntil: 'commit', timeout: WAIT });
      await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
      build = await page.evaluate(() => window.zorvikBuild);
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then(r => r.update()));
      await page.waitForFunction(old => caches.keys().then(k => k.some(n => !old.includes(n))), before,
                                 { timeout: 5000 }).catch(() => {});
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration()
        .then(r => !!r && !r.installing && !r.waiting), null, { timeout: 5000 }).catch(() => {});
    }
    check(build === 2, 'the page is still the old build after three visits');
    const after = await page.evaluate(() => caches.keys());
    check(after.length === 1 && !before.includes(after[0]), `caches ${before} before, ${after} after`);
  }],
];

// The earlier page kept the directory as one mirror, IndexedDB '/zorvik'.
const oldStorage = [
  ['the files of the earlier storage become records, once', async page => {
    await page.goto(page.url() + 'style.css');
    await page.evaluate(() => new Promise((resolve, reject) => {
      const req = indexedDB.open('/zorvik', 21);
      req.onupgradeneeded = () => req.result.createObjectStore('FILE_DATA');
      req.onerror = () => reject(req.error);
      req.onsuccess = () => {
        const tx = req.result.transaction('FILE_DATA', 'readwrite'), files = tx.objectStore('FILE_DATA');
        files.put({ timestamp: new Date(), mode: 16877 }, '/zorvik');
        files.put({ timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode('      1.5\nQ\n') }, '/zorvik/old1.dat');
        tx.oncomplete = () => { req.result.close(); resolve(); };
      };
    }));
    await page.goto(page.url().replace(/style\.css$/, ''));
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await waitFiles(page, 'old1.dat');
    check((await download(page, 'old1.dat')).toString() === '      1.5\nQ\n', 'old1.dat differs');
    // Deleted, it stays deleted: the earlier storage is not taken in again.
    await deleteFile(page, 'old1.dat');
    await page.evaluate(() => zorvik.saved());
    await page.reload();
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await page.waitForTimeout(200);
    check(!(await storedFiles(page)).includes('old1.dat'), 'old1.dat came back after its delete');
  }],
];

// ==== No IndexedDB at all ====
const noStorage = [
  ['no IndexedDB: the program starts, says the files last for the visit, and records', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    // The note keeps quiet until there is a file to keep.
    check(!(await page.isVisible('#kept')), 'the Files panel speaks of keeping files before there is one');
    await keys(page, ' ');
    await dialogue(page, recording('vis1', [1, 2]));
    check(await page.isVisible('#kept') && /for this visit only/.test(await page.textContent('#kept')),
          'the Files panel says: ' + await page.textContent('#kept'));
    check((await download(page, 'vis1.dat')).toString() === recorded([1, 2]), 'vis1.dat differs');
    await keys(page, 'x');
    await page.waitForSelector('#restart:not([hidden])', { timeout: WAIT });
    check(/Its files are in the Files list/.test(await page.textContent('#status')), 'the end does not point to the Files list');
    await page.click('#restart');
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await waitFiles(page, 'vis1.dat');
  }],
];

// ==== Upload of numbers ====
const CSV = 'g1.csv';
// A value of 16 digits: stored with more than the recording's 7, it replays as the shell
// reads it.
fs.writeFileSync(path.join(tmp, CSV), 'Part;Width\r\n1;12.5\r\n2;"13.25"\r\n3;x4\r\n4;11.75\r\n5;\r\n6;12.125\r\n' +
                 '7;12.31415926535897\r\n');
const MIXED = 'm1.dat';
fs.writeFileSync(path.join(tmp, MIXED), '1\t12.5\n2\t13,5\n3\t11.25\nQ\n');
const upload = [
  ['a .csv with a heading and two columns: the one picked by its heading is stored and replays as the shell reads it', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await page.setInputFiles('#upload', path.join(tmp, CSV));
    await page.waitForSelector('#chooser:not([hidden])');
    const options = await page.$$eval('#column option', os => os.map(o => o.textContent));
    check(options[0].startsWith('Part') && options[1].startsWith('Width'), 'the chooser offers ' + options);
    check(await page.$eval('#column', s => s.value) === '2', 'the chooser offers the part numbers first');
    await page.selectOption('#column', { label: options[1] });
    await page.click('#chooser-ok');
    await waitFiles(page, 'g1.dat');
    const said = await page.textContent('#upload-said');
    const shell = spawnSync(nativeZorvik, ['--report', path.join(tmp, CSV), '--column', 'Width']);
    // The shell's report of a column names its file and column first; the program's does not.
    const want = Buffer.from(shell.stdout.toString().replace(/^File [^\n]*g1\.csv, column Width\n\n/, '')),
          shellSaid = shell.stderr.toString();
    const told = shellSaid.trim().split('\n').map(l => l.replace('zorvik: ' + path.join(tmp, CSV), CSV));
    // The bad cell and the empty one, told alike by both.
    check(told.length === 2 && told[1].includes('line 6: no value in the column') &&
          said.split('\n').slice(1).join('\n') === told.join('\n'),
          `the page says:\n${said}\nthe shell:\n${shellSaid}`);
    check(/^g1\.dat stored: 5 values from column 2 \("Width"\) of g1\.csv\./.test(said), 'the page says: ' + said);
    check((await download(page, 'g1.dat')).toString().includes('12.31415926535897\n'), 'g1.dat rounds the long value');
    await page.focus('#screen');
    await keys(page, ' ');
    await dialogue(page, batchReplay('g1'));
    const got = await download(page, 'g1.out');
    check(got.equals(want), `g1.out differs from the shell's report:\n${got}\n---\n${want}`);
  }],
  ['a .dat of two columns is told before it is stored; read as CSV it keeps the chosen column', async page => {
    await page.setInputFiles('#upload', path.join(tmp, MIXED));
    await page.waitForSelector('#chooser:not([hidden])');
    const text = await page.textContent('#chooser-text');
    check(/3 lines are not one plain number each/.test(text) && text.includes("line 2: '2\t13,5'"), 'the page says: ' + text);
    check(!(await storedFiles(page)).includes(MIXED), 'm1.dat stored before the answer');
    await page.click('#chooser-csv');
    await page.waitForSelector('#chooser:not([hidden])');
    // Between tabs the comma is a decimal one; the part numbers are not offered first.
    check(await page.$eval('#column', s => s.value) === '2', 'the chooser offers the part numbers first');
    await page.click('#chooser-ok');
    await waitFiles(page, 'm1.dat');
    const said = await page.textContent('#upload-said');
    check(/^m1\.dat stored: 3 values/.test(said), 'the page says: ' + said);
    check((await download(page, 'm1.dat')).toString() === recorded([12.5, 13.5, 11.25]), 'm1.dat differs');
    // A name the page cannot take is refused, a plain .dat is stored at once.
    fs.writeFileSync(path.join(tmp, 'x.xls'), '1\n');
    await page.setInputFiles('#upload', path.join(tmp, 'x.xls'));
    await until('the refusal', async () => /Only \.csv, \.txt and \.dat files/.test(await page.textContent('#upload-said')));
  }],
  ['a European file, one column of decimal commas, numbers between blanks: stored as the numbers they show; an empty file refused', async page => {
    fs.writeFileSync(path.join(tmp, 'eu.csv'), 'Teil;Durchmesser\r\n101;50,258\r\n102;50,261\r\n103;50,249\r\n');
    await page.setInputFiles('#upload', path.join(tmp, 'eu.csv'));
    await page.waitForSelector('#chooser:not([hidden])');
    check(await page.$eval('#column', s => s.value) === '2', 'the chooser offers the part numbers first');
    await page.click('#chooser-ok');
    await waitFiles(page, 'eu.dat');
    check((await download(page, 'eu.dat')).toString() === recorded([50.258, 50.261, 50.249]), 'eu.dat differs');
    const stored = [['one.csv', '50,258\n50,261\n', [50.258, 50.261]],
                    ['row.txt', '50.1 50.2  50.3\n', [50.1, 50.2, 50.3]]];
    for (const [name, text, values] of stored) {
      fs.writeFileSync(path.join(tmp, name), text);
      await page.setInputFiles('#upload', path.join(tmp, name));
      const dat = name.replace(/\..*/, '.dat');
      await waitFiles(page, dat);
      check((await download(page, dat)).toString() === recorded(values), dat + ' differs');
    }
    for (const name of ['empty.dat', 'empty.txt']) {
      fs.writeFileSync(path.join(tmp, name), '');
      await page.setInputFiles('#upload', path.join(tmp, name));
      await until(name + ' refused', async () => /nothing was stored/.test(await page.textContent('#upload-said')));
      check(!(await storedFiles(page)).includes('empty.dat'), name + ' was stored');
      await page.evaluate(() => { document.getElementById('upload-said').textContent = ''; });
    }
  }],
];

// ==== A large upload, read off the page's thread ====
// A spreadsheet's 10^5 rows, the part number and a width of three decimals: the sample
// keeps the first 1100 values (the program's most), stored as they read.
const BIG = 'big.csv', BIG_ROWS = 100000, KEPT = 1100;
const widths = Array.from({ length: BIG_ROWS }, (_, k) => (40 + ((k * 7919) % 20000) / 1000).toFixed(3));
fs.writeFileSync(path.join(tmp, BIG), 'Part,Width\r\n' + widths.map((w, k) => `${k + 1},${w}\r\n`).join(''));
const FULL = `the sample is full at ${KEPT} values: no more can be kept`;
const bigDat = recorded(widths.slice(0, KEPT).map(Number));
// Uploads given to the page's file field in one turn of its thread: name and text each.
// Returns what the page said then.
const uploadAtOnce = (page, files) => page.evaluate(files => {
  const input = document.getElementById('upload');
  for (const [name, text] of files) {
    const dt = new DataTransfer();
    dt.items.add(new File([text], name));
    input.files = dt.files;
    input.dispatchEvent(new Event('change'));
  }
  return document.getElementById('upload-said').textContent;
}, files);
const bigUpload = [
  ['10^5 rows: stored as the reader reads them; in the threaded build read off the page\'s thread, which runs meanwhile', async page => {
    const threaded = await page.evaluate(() => zorvik.build().threaded);
    // The page's thread runs a tick (a message to itself, over and over) whenever it is
    // free: a tick proves the thread free while a read goes.
    await page.evaluate(() => {
      window.ticks = [];
      window.ticking = true;
      const ch = new MessageChannel();
      ch.port1.onmessage = () => { ticks.push(performance.now()); if (ticking) ch.port2.postMessage(0); };
      ch.port2.postMessage(0);
      zorvik.jobTimes();
    });
    await page.setInputFiles('#upload', path.join(tmp, BIG));
    await page.waitForSelector('#chooser:not([hidden])');
    check(await page.$eval('#column', s => s.value) === '2', 'the chooser offers the part numbers first');
    await page.click('#chooser-ok');
    await waitFiles(page, 'big.dat');
    const [reads, ticks] = await page.evaluate(() => { ticking = false; return [zorvik.jobTimes(), ticks]; });
    const said = await page.textContent('#upload-said');
    check(said === `big.dat stored: ${KEPT} values from column 2 ("Width") of ${BIG}.\n${BIG}: ${FULL}`,
          'the page says: ' + said);
    check((await download(page, 'big.dat')).toString() === bigDat, 'big.dat differs from the values it was given');
    // The columns, then the chosen one.
    check(reads.length === 2, 'reads: ' + JSON.stringify(reads));
    const within = reads.map(([a, b]) => ticks.filter(t => t > a && t < b).length);
    const gaps = ticks.slice(1).map((t, i) => t - ticks[i]);
    console.log(`     (${threaded ? 'threaded' : 'one-thread'} build: reads of ${reads.map(([a, b]) => (b - a).toFixed(1)).join(' and ')} ms, ` +
                `the page's thread free ${within.join(' and ')} times within them; its longest stall ${Math.max(...gaps).toFixed(1)} ms)`);
    // The one-thread build reads within one turn of the thread: the measure sees that.
    if (threaded) check(within.every(n => n > 0), 'the page\'s thread was held while the reader ran: ' + within);
    else check(within.every(n => n === 0), 'the one-thread build\'s thread ran within a read: ' + within);
  }],
  ['a second upload while one is read is not read, and the page says so; the first is stored', async page => {
    const busy = await uploadAtOnce(page, [['one1.csv', widths.join('\n')], ['two2.csv', '1.5\n2.5\n']]);
    check(busy === 'one1.csv is still being read: upload two2.csv again once it is done.', 'the page says: ' + busy);
    await waitFiles(page, 'one1.dat');
    await until('the page has read one1.csv', () => page.evaluate(() => !zorvik.reading()));
    const said = await page.textContent('#upload-said');
    check(said === `one1.dat stored: ${KEPT} values from column 1 of one1.csv.\none1.csv: ${FULL}\n` +
                   'Not read, as one1.csv was being read: two2.csv. Upload it again.', 'the page says: ' + said);
    check((await download(page, 'one1.dat')).toString() === bigDat, 'one1.dat differs');
    check(!(await storedFiles(page)).includes('two2.dat'), 'two2.dat was stored');
    // Once it is over, an upload is read again.
    await uploadAtOnce(page, [['two2.csv', '1.5\n2.5\n']]);
    await waitFiles(page, 'two2.dat');
    check((await download(page, 'two2.dat')).toString() === recorded([1.5, 2.5]), 'two2.dat differs');
  }],
];
// The threaded build's program ends while its reader reads: nothing is stored, the page
// says so, and after "Start again" an upload is read and stored.
const endWhileRead = [
  ['the program ends while an upload is read: nothing is stored, the page says so; after "Start again" an upload is stored', async page => {
    await waitText(page, 'choice -->');
    check(await page.evaluate(() => zorvik.build().threaded), 'the one-thread build runs');
    // 10^6 rows read for their columns take the reader long; the program's x ends it
    // once the read has begun.
    const ended = await page.evaluate(() => new Promise(resolve => {
      const dt = new DataTransfer();
      dt.items.add(new File([Array.from({ length: 1000000 }, (_, k) => String(50 + (k % 1000) / 1000)).join('\n')], 'huge.csv'));
      const input = document.getElementById('upload');
      input.files = dt.files;
      input.dispatchEvent(new Event('change'));
      (function begun() {
        if (!zorvik.jobsUnderWay()) { setTimeout(begun, 1); return; }
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'x', bubbles: true }));
        (function over() { if (zorvik.running()) setTimeout(over, 1); else resolve(zorvik.jobsUnderWay()); })();
      })();
    }));
    check(ended === 0, 'a read is still awaited after the end');
    await page.waitForSelector('#restart:not([hidden])', { timeout: WAIT });
    const said = await page.textContent('#upload-said');
    check(said === 'The program has ended before huge.csv was read: nothing was stored. "Start again", then upload it again.',
          'the page says: ' + said);
    check(!(await storedFiles(page)).includes('huge.dat'), 'huge.dat was stored');
    await page.click('#restart');
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    check(!(await page.evaluate(() => zorvik.reading())), 'the new start finds an upload being read');
    await uploadAtOnce(page, [['three3.csv', '3.5\n4.5\n']]);
    await waitFiles(page, 'three3.dat');
    check((await download(page, 'three3.dat')).toString() === recorded([3.5, 4.5]), 'three3.dat differs');
  }],
];

// ==== The published folder ====
const site = [
  ['the folder holds only the files the page loads, with no path of the build machine', async (page, ctx, server, loaded) => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await until('the service worker controls the page', () => page.evaluate(() => !!navigator.serviceWorker.controller));
    const inFolder = fs.readdirSync(pageDir).sort();
    const asked = [...loaded].sort();
    check(JSON.stringify(inFolder) === JSON.stringify(asked), `the folder holds ${inFolder}, the page loads ${asked}`);
    const source = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
    for (const f of inFolder) {
      const text = fs.readFileSync(path.join(pageDir, f)).toString('latin1');
      for (const p of [source, path.resolve(pageDir), os.homedir()])
        check(!text.includes(p + '/'), `${f} names ${p}`);
    }
  }],
];

// group, its steps, how many pages, the context's options, a script before the page's own
const groups = [
  ['phone', phone, 1, { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
  ['desktop', desktop, 1, DESKTOP],
  ['paste1', [['the title', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    await keys(page, ' ');
    check(!(await page.evaluate(() => zorvik.build().threaded)), 'the threaded build runs');
  }], ...pastes], 1, { ...DESKTOP, serviceWorkers: 'block' }], // the one-thread build
  ['zoom125', zoomSteps(1.25), 1, { ...DESKTOP, deviceScaleFactor: 1.25 }],
  ['zoom150', zoomSteps(1.5), 1, { ...DESKTOP, deviceScaleFactor: 1.5 }],
  ['zoom175', zoomSteps(1.75), 1, { ...DESKTOP, deviceScaleFactor: 1.75 }],
  ['upload', [...upload, ...bigUpload, ...endWhileRead], 1, DESKTOP],
  // The one-thread build: its reader reads at once, as the page awaits it.
  ['upload1', [['the one-thread build', async page => {
    await waitText(page, 'Press a KEY to start at the MAIN MEMU...');
    check(!(await page.evaluate(() => zorvik.build().threaded)), 'the threaded build runs');
  }], ...upload, ...bigUpload], 1, { ...DESKTOP, serviceWorkers: 'block' }],
  ['tabs', twoTabs, 3, DESKTOP],
  ['offline', offline, 1, DESKTOP],
  ['nostorage', noStorage, 1, DESKTOP, () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); }],
  ['site', site, 1, DESKTOP],
  ['update', update, 1, DESKTOP],
  ['oldstorage', oldStorage, 1, DESKTOP],
];

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium' });
let status = 0;
try {
  for (const [group, list, pages, options, init] of groups) {
    if (only && only !== group) continue;
    if (group === 'update') fs.cpSync(pageDir, served, { recursive: true });
    const server = await serve(group === 'update' ? served : pageDir);
    const context = await browser.newContext({ acceptDownloads: true, ...options });
    if (init) await context.addInitScript(init);
    const loaded = new Set();
    context.on('request', r => {
      const u = new URL(r.url());
      if (u.origin === new URL(server.url).origin) loaded.add(u.pathname === '/' ? 'index.html' : u.pathname.slice(1));
    });
    const errors = [];
    const tabs = [];
    for (let k = 0; k < pages; k++) {
      const page = await context.newPage();
      page.on('pageerror', e => errors.push(e.message));
      await page.goto(server.url);
      tabs.push(page);
    }
    status = await runSteps(list, step => (pages > 1 ? step(...tabs) : step(tabs[0], context, server, loaded)),
                            errors);
    await context.close();
    server.close();
    if (status !== 0) break;
  }
} finally {
  await browser.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(status);
