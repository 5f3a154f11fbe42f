// HTTP on fetch for fetch_http.cpp: no redirect is followed, a reply longer than its limit is cut
// off, a request that has not ended within its own time limit is aborted, and the module hears of
// every chunk (and checks in while none comes) to hold the transfer to the low-speed rule.
mergeInto(LibraryManager.library, {
  // A library's objects are written out as text: the map is made when the page runs.
  $RorizarFetch__postset: 'RorizarFetch.requests = new Map();',
  $RorizarFetch: {
    requests: null,
    answer: function (id, kind, status, bytes, error) {
      var request = RorizarFetch.requests.get(id);
      if (!request) return;
      RorizarFetch.forget(id, request);
      var body = 0;
      var length = 0;
      if (bytes && bytes.length > 0) {
        // Copied once, into the very buffer the module then reads in place.
        body = _rorizar_fetch_body_space(id, bytes.length);
        if (!body) {
          kind = 1;
          error = 'no memory for a reply of ' + bytes.length + ' bytes';
        } else {
          HEAPU8.set(bytes, body);
          length = bytes.length;
        }
      }
      var errorPtr = 0;
      if (error) {
        var size = lengthBytesUTF8(error) + 1;
        errorPtr = _malloc(size);
        stringToUTF8(error, errorPtr, size);
      }
      _rorizar_fetch_answered(id, kind, status, body, length, errorPtr);
    },
    forget: function (id, request) {
      RorizarFetch.requests.delete(id);
      clearTimeout(request.timer);
      clearInterval(request.pacer);
    },
    // A reply of a stated length (not re-encoded on the way) goes into the module piece by piece
    // as it arrives, into room of exactly its size, so that its end costs the frame no gathering
    // and no copy of the whole; any other is gathered here and copied in once at its end.
    read: async function (id, response, limit) {
      var reader = response.body ? response.body.getReader() : null;
      var chunks = [];
      var total = 0;
      var stated = Number(response.headers.get('content-length'));
      var room = 0;
      if (reader && stated > 0 && stated <= limit && !response.headers.get('content-encoding')) {
        room = _rorizar_fetch_body_space(id, stated);
      }
      if (reader) {
        for (;;) {
          var step = await reader.read();
          if (step.done) break;
          total += step.value.length;
          // The module may abort the request on this report; the loop then ends on the abort.
          _rorizar_fetch_moved(id, step.value.length);
          if (!RorizarFetch.requests.has(id)) return;
          if (total > limit) {
            reader.cancel();
            RorizarFetch.answer(id, 2, response.status, null, '');
            return;
          }
          if (room && total > stated) {
            // More than was stated: what came so far is gathered here after all.
            chunks.push(HEAPU8.slice(room, room + total - step.value.length));
            room = 0;
          }
          if (room) HEAPU8.set(step.value, room + total - step.value.length);
          else chunks.push(step.value);
        }
      }
      if (room && total === stated) {
        RorizarFetch.answerInPlace(id, response.status, room, total);
        return;
      }
      if (room) chunks.unshift(HEAPU8.slice(room, room + total));
      var bytes = new Uint8Array(total);
      var at = 0;
      for (var i = 0; i < chunks.length; i++) {
        bytes.set(chunks[i], at);
        at += chunks[i].length;
      }
      RorizarFetch.answer(id, 0, response.status, bytes, '');
    },
    // The body is already in the room the module gave for it.
    answerInPlace: function (id, status, room, length) {
      var request = RorizarFetch.requests.get(id);
      if (!request) return;
      RorizarFetch.forget(id, request);
      _rorizar_fetch_answered(id, 0, status, room, length, 0);
    },
  },
  rorizar_fetch_begin__deps: ['$RorizarFetch'],
  rorizar_fetch_begin: function (id, method, url, timeLimitSeconds, limit) {
    RorizarFetch.requests.set(id, {
      method: UTF8ToString(method), url: UTF8ToString(url), headers: new Headers(),
      body: null, form: null, controller: new AbortController(), timeout: timeLimitSeconds * 1000,
      limit: limit, timer: 0, pacer: 0,
    });
  },
  rorizar_fetch_header__deps: ['$RorizarFetch'],
  rorizar_fetch_header: function (id, name, value) {
    var request = RorizarFetch.requests.get(id);
    try {
      request.headers.append(UTF8ToString(name), UTF8ToString(value));
    } catch (e) {
      request.invalid = 'header refused: ' + e.message;
    }
  },
  rorizar_fetch_body__deps: ['$RorizarFetch'],
  rorizar_fetch_body: function (id, data, length) {
    RorizarFetch.requests.get(id).body = HEAPU8.slice(data, data + length);
  },
  rorizar_fetch_part__deps: ['$RorizarFetch'],
  rorizar_fetch_part: function (id, name, data, length, fileName, contentType) {
    var request = RorizarFetch.requests.get(id);
    if (!request.form) request.form = new FormData();
    var file = UTF8ToString(fileName);
    var type = UTF8ToString(contentType);
    var bytes = HEAPU8.slice(data, data + length);
    if (file) {
      request.form.append(UTF8ToString(name), new Blob([bytes], { type: type }), file);
    } else {
      request.form.append(UTF8ToString(name), new TextDecoder().decode(bytes));
    }
  },
  rorizar_fetch_send__deps: ['$RorizarFetch'],
  rorizar_fetch_send: function (id) {
    var request = RorizarFetch.requests.get(id);
    if (request.invalid) {
      setTimeout(function () { RorizarFetch.answer(id, 1, 0, null, request.invalid); }, 0);
      return;
    }
    if (request.timeout > 0) {
      request.timer = setTimeout(function () {
        request.controller.abort();
        RorizarFetch.answer(id, 1, 0, null, 'timed out');
      }, request.timeout);
    }
    request.pacer = setInterval(function () { _rorizar_fetch_moved(id, 0); }, 250);
    var init = {
      method: request.method, headers: request.headers, redirect: 'manual',
      signal: request.controller.signal, credentials: 'same-origin', cache: 'no-store',
    };
    if (request.form) init.body = request.form;
    else if (request.body) init.body = request.body;
    fetch(request.url, init).then(function (response) {
      if (response.type === 'opaqueredirect') {
        RorizarFetch.answer(id, 3, 0, null, '');
        return;
      }
      return RorizarFetch.read(id, response, request.limit);
    }).catch(function (e) {
      RorizarFetch.answer(id, 1, 0, null, String(e && e.message || e));
    });
  },
  rorizar_fetch_abort__deps: ['$RorizarFetch'],
  rorizar_fetch_abort: function (id) {
    var request = RorizarFetch.requests.get(id);
    if (!request) return;
    RorizarFetch.forget(id, request);
    request.controller.abort();
  },
});
