// The test build's script hook (src/app/web/script_hook.cpp). The page's own code, or a test
// driving the page, calls rorizarScript.run(address): the script is fetched from the client's
// own origin only (an address of any other origin, or a redirect, is refused) and played in the
// client, one step per frame. The promise tells how it ended, with the lines the script reported
// and the PNG pictures of its shots. Only the test build links this file; nothing in it listens
// to messages or reads the page's address.
mergeInto(LibraryManager.library, {
  $RorizarScriptHook: {
    finish: null,
    shots: [],
    text: function (value) {
      var size = lengthBytesUTF8(value) + 1;
      var ptr = _malloc(size);
      stringToUTF8(value, ptr, size);
      return ptr;
    },
    frame: function () {
      var frames = document.querySelectorAll('iframe.client-page');
      for (var i = frames.length - 1; i >= 0; --i) {
        if (frames[i].style.display !== 'none') return frames[i];
      }
      return null;
    },
    framed: function (read) {
      var frame = RorizarScriptHook.frame();
      var value = '';
      try {
        if (frame) value = read(frame.contentWindow) || '';
      } catch (e) {
        // Not of this origin: nothing of it is read.
      }
      return RorizarScriptHook.text(String(value));
    },
  },
  rorizar_script_hook_install__deps: ['$RorizarScriptHook'],
  rorizar_script_hook_install: function () {
    window.rorizarScript = Object.freeze({
      run: function (address) {
        if (RorizarScriptHook.finish) return Promise.reject(new Error('a script is running'));
        var url;
        try {
          url = new URL(String(address), window.location.href);
        } catch (e) {
          return Promise.reject(new Error('not an address: ' + address));
        }
        if (url.origin !== window.location.origin) {
          return Promise.reject(new Error('a script comes from the client\'s own origin only'));
        }
        return fetch(url.href, { redirect: 'error', credentials: 'same-origin', cache: 'no-store' })
          .then(function (response) {
            if (!response.ok) throw new Error(url.pathname + ' answered ' + response.status);
            return response.text();
          }).then(function (script) {
            return new Promise(function (resolve) {
              RorizarScriptHook.finish = resolve;
              RorizarScriptHook.shots = [];
              _rorizar_script_start(RorizarScriptHook.text(url.pathname),
                RorizarScriptHook.text(script));
            });
          });
      },
    });
  },
  rorizar_script_ended__deps: ['$RorizarScriptHook'],
  rorizar_script_ended: function (kind, line, message, report) {
    var finish = RorizarScriptHook.finish;
    RorizarScriptHook.finish = null;
    if (!finish) return;
    finish({
      outcome: ['passed', 'failed', 'quit'][kind] || 'failed',
      line: line,
      message: UTF8ToString(message),
      report: UTF8ToString(report),
      shots: RorizarScriptHook.shots,
    });
  },
  rorizar_script_shot__deps: ['$RorizarScriptHook'],
  rorizar_script_shot: function (name) {
    var canvas = document.getElementById('client');
    if (!canvas) return 0;
    var png = canvas.toDataURL('image/png');
    if (png.indexOf('data:image/png;base64,') !== 0) return 0;
    RorizarScriptHook.shots.push({ name: UTF8ToString(name), png: png.slice(22) });
    return 1;
  },
  // Typed as the phone's keyboard does: into the <input> over the focused field.
  rorizar_script_type: function (character) {
    var input = document.getElementById('client-field');
    if (!input || input.style.display === 'none') return 0;
    input.value = input.value + UTF8ToString(character);
    input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
    return 1;
  },
  rorizar_script_page_shown__deps: ['$RorizarScriptHook'],
  rorizar_script_page_shown: function () {
    return RorizarScriptHook.frame() ? 1 : 0;
  },
  rorizar_script_page_address__deps: ['$RorizarScriptHook'],
  rorizar_script_page_address: function () {
    return RorizarScriptHook.framed(function (w) { return w.location.href; });
  },
  rorizar_script_page_text__deps: ['$RorizarScriptHook'],
  rorizar_script_page_text: function () {
    return RorizarScriptHook.framed(function (w) { return w.document.body && w.document.body.innerText; });
  },
});
