// The test build's way to lay out texts as the canvas does (library_canvas.js), so that a test
// compares the page's line breaks with the desktop's. The customer's build has no such hook.
mergeInto(LibraryManager.library, {
  rorizar_text_boxes_hook_install__deps: ['$RorizarCanvas'],
  rorizar_text_boxes_hook_install: function () {
    window.rorizarTextBoxes = function (boxes) { return RorizarCanvas.textBoxes(boxes); };
  },
});
