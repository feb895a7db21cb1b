// Runs inside the generated module before main: the current directory becomes the page's
// browser storage, and every write to it is saved there at once. Module.web (the page's
// object) hears how storage goes.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/zorvik';
  var ENOSPC = 51; // the C library's code for a full disk
  var web = Module['web'];
  var state = {refused: false, busy: null, again: false};
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  FS.chdir(dir);
  ENV['ZORVIK_THREADS'] = '1'; // the one-draw loop on the calling thread
  ENV['TERM'] = 'xterm';

  function refuse(why) {
    if (!state.refused) web.storageRefused(String(why && why.message || why));
    state.refused = true;
  }
  // One save at a time; a write during a save asks for another after it.
  function save() {
    if (state.busy) { state.again = true; return state.busy; }
    state.busy = new Promise(function (resolve) {
      FS.syncfs(false, function (err) {
        if (err) refuse(err);
        state.busy = null;
        if (state.again) { state.again = false; save().then(resolve); } else resolve();
        web.filesChanged();
      });
    });
    return state.busy;
  }
  function ours(path) { return path && path.indexOf(dir + '/') === 0; }
  // Every write and close in the directory is saved; once storage has refused,
  // a write fails as on a full disk, so that the program shows its own failed-write box
  // instead of losing the values silently.
  var write = FS.write, close = FS.close;
  FS.write = function (stream) {
    if (state.refused && ours(stream.path)) throw new FS.ErrnoError(ENOSPC);
    var n = write.apply(FS, arguments);
    if (ours(stream.path)) save();
    return n;
  };
  FS.close = function (stream) {
    var path = stream.path;
    close.apply(FS, arguments);
    if (ours(path) && (stream.flags & 3) !== 0) save(); // opened for writing
  };

  web.storageReady({
    dir: dir,
    saving: function () { return state.busy || Promise.resolve(); },
    save: save,
    list: function () {
      return FS.readdir(dir).filter(function (n) {
        return n[0] !== '.' && FS.isFile(FS.stat(dir + '/' + n).mode);
      }).sort();
    },
    read: function (name) { return FS.readFile(dir + '/' + name); },
    write: function (name, bytes) {
      if (state.refused) return false;
      FS.writeFile(dir + '/' + name, bytes);
      save();
      return true;
    },
    remove: function (name) { FS.unlink(dir + '/' + name); save(); },
  });
  // The program ends (exit) inside a resumed wait: the end is normal, not an error to
  // throw into the page.
  var rewind = Asyncify.doRewind;
  Asyncify.doRewind = function (ptr) {
    try {
      return rewind(ptr);
    } catch (e) {
      if (e instanceof ExitStatus) return 0;
      throw e;
    }
  };
  addRunDependency('zorvik-storage');
  FS.syncfs(true, function (err) {
    if (err) refuse(err);
    removeRunDependency('zorvik-storage');
  });
});
