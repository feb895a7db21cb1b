// What the page's browser tests share: waiting for the program's screen, every cell of
// the DOM held against the program's own cell page, the dialogues of the analysis, and
// the Files list.
import fs from 'node:fs';

export const WAIT = 15000;

export class Failure extends Error {}
export function check(ok, what) {
  if (!ok) throw new Failure(what);
}

// Every cell of the DOM against the program's cell page: the character (CP437 as
// Unicode) and the colour classes. Returns the first difference, or ''.
// Runs the steps of list ([name, step] each) in turn as call(step), the page's errors to be
// none after each, and says "ok" or "FAIL" of each. Returns 0, or 1 at the first failure
// (the steps after it are not run).
export async function runSteps(list, call, errors, suffix = '') {
  for (const [name, step] of list) {
    try {
      await call(step);
      check(errors.length === 0, 'page errors: ' + errors.join('; '));
      console.log('ok   ' + name + suffix);
    } catch (e) {
      console.error('FAIL ' + name + suffix + ': ' + (e instanceof Failure ? e.message : e.stack));
      return 1;
    }
  }
  return 0;
}

export async function domDiff(page) {
  return page.evaluate(() => {
    const cells = zorvik.cells();
    if (!cells) return 'no cell page';
    const rows = document.querySelectorAll('#screen .row');
    if (rows.length !== 25) return rows.length + ' rows';
    for (let r = 0; r < 25; r++) {
      const spans = rows[r].children;
      if (rows[r].textContent.length !== 80) return 'row ' + r + ' is ' + rows[r].textContent.length + ' long';
      for (let c = 0; c < 80; c++) {
        const v = cells[r * 80 + c];
        const want = 'f' + (v >> 8 & 15) + ' b' + (v >> 12 & 7) + (v & 0x8000 ? ' k' : '');
        const colours = [...spans[c].classList].filter(x => /^(f\d+|b\d|k)$/.test(x)).join(' ');
        if (spans[c].textContent !== zorvik.glyph(v & 255) || colours !== want)
          return `cell ${r},${c}: ${JSON.stringify(spans[c].textContent)} ${colours}, ` +
                 `program has ${(v & 255).toString(16)} ${want}`;
      }
    }
    return '';
  });
}

export async function rows(page) {
  return page.$$eval('#screen .row', rs => rs.map(r => r.textContent));
}

// Waits (wait ms at most) until the screen shows text (at row, col when given) and the
// program waits for a key, then holds every cell against the program's.
// The first visit loads the page again once its service worker serves it (isolated):
// a wait goes on across that load.
export async function waitText(page, text, row, col, wait = WAIT) {
  const deadline = Date.now() + wait;
  for (;;) {
    let rs = [], found = false;
    try {
      rs = await rows(page);
      found = rs.length === 25 && (row === undefined ? rs.some(r => r.includes(text))
                                                     : rs[row].substr(col, text.length) === text);
      if (found && await page.evaluate(() => zorvik.waiting())) break;
    } catch (e) {
      if (!/context was destroyed|navigat/i.test(e.message)) throw e;
    }
    if (Date.now() > deadline)
      throw new Failure(`waited for ${JSON.stringify(text)}${row === undefined ? '' : ` at ${row},${col}`}; ` +
                        `the screen holds:\n${rs.join('\n')}`);
    await page.waitForTimeout(20);
  }
  const diff = await domDiff(page);
  check(diff === '', 'the DOM differs from the program: ' + diff);
}

export async function cursorAt(page) {
  return page.evaluate(() => {
    const c = document.getElementById('cursor');
    if (c.hidden) return null;
    const s = getComputedStyle(document.getElementById('screen'));
    const cw = parseFloat(s.getPropertyValue('--cw')), ch = parseFloat(s.getPropertyValue('--ch'));
    return [Math.round((c.offsetTop + c.offsetHeight) / ch) - 1, Math.round(c.offsetLeft / cw)];
  });
}

export async function waitCursor(page, row, col, wait = WAIT) {
  const deadline = Date.now() + wait;
  let at;
  while ((at = await cursorAt(page)) === null || at[0] !== row || at[1] !== col) {
    if (Date.now() > deadline) throw new Failure(`cursor at ${at}, not ${row},${col}`);
    await page.waitForTimeout(20);
  }
  await waitText(page, '', row, col);
}

export async function keys(page, ...names) {
  for (const k of names) await page.keyboard.press(k);
}

// Keys each sent once the program waits after the one before, as someone who watches the
// screen types them: the worksheet throws away keys typed while it computes, and the
// threaded build's program sees keys at once, while it computes too.
export async function keysTaken(page, ...names) {
  for (const k of names) await page.evaluate(name => zorvik.keyUntilWait(name), k);
}

