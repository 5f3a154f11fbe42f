// The accessibility mirror for dom_accessibility.cpp: one invisible element per node, keyed by
// the node's key, over its place on the canvas, with its ARIA role, name and state.
mergeInto(LibraryManager.library, {
  $RorizarA11y__postset: 'RorizarA11y.elements = new Map();',
  $RorizarA11y: {
    root: null,
    box: null,
    watching: false,
    elements: null,
    order: [],
    get: function () {
      if (RorizarA11y.root) return RorizarA11y.root;
      var root = document.createElement('div');
      root.id = 'client-a11y';
      document.body.appendChild(root);
      RorizarA11y.root = root;
      return root;
    },
    // Where the canvas lies on the page, read only when the page may have moved it (a resize, a
    // scroll, the canvas's own size): a read of a layout property after the mirror's writes made
    // the browser lay the page out again inside the frame, once per chunk of writes.
    place: function (canvas) {
      if (RorizarA11y.box) return RorizarA11y.box;
      if (!RorizarA11y.watching) {
        RorizarA11y.watching = true;
        var forget = function () { RorizarA11y.box = null; };
        window.addEventListener('resize', forget);
        window.addEventListener('scroll', forget, { passive: true });
        if (typeof ResizeObserver !== 'undefined') new ResizeObserver(forget).observe(canvas);
      }
      var rect = canvas.getBoundingClientRect();
      RorizarA11y.box = { left: rect.left, top: rect.top, width: rect.width,
                          scrollX: window.scrollX, scrollY: window.scrollY };
      return RorizarA11y.box;
    },
    // Writes kept beside the element, so an unchanged value is neither read back from the
    // element nor written again.
    attribute: function (element, name, value) {
      var seen = element.rorizarSeen || (element.rorizarSeen = {});
      if (seen[name] === value) return;
      seen[name] = value;
      if (value === null) element.removeAttribute(name); else element.setAttribute(name, value);
    },
    style: function (element, name, value) {
      var seen = element.rorizarSeen || (element.rorizarSeen = {});
      var key = 'style:' + name;
      if (seen[key] === value) return;
      seen[key] = value;
      element.style[name] = value;
    },
    make: function (key, role) {
      var element = document.createElement(role === 'button' ? 'button' : role === 'text' ? 'span'
        : 'div');
      element.dataset.role = role;
      if (role !== 'button' && role !== 'text') element.setAttribute('role', role);
      if (role === 'checkbox' || role === 'textbox') element.tabIndex = 0;
      if (role === 'button' || role === 'checkbox' || role === 'textbox') {
        var activate = function () {
          var size = lengthBytesUTF8(key) + 1;
          var ptr = _malloc(size);
          stringToUTF8(key, ptr, size);
          _rorizar_a11y_activate(ptr);
        };
        element.addEventListener('click', function (event) {
          activate();
          event.preventDefault();
        });
        element.addEventListener('keydown', function (event) {
          if (role !== 'button' && (event.key === ' ' || event.key === 'Enter')) {
            activate();
            event.preventDefault();
          }
        });
      }
      return element;
    },
  },
  rorizar_a11y_set__deps: ['$RorizarA11y'],
  rorizar_a11y_set: function (key, role, name, value, enabled, checked, inert, x, y, w, h) {
    var root = RorizarA11y.get();
    var canvas = document.getElementById('client');
    var box = RorizarA11y.place(canvas);
    var k = UTF8ToString(key);
    var r = UTF8ToString(role);
    var element = RorizarA11y.elements.get(k);
    if (!element || element.dataset.role !== r) {
      var made = RorizarA11y.make(k, r);
      if (element) root.replaceChild(made, element); else root.appendChild(made);
      RorizarA11y.elements.set(k, made);
      element = made;
    }
    var text = UTF8ToString(name);
    // Only what changed is written: every write makes the browser look at the element again.
    if (r === 'text') {
      if (element.textContent !== text) element.textContent = text;
    } else {
      RorizarA11y.attribute(element, 'aria-label', text);
    }
    if (r === 'textbox') RorizarA11y.attribute(element, 'aria-valuetext', UTF8ToString(value));
    if (r === 'checkbox') RorizarA11y.attribute(element, 'aria-checked', checked ? 'true' : 'false');
    if (r === 'dialog') RorizarA11y.attribute(element, 'aria-modal', 'true');
    RorizarA11y.attribute(element, 'aria-disabled', enabled ? null : 'true');
    if (element.inert !== !!inert) element.inert = !!inert;
    var scale = box.width / canvas.width;
    RorizarA11y.style(root, 'left', (box.scrollX + box.left) + 'px');
    RorizarA11y.style(root, 'top', (box.scrollY + box.top) + 'px');
    RorizarA11y.style(element, 'left', (x * scale) + 'px');
    RorizarA11y.style(element, 'top', (y * scale) + 'px');
    RorizarA11y.style(element, 'width', (w * scale) + 'px');
    RorizarA11y.style(element, 'height', (h * scale) + 'px');
  },
  rorizar_a11y_remove__deps: ['$RorizarA11y'],
  rorizar_a11y_remove: function (key) {
    var k = UTF8ToString(key);
    var element = RorizarA11y.elements.get(k);
    if (!element) return;
    element.remove();
    RorizarA11y.elements.delete(k);
  },
  rorizar_a11y_order_begin__deps: ['$RorizarA11y'],
  rorizar_a11y_order_begin: function () {
    RorizarA11y.order = [];
  },
  rorizar_a11y_order_add__deps: ['$RorizarA11y'],
  rorizar_a11y_order_add: function (key) {
    RorizarA11y.order.push(UTF8ToString(key));
  },
  // A screen reader reads the elements in document order: it is the reading order.
  rorizar_a11y_order_end__deps: ['$RorizarA11y'],
  rorizar_a11y_order_end: function () {
    var root = RorizarA11y.get();
    for (var i = 0; i < RorizarA11y.order.length; i++) {
      var element = RorizarA11y.elements.get(RorizarA11y.order[i]);
      if (element) root.appendChild(element);
    }
  },
});
