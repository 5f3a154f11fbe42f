// The page around the client's canvas: its size on the screen, the pointer, the keyboard and the
// browser's Back, and one client frame per animation frame.
'use strict';

var LAYOUT_WIDTH = 390;
var LAYOUT_HEIGHT = 844;

// The module runs a worker thread over shared memory, which a browser gives only to a page served
// cross-origin isolated; anywhere else it cannot start, and says why.
if (!self.crossOriginIsolated) {
  console.error('ERROR The page is not cross-origin isolated (serve it with the devserver\'s ' +
    '--web-threads): the client cannot start');
}

var Module = {
  onClientReady: function () {
    var fonts = Promise.all([document.fonts.load('16px "DejaVu Sans"'),
      document.fonts.load('bold 16px "DejaVu Sans"')]).catch(function () {});
    var store = RorizarSealedStore.open().catch(function (e) {
      console.error('ERROR The preference store cannot be opened: ' + (e && e.message || e));
      return null;
    });
    Promise.all([store, fonts]).then(function (ready) { startClient(ready[0]); });
  },
};

function passText(text) {
  var size = Module.lengthBytesUTF8(text) + 1;
  var ptr = Module._malloc(size);
  Module.stringToUTF8(text, ptr, size);
  return ptr;
}

// The canvas keeps the layout's proportions inside the window, at the device's own pixels.
function canvasSize() {
  var cssWidth = Math.min(window.innerWidth, window.innerHeight * LAYOUT_WIDTH / LAYOUT_HEIGHT);
  var cssHeight = cssWidth * LAYOUT_HEIGHT / LAYOUT_WIDTH;
  var ratio = window.devicePixelRatio || 1;
  var canvas = document.getElementById('client');
  canvas.style.width = cssWidth + 'px';
  canvas.style.height = cssHeight + 'px';
  return { width: Math.round(cssWidth * ratio), height: Math.round(cssHeight * ratio), ratio: ratio };
}

function passBytes(bytes) {
  var ptr = Module._malloc(Math.max(1, bytes.length));
  // Not Module.HEAPU8: with threads the memory may have grown on the worker since it was taken.
  Module.writeArrayToMemory(bytes, ptr);
  return ptr;
}

function startClient(store) {
  Module.rorizarStore = store;
  var params = new URLSearchParams(window.location.search);
  // The service is the page's own origin: the client never sends a session to another one.
  var settings = 'servAddress=' + window.location.origin;
  var lang = params.get('lang');
  var language = lang === 'en' ? 'English' : lang === 'ru' ? 'Russian' : '';
  var plain = store ? store.plain : new Uint8Array(0);
  if (store && store.setAside) console.warn('WARNING The stored preferences did not open; set aside');
  if (!Module._rorizar_start(passText(settings), passText(language), passBytes(plain),
                             plain.length)) {
    document.body.textContent = 'The client cannot start; see the console.';
    return;
  }
  var canvas = document.getElementById('client');
  var size = canvasSize();
  window.addEventListener('resize', function () { size = canvasSize(); });

  function point(event) {
    var box = canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * size.width / box.width,
            (event.clientY - box.top) * size.height / box.height];
  }
  // The first finger (or the mouse) is the pointer the client follows; a second one makes a
  // pinch, which zooms the map under the fingers' middle one level for each doubling (or halving)
  // of their distance.
  var primary = null;
  var pinch = null;
  var others = new Map();
  function distance(a, b) { return Math.hypot(a[0] - b[0], a[1] - b[1]); }
  canvas.addEventListener('pointerdown', function (event) {
    canvas.setPointerCapture(event.pointerId);
    var p = point(event);
    event.preventDefault();
    if (primary === null) {
      primary = { id: event.pointerId, at: p };
      Module._rorizar_pointer(0, p[0], p[1]);
      return;
    }
    others.set(event.pointerId, p);
    if (others.size === 1) pinch = { start: distance(primary.at, p), steps: 0 };
  });
  canvas.addEventListener('pointermove', function (event) {
    var p = point(event);
    if (primary !== null && event.pointerId === primary.id) {
      primary.at = p;
      Module._rorizar_pointer(1, p[0], p[1]);
    } else if (others.has(event.pointerId)) {
      others.set(event.pointerId, p);
    } else {
      return;
    }
    if (pinch && primary !== null && others.size > 0 && pinch.start > 0) {
      var second = others.values().next().value;
      var levels = Math.round(Math.log2(distance(primary.at, second) / pinch.start));
      if (levels !== pinch.steps) {
        var middle = [(primary.at[0] + second[0]) / 2, (primary.at[1] + second[1]) / 2];
        Module._rorizar_pinch(middle[0], middle[1], pinch.steps - levels);
        pinch.steps = levels;
      }
    }
  });
  function up(event) {
    if (others.delete(event.pointerId)) {
      if (others.size === 0) pinch = null;
      return;
    }
    if (primary === null || event.pointerId !== primary.id) return;
    primary = null;
    var p = point(event);
    Module._rorizar_pointer(2, p[0], p[1]);
  }
  canvas.addEventListener('pointerup', up);
  canvas.addEventListener('pointercancel', up);
  canvas.addEventListener('wheel', function (event) {
    var p = point(event);
    Module._rorizar_wheel(p[0], p[1], event.deltaY / 48);
    event.preventDefault();
  }, { passive: false });

  var editKeys = { Backspace: 0, Delete: 1, ArrowLeft: 2, ArrowRight: 3, Home: 4, End: 5, Enter: 6 };
  window.addEventListener('keydown', function (event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    // The focused field's own <input> takes its keys itself.
    if (event.target && event.target.id === 'client-field') return;
    if (event.key === 'Escape') {
      Module._rorizar_back();
    } else if (event.key in editKeys) {
      Module._rorizar_edit(editKeys[event.key]);
    } else if (event.key.length === 1 || [...event.key].length === 1) {
      Module._rorizar_text(passText(event.key));
    } else {
      return;
    }
    event.preventDefault();
  });

  // Back leaves the entry the page keeps on top of the history: it is the client's back key,
  // and the entry is put back so that the next Back is the client's too.
  history.pushState({ client: true }, '');
  window.addEventListener('popstate', function () {
    Module._rorizar_back();
    history.pushState({ client: true }, '');
  });

  // Support reads the client's recent log lines (masked as they were written) from the console.
  window.rorizarLog = function () {
    var ptr = Module._rorizar_log_ring();
    var text = Module.UTF8ToString(ptr);
    Module._free(ptr);
    return text;
  };

  // Back from another tab or app, or the screen unlocked: the client takes up what it left, as
  // it does when its desktop window comes back. Several events may come for one return; only the
  // first after the page was hidden counts.
  var away = document.visibilityState === 'hidden';
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') {
      away = true;
    } else if (away) {
      away = false;
      Module._rorizar_returned_to_front();
    }
  });

  function frame() {
    Module._rorizar_frame(size.width, size.height);
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
}
