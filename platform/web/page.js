// The page around the program: draws the program's text page into #screen, sends the
// keys as the bytes a terminal sends (the program decodes them as the terminal build
// does) from the keyboard, a soft keyboard's hidden field, the key row and paste, lists
// the files kept in browser storage and takes uploads, speaks for a screen reader, keeps
// the page for offline visits, and starts the program again after it has ended. The
// program calls in through `web` (platform/web/plat_web.cpp).
'use strict';

var zorvik = (function () {
  var ROWS = 25, COLS = 80, CELLS = ROWS * COLS;
  // Base metrics of DejaVu Sans Mono, in em: the advance and the ascent plus descent.
  var ADVANCE = 0.6021, HEIGHT = 1.1641;

  // Keys as an xterm sends them, for the key row and the keyboard.
  var KEYS = {
    Enter: '\r', Escape: '\x1b', Backspace: '\x7f', Tab: '\t', Delete: '\x1b[3~',
    Insert: '\x1b[2~', Home: '\x1b[H', End: '\x1b[F', PageUp: '\x1b[5~', PageDown: '\x1b[6~',
    ArrowUp: '\x1b[A', ArrowDown: '\x1b[B', ArrowRight: '\x1b[C', ArrowLeft: '\x1b[D',
    F1: '\x1bOP', F2: '\x1bOQ', F3: '\x1bOR', F4: '\x1bOS', F5: '\x1b[15~', F6: '\x1b[17~',
    F7: '\x1b[18~', F8: '\x1b[19~', F9: '\x1b[20~', F10: '\x1b[21~', 'Ctrl-C': '\x03',
  };
  // The keys of the keyboard the program uses; every other one (Tab, F4 to F12, the
  // browser's own combinations) stays the browser's.
  var CLAIMED = ['Enter', 'Escape', 'Backspace', 'Delete', 'Insert', 'Home', 'End', 'PageUp',
                 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowRight', 'ArrowLeft', 'F1', 'F2', 'F3'];

  // The box-drawing characters (CP437 B3 to DA), drawn as whole-pixel rectangles instead
  // of font glyphs, so that lines join without seams at any zoom: the arms up, down, left
  // and right of each, 0 none, 1 single, 2 double.
  var BOX_FIRST = 0xB3;
  var BOX_ARMS = ('1100 1110 1120 2210 0210 0120 2220 2200 0220 2020 2010 1020 0110 1001 ' +
                  '1011 0111 1101 0011 1111 1102 2201 2002 0202 2022 0222 2202 0022 2222 ' +
                  '1022 2011 0122 0211 2001 1002 0102 0201 2211 1122 1010 0101').split(' ');
  // The solid blocks (DB to DF) as rectangles in eighths of the cell: x, y, w, h.
  var BLOCKS = {0xDB: [0, 0, 8, 8], 0xDC: [0, 4, 8, 4], 0xDD: [0, 0, 4, 8], 0xDE: [4, 0, 4, 8],
                0xDF: [0, 0, 8, 4]};
  var glyphStyle = document.createElement('style');
  document.head.appendChild(glyphStyle);

  // The rectangles of box character ch in a cell of w x h pixels.
  function boxRects(ch, w, h) {
    var a = BOX_ARMS[ch - BOX_FIRST], u = +a[0], d = +a[1], l = +a[2], r = +a[3];
    var t = Math.max(1, Math.round(w / 9)), g = Math.max(2, Math.round(w / 5));
    var cx = Math.floor((w - t) / 2), cy = Math.floor((h - t) / 2);
    var out = [];
    function rect(x0, y0, x1, y1) { if (x1 > x0 && y1 > y0) out.push([x0, y0, x1 - x0, y1 - y0]); }
    // The arms on the two sides of one axis. A single arm is one line through the
    // centre; a double one has lines at c - g and c + g across the axis, each reaching
    // the outer or the inner line of the arms that cross it, so that corners nest.
    function arms(kinds, across, centre, size, before, after, crossDouble, put) {
      kinds.forEach(function (kind, i) {
        if (kind === 0) return;
        var plus = i === 1;
        var lines = kind === 1 ? [[across, crossDouble ? 'in' : 'mid']]
                               : [[across - g, before ? 'in' : 'out'], [across + g, after ? 'in' : 'out']];
        lines.forEach(function (ln) {
          var reach = ln[1] === 'mid' ? centre : (ln[1] === 'out') === plus ? centre - g : centre + g;
          if (plus) put(reach, ln[0], size, ln[0] + t); else put(0, ln[0], reach + t, ln[0] + t);
        });
      });
    }
    arms([l, r], cy, cx, w, u, d, u === 2 || d === 2, function (x0, y0, x1, y1) { rect(x0, y0, x1, y1); });
    arms([u, d], cx, cy, h, l, r, l === 2 || r === 2, function (y0, x0, y1, x1) { rect(x0, y0, x1, y1); });
    return out;
  }

  // One mask per drawn character for the current cell size.
  function drawnGlyphs(w, h) {
    var css = '';
    function rule(ch, rects) {
      var svg = '<svg xmlns="http://www.w3.org/2000/svg" width="' + w + '" height="' + h +
                '" viewBox="0 0 ' + w + ' ' + h + '" shape-rendering="crispEdges">' +
                rects.map(function (q) {
                  return '<rect x="' + q[0] + '" y="' + q[1] + '" width="' + q[2] + '" height="' + q[3] + '"/>';
                }).join('') + '</svg>';
      var url = 'url("data:image/svg+xml,' + encodeURIComponent(svg) + '")';
      css += '.g' + ch.toString(16) + '::before{-webkit-mask-image:' + url + ';mask-image:' + url + '}\n';
    }
    for (var ch = BOX_FIRST; ch < BOX_FIRST + BOX_ARMS.length; ch++) rule(ch, boxRects(ch, w, h));
    Object.keys(BLOCKS).forEach(function (k) {
      var b = BLOCKS[k];
      var x0 = Math.round(b[0] * w / 8), y0 = Math.round(b[1] * h / 8);
      rule(+k, [[x0, y0, Math.round((b[0] + b[2]) * w / 8) - x0, Math.round((b[1] + b[3]) * h / 8) - y0]]);
    });
    glyphStyle.textContent = css;
  }
  function drawnClassOf(ch) {
    return (ch >= BOX_FIRST && ch < BOX_FIRST + BOX_ARMS.length) || BLOCKS[ch] ? ' g g' + ch.toString(16) : '';
  }

  var screen = document.getElementById('screen');
  var typed = document.getElementById('typed'); // the hidden field of the soft keyboard
  var keyRow = document.getElementById('keys');
  var cursor = document.createElement('div');
  var status = document.getElementById('status');
  var files = document.getElementById('files');
  var kept = document.getElementById('kept');
  var upload = document.getElementById('upload');
  var restart = document.getElementById('restart');
  var hint = document.getElementById('hint'); // "tap the screen to type", until the first tap
  var HINT_KEY = 'zorvik-tapped';             // localStorage: the screen has been tapped
  var cells = [];                           // the 2000 cell spans
  var drawn = new Int32Array(CELLS).fill(-1); // the cell value each span shows
  var glyphs = [];                          // CP437 byte to its character
  var encoder = new TextEncoder();
  var channel = new MessageChannel();
  var turns = [];                           // resolvers of yieldTurn, in order
  channel.port1.onmessage = function () { turns.shift()(); };

  // The running program: {heap, cells, input, pasted, waiter, storage, ended}. input holds
  // the keys the program may take; pasted the keys of a paste, handed on one at each wait.
  var run = null;
  var busySince = null; // performance.now() when the program last got the thread back
  var longestBusy = 0;  // the longest stretch it kept the thread between two turns, ms
  var lastWait = 0;     // performance.now() when the program last began to wait for a key
  var turnTime = 0, turnCount = 0; // time spent in the browser's turns, and their number
  var waitWatchers = [];           // called when the program next waits for a key
  var idleWatchers = [];           // called when it next waits with no key and no paste left

  for (var r = 0; r < ROWS; r++) {
    var row = document.createElement('div');
    row.className = 'row';
    for (var c = 0; c < COLS; c++) {
      var s = document.createElement('span');
      s.textContent = ' ';
      s.className = 'f7 b0';
      row.appendChild(s);
      cells.push(s);
    }
    screen.appendChild(row);
  }
  cursor.id = 'cursor';
  cursor.hidden = true;
  screen.appendChild(cursor);

  // ==== Size ====
  // Whole device pixels per cell, the largest that fits the window, so that box lines
  // join and no cell edge falls inside a device pixel at any zoom: the screen is laid out
  // in device pixels and drawn scaled by 1 / devicePixelRatio (style.css). Upright
  // windows (phones) fit the width. The fit is to the window as it is without the
  // browser's zoom: zoomed, the screen grows as the rest of the page does, and the page
  // scrolls. The Files panel sits beside the screen where the window has room for both.
  // The browser's zoom presets (Chromium's), to which a measured zoom is snapped.
  var ZOOM_STEPS = [0.25, 1 / 3, 0.5, 2 / 3, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];
  var ZOOM_KEY = 'zorvik-zoom';
  var zoom = 1;        // the browser's zoom, as last shown or followed in this tab
  try { zoom = +sessionStorage.getItem(ZOOM_KEY) || 1; } catch (e) { zoom = 1; }
  var coarse = !!window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  // The zoom the browser shows, or 0 where it shows none. Chromium (the browsers with
  // navigator.userAgentData) gives outerWidth in the screen's pixels and innerWidth in
  // CSS pixels, so a tab opened zoomed tells its zoom too; others give both in CSS
  // pixels. Only a preset that leaves a window frame of 0 to 24 px counts: beside a side
  // panel or docked developer tools the ratio means nothing. A phone or tablet fits its
  // width whatever the zoom.
  function zoomShown() {
    var outer = window.outerWidth, inner = window.innerWidth;
    if (!navigator.userAgentData || coarse || !(outer > 0 && inner > 0)) return 0;
    var best = 0, off = Infinity;
    for (var i = 0; i < ZOOM_STEPS.length; i++) {
      var s = ZOOM_STEPS[i], frame = outer - inner * s; // innerWidth is rounded: within s
      if (frame >= -s && frame <= 24 + s && Math.abs(frame) < off) { best = s; off = Math.abs(frame); }
    }
    return best;
  }
  // The window as it was when its size last settled: devicePixelRatio and CSS width.
  var lastDpr = window.devicePixelRatio || 1, lastWidth = window.innerWidth;
  // Once a resize has settled (a zoom may come as more than one event). Where the browser
  // shows no zoom, a change of devicePixelRatio that kept the window's size in device
  // pixels is the browser's zoom, one that kept its size in CSS pixels another display.
  // Such a browser's tab opened zoomed is taken as at 100 %; so that its way back to
  // 100 % does not shrink the screen, a zoom followed there stays at 100 % or more.
  function followZoom() {
    var dpr = window.devicePixelRatio || 1, shown = zoomShown(), was = zoom;
    if (shown) zoom = shown;
    else if (dpr !== lastDpr) {
      var before = lastWidth * lastDpr, now = window.innerWidth * dpr;
      if (Math.abs(now - before) <= 0.03 * before) zoom = Math.max(1, zoom * dpr / lastDpr);
      if (Math.abs(zoom - 1) < 0.02) zoom = 1;
    }
    if (zoom !== was) {
      try { sessionStorage.setItem(ZOOM_KEY, String(zoom)); } catch (e) { /* kept for this page only */ }
    }
    lastDpr = dpr;
    lastWidth = window.innerWidth;
  }
  function fit() {
    var dpr = window.devicePixelRatio || 1;
    // A phone's browser widens its window to what overflows it: its screen's width holds.
    var width = Math.min(window.innerWidth, window.screen && window.screen.width || Infinity);
    // The window without the zoom, in CSS pixels, less the file list beside the screen
    // where it is that wide; the cells that fit it there, in device pixels, grow with the
    // zoom as everything else does (devicePixelRatio holds it).
    var z = zoomShown() || zoom, fitWidth = width * z, fitHeight = window.innerHeight * z;
    var side = fitWidth >= 990 ? 300 : 0;
    var w = Math.floor((fitWidth - side - 40) * dpr / COLS);
    if (window.innerWidth > window.innerHeight)
      w = Math.min(w, Math.floor((fitHeight - 90) * dpr / (ROWS * HEIGHT / ADVANCE)));
    if (w < 3) w = 3;
    // A font a little larger than the cell, so that line glyphs overlap rather than gap.
    var fs = (w + 0.4 * dpr) / ADVANCE;
    var h = Math.floor(fs * HEIGHT);
    var st = document.documentElement.style;
    st.setProperty('--cw', w + 'px');
    st.setProperty('--ch', h + 'px');
    st.setProperty('--fs', fs.toFixed(2) + 'px');
    st.setProperty('--scale', String(1 / dpr));
    screen.classList.toggle('scaled', dpr !== 1);
    // Zoomed in, the grown screen leaves the panel no room beside it: the panel goes under.
    document.documentElement.classList.toggle('beside', side > 0 && w * COLS / dpr + side + 40 <= width + 1);
    drawnGlyphs(w, h);
  }
  var settling = null; // the timer that takes a resize as settled
  window.addEventListener('resize', function () {
    fit();
    clearTimeout(settling);
    settling = setTimeout(function () { followZoom(); fit(); }, 150);
  });
  followZoom();
  fit();

  var replaced = []; // the stored files the program has written over, told in the status
  function say(text) { replaced = []; status.textContent = text; }

  // ==== Keys ====
  // A key for the program: after the keys of a paste still being entered, if any.
  function send(name) {
    if (!run || run.ended) return;
    if (pasting()) { run.pasted.push(name); if (run.shared) wake(); return; }
    give(name);
  }
  // Keys of a paste are still to be taken: here, or (threaded build) in the ring.
  function pasting() {
    var sh = run.shared;
    return run.pasted.length > 0 || (!!sh && Atomics.load(sh.words, sh.at + 1) - sh.pasteEnd < 0);
  }
  function give(name) {
    heard.key = name;
    run.input.push(encoder.encode(name.length === 1 ? name : KEYS[name]));
    wake();
  }
  // The keys for the program are on their way: in the threaded build into the memory it
  // shares with the page, where it sees them even while it computes; a program waiting
  // for one goes on.
  function wake() {
    if (run.shared) deliver();
    if (run.waiter) { var w = run.waiter; run.waiter = null; busySince = performance.now(); w(); }
  }

  // Text typed or pasted as keys: a line break is Enter, other control characters are
  // dropped.
  function textKeys(text) {
    var out = [];
    for (var ch of text.replace(/\r\n?/g, '\n')) {
      var code = ch.codePointAt(0);
      if (ch === '\n') out.push('Enter');
      else if (code >= 32 && code !== 127 && !(code >= 0x80 && code < 0xA0)) out.push(ch);
    }
    return out;
  }
  function typeText(text) { textKeys(text).forEach(send); }

  // A paste is entered as the program takes keys: one key each time it waits, so that a
  // prompt that throws away keys typed ahead loses none of them. The threaded build gets
  // them all at once, marked, and takes them so itself (platform/web/plat_web.cpp).
  function paste(text) {
    if (!run || run.ended) return;
    var keys = textKeys(text);
    if (!keys.length) return;
    var first = !run.pasted.length;
    Array.prototype.push.apply(run.pasted, keys);
    if (run.shared) wake();
    else if (first && run.waiter && !run.input.length) give(run.pasted.shift());
  }

  // Text selected on the page: Ctrl-C copies it instead of going to the program.
  function hasSelection() {
    var sel = window.getSelection && window.getSelection();
    return !!sel && !sel.isCollapsed && String(sel).length > 0;
  }

  // The key's name for the program, or null when the browser keeps the key.
  function keyName(e) {
    if (e.metaKey) return null;
    if (e.ctrlKey && !e.altKey) return (e.key === 'c' || e.key === 'C') && !hasSelection() ? 'Ctrl-C' : null;
    if (e.altKey) return null;
    if (CLAIMED.indexOf(e.key) >= 0) return e.key;
    if (e.key.length === 1) return e.key;
    return null;
  }

  // Keys reach the program while the screen (or its hidden field) has the focus, or
  // nothing has; a focused button, link or field of the page keeps its own keys.
  function forProgram(el) {
    return el === screen || el === typed || el === document.body || el === document.documentElement ||
           el === document || !el;
  }

  // Whether a focused control of the page (a link, a button, a field) has a use for the
  // key: Enter works a link or a button, Space a button, a field or a list takes every key, and
  // Escape answers Delete's question. Any other key goes back to the screen.
  function usesKey(el, e) {
    var tag = el.tagName;
    if (tag === 'SELECT' || tag === 'TEXTAREA' || el.isContentEditable) return true;
    if (tag === 'INPUT' && !/^(checkbox|radio|file|button|submit|reset)$/.test(el.type)) return true;
    if (chooser.contains(el) && !chooser.hidden) return true;
    if (e.key === 'Enter' || e.key === 'Tab' || (e.key === ' ' && tag !== 'A')) return true;
    if (e.key === 'Escape' && el.getAttribute('data-answer')) {
      answerDelete(el.getAttribute('data-name'), false);
      return true;
    }
    return false;
  }

  document.addEventListener('keydown', function (e) {
    if (e.isComposing) return;
    if (!forProgram(e.target)) {
      // After the end no key is the program's: the focus stays (on "Start again").
      if (usesKey(e.target, e) || keyName(e) === null || !run || run.ended) return;
      screen.focus();
    }
    // Ctrl-V lands in the hidden field, whose paste event the program takes.
    if ((e.ctrlKey || e.metaKey) && (e.key === 'v' || e.key === 'V')) { typed.focus(); return; }
    var name = keyName(e);
    if (name === null) return;
    e.preventDefault();
    send(name);
  });
  document.addEventListener('paste', function (e) {
    if (!forProgram(e.target) || !e.clipboardData) return;
    e.preventDefault();
    paste(e.clipboardData.getData('text/plain'));
  });

  // A soft keyboard often sends no usable key events: what it types is read from the
  // hidden field's input events, and the field is emptied again.
  typed.addEventListener('input', function (e) {
    if (e.isComposing) return;
    var text = typed.value;
    typed.value = '';
    if (e.inputType === 'deleteContentBackward') send('Backspace');
    else if (e.inputType === 'insertLineBreak') send('Enter');
    else typeText(text);
  });
  typed.addEventListener('compositionend', function () {
    var text = typed.value;
    typed.value = '';
    typeText(text);
  });

  // Touch: the field lies over the screen, so that a tap focuses it (raising the
  // keyboard) and a long press offers Paste. A mouse's right button puts it under the
  // pointer for the context menu's Paste, unless text is selected to copy.
  var touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  function touchMode() { touch = true; screen.classList.add('touch'); showHint(); }
  if (touch) touchMode();
  screen.addEventListener('pointerdown', function (e) { if (e.pointerType === 'touch' && !touch) touchMode(); });
  screen.addEventListener('click', function () {
    if (!touch) return;
    typed.focus();
    tapped();
  });

  // On a touch screen, until the first tap: a hint that a tap on the screen types.
  function showHint() {
    var seen = false;
    try { seen = localStorage.getItem(HINT_KEY) === '1'; } catch (e) { seen = false; }
    hint.hidden = seen;
  }
  function tapped() {
    if (hint.hidden) return;
    hint.hidden = true;
    try { localStorage.setItem(HINT_KEY, '1'); } catch (e) { /* shown again next visit */ }
  }
  screen.addEventListener('mousedown', function (e) {
    if (e.button !== 2 || touch || hasSelection()) return;
    var box = screen.getBoundingClientRect();
    typed.style.left = (e.clientX - box.left - 8) + 'px';
    typed.style.top = (e.clientY - box.top - 8) + 'px';
    typed.style.width = typed.style.height = '16px';
    screen.classList.add('menu');
    typed.focus();
    setTimeout(function () {
      screen.classList.remove('menu');
      typed.style.left = typed.style.top = typed.style.width = typed.style.height = '';
    }, 0);
  });

  // The key row. A press by pointer leaves the focus where it was (the soft keyboard
  // stays up); Enter or Space on a focused button works it and keeps the focus there.
  keyRow.addEventListener('mousedown', function (e) {
    if (e.target.closest && e.target.closest('button[data-key]')) e.preventDefault();
  });
  keyRow.addEventListener('click', function (e) {
    var b = e.target.closest && e.target.closest('button[data-key]');
    if (!b) return;
    send(b.getAttribute('data-key'));
    if (e.detail !== 0 && !forProgram(document.activeElement)) screen.focus();
  });

  // ==== Pointer ====
  // A click or tap on the screen goes to the program as the report a terminal sends for
  // a press of the first mouse button on that cell (xterm's SGR form, row and column
  // from 1), which the program decodes as the terminal build does.
  function sendPointer(e) {
    if (!run || run.ended || e.button !== 0) return;
    var first = cells[0].getBoundingClientRect(), last = cells[CELLS - 1].getBoundingClientRect();
    var cw = (last.right - first.left) / COLS, chh = (last.bottom - first.top) / ROWS;
    var col = Math.floor((e.clientX - first.left) / cw), row = Math.floor((e.clientY - first.top) / chh);
    if (row < 0 || row >= ROWS || col < 0 || col >= COLS) return;
    run.input.push(encoder.encode('\x1b[<0;' + (col + 1) + ';' + (row + 1) + 'M'));
    wake();
  }
  screen.addEventListener('click', sendPointer);

  // ==== Files ====
  var uploadSaid = document.getElementById('upload-said');
  var chooser = document.getElementById('chooser');
  var chooserText = document.getElementById('chooser-text');
  var columnPick = document.getElementById('column');
  var chooserOk = document.getElementById('chooser-ok');
  var chooserCsv = document.getElementById('chooser-csv');
  var notes = {persist: '', storage: ''};
  var reportWhy = document.getElementById('report-why');
  var visitFiles = new Map();   // without storage: the files, kept from one start to the next

  function showNotes() {
    var text = notes.storage || "Kept in this browser's storage for this page.";
    if (notes.persist && !notes.storage) text += ' ' + notes.persist;
    kept.textContent = text;
    kept.classList.toggle('warn', !!(notes.storage || notes.persist));
  }

  var asking = null;   // the file whose Delete waits for its answer, or null
  var keepAsked = false; // lasting storage asked for (once there is a file to keep)

  function listFiles() {
    if (!run || !run.storage) return;
    var names = run.storage.list();
    if (asking !== null && names.indexOf(asking) < 0) asking = null;
    var at = document.activeElement;
    var focused = at && files.contains(at)
      ? [at.getAttribute('data-name'), at.tagName, at.getAttribute('data-answer')] : null;
    files.textContent = '';
    names.forEach(function (name) {
      var li = document.createElement('li');
      var a = document.createElement('a');
      a.textContent = name;
      a.download = name;
      a.href = '#';
      a.setAttribute('data-name', name);
      // The link is made when asked for, so that it holds what the file holds now.
      var url = null;
      a.addEventListener('click', function () {
        var blob = new Blob([run.storage.read(name)], {type: 'application/octet-stream'});
        if (url) URL.revokeObjectURL(url);
        a.href = url = URL.createObjectURL(blob);
      });
      li.appendChild(a);
      if (/\.dat$/i.test(name)) li.appendChild(reportLink(name));
      if (asking === name) deleteQuestion(li, name); else li.appendChild(deleteButton(name));
      files.appendChild(li);
    });
    // A list that follows another tab keeps the keyboard's place in it.
    if (focused) {
      var sel = focused[1] + '[data-name="' + CSS.escape(focused[0] || '') + '"]' +
                (focused[2] ? '[data-answer="' + focused[2] + '"]' : ':not([data-answer])');
      var again = files.querySelector(sel);
      if (again) again.focus();
    }
    // The notes about keeping files say nothing until there is a file to keep; lasting
    // storage is asked for then, not before.
    kept.hidden = names.length === 0;
    reportWhy.hidden = !(run.ended && names.some(function (n) { return /\.dat$/i.test(n); }));
    if (names.length && !keepAsked) { keepAsked = true; askToKeep(); }
  }

  // Delete asks first: the row shows the question, with Delete and Keep.
  function deleteButton(name) {
    var del = document.createElement('button');
    del.type = 'button';
    del.textContent = 'Delete';
    del.setAttribute('aria-label', 'Delete ' + name);
    del.setAttribute('data-name', name);
    del.addEventListener('click', function () {
      asking = name;
      listFiles();
      var keep = files.querySelector('button[data-answer="keep"][data-name="' + CSS.escape(name) + '"]');
      if (keep) keep.focus();
    });
    return del;
  }
  function deleteQuestion(li, name) {
    li.classList.add('asking');
    var q = document.createElement('span');
    q.className = 'question';
    q.id = 'ask-' + name.replace(/[^A-Za-z0-9_-]/g, '_');
    q.textContent = 'Delete ' + name + '?';
    li.appendChild(q);
    [['yes', 'Delete', 'Yes, delete ' + name], ['keep', 'Keep', 'Keep ' + name]].forEach(function (b) {
      var btn = document.createElement('button');
      btn.type = 'button';
      btn.textContent = b[1];
      btn.setAttribute('aria-label', b[2]);
      btn.setAttribute('aria-describedby', q.id);
      btn.setAttribute('data-name', name);
      btn.setAttribute('data-answer', b[0]);
      btn.addEventListener('click', function () { answerDelete(name, b[0] === 'yes'); });
      li.appendChild(btn);
    });
  }
  function answerDelete(name, yes) {
    asking = null;
    if (yes && run.storage.list().indexOf(name) >= 0) {
      run.storage.remove(name);
      say(name + ' deleted.');
    }
    listFiles();
    if (!yes) {
      var del = files.querySelector('button[data-name="' + CSS.escape(name) + '"]:not([data-answer])');
      if (del) del.focus();
    }
  }

  // Beside a batch file's download, its HTML report, as `zorvik --report NAME --format html`
  // writes it with the worksheet's limits and target: made by the program's own code
  // (app/web_report.cpp) when the link is followed, so that it reports what the file holds.
  function reportLink(name) {
    var r = document.createElement('a');
    r.textContent = 'HTML report';
    r.className = 'report';
    r.setAttribute('data-report', name);
    r.setAttribute('aria-label', 'HTML report of ' + name);
    // The report is the program's own code: once it has ended, the link says why it
    // does nothing until "Start again".
    if (run.ended) {
      r.classList.add('off');
      r.setAttribute('role', 'link');
      r.setAttribute('aria-disabled', 'true');
      r.setAttribute('aria-describedby', 'report-why');
      r.tabIndex = 0;
      return r;
    }
    r.href = '#';
    r.download = name.replace(/\.dat$/i, '') + '.html';
    r.addEventListener('click', function (e) { makeReport(r, name, e); });
    return r;
  }

  // The report is made as a job (app/web_report.cpp); once made, it is downloaded by a
  // click of the page's own on the link.
  function makeReport(r, name, e) {
    if (r.made) { r.made = false; return; } // that click: the browser downloads it
    e.preventDefault();
    var mine = run, m = run.module;
    var none = function () {
      tellUpload('No report of ' + name + ' now: start the program again, then ask for it.');
    };
    if (mine.ended) { none(); return; }
    var made = null;
    try {
      made = job(mine, function () {
        var n = m.lengthBytesUTF8(name) + 1, at = m._malloc(n);
        m.stringToUTF8(name, at, n);
        try { return m._web_report_start(at, Date.now() / 1000); } finally { m._free(at); }
      }, function () { return m.UTF8ToString(m._web_report_page()); });
    } catch (err) { none(); return; }
    if (!made) { tellUpload('The report of ' + name + ' is still being made.'); return; }
    made.then(function (html) {
      if (!html || mine !== run) { none(); return; }
      if (r.url) URL.revokeObjectURL(r.url);
      r.href = r.url = URL.createObjectURL(new Blob([html], {type: 'text/html'}));
      r.made = true;
      r.click();
    });
  }

  // ==== Jobs ====
  // The program's code the page asks for (the upload's reader, the HTML report) runs as a
  // job (app/web_job.h): in the threaded build on a thread of its own, while this thread
  // draws, takes input and serves the program's file calls; elsewhere at once. start()
  // starts it and returns its done word (0 while it runs), or 0 when it could not start:
  // job() returns null then. Else a promise of answer() once the job is done, or of null
  // when the program ends first (its threads end with it).
  var jobTimes = []; // [asked, answered] of each job, performance.now(), for the tests
  var jobsUnderWay = 0;
  function job(mine, start, answer) {
    var asked = performance.now(), word = start();
    if (!word) return null;
    jobsUnderWay++;
    var done = new Promise(function (resolve) {
      if (!mine.shared) { resolve(); return; }
      var words = new Int32Array(mine.module.wasmMemory.buffer);
      (function check() {
        if (Atomics.load(words, word >> 2) !== 0) { resolve(); return; }
        var w = Atomics.waitAsync ? Atomics.waitAsync(words, word >> 2, 0) : null;
        if (w && w.async) w.value.then(check); else setTimeout(check, w ? 0 : 20);
      })();
    });
    return Promise.race([mine.over, done.then(function () {
      if (mine.ended) return null;
      if (jobTimes.push([asked, performance.now()]) > 100) jobTimes.shift();
      return answer();
    })]).finally(function () { jobsUnderWay--; });
  }
  // The program's memory as bytes, as large as it is now.
  function heapBytes(m) { return m.wasmMemory ? new Uint8Array(m.wasmMemory.buffer) : m.HEAPU8; }

  function tellUpload(text) { uploadSaid.textContent = text; }
  // The upload's reader (app/web_upload.cpp) on the upload's bytes, as a job: which is 'c'
  // (its columns), 'r' (column k as a batch file) or 'd' (a batch file's check). Resolves
  // with {text, stored} (stored: the batch file a read made, or null), or with null when
  // the program has ended first.
  function readUpload(mine, which, bytes, k) {
    var m = mine.module, at = 0, failed = Promise.resolve({text: 'error cannot read it', stored: null});
    if (mine.ended) return Promise.resolve(null);
    var read = job(mine, function () {
      at = m._malloc(Math.max(bytes.length, 1));
      if (!at) return 0;
      heapBytes(m).set(bytes, at);
      var word = m._web_upload_start(which.charCodeAt(0), at, bytes.length, k || 0);
      if (!word) m._free(at);
      return word;
    }, function () {
      m._free(at);
      var text = m.UTF8ToString(m._web_upload_answer()), from = m._web_upload_stored();
      var stored = /^stored /.test(text) ? heapBytes(m).slice(from, from + m._web_upload_stored_size()) : null;
      return {text: text, stored: stored};
    });
    return read || failed;
  }
  // One upload is read at a time (the reader's input is its own until it is done): one
  // chosen meanwhile is not read (notRead), and the page says so once the reading is
  // over. work() returns the promise of the reading.
  function reading(mine, name, work) {
    if (mine.reading) { notRead(mine, name); return; }
    mine.reading = name;
    var over = function () {
      mine.reading = null;
      if (!mine.notRead.length) return;
      tellUpload(uploadSaid.textContent + '\nNot read, as ' + name + ' was being read: ' +
                 mine.notRead.join(', ') + '. Upload ' + (mine.notRead.length === 1 ? 'it' : 'them') + ' again.');
      mine.notRead = [];
    };
    work().then(over, function (e) { over(); throw e; });
  }
  function notRead(mine, name) {
    if (mine.notRead.indexOf(name) < 0) mine.notRead.push(name);
    tellUpload(mine.reading + ' is still being read: upload ' + name + ' again once it is done.');
  }
  function endedFirst(fileName) {
    tellUpload('The program has ended before ' + fileName + ' was read: nothing was stored. ' +
               '"Start again", then upload it again.');
  }
  function closeChooser() { chooser.hidden = true; chooser.onsubmit = null; chooserCsv.onclick = null; }
  document.getElementById('chooser-cancel').addEventListener('click', function () {
    closeChooser();
    tellUpload('Nothing was stored.');
  });

  // The name the picker lists for an upload: its base name, at most 8 letters, digits,
  // - or _, with .dat.
  function batchName(fileName) {
    var base = fileName.replace(/\.[^.]*$/, '').replace(/[^A-Za-z0-9_-]/g, '_').slice(0, 8);
    return (base || 'upload') + '.dat';
  }
  function replacing(storage, name) { return storage.list().indexOf(name) >= 0 ? ' (it replaces the one stored before)' : ''; }

  function storeDat(mine, name, bytes) {
    var again = replacing(mine.storage, name);
    if (!mine.storage.write(name, bytes)) {
      tellUpload('The browser refuses to store files here: ' + name + ' was not kept.');
      return;
    }
    tellUpload(name + ' stored' + again + '.');
    listFiles();
  }

  // A delimited file's column read by the shell's reader into NAME.dat. The remarks are
  // the shell's, after the upload's name.
  function storeColumn(mine, fileName, bytes, column) {
    return readUpload(mine, 'r', bytes, column.k).then(function (got) {
      if (!got) { endedFirst(fileName); return; }
      var dat = batchName(fileName);
      var out = got.text.split('\n').filter(Boolean);
      var remarks = out.slice(1).map(function (l) { return fileName + ': ' + l; });
      var head = out[0] || 'error';
      var from = 'column ' + column.k + (column.heading ? ' ("' + column.heading + '")' : '') + ' of ' + fileName;
      if (/^stored /.test(head)) {
        var n = +head.slice(7), again = replacing(mine.storage, dat);
        if (mine.storage.write(dat, got.stored)) {
          tellUpload([dat + ' stored' + again + ': ' + n + (n === 1 ? ' value' : ' values') + ' from ' + from + '.']
                     .concat(remarks).join('\n'));
          listFiles();
          return;
        }
        head = 'error cannot store it';
      }
      if (head === 'none') {
        tellUpload([fileName + ': no value in ' + from + ': nothing was stored.'].concat(remarks).join('\n'));
      } else {
        tellUpload(fileName + ': ' + head.replace(/^error /, '') + ': nothing was stored.');
      }
    });
  }

  function readCsv(mine, fileName, bytes) {
    return readUpload(mine, 'c', bytes).then(function (got) {
      if (!got) { endedFirst(fileName); return; }
      var lines = got.text.split('\n');
      var columns = lines.slice(1).filter(Boolean).map(function (l) {
        var f = l.split('\t');
        return {k: +f[0], count: +f[1], heading: f.slice(2).join('\t').trim()};
      });
      var numbers = columns.filter(function (c) { return c.count > 0; });
      if (!numbers.length) { tellUpload(fileName + ': no column holds numbers: nothing was stored.'); return; }
      if (numbers.length === 1) return storeColumn(mine, fileName, bytes, numbers[0]);
      // Several columns of numbers: the reader's choice of the measurement is offered.
      columnPick.textContent = '';
      numbers.forEach(function (c) {
        var o = document.createElement('option');
        o.value = String(c.k);
        o.textContent = (c.heading || 'column ' + c.k) + ' (' + c.count + ' numbers)';
        columnPick.appendChild(o);
      });
      var chosen = (/ choose (\d+)/.exec(lines[0]) || [])[1];
      if (chosen && chosen !== '0') columnPick.value = chosen;
      chooserText.textContent = fileName + ' has ' + numbers.length + ' columns of numbers: which one?';
      columnPick.parentNode.hidden = false;
      chooserOk.textContent = 'Store';
      chooserCsv.hidden = true;
      chooser.hidden = false;
      chooser.onsubmit = function (e) {
        e.preventDefault();
        closeChooser();
        var column = numbers.filter(function (c) { return String(c.k) === columnPick.value; })[0];
        reading(mine, fileName, function () { return storeColumn(mine, fileName, bytes, column); });
      };
      columnPick.focus();
    });
  }

  // A batch file whose lines would replay as other numbers than they show is told before
  // it is stored. Once the program has ended, it is stored as it is.
  function checkDat(mine, fileName, bytes) {
    return readUpload(mine, 'd', bytes).then(function (got) {
      if (!got) { storeDat(mine, fileName, bytes); return; }
      var check = got.text.split('\n');
      if (check[0] === 'none') { tellUpload(fileName + ': no line holds a number: nothing was stored.'); return; }
      var bad = +(check[0] || '').replace(/^bad /, '');
      if (!bad) { storeDat(mine, fileName, bytes); return; }
      chooserText.textContent = fileName + ': ' + bad + (bad === 1 ? ' line is' : ' lines are') +
        ' not one plain number each, and would replay as other numbers or none:\n' +
        check.slice(1).filter(Boolean).join('\n') + '\nRead it as CSV, or store it as it is?';
      columnPick.parentNode.hidden = true;
      chooserOk.textContent = 'Store it as it is';
      chooserCsv.hidden = false;
      chooser.hidden = false;
      chooser.onsubmit = function (e) { e.preventDefault(); closeChooser(); storeDat(mine, fileName, bytes); };
      chooserCsv.onclick = function () {
        closeChooser();
        reading(mine, fileName, function () { return readCsv(mine, fileName, bytes); });
      };
      chooserCsv.focus();
    });
  }

  upload.addEventListener('change', function () {
    var file = upload.files[0];
    upload.value = '';
    if (file && run && run.reading) { notRead(run, file.name); return; }
    closeChooser();
    if (!file || !run || !run.storage) return;
    var kind = (/\.(dat|csv|txt)$/i.exec(file.name) || [])[1];
    if (!kind || /[\/\\]/.test(file.name)) {
      tellUpload('Only .csv, .txt and .dat files can be uploaded: ' + file.name + ' is not one.');
      return;
    }
    var mine = run, dat = kind.toLowerCase() === 'dat';
    reading(mine, file.name, function () {
      return file.arrayBuffer().then(function (buf) {
        var bytes = new Uint8Array(buf);
        if (mine.ended) {
          if (dat) storeDat(mine, file.name, bytes);
          else tellUpload('The program has ended: "Start again", then upload ' + file.name + '.');
          return;
        }
        return dat ? checkDat(mine, file.name, bytes) : readCsv(mine, file.name, bytes);
      });
    });
  });

  // ==== Screen reader ====
  // With the switch on, a polite live region says what changed when the program waits:
  // a box that opened, else the menu choice or the prompt or field under the cursor.
  var readerSwitch = document.getElementById('reader');
  var spoken = document.getElementById('spoken');
  // What announce last heard and said: the cells, the saying, the field, whether a box;
  // a refused key since; the stretches frames changed since (touchFrame).
  var heard = {rows: null, said: '', field: '', box: false, refused: false, touched: {}, had: null,
               under: null, rect: null, draws: 0, result: null, resultField: '', key: ''};
  var TOP_LEFT = [0xDA, 0xC9, 0xD5, 0xD6], TOP_RIGHT = [0xBF, 0xBB, 0xB8, 0xB7];
  var BOTTOM_LEFT = [0xC0, 0xC8, 0xD4, 0xD3];
  function isBox(b) { return b >= BOX_FIRST && b < BOX_FIRST + BOX_ARMS.length; }
  function plain(bytes) {
    return bytes.map(function (b) { return isBox(b) ? ' ' : glyphs[b]; }).join('').replace(/\s+/g, ' ').trim();
  }

  // The text of a box whose top left corner appeared since the last wait (and was not
  // there under the box that has just gone), or ''.
  function newBox(now, before, under) {
    for (var r = 0; r < ROWS - 1; r++) {
      for (var c = 0; c < COLS - 1; c++) {
        var b = now[r * COLS + c] & 0xFF;
        if (TOP_LEFT.indexOf(b) < 0 || (before && (before[r * COLS + c] & 0xFF) === b) ||
            (under && (under[r * COLS + c] & 0xFF) === b)) continue;
        var right = c + 1;
        while (right < COLS && TOP_RIGHT.indexOf(now[r * COLS + right] & 0xFF) < 0) right++;
        if (right === COLS) continue;
        var lines = [];
        for (var y = r; y < ROWS; y++) {
          var line = [];
          for (var x = c; x <= right; x++) line.push(now[y * COLS + x] & 0xFF);
          lines.push(plain(line));
          if (y > r && BOTTOM_LEFT.indexOf(line[0]) >= 0) break;
        }
        heard.rect = [r, c, Math.min(y, ROWS - 1), right];
        return lines.filter(Boolean).join(' ');
      }
    }
    return '';
  }

  // A choice shown as a bar: the cells of a row whose background differs from the row's
  // own, or ''.
  function choiceBar(now) {
    for (var r = 0; r < ROWS; r++) {
      var counts = {}, most = 0, common = 0;
      for (var c = 0; c < COLS; c++) {
        var bg = now[r * COLS + c] >> 12 & 7;
        counts[bg] = (counts[bg] || 0) + 1;
        if (counts[bg] > most) { most = counts[bg]; common = bg; }
      }
      var bar = [];
      for (c = 0; c < COLS; c++) {
        var v = now[r * COLS + c];
        if ((v >> 12 & 7) !== common && !isBox(v & 0xFF)) bar.push(v & 0xFF);
        else if (bar.length) break;
      }
      var text = plain(bar);
      if (bar.length >= 3 && /[A-Za-z0-9]/.test(text)) return text;
    }
    return '';
  }

  // A row's text with every box-drawing character as \u0001, where its stretches part.
  function rowText(now, r) {
    var out = '';
    for (var c = 0; c < COLS; c++) {
      var b = now[r * COLS + c] & 0xFF;
      out += isBox(b) ? '\u0001' : glyphs[b];
    }
    return out;
  }
  function clean(text) { return text.replace(/\s+/g, ' ').trim(); }
  function worded(text) { return /[A-Za-z0-9]/.test(text); }

  // The stretches (between box lines) of the screen with text that was not on the screen
  // before, top to bottom: a stretch that only moved (the window scrolled) is not new. A
  // stretch changed in a frame between (touched, by row and stretch: a simulation's
  // counters) is new even when it ends as it was.
  function newText(now, before, touched) {
    var seen = {};
    if (before) {
      for (var r = 0; r < ROWS; r++)
        rowText(before, r).split('\u0001').forEach(function (t) { t = clean(t); seen[t] = (seen[t] || 0) + 1; });
    }
    var out = [];
    out.at = []; // where each is: row, stretch
    for (r = 0; r < ROWS; r++) {
      rowText(now, r).split('\u0001').forEach(function (t, k) {
        t = clean(t);
        if (!worded(t)) return;
        var old = seen[t] > 0;
        if (old) seen[t]--;
        if (!old || (touched && touched[r + ',' + k])) { out.push(t); out.at.push([r, k]); }
      });
    }
    return out;
  }
  // Marks the stretches a frame shows changed since the last wait (paint calls it while
  // the switch is on).
  // A stretch only moved there (a scroll) held text the screen had before: not touched.
  function touchFrame(now) {
    if (!heard.rows) return;
    if (!heard.had) {
      heard.had = {};
      for (var q = 0; q < ROWS; q++)
        rowText(heard.rows, q).split('\u0001').forEach(function (t) { heard.had[clean(t)] = true; });
    }
    for (var r = 0; r < ROWS; r++) {
      var a = rowText(now, r), b = rowText(heard.rows, r);
      if (a === b) continue;
      var bs = b.split('\u0001');
      a.split('\u0001').forEach(function (t, k) {
        if (t !== bs[k] && !heard.had[clean(t)]) heard.touched[r + ',' + k] = true;
      });
    }
  }

  // The worksheet's terse labels, said in full.
  var LABELS = {
    'Lower': 'Lower specification limit', 'Upper': 'Upper specification limit', 'Target': 'Target value',
    'as a Lower Bound on Cpm': 'Bound under test in the simulation, as a lower bound on Cpm',
  };
  // The field under the cursor as its own label and value ("Upper specification limit,
  // 100.000"): the value is the number at or just before the cursor; its label the words
  // before it back to the previous value, else the words after it.
  function fieldAt(now, row, col) {
    var text = rowText(now, row);
    var at = Math.max(0, Math.min(col, COLS - 1));
    var from = text.lastIndexOf('\u0001', at) + 1, to = text.indexOf('\u0001', at);
    if (to < 0) to = COLS;
    var part = text.slice(from, to), here = at - from;
    var re = /[-+]?\d*\.?\d+|\.|<<none>>/g, m, value = null;
    var tokens = [];
    while ((m = re.exec(part)) !== null) tokens.push([m.index, m.index + m[0].length, m[0]]);
    for (var i = 0; i < tokens.length; i++) {
      if (tokens[i][0] <= here + 1 && (value === null || tokens[i][0] >= tokens[value][0])) value = i;
    }
    if (value === null) return clean(part);
    var t = tokens[value];
    var label = clean(part.slice(value > 0 ? tokens[value - 1][1] : 0, t[0])).replace(/[:=]+$/, '').trim();
    if (!/[A-Za-z]/.test(label))
      label = clean(part.slice(t[1], value + 1 < tokens.length ? tokens[value + 1][0] : part.length));
    label = label.replace(/[:=]+$/, '').trim();
    return (LABELS[label] || label) + ', ' + (t[2] === '.' ? 'blank' : t[2]);
  }

  // The prompt the screen shows: the lowest line that asks (ends in :, ?, --> or ...).
  function promptShown(now) {
    for (var r = ROWS - 1; r >= 0; r--) {
      var parts = rowText(now, r).split('\u0001').map(clean).filter(worded);
      for (var k = parts.length - 1; k >= 0; k--)
        if (/(:|\?|-->|\.\.\.|\])$/.test(parts[k])) return parts[k];
    }
    return '';
  }

  // Said when the program waits: a box that opened, else the field under a shown cursor
  // (when it is another one, or its value changed) with whatever else is new on the
  // screen (figures recomputed, a simulation's result), else what is new (the prompts of
  // a dialogue, a value typed and taken, the listing's figures), else a moved choice bar.
  // After a refused key: the prompt the screen shows.
  function announce(row, col, shown) {
    if (!readerSwitch.checked || !run || !run.heap) return;
    var now = Array.from(run.heap.subarray(run.cells, run.cells + CELLS));
    var before = heard.rows, boxWas = heard.box && closed(now);
    // Back from a box, the boxes it had covered are not new.
    var text = newBox(now, before, boxWas ? heard.under : null);
    var fresh = newText(now, before, heard.touched), computed = heard.draws >= 3;
    heard.box = !!text;
    if (text) heard.under = before;
    heard.touched = {};
    heard.had = null;
    heard.draws = 0;
    if (!text && shown) {
      // Back from a box, the field alone: what the box uncovered is no news.
      var field = fieldAt(now, row, col), line = clean(rowText(now, row).replace(/\u0001/g, ' '));
      var others = [], at = [];
      if (!boxWas) fresh.forEach(function (t, i) { if (line.indexOf(t) < 0) { others.push(t); at.push(fresh.at[i]); } });
      var parts = field !== heard.field || boxWas ? [field] : [];
      // A computation that ends as the last one did says its result again: one that
      // showed its progress, or Enter again on the field whose result was said.
      var again = computed || (heard.key === 'Enter' && field === heard.resultField);
      if (again && !boxWas && heard.result && field === heard.resultField) {
        // The whole result as the screen shows it now, what changed in it or not.
        var was = heard.result;
        others = was.map(function (p) { return clean(rowText(now, p[0]).split('\u0001')[p[1]] || ''); })
          .concat(others.filter(function (t, i) {
            return !was.some(function (p) { return p[0] === at[i][0] && p[1] === at[i][1]; });
          }));
      } else if (others.length) {
        heard.result = at;
        heard.resultField = field;
      }
      text = sentences(parts.concat(others));
      heard.field = field;
    } else if (!text) {
      heard.field = '';
      text = echo(fresh, before, now) || sentences(fresh) || choiceBar(now);
    } else {
      heard.field = '';
    }
    if (heard.refused) {
      heard.refused = false;
      if (!text) text = 'Not taken. ' + (shown ? fieldAt(now, row, col) : promptShown(now));
    }
    heard.rows = now;
    if (!text) return;
    if (text === spoken.textContent) text += '\u00a0'; // said again, though the same
    heard.said = text;
    spoken.textContent = text;
  }

  // Whether the box said last has gone, the cells it covered back as they were.
  function closed(now) {
    var q = heard.rect, under = heard.under;
    if (!q || !under) return false;
    for (var r = q[0]; r <= q[2]; r++)
      for (var c = q[1]; c <= q[3]; c++)
        if (now[r * COLS + c] !== under[r * COLS + c]) return false;
    return true;
  }

  // A key typed at a prompt: only the characters it added (or took away) are said.
  function echo(fresh, before, now) {
    if (fresh.length !== 1 || !before) return '';
    var gone = newText(before, now);
    if (gone.length !== 1) return '';
    var a = gone[0], b = fresh[0], head = 0, tail = 0;
    while (head < a.length && head < b.length && a[head] === b[head]) head++;
    while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
    var was = a.slice(head, a.length - tail), is = b.slice(head, b.length - tail);
    if (head === 0) return ''; // another line in the same place
    if (!was && is) return is.trim() || 'space';
    if (was && !is) return 'Deleted ' + (was.trim() || 'space');
    return '';
  }
  // The parts said one after another, each a sentence.
  function sentences(parts) {
    return parts.reduce(function (out, p) {
      return !out ? p : out + (/[.?:!>\]]$/.test(out) ? ' ' : '. ') + p;
    }, '');
  }
  readerSwitch.addEventListener('change', function () {
    heard = {rows: null, said: '', field: '', box: false, refused: false, touched: {}, had: null,
               under: null, rect: null, draws: 0, result: null, resultField: '', key: ''};
    spoken.textContent = readerSwitch.checked ? 'Screen reader on.' : '';
  });

  // ==== The program's side ====
  var pending = null;     // the program's latest draw not yet in the DOM: heap, cursor
  var frameAsked = false; // an animation frame will paint it
  var lastPaint = 0;      // performance.now() of the last paint
  var LIVE_GAP = 50;      // ms between the pages a running computation shows, 20 a second

  function paint() {
    if (!pending || !run) return;
    var heap16 = pending[0], row = pending[1], col = pending[2], shown = pending[3];
    pending = null;
    lastPaint = performance.now();
    if (window.zorvikFirstScreen === undefined) window.zorvikFirstScreen = performance.now();
    if (readerSwitch.checked) touchFrame(Array.from(heap16.subarray(run.cells, run.cells + CELLS)));
    for (var k = 0; k < CELLS; k++) {
      var v = heap16[run.cells + k];
      if (v === drawn[k]) continue;
      drawn[k] = v;
      var span = cells[k];
      span.textContent = glyphs[v & 0xFF];
      span.className = 'f' + (v >> 8 & 15) + ' b' + (v >> 12 & 7) + (v & 0x8000 ? ' k' : '') +
                       drawnClassOf(v & 0xFF);
    }
    var on = shown && row >= 0 && row < ROWS && col >= 0 && col < COLS;
    cursor.hidden = !on;
    if (on) {
      var fg = heap16[run.cells + row * COLS + col] >> 8 & 15;
      cursor.className = 'f' + fg;
      cursor.style.left = 'calc(var(--cw) * ' + col + ')';
      cursor.style.top = 'calc(var(--ch) * ' + (row + 1) + ' - max(2px, var(--ch) / 8))';
    }
  }

  // The program waits for a key: its page is shown, and a paste hands on its next key.
  // Returns true when no key is there for it.
  function programWaits() {
    paint();
    busySince = null;
    lastWait = performance.now();
    waitWatchers.splice(0).forEach(function (f) { f(); });
    if (run.shared) {
      if (deliver()) return false;
    } else if (!run.input.length && run.pasted.length) {
      var k = run.pasted.shift();
      run.input.push(encoder.encode(k.length === 1 ? k : KEYS[k]));
    }
    if (run.input.length) return false;
    idleWatchers.splice(0).forEach(function (f) { f(); });
    announce(run.cursor[0], run.cursor[1], run.cursor[2]);
    return true;
  }

  // The threaded build's keys into its ring, as many as there is room for, the keys of a
  // paste after the others and marked (the length's top bit); the program is woken. The
  // shared words: keys_in, keys_out, draw_asked, the cursor's three, waiting, calls,
  // beeps, signals, watched, a spare, then the ring's bytes. pasteEnd is the ring's count
  // just past the last pasted key.
  var RING = 65536, PASTED = 0x80;
  var BEEPS = 8, SIGNALS = 9, WATCHED = 10, RING_AT = 48;
  function deliver() {
    var sh = run.shared, words = sh.words;
    var bytes = new Uint8Array(run.module.wasmMemory.buffer), ring = sh.at * 4 + RING_AT;
    var wrote = Atomics.load(words, sh.at), read = Atomics.load(words, sh.at + 1);
    var moved = false;
    function put(b, mark) {
      var n = Math.min(b.length, PASTED - 1);
      if (RING - (wrote - read) < n + 1) return false;
      bytes[ring + (wrote & (RING - 1))] = n | mark;
      for (var i = 0; i < n; i++) bytes[ring + ((wrote + 1 + i) & (RING - 1))] = b[i];
      wrote = (wrote + 1 + n) | 0;
      moved = true;
      return true;
    }
    while (run.input.length && put(run.input[0], 0)) run.input.shift();
    while (!run.input.length && run.pasted.length) {
      var k = run.pasted[0];
      if (!put(encoder.encode(k.length === 1 ? k : KEYS[k]), PASTED)) break;
      run.pasted.shift();
      sh.pasteEnd = wrote;
    }
    if (!moved) return false;
    Atomics.store(words, sh.at, wrote);
    Atomics.notify(words, sh.at);
    // Without the signals, the program's next wait is seen in a frame: the browser hands
    // the page a worker's message after other work, often in the next frame only.
    if (!sh.signalled && !sh.watching) { sh.watching = true; requestAnimationFrame(watchWait); }
    return true;
  }
  // In each frame after a key until the program waits again (a page without
  // Atomics.waitAsync): its answer reaches the DOM then, even when the message that tells
  // of the wait comes later.
  function watchWait() {
    var sh = run && run.shared;
    if (!sh || run.ended) return;
    var seen = Atomics.load(sh.words, sh.at + 6), wrote = Atomics.load(sh.words, sh.at);
    if (seen === wrote && seen !== sh.waited) run.web.waitShared(seen);
    if (sh.waited === Atomics.load(sh.words, sh.at)) sh.watching = false;
    else requestAnimationFrame(watchWait);
  }

  // The program's draws, waits and beeps, taken as soon as its signals word moves
  // (platform/web/plat_web.cpp), as long as the program runs. The word is read before
  // what it announces, so that nothing announced meanwhile is missed.
  // The next wait is set up whatever happens here: a draw that threw would otherwise leave
  // every later one unheard.
  function watchSignals(mine, sh) {
    if (mine !== run || mine.ended) return;
    var seen = Atomics.load(sh.words, sh.at + SIGNALS);
    try {
      var beeps = Atomics.load(sh.words, sh.at + BEEPS);
      if (beeps !== sh.beeps) { sh.beeps = beeps; mine.web.beep(); }
      if (Atomics.load(sh.words, sh.at + 2)) mine.web.drawShared();
      mine.web.waitShared(Atomics.load(sh.words, sh.at + 6));
    } finally {
      var next = Atomics.waitAsync(sh.words, sh.at + SIGNALS, seen);
      var again = function () { watchSignals(mine, sh); };
      if (next.async) next.value.then(again); else Promise.resolve().then(again);
    }
  }

  // The work the program leaves for this thread, taken as soon as it is announced (see
  // platform/web/pre.js), as long as the program runs.
  // The word is read before the queue is emptied and waited on with that value: a call
  // left after the queue was emptied but before a later reading would go unheard.
  function takeCalls(mine, sh, seen) {
    if (!Atomics.waitAsync) return;
    var next = Atomics.waitAsync(sh.words, sh.at + 7, seen);
    var take = function () {
      if (mine !== run || mine.ended) return;
      var now = Atomics.load(sh.words, sh.at + 7);
      try {
        mine.module._emscripten_main_thread_process_queued_calls();
      } finally {
        takeCalls(mine, sh, now);
      }
    };
    if (next.async) next.value.then(take); else Promise.resolve().then(take);
  }

  // The beep, 0.1 s at 800 Hz, as a WAV file (8 kHz, 8 bits) for an audio element, whose
  // play() leaves the sound to the browser's media threads. The first AudioContext of a
  // page is made on this thread and held it for 36 ms, in the middle of a key's answer.
  var beepUrl = null;
  function beepSound() {
    if (beepUrl) return beepUrl;
    var n = 800, b = new Uint8Array(44 + n), v = new DataView(b.buffer);
    var tag = function (at, t) { for (var i = 0; i < 4; i++) b[at + i] = t.charCodeAt(i); };
    tag(0, 'RIFF'); v.setUint32(4, 36 + n, true); tag(8, 'WAVE'); tag(12, 'fmt ');
    v.setUint32(16, 16, true); v.setUint16(20, 1, true); v.setUint16(22, 1, true); // PCM, mono
    v.setUint32(24, 8000, true); v.setUint32(28, 8000, true); v.setUint16(32, 1, true); v.setUint16(34, 8, true);
    tag(36, 'data'); v.setUint32(40, n, true);
    for (var i = 0; i < n; i++) b[44 + i] = 128 + Math.round(6 * Math.sin(2 * Math.PI * 800 * i / 8000));
    beepUrl = URL.createObjectURL(new Blob([b], {type: 'audio/wav'}));
    return beepUrl;
  }

  function hooks() {
    return {
      open: function (heap32, cellsAt, glyphsAt, sharedAt) {
        for (var i = 0; i < 256; i++) glyphs[i] = String.fromCodePoint(heap32[(glyphsAt >> 2) + i]);
        run.cells = cellsAt >> 1;
        if (sharedAt) {
          var sh = run.shared = {words: new Int32Array(heap32.buffer), at: sharedAt >> 2, waited: -1,
                                 watching: false, pasteEnd: 0, beeps: 0, signalled: !!Atomics.waitAsync};
          if (sh.signalled) {
            Atomics.store(sh.words, sh.at + WATCHED, 1);
            watchSignals(run, sh);
          }
          takeCalls(run, sh, Atomics.load(sh.words, sh.at + 7));
        }
        drawn.fill(-1);
      },
      // While the program computes, its page reaches the DOM in an animation frame at
      // most every LIVE_GAP ms: each frame drawn costs the computation milliseconds. The
      // program waiting for a key has its page there at once.
      draw: function (heap16, row, col, shown) {
        heard.draws++;
        run.heap = heap16;
        run.cursor = [row, col, shown];
        pending = [heap16, row, col, shown];
        if (!frameAsked && performance.now() - lastPaint >= LIVE_GAP) {
          frameAsked = true;
          requestAnimationFrame(function () { frameAsked = false; paint(); });
        }
      },
      // The threaded build: its cells and the keys' ring are in shared memory
      // (platform/web/plat_web.cpp); a draw, a wait and a beep come by its signals word
      // (watchSignals), or as messages where the page cannot wait on it.
      drawShared: function () {
        var sh = run.shared;
        Atomics.store(sh.words, sh.at + 2, 0);
        var heap16 = new Uint16Array(run.module.wasmMemory.buffer);
        this.draw(heap16, sh.words[sh.at + 3], sh.words[sh.at + 4], sh.words[sh.at + 5]);
      },
      // The program waits, having read every key up to byte seen: unless more came since,
      // it waits for one. Told once per wait: by its signal or message, or by the frame
      // that saw it.
      waitShared: function (seen) {
        var sh = run.shared;
        if (seen !== Atomics.load(sh.words, sh.at) || seen === sh.waited) return;
        sh.waited = seen;
        if (Atomics.load(sh.words, sh.at + 2)) this.drawShared();
        if (programWaits()) run.waiter = function () {};
        else deliver();
      },
      takeInput: function (heap8, at, len) {
        if (!run.input.length) return 0;
        var b = run.input.shift();
        var n = Math.min(len, b.length);
        heap8.set(b.subarray(0, n), at);
        return n;
      },
      waitInput: function () {
        if (!programWaits()) return Promise.resolve();
        return new Promise(function (resolve) { run.waiter = resolve; });
      },
      yieldTurn: function () {
        var now = performance.now();
        if (busySince !== null && now - busySince > longestBusy) longestBusy = now - busySince;
        return new Promise(function (resolve) {
          turns.push(function () { busySince = performance.now(); turnTime += busySince - now; turnCount++; resolve(); });
          channel.port2.postMessage(0);
        });
      },
      beep: function () {
        heard.refused = true; // the next wait says the prompt again
        try {
          var played = new Audio(beepSound()).play();
          if (played) played.catch(function () {}); // refused before any key: no sound
        } catch (e) { /* no sound: the program goes on */ }
      },
      // The end: the last draw asked is on its way by the signals word, which the page
      // hears only after this call (and no more once the program has ended).
      close: function () {
        var sh = run.shared;
        if (sh && Atomics.load(sh.words, sh.at + 2)) this.drawShared();
        paint();
      },
      storageVisitOnly: function () {
        notes.storage = 'This browser gives the page no storage: files are kept for this visit ' +
                        'only. Download the ones to keep.';
        showNotes();
      },
      storageRefused: function (why) {
        say('The browser refuses to store files for this page (' + why + '): files written ' +
            'from now on cannot be kept, and the program says so when it writes.');
      },
      filesChanged: listFiles,
      // The program opens a stored file to write it anew: the page says so.
      overwriting: function (name) {
        if (replaced.indexOf(name) < 0) replaced.push(name);
        status.textContent = 'Written anew, replacing the one kept before: ' + replaced.join(', ') +
          '. Choose another name to keep an old one.';
      },
      visitFiles: visitFiles,
    };
  }

  function ended(text) {
    if (!run || run.ended) return;
    run.ended = true;
    run.endJobs(null); // a job under way ends with the program's threads
    cursor.hidden = true;
    listFiles(); // the HTML report links say they wait for "Start again"
    say(text + ' Its files are in the Files list: download the ones to keep.');
    var storage = run.storage;
    (storage ? storage.saving() : Promise.resolve()).then(function () {
      listFiles();
      restart.hidden = false;
      restart.focus();
    });
  }

  function start() {
    restart.hidden = true;
    say('');
    closeChooser(); // its answer was for the program that ended
    var web = hooks();
    // reading: the upload being read, or null; notRead: uploads refused meanwhile; over:
    // resolves (null) when the program ends.
    run = {heap: null, cells: 0, input: [], pasted: [], waiter: null, storage: null, ended: false,
           web: web, module: null, cursor: [0, 0, 0], shared: null, reading: null, notRead: [],
           over: null, endJobs: null};
    run.over = new Promise(function (resolve) { run.endJobs = resolve; });
    var mine = run;
    web.storageReady = function (storage) { mine.storage = storage; mine.module = web.module; listFiles(); };
    web.threads = build.threads;
    web.seed = new URLSearchParams(location.search).get('seed'); // ?seed=-1: a repeatable run
    createZorvik({
      web: web,
      onExit: function (status) {
        if (mine === run) ended(status === 0 ? 'The program has ended.' : 'The program has ended (status ' + status + ').');
      },
      onAbort: function (what) {
        if (mine === run) ended('The program stopped: ' + what);
      },
    });
    screen.focus();
  }
  restart.addEventListener('click', function () { start(); });
  // Leaving the page ends the threaded build's workers at once: a reload that left them
  // to the browser could wait many seconds for them.
  window.addEventListener('beforeunload', function () {
    if (run && run.shared && run.module && run.module.PThread) run.module.PThread.terminateAllThreads();
  });

  // ==== Offline, isolation and lasting storage ====
  // The service worker keeps the page's files for visits without a network (it needs
  // https or localhost), and serves them with the headers that isolate the page
  // (cross-origin), which its shared memory needs: the threaded build runs then, else the
  // one-thread build. The browser is asked to keep the stored files; the Files panel
  // says when it will not promise to.
  // Every visit asks for the worker again, so that a new build (a new sw.js) is installed
  // now and serves the next visit.
  var build = chooseBuild();
  var workers = 'serviceWorker' in navigator && window.isSecureContext;
  var registered = workers
    ? navigator.serviceWorker.register('sw.js').then(function (r) { r.update().catch(function () {}); })
    : Promise.reject(new Error('no service worker'));
  registered.catch(function () {});

  // The threaded build where the page is isolated: on as many workers as the cores (at
  // most 16), or as many as ?threads=N asks for. Else the one-thread build.
  function chooseBuild() {
    var isolated = window.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function' &&
                   typeof Atomics === 'object';
    if (!isolated) return {script: 'zorvik.js', threads: 1};
    var cores = Math.min(navigator.hardwareConcurrency || 1, 16);
    var pool = Math.max(cores, 2); // the workers the program loads (platform/web/web.cmake)
    var asked = parseInt(new URLSearchParams(location.search).get('threads'), 10);
    return {script: 'zorvik-mt.js', threads: asked >= 1 && asked <= pool ? asked : cores};
  }
  function load() {
    var note = document.getElementById('build');
    note.textContent = build.script !== 'zorvik.js'
      ? 'The program runs in a worker, its simulations on ' + build.threads +
        (build.threads === 1 ? ' thread.' : ' threads.')
      : 'The program runs on one thread: this browser did not isolate the page ' +
        '(cross-origin), which sharing the work among threads needs.';
    note.classList.toggle('warn', build.script === 'zorvik.js');
    var s = document.createElement('script');
    s.src = build.script;
    s.onload = start;
    // A threaded build that does not load leaves the one-thread build to run.
    s.onerror = function () {
      if (build.script === 'zorvik.js') return;
      build = {script: 'zorvik.js', threads: 1};
      load();
    };
    document.body.appendChild(s);
  }
  // On the first visit the service worker does not yet serve the page: once it has
  // taken over, the page is loaded again through it, once per tab's session.
  var AGAIN = 'zorvik-isolating';
  var reloaded = false;
  try { reloaded = sessionStorage.getItem(AGAIN) === '1'; } catch (e) { reloaded = true; }
  if (build.script === 'zorvik.js' && workers && !navigator.serviceWorker.controller && !reloaded) {
    var gaveUp = setTimeout(load, 4000);
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      clearTimeout(gaveUp);
      try { sessionStorage.setItem(AGAIN, '1'); } catch (e) { load(); return; }
      location.reload();
    });
    registered.catch(function () { clearTimeout(gaveUp); load(); });
  } else {
    load();
  }
  // The browser is asked to keep the stored files once there is one (listFiles).
  function askToKeep() {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persisted().then(function (p) { return p || navigator.storage.persist(); })
      .then(function (granted) {
        if (granted) return;
        notes.persist = 'The browser has not promised to keep them (it refused lasting storage): ' +
                        'download the ones you need.';
        showNotes();
      }).catch(function () {});
  }

  // What the tests read: the program's own cells, as it holds them now.
  return {
    start: start,
    cells: function () {
      return run && run.heap ? Array.from(run.heap.subarray(run.cells, run.cells + CELLS)) : null;
    },
    glyph: function (b) { return glyphs[b]; },
    file: function (name) { return run.storage.read(name); },
    // Resolves when storage holds every change made so far.
    saved: function () { return run.storage ? run.storage.saving() : Promise.resolve(); },
    // For the storage test: a file written as the program writes one (opened, written in
    // pieces, each write saved, closed), and the names the Files list shows.
    writeAsProgram: function (name, pieces) {
      var fs = run.module.FS, f = fs.open(run.storage.dir + '/' + name, 'w+');
      pieces.forEach(function (p) { var b = encoder.encode(p); fs.write(f, b, 0, b.length); });
      fs.close(f);
    },
    ready: function () { return !!run && !!run.storage; },
    // Whether an upload is being read; the [asked, answered] times of the jobs since the
    // last call; how many jobs are under way.
    reading: function () { return !!run && !!run.reading; },
    jobTimes: function () { return jobTimes.splice(0); },
    jobsUnderWay: function () { return jobsUnderWay; },
    running: function () { return !!run && !run.ended; },
    // Which build runs, on how many threads.
    build: function () { return {threaded: build.script !== 'zorvik.js', threads: build.threads}; },
    // For the benchmark: the longest stretch without a turn since the last call, and when
    // the program last began to wait for a key.
    // Sends a key and resolves, with the time it took, when the program next waits.
    keyUntilWait: function (name) {
      return new Promise(function (resolve) {
        var t0 = performance.now();
        waitWatchers.push(function () { resolve(performance.now() - t0); });
        send(name);
      });
    },
    // Resolves, with performance.now(), when the program next waits for a key.
    whenWaits: function () {
      return new Promise(function (resolve) { waitWatchers.push(function () { resolve(performance.now()); }); });
    },
    timing: function () {
      var t = {longestBusy: longestBusy, lastWait: lastWait, turnTime: turnTime, turns: turnCount};
      longestBusy = turnTime = turnCount = 0;
      return t;
    },
    waiting: function () { return !!run && !!run.waiter && !run.input.length && !run.pasted.length; },
    // Pastes text and resolves, with the time it took, when its last key has been taken
    // and the program waits again.
    pasteUntilDone: function (text) {
      return new Promise(function (resolve) {
        var t0 = performance.now();
        idleWatchers.push(function () { resolve(performance.now() - t0); });
        paste(text);
      });
    },
  };
})();
