// The page around the game: sizes the canvas to the screen, hands the touches to the
// program, starts the sound on the first touch (browsers keep it silent before one), and
// keeps the save folder in IndexedDB.

(function () {
  'use strict';
  const canvas = document.getElementById('canvas');
  const stage = document.getElementById('stage');
  const message = document.getElementById('message');

  let stopped = false;  // a message that the game cannot run stays up
  function say(text) {
    stopped = true;
    message.textContent = text;
    message.hidden = false;
  }

  Module.canvas = canvas;
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => {
    console.error(text);
    // The program's own one-line reasons for not running.
    if (text.startsWith('fallline:')) say('Fall Line cannot run here: ' + text.slice(9).trim());
  };
  Module.onAbort = (what) => say('Fall Line stopped: ' + what);

  // The canvas's WebGL2 context is made now, while the program downloads (a first context
  // takes a while to start), and the program draws with it (the attributes are those
  // BrowserPlatform asks for).
  const gl = canvas.getContext('webgl2', {
    alpha: false, depth: true, stencil: false, antialias: false,
    powerPreference: 'high-performance',
  });
  if (gl) {
    Module.preinitializedWebGLContext = gl;
  } else {
    Module.noInitialRun = true;
    say('Fall Line needs WebGL2, which this browser does not offer. ' +
        'Try a current browser, or turn hardware acceleration on.');
  }

  // The sound's Web Audio context is made now too, for the same reason; the program's
  // OpenAL takes it when it opens its device.
  const WebAudioContext = window.AudioContext || window.webkitAudioContext;
  if (WebAudioContext && !stopped) {
    let early = null;
    try {
      early = new WebAudioContext();
    } catch {
      early = null;
    }
    if (early) {
      window.AudioContext = function (options) {
        if (early && options === undefined) {
          const context = early;
          early = null;
          return context;
        }
        return new WebAudioContext(options);
      };
    }
  }

  // --- Screen -------------------------------------------------------------------------
  // The game is portrait: on a wide screen it keeps a 9:16 column in the middle. The canvas
  // has the device's pixels up to a long side of kMaxPixels (the game's 720 x 1280 screen;
  // ?max-side=N changes it), and the browser stretches it over the rest: the scene costs
  // its pixels, and a phone at a pixel ratio of 3 would pay 4.3 times as many for little
  // to see.
  const kPortrait = 9 / 16;
  // The share of those pixels per axis the canvas has now (frame pacing, below).
  const kShares = [1, 0.85, 0.7];
  let share = 0;
  const kMaxPixels = Math.max(Number(new URLSearchParams(location.search).get('max-side')) || 1280, 16);
  function fit() {
    const box = stage.getBoundingClientRect();
    const style = getComputedStyle(stage);
    let width = box.width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    let height = box.height - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    if (width / height > kPortrait) width = height * kPortrait;
    width = Math.max(1, Math.floor(width));
    height = Math.max(1, Math.floor(height));
    const ratio = Math.min(window.devicePixelRatio || 1, kMaxPixels / Math.max(width, height)) *
                  kShares[share];
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.width = Math.max(1, Math.round(width * ratio));
    canvas.height = Math.max(1, Math.round(height * ratio));
  }
  function watchPixelRatio() {
    const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', () => { fit(); watchPixelRatio(); }, { once: true });
  }
  fit();
  watchPixelRatio();
  window.addEventListener('resize', fit);
  if (screen.orientation) screen.orientation.addEventListener('change', fit);

  // --- Frame pacing -------------------------------------------------------------------
  // Where the device cannot draw the frames at the canvas's size (a software renderer, a
  // slow phone), the canvas drops to a smaller share of its pixels, a step at a time, and
  // goes back up when frames are quick again; a step up that brings slow frames back waits
  // twice as long before the next try. The size changes only while no finger is down, so
  // no drag sees the screen change under it. ?dynamic=0 keeps the full size.
  const kWindow = 500;              // milliseconds of frames averaged for each decision
  const kSlowFrame = 1000 / 30;      // milliseconds
  const kQuickFrame = 1000 / 50;
  let lastFrame = 0, frames = 0, frameTime = 0;
  let settle = 2;                    // windows left out after a change (and at the start)
  let upWait = 4, upIn = 0, lastStepUp = false;
  function pace(now) {
    requestAnimationFrame(pace);
    if (document.hidden) { lastFrame = 0; return; }
    if (lastFrame) { frameTime += now - lastFrame; ++frames; }
    lastFrame = now;
    if (frameTime < kWindow) return;
    const average = frameTime / frames;
    frames = 0;
    frameTime = 0;
    if (settle > 0) { --settle; return; }
    if (upIn > 0) --upIn;
    if (pointers.size) return;
    if (average > kSlowFrame && share < kShares.length - 1) {
      if (lastStepUp) upWait *= 2;  // the step up brought the slow frames back
      ++share;
      upIn = upWait;
      lastStepUp = false;
    } else if (average < kQuickFrame && share > 0 && upIn === 0) {
      --share;
      lastStepUp = true;
    } else {
      if (average <= kSlowFrame) lastStepUp = false;
      return;
    }
    settle = 1;
    fit();
  }
  function startPacing() {
    if (new URLSearchParams(location.search).get('dynamic') !== '0') requestAnimationFrame(pace);
  }

  // --- Touches ------------------------------------------------------------------------
  // Browser pointer ids become the program's: the mouse is 0, fingers the lowest free id
  // from 1, as in the desktop window.
  const kDown = 0, kUp = 1, kDrag = 2;
  const pointers = new Map();  // browser pointerId -> program id
  function send(action, id, event) {
    const send = Module['_fallline_web_pointer'];
    if (!send || !runtimeStarted) return;
    const r = canvas.getBoundingClientRect();
    const x = (event.clientX - r.left) * canvas.width / r.width;
    const y = (r.bottom - event.clientY) * canvas.height / r.height;
    send(action, id, x, y);
  }
  function freeId(event) {
    if (event.pointerType === 'mouse') return 0;
    const used = new Set(pointers.values());
    let id = 1;
    while (used.has(id)) ++id;
    return id;
  }
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    startSound();
    if (pointers.has(event.pointerId) || (event.pointerType === 'mouse' && event.button !== 0)) return;
    const id = freeId(event);
    pointers.set(event.pointerId, id);
    canvas.setPointerCapture(event.pointerId);
    send(kDown, id, event);
  });
  canvas.addEventListener('pointermove', (event) => {
    const id = pointers.get(event.pointerId);
    if (id !== undefined) send(kDrag, id, event);
  });
  function release(event) {
    const id = pointers.get(event.pointerId);
    if (id === undefined) return;
    pointers.delete(event.pointerId);
    send(kUp, id, event);
  }
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('lostpointercapture', release);
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // --- Keys ---------------------------------------------------------------------------
  // Keys by the program's names (engine/platform/Key.h); the rest stay the browser's.
  const kKeyNames = {
    ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up', ArrowDown: 'Down', ' ': 'Space',
    Enter: 'Return', Escape: 'Escape', Backspace: 'Backspace', Tab: 'Tab',
  };
  function keyName(event) {
    if (kKeyNames[event.key]) return kKeyNames[event.key];
    return /^[a-zA-Z0-9]$/.test(event.key) ? event.key.toUpperCase() : null;
  }
  const heldKeys = new Set();
  function key(down, name) {
    if (!runtimeStarted || !Module['_fallline_web_key']) return;
    if (down) heldKeys.add(name); else heldKeys.delete(name);
    Module.ccall('fallline_web_key', null, ['number', 'string'], [down ? 1 : 0, name]);
  }
  function sendKey(down, event) {
    const name = keyName(event);
    if (!name || event.repeat || event.ctrlKey || event.metaKey || event.altKey) return;
    event.preventDefault();  // arrows and space would scroll the page
    if (down !== heldKeys.has(name)) key(down, name);
  }
  // A key held while the page loses the keyboard never reports its release.
  function releaseKeys() {
    for (const name of Array.from(heldKeys)) key(false, name);
  }
  window.addEventListener('keydown', (event) => sendKey(true, event));
  window.addEventListener('keyup', (event) => sendKey(false, event));
  window.addEventListener('blur', releaseKeys);

  // --- Sound --------------------------------------------------------------------------
  // OpenAL plays through Web Audio contexts, which start suspended until a touch.
  function startSound() {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (const key in AL.contexts) {
      const context = AL.contexts[key];
      if (context && context.audioCtx && context.audioCtx.state !== 'running') context.audioCtx.resume();
    }
  }
  window.addEventListener('touchend', startSound, { passive: true });
  window.addEventListener('keydown', startSound);

  // --- Saved progress -----------------------------------------------------------------
  // The store's file lives in /save, a folder kept in IndexedDB: loaded before main runs,
  // copied back after each committed change and when the page is hidden.
  let persisting = false;
  let persistAgain = false;
  Module.falllinePersist = function () {
    if (persisting) { persistAgain = true; return; }
    persisting = true;
    FS.syncfs(false, (error) => {
      persisting = false;
      if (error) console.warn('Fall Line: progress could not be saved:', error);
      if (persistAgain) { persistAgain = false; Module.falllinePersist(); }
    });
  };
  // True once every change so far is in IndexedDB (the browser tests wait for it).
  Module.falllineSaved = () => !persisting && !persistAgain;
  function pageHidden() {
    releaseKeys();
    for (const id of pointers.values()) {
      if (Module['_fallline_web_pointer'] && runtimeStarted) Module['_fallline_web_pointer'](kUp, id, 0, 0);
    }
    pointers.clear();
    if (Module['_fallline_web_page_hidden'] && runtimeStarted) Module['_fallline_web_page_hidden']();
  }
  document.addEventListener('visibilitychange', () => { if (document.hidden) pageHidden(); });
  window.addEventListener('pagehide', pageHidden);

  let runtimeStarted = false;
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    FS.mkdir('/save');
    FS.mount(IDBFS, {}, '/save');
    addRunDependency('fallline-save');
    FS.syncfs(true, (error) => {
      if (error) console.warn('Fall Line: no saved progress could be read:', error);
      removeRunDependency('fallline-save');
    });
  });
  Module.onRuntimeInitialized = () => {
    runtimeStarted = true;
    startPacing();
    if (!stopped) message.hidden = true;
  };

  // Page address options: ?autopilot lets the built-in player ride, ?seed=N seeds the run.
  const query = new URLSearchParams(location.search);
  Module.arguments = ['--content', '/content', '--save', '/save/progress.db'];
  if (query.has('autopilot')) Module.arguments.push('--autopilot');
  if (query.get('seed')) Module.arguments.push('--seed', query.get('seed'));
  if (query.get('render-scale')) Module.arguments.push('--render-scale', query.get('render-scale'));
})();
