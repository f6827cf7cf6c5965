// Linked into wendry.js ahead of Emscripten's runtime (--pre-js): the player's files in the
// browser. /save is an IDBFS mount: before main runs, its files are read back from IndexedDB
// (the start waits for them, as it waits for wendry.data); after every save the game calls
// Module.wendrySaveFiles (platform/base/SaveStoreWeb.cpp), which copies the folder back.
// FS.syncfs is asynchronous: a copy asked while one runs is folded into a single next one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('wendry-save-load');
  FS.syncfs(true, function (error) {
    if (error) {
      // The game still runs, with the files of a first start; the page says why.
      console.error('Tirra Wendry: the saved files could not be read from IndexedDB:', error);
      if (Module['wendryStorageFailed']) Module['wendryStorageFailed'](String(error));
    }
    removeRunDependency('wendry-save-load');
  });
});

(function () {
  var running = false;
  var again = false;
  var waiters = [];
  function copy() {
    running = true;
    FS.syncfs(false, function (error) {
      running = false;
      if (error) {
        console.error('Tirra Wendry: the saved files could not be written to IndexedDB:', error);
        if (Module['wendryStorageFailed']) Module['wendryStorageFailed'](String(error));
      }
      if (again) {
        again = false;
        copy();
        return;
      }
      var done = waiters;
      waiters = [];
      done.forEach(function (f) { f(error); });
    });
  }
  // callback (optional) runs once the files are in IndexedDB, for the page and its test.
  Module['wendrySaveFiles'] = function (callback) {
    if (callback) waiters.push(callback);
    if (running) {
      again = true;
    } else {
      copy();
    }
  };
  Module['wendrySaving'] = function () { return running; };
})();
