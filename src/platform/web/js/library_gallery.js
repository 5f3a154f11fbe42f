// Picking a photo for web_services.cpp's WebGallery: the page's file input, JPEG or PNG only;
// the chosen file is copied into the module's file system under /picked.
mergeInto(LibraryManager.library, {
  $RorizarGallery: {
    input: null,
    id: 0,
    answer: function (id, path) {
      var ptr = 0;
      if (path !== null) {
        var size = lengthBytesUTF8(path) + 1;
        ptr = _malloc(size);
        stringToUTF8(path, ptr, size);
      }
      _rorizar_gallery_answered(id, ptr);
    },
  },
  rorizar_gallery_pick__deps: ['$RorizarGallery', '$FS'],
  rorizar_gallery_pick: function (id) {
    if (RorizarGallery.input) RorizarGallery.input.remove();
    var input = document.createElement('input');
    input.type = 'file';
    input.accept = 'image/jpeg,image/png';
    input.id = 'client-gallery';
    input.style.display = 'none';
    RorizarGallery.input = input;
    RorizarGallery.id = id;
    input.addEventListener('cancel', function () { RorizarGallery.answer(id, null); });
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      if (!file || (file.type !== 'image/jpeg' && file.type !== 'image/png')) {
        RorizarGallery.answer(id, null);
        return;
      }
      file.arrayBuffer().then(function (bytes) {
        try { FS.mkdir('/picked'); } catch (e) { /* already there */ }
        var path = '/picked/' + id + (file.type === 'image/png' ? '.png' : '.jpg');
        FS.writeFile(path, new Uint8Array(bytes));
        RorizarGallery.answer(id, path);
      }, function () { RorizarGallery.answer(id, null); });
    });
    document.body.appendChild(input);
    input.click();
  },
  rorizar_gallery_close__deps: ['$RorizarGallery'],
  rorizar_gallery_close: function () {
    if (RorizarGallery.input) RorizarGallery.input.remove();
    RorizarGallery.input = null;
    RorizarGallery.id = 0;
  },
});
