// The page around the program: draws the program's text page into #screen, sends the
// keys as the bytes a terminal sends (the program decodes them as the terminal build
// does), lists the files kept in browser storage, and starts the program again after it
// has ended. The program calls in through `web` (platform/web/plat_web.cpp).
'use strict';

var zorvik = (function () {
  var ROWS = 25, COLS = 80, CELLS = ROWS * COLS;
  // Base metrics of DejaVu Sans Mono, in em: the advance and the ascent plus descent.
  var ADVANCE = 0.6021, HEIGHT = 1.1641;

  // Keys the program takes, as an xterm sends them. Everything else stays the browser's.
  var KEYS = {
    Enter: '\r', Escape: '\x1b', Backspace: '\x7f', Tab: '\t', Delete: '\x1b[3~',
    Insert: '\x1b[2~', Home: '\x1b[H', End: '\x1b[F', PageUp: '\x1b[5~', PageDown: '\x1b[6~',
    ArrowUp: '\x1b[A', ArrowDown: '\x1b[B', ArrowRight: '\x1b[C', ArrowLeft: '\x1b[D',
    F1: '\x1bOP', F2: '\x1bOQ', F3: '\x1bOR', F4: '\x1bOS', F5: '\x1b[15~', F6: '\x1b[17~',
    F7: '\x1b[18~', F8: '\x1b[19~', F9: '\x1b[20~', F10: '\x1b[21~', 'Ctrl-C': '\x03',
  };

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
  var cursor = document.createElement('div');
  var status = document.getElementById('status');
  var files = document.getElementById('files');
  var upload = document.getElementById('upload');
  var restart = document.getElementById('restart');
  var cells = [];                           // the 2000 cell spans
  var drawn = new Int32Array(CELLS).fill(-1); // the cell value each span shows
  var glyphs = [];                          // CP437 byte to its character
  var encoder = new TextEncoder();
  var channel = new MessageChannel();
  var turns = [];                           // resolvers of yieldTurn, in order
  channel.port1.onmessage = function () { turns.shift()(); };

  var run = null; // the running program: {heap, cells, input, waiter, storage, ended}
  var busySince = null; // performance.now() when the program last got the thread back
  var longestBusy = 0;  // the longest stretch it kept the thread between two turns, ms
  var lastWait = 0;     // performance.now() when the program last began to wait for a key
  var turnTime = 0, turnCount = 0; // time spent in the browser's turns, and their number
  var waitWatchers = [];           // called when the program next waits for a key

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

  // Whole pixels per cell, the largest that fits the window, so that box lines join.
  function fit() {
    var side = window.innerWidth >= 1000 ? 330 : 0; // the file list beside the screen
    var w = Math.floor(Math.min((window.innerWidth - side - 40) / COLS,
                                (window.innerHeight - 90) / (ROWS * HEIGHT / ADVANCE)));
    if (w < 6) w = 6;
    // A font a little larger than the cell, so that line glyphs overlap rather than gap.
    var fs = (w + 0.4) / ADVANCE;
    var h = Math.floor(fs * HEIGHT);
    var st = document.documentElement.style;
    st.setProperty('--cw', w + 'px');
    st.setProperty('--ch', h + 'px');
    st.setProperty('--fs', fs.toFixed(2) + 'px');
    drawnGlyphs(w, h);
  }
  window.addEventListener('resize', fit);
  fit();

  function say(text) { status.textContent = text; }

  function send(name) {
    if (!run || run.ended) return;
    run.input.push(encoder.encode(name.length === 1 ? name : KEYS[name]));
    if (run.waiter) { var w = run.waiter; run.waiter = null; busySince = performance.now(); w(); }
  }

  // The bytes of a key event, or null when the browser keeps the key.
  function keyName(e) {
    if (e.metaKey) return null;
    if (e.ctrlKey && !e.altKey) return (e.key === 'c' || e.key === 'C') ? 'Ctrl-C' : null;
    if (e.altKey) return null;
    if (KEYS[e.key] !== undefined && e.key !== 'Ctrl-C') return e.key;
    if (e.key.length === 1) return e.key;
    return null;
  }

  document.addEventListener('keydown', function (e) {
    if (e.target === upload || e.isComposing) return;
    var name = keyName(e);
    if (name === null) return;
    e.preventDefault();
    send(name);
  });
  document.getElementById('keys').addEventListener('click', function (e) {
    var key = e.target.getAttribute && e.target.getAttribute('data-key');
    if (key) { send(key); screen.focus(); }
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
    if (run.waiter) { var w = run.waiter; run.waiter = null; busySince = performance.now(); w(); }
  }
  screen.addEventListener('click', sendPointer);

  // ==== Files ====
  function listFiles() {
    if (!run || !run.storage) return;
    var names = run.storage.list();
    files.textContent = '';
    names.forEach(function (name) {
      var li = document.createElement('li');
      var a = document.createElement('a');
      a.textContent = name;
      a.download = name;
      a.href = '#';
      // The link is made when asked for, so that it holds what the file holds now.
      var url = null;
      a.addEventListener('click', function () {
        var blob = new Blob([run.storage.read(name)], {type: 'application/octet-stream'});
        if (url) URL.revokeObjectURL(url);
        a.href = url = URL.createObjectURL(blob);
      });
      var del = document.createElement('button');
      del.type = 'button';
      del.textContent = 'Delete';
      del.setAttribute('aria-label', 'Delete ' + name);
      del.addEventListener('click', function () {
        run.storage.remove(name);
        listFiles();
      });
      li.appendChild(a);
      li.appendChild(del);
      files.appendChild(li);
    });
  }

  upload.addEventListener('change', function () {
    var file = upload.files[0];
    upload.value = '';
    if (!file || !run || !run.storage) return;
    if (!/\.dat$/i.test(file.name) || /[\/\\]/.test(file.name)) {
      say('Only .dat files can be uploaded: ' + file.name + ' is not one.');
      return;
    }
    file.arrayBuffer().then(function (buf) {
      if (!run.storage.write(file.name, new Uint8Array(buf))) {
        say('The browser refuses to store files here: ' + file.name + ' was not kept.');
        return;
      }
      say(file.name + ' stored.');
      listFiles();
    });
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

  function hooks() {
    return {
      open: function (heap32, cellsAt, glyphsAt) {
        for (var i = 0; i < 256; i++) glyphs[i] = String.fromCodePoint(heap32[(glyphsAt >> 2) + i]);
        run.cells = cellsAt >> 1;
        drawn.fill(-1);
      },
      // While the program computes, its page reaches the DOM in an animation frame at
      // most every LIVE_GAP ms: each frame drawn costs the computation milliseconds. The
      // program waiting for a key has its page there at once.
      draw: function (heap16, row, col, shown) {
        run.heap = heap16;
        pending = [heap16, row, col, shown];
        if (!frameAsked && performance.now() - lastPaint >= LIVE_GAP) {
          frameAsked = true;
          requestAnimationFrame(function () { frameAsked = false; paint(); });
        }
      },
      takeInput: function (heap8, at, len) {
        if (!run.input.length) return 0;
        var b = run.input.shift();
        var n = Math.min(len, b.length);
        heap8.set(b.subarray(0, n), at);
        return n;
      },
      waitInput: function () {
        paint();
        busySince = null;
        lastWait = performance.now();
        waitWatchers.splice(0).forEach(function (f) { f(); });
        var saving = run.storage ? run.storage.saving() : Promise.resolve();
        if (run.input.length) return saving;
        return saving.then(function () {
          if (run.input.length) return;
          return new Promise(function (resolve) { run.waiter = resolve; });
        });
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
        try {
          var ac = run.audio || (run.audio = new AudioContext());
          var o = ac.createOscillator(), g = ac.createGain();
          o.frequency.value = 800;
          g.gain.value = 0.05;
          o.connect(g);
          g.connect(ac.destination);
          o.start();
          o.stop(ac.currentTime + 0.1);
        } catch (e) { /* no sound: the program goes on */ }
      },
      close: paint,
      storageRefused: function (why) {
        say('The browser refuses to store files for this page (' + why + '): files written ' +
            'from now on cannot be kept, and the program says so when it writes.');
      },
      filesChanged: listFiles,
    };
  }

  function ended(text) {
    if (!run || run.ended) return;
    run.ended = true;
    cursor.hidden = true;
    say(text);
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
    var web = hooks();
    run = {heap: null, cells: 0, input: [], waiter: null, storage: null, ended: false, web: web};
    var mine = run;
    web.storageReady = function (storage) { mine.storage = storage; listFiles(); };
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

  // What the tests read: the program's own cells, as it holds them now.
  return {
    start: start,
    cells: function () {
      return run && run.heap ? Array.from(run.heap.subarray(run.cells, run.cells + CELLS)) : null;
    },
    glyph: function (b) { return glyphs[b]; },
    running: function () { return !!run && !run.ended; },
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
    timing: function () {
      var t = {longestBusy: longestBusy, lastWait: lastWait, turnTime: turnTime, turns: turnCount};
      longestBusy = turnTime = turnCount = 0;
      return t;
    },
    waiting: function () { return !!run && !!run.waiter && !run.input.length; },
  };
})();

function zorvikStart() { zorvik.start(); }
