// The accessibility mirror for dom_accessibility.cpp: one invisible element per node, keyed by
// the node's key, over its place on the canvas, with its ARIA role, name and state.
mergeInto(LibraryManager.library, {
  $RorizarA11y__postset: 'RorizarA11y.elements = new Map();',
  $RorizarA11y: {
    root: null,
    box: null,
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
    // Read once for all the elements one update sets, before any of them is written: a read after
    // an element's writes would lay the page out again for every one of them.
    if (!RorizarA11y.box) {
      RorizarA11y.box = canvas.getBoundingClientRect();
      queueMicrotask(function () { RorizarA11y.box = null; });
    }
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
    if (r === 'text') {
      if (element.textContent !== text) element.textContent = text;
    } else {
      element.setAttribute('aria-label', text);
    }
    if (r === 'textbox') element.setAttribute('aria-valuetext', UTF8ToString(value));
    if (r === 'checkbox') element.setAttribute('aria-checked', checked ? 'true' : 'false');
    if (r === 'dialog') element.setAttribute('aria-modal', 'true');
    if (enabled) element.removeAttribute('aria-disabled');
    else element.setAttribute('aria-disabled', 'true');
    // Only what changed is written: every write makes the browser look at the element again.
    if (element.inert !== !!inert) element.inert = !!inert;
    var box = RorizarA11y.box;
    var scale = box.width / canvas.width;
    root.style.left = (window.scrollX + box.left) + 'px';
    root.style.top = (window.scrollY + box.top) + 'px';
    element.style.left = (x * scale) + 'px';
    element.style.top = (y * scale) + 'px';
    element.style.width = (w * scale) + 'px';
    element.style.height = (h * scale) + 'px';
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
