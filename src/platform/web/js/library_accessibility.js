// The accessibility mirror for accessibility_mirror.cpp: one invisible element per shown view,
// over its place on the canvas, with its role and name. Only the entries the client sends change.
mergeInto(LibraryManager.library, {
  $RorizarA11y: {
    root: null,
    elements: [],
    get: function () {
      if (RorizarA11y.root) return RorizarA11y.root;
      var root = document.createElement('div');
      root.id = 'client-a11y';
      document.body.appendChild(root);
      RorizarA11y.root = root;
      return root;
    },
    tags: ['button', 'div', 'div', 'span'],
    make: function (index, role) {
      var element = document.createElement(RorizarA11y.tags[role]);
      element.dataset.role = String(role);
      if (role === 1) {
        element.setAttribute('role', 'checkbox');
        element.tabIndex = 0;
      } else if (role === 2) {
        element.setAttribute('role', 'textbox');
        element.tabIndex = 0;
      }
      if (role !== 3) {
        element.addEventListener('click', function (event) {
          _rorizar_a11y_activate(index);
          event.preventDefault();
        });
        element.addEventListener('keydown', function (event) {
          if (role !== 0 && (event.key === ' ' || event.key === 'Enter')) {
            _rorizar_a11y_activate(index);
            event.preventDefault();
          }
        });
      }
      return element;
    },
  },
  rorizar_a11y_set__deps: ['$RorizarA11y'],
  rorizar_a11y_set: function (index, role, name, checked, disabled, x, y, w, h) {
    var root = RorizarA11y.get();
    var element = RorizarA11y.elements[index];
    if (!element || element.dataset.role !== String(role)) {
      var made = RorizarA11y.make(index, role);
      if (element) root.replaceChild(made, element); else root.appendChild(made);
      RorizarA11y.elements[index] = made;
      element = made;
    }
    var text = UTF8ToString(name);
    if (role === 3) {
      if (element.textContent !== text) element.textContent = text;
    } else {
      element.setAttribute('aria-label', text);
    }
    if (role === 1) element.setAttribute('aria-checked', checked ? 'true' : 'false');
    if (disabled) element.setAttribute('aria-disabled', 'true');
    else element.removeAttribute('aria-disabled');
    var canvas = document.getElementById('client');
    var box = canvas.getBoundingClientRect();
    var k = box.width / canvas.width;
    root.style.left = (window.scrollX + box.left) + 'px';
    root.style.top = (window.scrollY + box.top) + 'px';
    element.style.left = (x * k) + 'px';
    element.style.top = (y * k) + 'px';
    element.style.width = (w * k) + 'px';
    element.style.height = (h * k) + 'px';
  },
  rorizar_a11y_trim__deps: ['$RorizarA11y'],
  rorizar_a11y_trim: function (count) {
    var root = RorizarA11y.get();
    while (RorizarA11y.elements.length > count) root.removeChild(RorizarA11y.elements.pop());
  },
});
