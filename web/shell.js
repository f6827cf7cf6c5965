// The page's side of the browser build: checks for WebGL 2, loads wendry.js with its progress,
// and shows what the game tells it through the Module object (Emscripten's): its first frame
// (body[data-state]), its end, its error messages (#message, from ErrorReport), and the state of
// the player's files. Also: the sound notice until the first key or click (browsers start audio
// only after one), a hidden tab treated as a lost focus, and the download of the last replay.
'use strict';

(function () {
  var body = document.body;
  var canvas = document.getElementById('canvas');
  var statusText = document.getElementById('status');
  var progress = document.getElementById('progress');
  var message = document.getElementById('message');
  var soundNotice = document.getElementById('sound-notice');
  var downloadButton = document.getElementById('download-replay');

  function setState(state) { body.dataset.state = state; }

  // An error before the first frame means the game could not start: the loading overlay goes.
  function showMessage(text, notFatal) {
    if (!notFatal && body.dataset.state === 'loading') setState('failed');
    message.hidden = false;
    message.textContent = message.textContent ? message.textContent + '\n' + text : text;
  }

  // Without WebGL 2 the game cannot draw at all: say so instead of a blank canvas, and load
  // nothing more.
  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }
  if (!window.WebAssembly || !hasWebGL2()) {
    document.getElementById('loading').hidden = true;
    document.getElementById('no-webgl').hidden = false;
    setState('no-webgl');
    return;
  }

  var Module = {
    canvas: canvas,
    // stdout and stderr go to the console; what the player must see comes through
    // wendryShowMessage.
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // The file packager and the runtime report their progress here: "Downloading data...
    // (loaded/total)" while wendry.data arrives, an empty text once everything is in.
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m && Number(m[2]) > 0) {
        progress.max = Number(m[2]);
        progress.value = Number(m[1]);
        statusText.textContent = 'Loading the game… ' + Math.round(100 * m[1] / m[2]) + ' %';
      } else if (text) {
        statusText.textContent = text.replace('...', '…');
      } else if (body.dataset.state === 'loading') {
        progress.value = progress.max;
        statusText.textContent = 'Starting…';
      }
    },
    monitorRunDependencies: function (left) {
      if (left === 0 && body.dataset.state === 'loading') statusText.textContent = 'Starting…';
    },
    onAbort: function (what) {
      setState('failed');
      showMessage('The game stopped: ' + what);
    },
    wendryRunning: function () {
      setState('running');
      downloadButton.disabled = false;
      if (audioRunning()) soundNotice.hidden = true;
    },
    wendryStopped: function (failed) {
      setState(failed ? 'failed' : 'ended');
      if (!failed) document.getElementById('ended').hidden = false;
    },
    wendryShowMessage: function (text) { showMessage(text); },
    wendryStorageFailed: function (why) {
      showMessage('This browser refused to keep the game\'s files (' + why + '): the high score and ' +
                  'the settings will not outlast this page.', true);
    },
  };
  window.Module = Module;

  // Script errors of the page's own files land on the page too, not only on the console.
  window.addEventListener('error', function (event) {
    if (body.dataset.state === 'running' || body.dataset.state === 'loading')
      showMessage(event.message || 'A script error stopped the game.');
  });

  // Quitting closes SDL's audio context; a resume the browser still had pending for it (SDL's
  // own, started on a key) is then refused. Nothing is wrong: the game has ended.
  window.addEventListener('unhandledrejection', function (event) {
    if (body.dataset.state === 'ended' && event.reason && event.reason.name === 'InvalidStateError')
      event.preventDefault();
  });

  // Sound: SDL's Web Audio context starts suspended until the page gets a key or a click.
  function audioRunning() {
    var sdl = Module.SDL2;
    return !!(sdl && sdl.audioContext && sdl.audioContext.state === 'running');
  }
  function firstGesture() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended')
      sdl.audioContext.resume().catch(function () {});
    soundNotice.hidden = true;
    ['keydown', 'mousedown', 'touchend'].forEach(function (type) {
      window.removeEventListener(type, firstGesture, true);
    });
  }
  ['keydown', 'mousedown', 'touchend'].forEach(function (type) {
    window.addEventListener(type, firstGesture, true);
  });

  // A hidden tab stops the animation frames; the game hears it as a lost focus, as a desktop
  // window that loses the focus, so a game in play pauses (SDL reports a blur of the window).
  // A hidden page may be closed next without the game quitting: it writes what quitting would
  // (the high score, the settings) and they are copied to IndexedDB. Shown again, the page gives
  // the focus back when it has it, so the game does not wait for a focus that was never lost.
  Module.wendryKeepFiles = function () {
    if (Module.calledRun && document.body.dataset.state === 'running') Module.ccall('wendry_keep_files', null);
  };
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      window.dispatchEvent(new FocusEvent('blur'));
      Module.wendryKeepFiles();
    } else if (document.hasFocus()) {
      window.dispatchEvent(new FocusEvent('focus'));
    }
  });

  // The last replay, as the desktop game writes it (wendry --replay plays it).
  downloadButton.addEventListener('click', function () {
    var bytes;
    try {
      bytes = Module.FS.readFile('/save/last.wdj');
    } catch (e) {
      showMessage('No game has been recorded yet in this browser.', true);
      return;
    }
    var url = URL.createObjectURL(new Blob([bytes], { type: 'application/x-tirra-wendry-replay' }));
    var link = document.createElement('a');
    link.href = url;
    link.download = 'last.wdj';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  });

  document.getElementById('play-again').addEventListener('click', function () { location.reload(); });

  var script = document.createElement('script');
  script.src = 'wendry.js';
  script.onerror = function () {
    setState('failed');
    showMessage('wendry.js could not be loaded.');
  };
  document.body.appendChild(script);
})();
