// The focused field's <input> for dom_text_field.cpp: over the canvas, transparent (the canvas
// draws the field), with the keyboard and autofill hints of the field's content.
mergeInto(LibraryManager.library, {
  $RorizarTextField: {
    element: null,
    get: function () {
      if (RorizarTextField.element) return RorizarTextField.element;
      var input = document.createElement('input');
      input.id = 'client-field';
      input.setAttribute('autocapitalize', 'off');
      input.setAttribute('spellcheck', 'false');
      input.addEventListener('input', function () {
        var text = input.value;
        var size = lengthBytesUTF8(text) + 1;
        var ptr = _malloc(size);
        stringToUTF8(text, ptr, size);
        _rorizar_text_field_changed(ptr);
      });
      input.addEventListener('keydown', function (event) {
        if (event.key === 'Enter') {
          _rorizar_text_field_submitted();
          event.preventDefault();
        } else if (event.key === 'Escape') {
          _rorizar_back();
          event.preventDefault();
        }
      });
      document.body.appendChild(input);
      RorizarTextField.element = input;
      return input;
    },
  },
  rorizar_text_field_show__deps: ['$RorizarTextField'],
  rorizar_text_field_show: function (x, y, w, h, kind, value, fontSize, limit) {
    var input = RorizarTextField.get();
    var canvas = document.getElementById('client');
    var box = canvas.getBoundingClientRect();
    var k = box.width / canvas.width;
    input.type = kind === 3 ? 'email' : kind === 2 ? 'tel' : 'text';
    // A whole number gets the number pad without the code the phone offers from an SMS.
    input.inputMode = kind === 1 || kind === 4 ? 'numeric' : kind === 2 ? 'tel'
      : kind === 3 ? 'email' : kind === 5 ? 'decimal' : 'text';
    input.autocomplete = kind === 1 ? 'one-time-code' : kind === 2 ? 'tel' : kind === 3 ? 'email'
      : 'off';
    input.name = kind === 1 ? 'code' : kind === 2 ? 'phone' : kind === 3 ? 'email' : 'text';
    if (limit > 0) input.maxLength = limit; else input.removeAttribute('maxlength');
    input.style.left = (window.scrollX + box.left + x * k) + 'px';
    input.style.top = (window.scrollY + box.top + y * k) + 'px';
    input.style.width = (w * k) + 'px';
    input.style.height = (h * k) + 'px';
    input.style.fontSize = (fontSize * k) + 'px';
    input.style.display = 'block';
    var text = UTF8ToString(value);
    if (input.value !== text) input.value = text;
    if (document.activeElement !== input) input.focus({ preventScroll: true });
  },
  rorizar_text_field_set__deps: ['$RorizarTextField'],
  rorizar_text_field_set: function (value) {
    var input = RorizarTextField.get();
    var text = UTF8ToString(value);
    if (input.value !== text) input.value = text;
  },
  rorizar_text_field_hide__deps: ['$RorizarTextField'],
  rorizar_text_field_hide: function () {
    var input = RorizarTextField.get();
    input.style.display = 'none';
    if (document.activeElement === input) input.blur();
  },
});
