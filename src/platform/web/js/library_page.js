// The browser facilities the services reach: the console, the calendar, the languages, links and
// the position. Kept here rather than inline in C++ so that the C++ formatter never touches them.
mergeInto(LibraryManager.library, {
  rorizar_console: function (level, text) {
    var line = UTF8ToString(text);
    if (level === 2) console.error(line);
    else if (level === 1) console.warn(line);
    else console.log(line);
  },
  rorizar_now_millis: function () {
    return Date.now();
  },
  rorizar_page_millis: function () {
    return performance.now();
  },
  // getTimezoneOffset counts minutes west of UTC.
  rorizar_utc_offset_seconds: function (unixSeconds) {
    return -new Date(unixSeconds * 1000).getTimezoneOffset() * 60;
  },
  // navigator.languages, one a line; the module frees the text.
  rorizar_languages: function () {
    var languages = navigator.languages && navigator.languages.length ? navigator.languages
      : [navigator.language || ''];
    var text = languages.join('\n');
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },
  rorizar_open_tab: function (url) {
    window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  },
  rorizar_open_dialler: function (url) {
    window.location.href = UTF8ToString(url);
  },
  rorizar_geolocation_start: function () {
    if (!navigator.geolocation) {
      setTimeout(function () { _rorizar_location_refused(); }, 0);
      return;
    }
    navigator.geolocation.watchPosition(
      function (p) { _rorizar_location_fix(p.coords.latitude, p.coords.longitude); },
      function () { _rorizar_location_refused(); },
      { enableHighAccuracy: true, maximumAge: 10000 });
  },
  rorizar_page_event: function (name) {
    var handler = Module[UTF8ToString(name)];
    if (typeof handler === 'function') handler();
  },
});
