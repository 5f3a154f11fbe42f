// Web pages for frame_web_view.cpp. A page of the client's own origin is framed below the band
// the client keeps, and given the script channel the client's pages call
// (window.webkit.messageHandlers.client.postMessage); its messages count only from that frame and
// this origin. A page of another origin, which may refuse framing and cannot be asked, opens in a
// new browsing context instead, cut off from this one (noopener); it comes back by the service's
// return address, return.html beside the client, whose script says so on this origin's broadcast
// channel. That message only names an address: the client hears it as the page starting and
// finishing its load, exactly as a framed page's, and nothing in it is ever run.
mergeInto(LibraryManager.library, {
  $RorizarFrames__postset: 'RorizarFrames.frames = new Map();',
  $RorizarFrames: {
    frames: null,
    listening: false,
    returns: null,
    // The longest return address taken: it is only ever logged, cut short.
    longestReturn: 4096,
    send: function (id, kind, text) {
      var size = lengthBytesUTF8(text) + 1;
      var ptr = _malloc(size);
      stringToUTF8(text, ptr, size);
      _rorizar_frame_event(id, kind, ptr);
    },
    listen: function () {
      if (RorizarFrames.listening) return;
      RorizarFrames.listening = true;
      window.addEventListener('message', function (event) {
        if (event.origin !== window.location.origin) return;
        RorizarFrames.frames.forEach(function (frame, id) {
          if (event.source === frame.element.contentWindow && event.data &&
              typeof event.data.rorizarPage === 'string') {
            RorizarFrames.send(id, 2, event.data.rorizarPage);
          }
        });
      });
    },
    returnPage: function () {
      return new URL('return.html', document.baseURI);
    },
    listenForReturn: function () {
      if (RorizarFrames.returns || typeof BroadcastChannel === 'undefined') return;
      RorizarFrames.returns = new BroadcastChannel('rorizar-page-return');
      RorizarFrames.returns.onmessage = function (event) {
        // Only this origin can reach the channel; the origin is checked all the same.
        if (event.origin && event.origin !== window.location.origin) return;
        var data = event.data;
        if (!data || typeof data !== 'object' || typeof data.returned !== 'string' ||
            data.returned.length > RorizarFrames.longestReturn) {
          return;
        }
        var address;
        try {
          address = new URL(data.returned);
        } catch (e) {
          return;
        }
        var expected = RorizarFrames.returnPage();
        if (address.origin !== expected.origin || address.pathname !== expected.pathname) return;
        var heard = false;
        RorizarFrames.frames.forEach(function (frame, id) {
          if (!frame.awaitingReturn) return;
          frame.awaitingReturn = false;
          heard = true;
          RorizarFrames.send(id, 0, address.href);
          RorizarFrames.send(id, 1, address.href);
        });
        // The return page closes itself only once a client has taken the customer back.
        if (heard) RorizarFrames.returns.postMessage({ heard: address.href });
      };
    },
    // The history entries a closed page's own steps left behind: without this the next Backs
    // would walk through them with nothing to show, and the customer would think Back dead.
    forget: function (frame) {
      var steps = frame.depth;
      frame.depth = 0;
      if (steps > 0) {
        frame.draining = true;
        history.go(-steps);
      }
    },
    place: function (frame) {
      var canvas = document.getElementById('client');
      var box = canvas.getBoundingClientRect();
      var k = box.width / canvas.width;
      var e = frame.element;
      e.style.left = (window.scrollX + box.left + frame.margins[0] * k) + 'px';
      e.style.top = (window.scrollY + box.top + frame.margins[1] * k) + 'px';
      e.style.width = Math.max(0, box.width - (frame.margins[0] + frame.margins[2]) * k) + 'px';
      e.style.height = Math.max(0, box.height - (frame.margins[1] + frame.margins[3]) * k) + 'px';
    },
  },
  rorizar_frame_create__deps: ['$RorizarFrames'],
  rorizar_frame_create: function (id) {
    RorizarFrames.listen();
    var element = document.createElement('iframe');
    element.className = 'client-page';
    element.setAttribute('referrerpolicy', 'no-referrer');
    element.style.display = 'none';
    var frame = { element: element, margins: [0, 0, 0, 0], url: '', awaitingReturn: false,
      ownLoad: false, depth: 0, lengthSeen: history.length };
    element.addEventListener('load', function () {
      // A closed page's frame that is only waiting for the history walk to end.
      if (RorizarFrames.frames.get(id) !== frame) return;
      frame.draining = false;
      var url = frame.url;
      var reloaded = false;
      try {
        var w = element.contentWindow;
        url = w.location.href;
        var entries = w.performance.getEntriesByType('navigation');
        reloaded = entries.length > 0 && entries[0].type === 'reload';
        // The channel the client's pages call, bound to this frame.
        w.webkit = { messageHandlers: { client: { postMessage: function (text) {
          w.parent.postMessage({ rorizarPage: String(text) }, window.location.origin);
        } } } };
      } catch (e) {
        // Not of this origin after all (a redirect), or the browser's own page for a form it
        // will not send again: no channel.
      }
      if (url && url !== 'about:blank') RorizarFrames.send(id, 1, url);
      // The page's own form or link adds a step to the browser's history, which Back would walk
      // through first; a load that adds none, unless the page reloaded itself, is that walk. Back
      // over the page is the client's back key all the same, which closes it.
      var length = history.length;
      if (frame.ownLoad) {
        frame.ownLoad = false;
      } else if (length > frame.lengthSeen) {
        frame.depth += length - frame.lengthSeen;
      } else if (!reloaded && frame.depth > 0) {
        --frame.depth;
        if (Module._rorizar_back) Module._rorizar_back();
      }
      frame.lengthSeen = length;
    });
    document.body.appendChild(element);
    RorizarFrames.frames.set(id, frame);
  },
  rorizar_frame_destroy__deps: ['$RorizarFrames'],
  rorizar_frame_destroy: function (id) {
    var frame = RorizarFrames.frames.get(id);
    if (!frame) return;
    RorizarFrames.forget(frame);
    RorizarFrames.frames.delete(id);
    var element = frame.element;
    if (!frame.draining) {
      element.remove();
      return;
    }
    // A frame removed before the browser has walked back over its steps leaves them in the
    // history after all; it goes once it has shown where the walk ends, or soon in any case.
    element.style.display = 'none';
    var gone = false;
    var remove = function () {
      if (gone) return;
      gone = true;
      element.remove();
    };
    element.addEventListener('load', remove);
    setTimeout(remove, 3000);
  },
  rorizar_frame_place__deps: ['$RorizarFrames'],
  rorizar_frame_place: function (id, left, top, right, bottom) {
    var frame = RorizarFrames.frames.get(id);
    if (!frame) return;
    frame.margins = [left, top, right, bottom];
    RorizarFrames.place(frame);
  },
  rorizar_frame_visible__deps: ['$RorizarFrames'],
  rorizar_frame_visible: function (id, visible) {
    var frame = RorizarFrames.frames.get(id);
    if (!frame) return;
    frame.element.style.display = visible ? 'block' : 'none';
    if (visible) RorizarFrames.place(frame);
    else RorizarFrames.forget(frame);
  },
  rorizar_frame_load__deps: ['$RorizarFrames'],
  rorizar_frame_load: function (id, url) {
    var frame = RorizarFrames.frames.get(id);
    if (!frame) return;
    var address = UTF8ToString(url);
    var target;
    try {
      target = new URL(address, window.location.href);
    } catch (e) {
      setTimeout(function () { RorizarFrames.send(id, 3, 'not an address'); }, 0);
      return;
    }
    if (target.protocol !== 'http:' && target.protocol !== 'https:') {
      setTimeout(function () { RorizarFrames.send(id, 3, 'not a web address'); }, 0);
      return;
    }
    setTimeout(function () { RorizarFrames.send(id, 0, target.href); }, 0);
    frame.awaitingReturn = false;
    if (target.origin === window.location.origin) {
      frame.url = target.href;
      frame.ownLoad = true;
      // A page of this origin already shown is replaced, so no step of its own stays behind.
      try {
        var shown = frame.element.contentWindow;
        if (shown.location.href !== 'about:blank') {
          shown.location.replace(target.href);
          return;
        }
      } catch (e) {
        // Another origin's page is shown: the frame is given the address instead.
      }
      frame.element.src = target.href;
      return;
    }
    // Another site's page may refuse to be framed, and a frame cannot tell: it gets a browsing
    // context of its own, which cannot reach back into this one.
    RorizarFrames.listenForReturn();
    frame.awaitingReturn = true;
    window.open(target.href, '_blank', 'noopener');
    setTimeout(function () { RorizarFrames.send(id, 4, 'the page opened in a new browsing context'); }, 0);
  },
  rorizar_frame_run__deps: ['$RorizarFrames'],
  rorizar_frame_run: function (id, script) {
    var frame = RorizarFrames.frames.get(id);
    if (!frame) return;
    try {
      var w = frame.element.contentWindow;
      if (w.location.origin !== window.location.origin) return;
      w.eval(UTF8ToString(script));
    } catch (e) {
      // A script the page refuses (its own policy) or a page of another origin: nothing runs.
    }
  },
});
