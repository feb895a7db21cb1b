// Runs inside the generated module before main: the current directory holds the page's
// files, each kept as its own record of the browser's storage (IndexedDB), and every write
// to it is saved there at once. Module.web (the page's object) hears how storage goes.
//
// Several tabs share the records: every save happens under one lock across the tabs
// (Web Locks), takes in what other tabs stored meanwhile, and tells them what it changed
// (BroadcastChannel), so that their lists follow at once. A tab writes only the files it
// changed and deletes only the ones it deleted: no file is lost to another tab's copy.
// The threaded build's program leaves work for the page's thread (the file system's
// calls) with a worker's message, which the browser may hand over a frame later only;
// each such message also moves a shared word (platform/web/plat_web.cpp) that the page
// waits on (page.js), so that it takes the work at once.
if (typeof __emscripten_notify_thread_queue === 'function') {
  var notifyQueue = __emscripten_notify_thread_queue;
  __emscripten_notify_thread_queue = function (target, main) {
    var told = notifyQueue(target, main), word = Module['webCalls'];
    if (ENVIRONMENT_IS_PTHREAD && target == main && word) {
      var words = new Int32Array(wasmMemory.buffer);
      Atomics.add(words, word >> 2, 1);
      Atomics.notify(words, word >> 2);
    }
    return told;
  };
}

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/zorvik';
  var ENOSPC = 51; // the C library's code for a full disk
  var web = Module['web'];
  var DB = 'zorvik-files', STORE = 'files', LOCK = 'zorvik-storage';
  // refused: storage said no, writes fail; visit: no IndexedDB, files live for the visit.
  var state = {db: null, refused: false, visit: false, busy: null, again: false, adopting: false};
  var known = new Map(); // name -> the bytes the records hold for it, as last seen
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(DB) : null;
  FS.mkdir(dir);
  FS.chdir(dir);
  // The threaded build's count is the page's. The one-thread build asks for two: no
  // thread can start there, so the block engine works every block out on this one, and
  // it runs faster under ASYNCIFY than the one-draw loop, whose every tick may suspend.
  // The counts are the same either way.
  ENV['ZORVIK_THREADS'] = String(typeof Asyncify !== 'undefined' ? 2 : web.threads || 1);
  if (web.seed) ENV['ZORVIK_SEED'] = String(web.seed);
  ENV['TERM'] = 'xterm';

  function refuse(why) {
    if (!state.refused) web.storageRefused(String(why && why.message || why));
    state.refused = true;
  }
  // fn runs while no other tab of the page changes the records.
  function underLock(fn) {
    return navigator.locks ? navigator.locks.request(LOCK, fn) : fn();
  }
  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  function names() {
    return FS.readdir(dir).filter(function (n) {
      return n[0] !== '.' && FS.isFile(FS.stat(dir + '/' + n).mode);
    }).sort();
  }
  function done(req) {
    return new Promise(function (resolve, reject) {
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { reject(req.error); };
    });
  }
  function finished(tx) {
    return new Promise(function (resolve, reject) {
      tx.oncomplete = function () { resolve(); };
      tx.onerror = tx.onabort = function () { reject(tx.error || new Error('storage aborted')); };
    });
  }
  // What storage holds for name (its bytes, or undefined for none) into the directory,
  // unless this tab has changed the file since it last saved: written, created or
  // deleted it (its own save, which follows, is the newer one).
  function adopt(name, bytes) {
    var path = dir + '/' + name;
    var here = names().indexOf(name) >= 0 ? FS.readFile(path) : null;
    var pending = here ? !(known.has(name) && same(here, known.get(name))) : known.has(name);
    if (pending) return;
    state.adopting = true;
    try {
      if (bytes === undefined) { if (here) FS.unlink(path); known.delete(name); }
      else { FS.writeFile(path, bytes); known.set(name, bytes); }
    } finally { state.adopting = false; }
  }

  // One save: under the lock, the records of the files changed or deleted here since the
  // last save are written, and the files other tabs stored that this tab has not seen are
  // taken in. The other tabs hear the names as the transaction begins.
  function sync() {
    var here = names(), changed = [], gone = [];
    var bytes = new Map();
    here.forEach(function (n) {
      var b = FS.readFile(dir + '/' + n);
      if (!same(b, known.get(n))) { changed.push(n); bytes.set(n, b); }
    });
    known.forEach(function (b, n) { if (here.indexOf(n) < 0) gone.push(n); });
    return underLock(function () {
      var tx = state.db.transaction(STORE, 'readwrite'), files = tx.objectStore(STORE);
      var ended = finished(tx), fresh = [];
      changed.forEach(function (n) { files.put({bytes: bytes.get(n), time: Date.now()}, n); });
      gone.forEach(function (n) { files.delete(n); });
      // The other tabs hear the names now, not once it has committed: a tab closed in
      // between would leave them unaware. They read under the lock, so once this save
      // is over (or its tab gone): what it left, committed or not.
      if (channel && (changed.length || gone.length)) channel.postMessage({changed: changed, gone: gone});
      done(files.getAllKeys()).then(function (keys) {
        keys.forEach(function (n) {
          if (!known.has(n) && gone.indexOf(n) < 0 && here.indexOf(n) < 0)
            done(files.get(n)).then(function (rec) { if (rec) fresh.push([n, rec.bytes]); });
        });
      });
      return ended.then(function () {
        changed.forEach(function (n) { known.set(n, bytes.get(n)); });
        gone.forEach(function (n) { known.delete(n); });
        fresh.forEach(function (f) { adopt(f[0], f[1]); });
      });
    });
  }

  // One save at a time; a write during a save asks for another after it.
  function save() {
    if (state.visit) {
      // Without storage the page keeps the files, for the next start of this visit.
      web.visitFiles.clear();
      names().forEach(function (n) { web.visitFiles.set(n, FS.readFile(dir + '/' + n)); });
      web.filesChanged();
      return Promise.resolve();
    }
    if (!state.db) return Promise.resolve();
    if (state.busy) { state.again = true; return state.busy; }
    state.busy = sync().catch(refuse).then(function () {
      state.busy = null;
      web.filesChanged();
      if (state.again) { state.again = false; return save(); }
    });
    return state.busy;
  }

  // What another tab saved reaches this directory and the page's list: for each name it
  // changed or deleted, what storage holds once its save is over (a later save may have
  // changed it again). One message at a time, so that an older reading never lands after
  // a newer one.
  var inbox = Promise.resolve();
  function takeIn(msg) {
    if (!state.db) return Promise.resolve();
    var got = [];
    return underLock(function () {
      var tx = state.db.transaction(STORE, 'readonly'), files = tx.objectStore(STORE);
      msg.changed.concat(msg.gone).forEach(function (n) {
        done(files.get(n)).then(function (rec) { got.push([n, rec ? rec.bytes : undefined]); });
      });
      return finished(tx);
    }).then(function () {
      got.forEach(function (g) { adopt(g[0], g[1]); });
      web.filesChanged();
    });
  }
  if (channel) channel.onmessage = function (e) {
    inbox = inbox.then(function () { return takeIn(e.data); }).catch(function () {});
  };

  function ours(path) { return path && path.indexOf(dir + '/') === 0; }
  // Every write and close in the directory is saved; once storage has refused, a write
  // fails as on a full disk, so that the program shows its own failed-write box instead
  // of losing the values silently.
  // A stored file opened by the program to be written (it writes a file anew, from its
  // start): the page says so.
  var open = FS.open;
  FS.open = function (path, flags) {
    var f = typeof flags === 'string' ? FS.modeStringToFlags(flags) : flags;
    var full = typeof path === 'string' && path[0] !== '/' ? FS.cwd() + '/' + path : path;
    var name = typeof full === 'string' && ours(full) ? full.slice(dir.length + 1) : null;
    if (name && (f & 3) !== 0 && !state.adopting && !web.pageWrites && known.has(name) &&
        web.overwriting) web.overwriting(name);
    return open.apply(FS, arguments);
  };
  var write = FS.write, close = FS.close;
  FS.write = function (stream) {
    if (state.refused && ours(stream.path)) throw new FS.ErrnoError(ENOSPC);
    var n = write.apply(FS, arguments);
    if (ours(stream.path) && !state.adopting) save();
    return n;
  };
  FS.close = function (stream) {
    var path = stream.path;
    close.apply(FS, arguments);
    if (ours(path) && (stream.flags & 3) !== 0 && !state.adopting) save(); // opened for writing
  };

  web.module = Module;
  web.storageReady({
    dir: dir,
    saving: function () { return state.busy || Promise.resolve(); },
    save: save,
    list: names,
    read: function (name) { return FS.readFile(dir + '/' + name); },
    write: function (name, bytes) {
      if (state.refused) return false;
      web.pageWrites = true;
      try { FS.writeFile(dir + '/' + name, bytes); } finally { web.pageWrites = false; }
      save();
      return true;
    },
    remove: function (name) { FS.unlink(dir + '/' + name); save(); },
  });
  // The program ends (exit) inside a resumed wait: the end is normal, not an error to
  // throw into the page.
  if (typeof Asyncify !== 'undefined') {
    var rewind = Asyncify.doRewind;
    Asyncify.doRewind = function (ptr) {
      try {
        return rewind(ptr);
      } catch (e) {
        if (e instanceof ExitStatus) return 0;
        throw e;
      }
    };
  }

  // The files of an earlier version of the page, kept as one mirror of the directory,
  // become records once, when there are no records yet; the mirror is dropped then.
  function oldFiles() {
    var listed = indexedDB.databases ? indexedDB.databases() : Promise.resolve([]);
    return listed.then(function (dbs) {
      if (!dbs.some(function (d) { return d.name === dir; })) return [];
      return new Promise(function (resolve) {
        var req = indexedDB.open(dir);
        req.onerror = function () { resolve([]); };
        req.onsuccess = function () {
          var old = req.result, out = [];
          if (!old.objectStoreNames.contains('FILE_DATA')) { old.close(); resolve([]); return; }
          var tx = old.transaction('FILE_DATA', 'readonly'), files = tx.objectStore('FILE_DATA');
          files.openCursor().onsuccess = function (e) {
            var c = e.target.result;
            if (!c) return;
            var name = String(c.key).slice(dir.length + 1);
            if (c.value && c.value.contents && name && name.indexOf('/') < 0) out.push([name, c.value.contents]);
            c.continue();
          };
          tx.oncomplete = function () { old.close(); resolve(out); };
          tx.onerror = function () { old.close(); resolve([]); };
        };
      });
    }).catch(function () { return []; });
  }

  // The records into the directory before main starts.
  function load() {
    return new Promise(function (resolve, reject) {
      var req = indexedDB.open(DB, 1);
      req.onupgradeneeded = function () { req.result.createObjectStore(STORE); };
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { reject(req.error); };
      req.onblocked = function () { reject(new Error('storage blocked')); };
    }).then(function (db) {
      state.db = db;
      return underLock(function () {
        var tx = db.transaction(STORE, 'readonly'), files = tx.objectStore(STORE);
        var keys = done(files.getAllKeys()), recs = done(files.getAll());
        return finished(tx).then(function () { return Promise.all([keys, recs]); });
      });
    }).then(function (r) {
      r[0].forEach(function (n, i) { FS.writeFile(dir + '/' + n, r[1][i].bytes); known.set(n, r[1][i].bytes); });
      if (r[0].length) return;
      return oldFiles().then(function (files) {
        if (!files.length) return;
        files.forEach(function (f) { FS.writeFile(dir + '/' + f[0], f[1]); });
        return sync().then(function () { indexedDB.deleteDatabase(dir); });
      });
    });
  }

  addRunDependency('zorvik-storage');
  var opened;
  try {
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      state.visit = true;
      Array.from(web.visitFiles).forEach(function (f) { FS.writeFile(dir + '/' + f[0], f[1]); });
      web.storageVisitOnly();
      opened = Promise.resolve();
    } else {
      opened = load().catch(refuse);
    }
  } catch (e) {
    refuse(e);
    opened = Promise.resolve();
  }
  // The page lists the files loaded before the program shows its first screen.
  opened.then(function () { web.filesChanged(); removeRunDependency('zorvik-storage'); });
});