// A dialogue as a table: for each row, wait for its text, then press its keys (a string
// in an array is typed as it stands).
export async function dialogue(page, rows) {
  for (const [text, ...input] of rows) {
    await waitText(page, text);
    for (const k of input) {
      if (Array.isArray(k)) await page.keyboard.type(k[0]); else await keys(page, k);
    }
  }
}

// From the main menu to the first observation of a keyboard analysis recorded as name.
export const keyboardSetUp = name => [
  ['choice -->', 'a'],
  ['Press the   K   or   B   key now -->', 'k'],
  ['Keyboard Input [<<none>>] :', [name], 'Enter'],
  [`Detailed Output [${name}.out] :`, 'Enter'],
  [`The ZORVIK Output file is to be: ${name}.out`, ' '],
  ['Show Default Specification Limits [Y|n] ? :', 'Enter'],
];
// The listing, the histogram and back to the menu.
export const sampleEnd = [
  ['Press a Key to Display a Data Listing...', ' '],
  ['Press a Key to Display a 20-Line Data Histogram...', ' '],
  ['LowLimit Freq       Press a Key...', ' '],
  ['choice -->'],
];
// From the main menu through the picker's only or first file, name, to the menu again.
export const batchReplay = name => [
  ['choice -->', 'a'],
  ['Press the   K   or   B   key now -->', 'b'],
  ['FileNames'],
  [name, 'Enter'],
  [`The ZORVIK Batch Input file is to be: ${name} .DAT`, ' '],
  [`Detailed Output [${name}.out] :`, 'Enter'],
  [`The ZORVIK Output file is to be: ${name}.out`, ' '],
  ...sampleEnd,
];

export async function storedFiles(page) {
  return page.$$eval('#files a[download]:not(.report)', as => as.map(a => a.getAttribute('download')));
}

// Downloads a listed file by a click; the keys go to the screen again, as after a click
// on it (a focused link keeps Enter and Space).
export async function download(page, name) {
  const [d] = await Promise.all([page.waitForEvent('download'),
                                 page.click(`#files a[download="${name}"]`)]);
  await page.focus('#screen');
  return fs.readFileSync(await d.path());
}


// Waits until the Files list holds every name.
export async function waitFiles(page, ...names) {
  const deadline = Date.now() + WAIT;
  for (;;) {
    const listed = await storedFiles(page);
    if (names.every(n => listed.includes(n))) return;
    if (Date.now() > deadline)
      throw new Failure(`waited for ${names.join(', ')} in the Files list; it holds ${listed.join(', ')}`);
    await page.waitForTimeout(20);
  }
}

// Deletes a listed file as a user does: Delete, then Delete again in the question it asks.
export async function deleteFile(page, name) {
  await page.click(`#files li:has(a[download="${name}"]) button:not([data-answer])`);
  await page.click(`#files button[data-answer="yes"][data-name="${name}"]`);
}

// Waits (wait ms at most) until test() holds.
export async function until(what, test, wait = WAIT) {
  const deadline = Date.now() + wait;
  while (!(await test())) {
    if (Date.now() > deadline) throw new Failure('waited for ' + what);
    await new Promise(r => setTimeout(r, 20));
  }
}

// The records of the page's storage as another tab reads them: [name, bytes] in order.
export function storedRecords(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('zorvik-files');
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const tx = req.result.transaction('files', 'readonly'), files = tx.objectStore('files');
      const keys = files.getAllKeys(), recs = files.getAll();
      tx.oncomplete = () => {
        req.result.close();
        resolve(keys.result.map((k, i) => [k, Array.from(recs.result[i].bytes)]));
      };
    };
  }));
}

// On the worksheet with the cursor on the bound under test: a simulation started and
// stopped by key once its counters move, or, where a run is over before that could be
// seen (the threaded build on many threads), by key typed in the same turn as the Enter
// that starts it. Returns the replications done, checked to be a multiple of 10 that
// stops short of 10000.
export async function stopRun(page, key, sameTurn) {
  await waitCursor(page, 19, 7);
  if (sameTurn) {
    await page.evaluate(k => {
      for (const name of ['Enter', k]) document.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
    }, key);
  } else {
    await keys(page, 'Enter');
    const deadline = Date.now() + WAIT;
    while (!/[1-9]/.test((await rows(page))[21].substr(30, 6))) {
      check(Date.now() < deadline, 'the counters do not run');
      await page.waitForTimeout(2);
    }
    await keys(page, key);
  }
  await waitCursor(page, 19, 7);
  const reps = parseInt((await rows(page))[21].substr(30, 6), 10);
  check(reps > 0 && reps < 10000 && reps % 10 === 0, `${key} stopped the run at ${reps}`);
  return reps;
}
