// Drawing the client's display list on the page's canvas: the browser's side of
// canvas_renderer.cpp. Coordinates are canvas pixels, y downward; colours 0xAARRGGBB.
mergeInto(LibraryManager.library, {
  // A library's objects are written out as text: the map is made when the page runs.
  $RorizarCanvas__postset: 'RorizarCanvas.pictures = new Map();',
  $RorizarCanvas: {
    context: null,
    alphas: [],
    pictures: null,
    get: function () {
      if (!RorizarCanvas.context) {
        RorizarCanvas.context = document.getElementById('client').getContext('2d');
      }
      return RorizarCanvas.context;
    },
    css: function (argb, alpha) {
      var a = ((argb >>> 24) & 255) / 255 * (alpha === undefined ? 1 : alpha);
      return 'rgba(' + ((argb >>> 16) & 255) + ',' + ((argb >>> 8) & 255) + ',' + (argb & 255) +
        ',' + a + ')';
    },
    rounded: function (c, x, y, w, h, r) {
      r = Math.min(r, w / 2, h / 2);
      c.beginPath();
      if (r <= 0.25) {
        c.rect(x, y, w, h);
        return;
      }
      c.moveTo(x + r, y);
      c.arcTo(x + w, y, x + w, y + h, r);
      c.arcTo(x + w, y + h, x, y + h, r);
      c.arcTo(x, y + h, x, y, r);
      c.arcTo(x, y, x + w, y, r);
      c.closePath();
    },
    font: function (size, bold) {
      return (bold ? 'bold ' : '') + Math.max(1, size) + 'px "DejaVu Sans"';
    },
    // Where a line may break, as the desktop's text engine breaks it: after a run of spaces,
    // after a hyphen or a slash between a letter and anything but a digit ("Мамина-" | "Сибиряка",
    // never "45/" | "2" or "-" | "3"), and after a dash. Each piece keeps its trailing spaces.
    pieces: function (paragraph) {
      var out = [];
      var start = 0;
      for (var i = 0; i < paragraph.length; i++) {
        var ch = paragraph[i];
        var next = paragraph[i + 1];
        if (next === undefined) break;
        var after = false;
        if (ch === ' ') {
          after = next !== ' ';
        } else if (ch === '-' || ch === '\u2010' || ch === '/') {
          after = i > start && /\p{L}/u.test(paragraph[i - 1]) && next !== ' ' && !/[0-9]/.test(next);
        } else if (ch === '\u2014') {
          after = next !== ' ';
        }
        if (after) {
          out.push(paragraph.slice(start, i + 1));
          start = i + 1;
        }
      }
      out.push(paragraph.slice(start));
      return out;
    },
    // Word wrapping as the desktop's text engine does it: at the pieces' ends, and inside a piece
    // only when the piece alone is wider than the line; lines beyond the height end in an
    // ellipsis. Spaces that end a line take no room on it.
    lines: function (c, text, width, height, size, wrap) {
      var lineHeight = size * 1.17;
      var paragraphs = text.split('\n');
      var out = [];
      var fits = function (line) { return c.measureText(line.replace(/ +$/, '')).width <= width; };
      for (var p = 0; p < paragraphs.length; p++) {
        if (!wrap || width <= 0) {
          out.push(paragraphs[p]);
          continue;
        }
        var pieces = RorizarCanvas.pieces(paragraphs[p]);
        var line = '';
        for (var i = 0; i < pieces.length; i++) {
          var candidate = line + pieces[i];
          if (fits(candidate)) {
            line = candidate;
            continue;
          }
          if (line !== '') out.push(line.replace(/ +$/, ''));
          var piece = pieces[i];
          while (!fits(piece) && Array.from(piece.replace(/ +$/, '')).length > 1) {
            var chars = Array.from(piece);
            var cut = chars.length - 1;
            while (cut > 1 && !fits(chars.slice(0, cut).join(''))) cut--;
            out.push(chars.slice(0, cut).join(''));
            piece = chars.slice(cut).join('');
          }
          line = piece;
        }
        out.push(line.replace(/ +$/, ''));
      }
      var fit = height > 0 ? Math.max(1, Math.floor(height / lineHeight + 0.01)) : out.length;
      var cut = false;
      if (out.length > fit) {
        cut = true;
        out.length = fit;
        out[fit - 1] = RorizarCanvas.ellipsize(c, out[fit - 1] + '\u2026', width);
      }
      if (width > 0) {
        for (var k = 0; k < out.length; k++) {
          if (c.measureText(out[k]).width > width) {
            out[k] = RorizarCanvas.ellipsize(c, out[k], width);
            cut = true;
          }
        }
      }
      return { lines: out, lineHeight: lineHeight, cut: cut };
    },
    // A label's text in its rectangle, with the font set on `c` for drawing it.
    layText: function (c, text, w, h, size, flags) {
      c.font = RorizarCanvas.font(size, flags & 1);
      c.textBaseline = 'top';
      return RorizarCanvas.lines(c, text, w, h, size, (flags & 2) !== 0);
    },
    // Lays out boxes ({text, w, h, size, flags}, device pixels) as the canvas draws them: their
    // lines, the widest line's width and the height of them all (for the test build's hook).
    textBoxes: function (boxes) {
      var c = document.createElement('canvas').getContext('2d');
      return boxes.map(function (box) {
        var laid = RorizarCanvas.layText(c, box.text, box.w, box.h, box.size, box.flags);
        var width = 0;
        for (var i = 0; i < laid.lines.length; i++) {
          width = Math.max(width, c.measureText(laid.lines[i]).width);
        }
        return { lines: laid.lines, width: width, height: laid.lines.length * laid.lineHeight,
                 cut: laid.cut };
      });
    },
    ellipsize: function (c, line, width) {
      if (c.measureText(line).width <= width) return line;
      var body = line.replace(/\u2026$/, '');
      while (body.length > 0 && c.measureText(body + '\u2026').width > width) {
        body = body.slice(0, -1);
      }
      return body + '\u2026';
    },
  },

  rorizar_canvas_begin__deps: ['$RorizarCanvas'],
  rorizar_canvas_begin: function (width, height, background) {
    var canvas = document.getElementById('client');
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    var c = RorizarCanvas.get();
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.globalAlpha = 1;
    RorizarCanvas.alphas = [];
    c.fillStyle = RorizarCanvas.css(background);
    c.fillRect(0, 0, width, height);
  },
  rorizar_canvas_fill__deps: ['$RorizarCanvas'],
  rorizar_canvas_fill: function (x, y, w, h, radius, color) {
    var c = RorizarCanvas.get();
    RorizarCanvas.rounded(c, x, y, w, h, radius);
    c.fillStyle = RorizarCanvas.css(color);
    c.fill();
  },
  rorizar_canvas_pressed__deps: ['$RorizarCanvas'],
  rorizar_canvas_pressed: function (x, y, w, h, radius) {
    var c = RorizarCanvas.get();
    RorizarCanvas.rounded(c, x, y, w, h, radius);
    c.fillStyle = 'rgba(0,0,0,0.14)';
    c.fill();
  },
  // The keyboard focus: a ring in the focus colour on a light halo, inside the rectangle.
  rorizar_canvas_focus_ring__deps: ['$RorizarCanvas'],
  rorizar_canvas_focus_ring: function (x, y, w, h, radius, color, scale) {
    var c = RorizarCanvas.get();
    var width = 3 * scale;
    var halo = 1.5 * scale;
    RorizarCanvas.rounded(c, x + width / 2, y + width / 2, w - width, h - width,
                          Math.max(0, radius - width / 2));
    c.strokeStyle = 'rgba(255,255,255,0.9)';
    c.lineWidth = width + 2 * halo;
    c.stroke();
    c.strokeStyle = RorizarCanvas.css(color);
    c.lineWidth = width;
    c.stroke();
  },
  rorizar_canvas_clip__deps: ['$RorizarCanvas'],
  rorizar_canvas_clip: function (x, y, w, h) {
    var c = RorizarCanvas.get();
    c.save();
    c.beginPath();
    c.rect(x, y, w, h);
    c.clip();
  },
  rorizar_canvas_unclip__deps: ['$RorizarCanvas'],
  rorizar_canvas_unclip: function () {
    RorizarCanvas.get().restore();
  },
  // A group fades its whole subtree; the canvas multiplies the opacity of each step instead,
  // which differs only where a faded subtree's own steps overlap.
  rorizar_canvas_group__deps: ['$RorizarCanvas'],
  rorizar_canvas_group: function (alpha) {
    var c = RorizarCanvas.get();
    RorizarCanvas.alphas.push(c.globalAlpha);
    c.globalAlpha = c.globalAlpha * alpha;
  },
  rorizar_canvas_ungroup__deps: ['$RorizarCanvas'],
  rorizar_canvas_ungroup: function () {
    var c = RorizarCanvas.get();
    if (RorizarCanvas.alphas.length > 0) c.globalAlpha = RorizarCanvas.alphas.pop();
  },
  rorizar_canvas_text__deps: ['$RorizarCanvas'],
  rorizar_canvas_text: function (text, length, x, y, w, h, size, flags, color) {
    var c = RorizarCanvas.get();
    var s = UTF8ToString(text, length);
    var laid = RorizarCanvas.layText(c, s, w, h, size, flags);
    var total = laid.lines.length * laid.lineHeight;
    var top = y + (h - total) / 2;
    if (flags & (1 << 9)) top = y;
    if (flags & (1 << 10)) top = y + h - total;
    c.fillStyle = RorizarCanvas.css(color);
    for (var i = 0; i < laid.lines.length; i++) {
      var line = laid.lines[i];
      var lx = x;
      if (flags & 4) lx = x + (w - c.measureText(line).width) / 2;
      else if (flags & 8) lx = x + w - c.measureText(line).width;
      c.fillText(line, lx, top + i * laid.lineHeight + (laid.lineHeight - size) / 2);
    }
  },
  rorizar_canvas_field__deps: ['$RorizarCanvas'],
  rorizar_canvas_field: function (text, length, x, y, w, h, radius, size, flags, color, caret,
                                  scale) {
    var c = RorizarCanvas.get();
    var green = 'rgba(41,209,36,1)';
    var disabled = (flags & 64) !== 0;
    var focused = (flags & 32) !== 0;
    if (flags & 256) {
      RorizarCanvas.rounded(c, x, y, w, h, radius);
      c.fillStyle = disabled ? 'rgba(236,239,243,1)' : '#fff';
      c.fill();
      c.strokeStyle = focused ? green : 'rgba(206,214,224,1)';
      c.lineWidth = (focused ? 2 : 1.2) * scale;
      c.stroke();
    } else if (focused) {
      RorizarCanvas.rounded(c, x, y, w, h, radius);
      c.strokeStyle = green;
      c.lineWidth = 2 * scale;
      c.stroke();
    }
    var pad = 14 * scale;
    var innerW = Math.max(0, w - 2 * pad);
    // A copy: the text decoder takes no view of the threads' shared memory.
    var bytes = HEAPU8.slice(text, text + length);
    var s = UTF8ToString(text, length);
    c.font = RorizarCanvas.font(size, false);
    c.textBaseline = 'top';
    var lineHeight = size * 1.17;
    var caretX = 0;
    if (caret >= 0 && !(flags & 16)) {
      caretX = c.measureText(new TextDecoder().decode(bytes.subarray(0, caret))).width;
    }
    var shift = caretX > innerW ? caretX - innerW + 2 * scale : 0;
    var top = y + (h - lineHeight) / 2;
    c.save();
    c.beginPath();
    c.rect(x + pad - 2 * scale, y, innerW + 4 * scale, h);
    c.clip();
    if (s.length > 0) {
      c.fillStyle = (flags & 16) ? RorizarCanvas.css(0xff929cac, disabled ? 0.55 : 1)
                                 : RorizarCanvas.css(color, disabled ? 0.55 : 1);
      c.fillText(s, x + pad - shift, top + (lineHeight - size) / 2);
    }
    if (caret >= 0) {
      c.fillStyle = green;
      c.fillRect(Math.round(x + pad - shift + caretX), top + 0.1 * lineHeight,
                 Math.max(1, 1.6 * scale), 0.8 * lineHeight);
    }
    c.restore();
  },
  rorizar_canvas_toggle__deps: ['$RorizarCanvas'],
  // The box is the rectangle's own square at its left, with the corners of the backing the
  // layout gives it: a box of a size of its own left that backing showing beside it.
  rorizar_canvas_toggle: function (x, y, w, h, radius, flags, scale) {
    var c = RorizarCanvas.get();
    var side = Math.min(h, w);
    var by = y + (h - side) / 2;
    var alpha = (flags & 64) ? 0.45 : 1;
    RorizarCanvas.rounded(c, x, by, side, side, radius > 0 ? radius : side * 0.26);
    if (flags & 128) {
      c.fillStyle = 'rgba(41,209,36,' + alpha + ')';
      c.fill();
      c.strokeStyle = 'rgba(255,255,255,' + alpha + ')';
      c.lineWidth = side * 0.12;
      c.lineCap = 'round';
      c.lineJoin = 'round';
      c.beginPath();
      c.moveTo(x + side * 0.27, by + side * 0.52);
      c.lineTo(x + side * 0.43, by + side * 0.68);
      c.lineTo(x + side * 0.74, by + side * 0.34);
      c.stroke();
    } else {
      c.fillStyle = 'rgba(255,255,255,' + alpha + ')';
      c.fill();
      c.strokeStyle = 'rgba(176,186,200,' + alpha + ')';
      c.lineWidth = 1.6 * scale;
      c.stroke();
    }
  },
  // An icon's steps (platform/ui/icon_paths.hpp) on its 24 x 24 grid, in the largest square
  // that fits the rectangle: seven floats a step, the operation first.
  rorizar_canvas_icon__deps: ['$RorizarCanvas'],
  rorizar_canvas_icon: function (steps, count, x, y, w, h, color) {
    var side = Math.min(w, h);
    if (!(side > 0)) return;
    var c = RorizarCanvas.get();
    var unit = side / 24;
    var ox = x + (w - side) / 2;
    var oy = y + (h - side) / 2;
    var f = HEAPF32.subarray(steps >> 2, (steps >> 2) + count * 7);
    c.save();
    c.strokeStyle = RorizarCanvas.css(color);
    c.fillStyle = RorizarCanvas.css(color);
    c.lineCap = 'round';
    c.lineJoin = 'round';
    c.beginPath();
    var subPath = false;
    for (var i = 0; i < count; i++) {
      var k = i * 7;
      var op = f[k];
      var X = function (v) { return ox + v * unit; };
      var Y = function (v) { return oy + v * unit; };
      if (op === 0) c.moveTo(X(f[k + 1]), Y(f[k + 2]));
      else if (op === 1) c.lineTo(X(f[k + 1]), Y(f[k + 2]));
      else if (op === 2) c.bezierCurveTo(X(f[k + 1]), Y(f[k + 2]), X(f[k + 3]), Y(f[k + 4]), X(f[k + 5]), Y(f[k + 6]));
      else if (op === 3) {
        var cx = X(f[k + 1]);
        var cy = Y(f[k + 2]);
        var r = f[k + 3] * unit;
        // A new figure's arc starts where it starts, not with a line from the last point.
        if (subPath) c.moveTo(cx + r * Math.cos(f[k + 4]), cy + r * Math.sin(f[k + 4]));
        subPath = false;
        c.arc(cx, cy, r, f[k + 4], f[k + 5]);
      } else if (op === 4) subPath = true;
      else if (op === 5) c.beginPath();
      else if (op === 6) c.closePath();
      else if (op === 7) {
        c.lineWidth = f[k + 1] * unit;
        c.stroke();
        c.beginPath();
      } else if (op === 8) {
        c.fill();
        c.beginPath();
      }
    }
    c.restore();
  },
  // Pixels arrive as 0xAARRGGBB words, rows bottom-up; the page keeps them as a bitmap canvas.
  rorizar_canvas_upload_picture__deps: ['$RorizarCanvas'],
  rorizar_canvas_upload_picture: function (handle, pixels, width, height) {
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    var c = canvas.getContext('2d');
    var image = c.createImageData(width, height);
    var words = HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height);
    var d = image.data;
    for (var row = 0; row < height; row++) {
      var from = (height - 1 - row) * width;
      var to = row * width * 4;
      for (var col = 0; col < width; col++) {
        var p = words[from + col];
        d[to++] = (p >>> 16) & 255;
        d[to++] = (p >>> 8) & 255;
        d[to++] = p & 255;
        d[to++] = p >>> 24;
      }
    }
    c.putImageData(image, 0, 0);
    RorizarCanvas.pictures.set(handle, canvas);
  },
  rorizar_canvas_drop_picture__deps: ['$RorizarCanvas'],
  rorizar_canvas_drop_picture: function (handle) {
    RorizarCanvas.pictures.delete(handle);
  },
  rorizar_canvas_picture__deps: ['$RorizarCanvas'],
  rorizar_canvas_picture: function (handle, x, y, w, h, radius, tint) {
    var picture = RorizarCanvas.pictures.get(handle);
    if (!picture) return;
    var c = RorizarCanvas.get();
    c.save();
    if (radius > 0.25) {
      RorizarCanvas.rounded(c, x, y, w, h, radius);
      c.clip();
    }
    // A tint's alpha fades the picture; its colour multiplies only white pictures in practice.
    c.globalAlpha = c.globalAlpha * (((tint >>> 24) & 255) / 255);
    c.drawImage(picture, x, y, w, h);
    c.restore();
  },
});
