// Opens the client's sealed preference record before the client starts (see sealed_store.hpp).
'use strict';

var RorizarSealedStore = (function () {
  var DB = 'rorizar';
  var STORE = 'records';
  var KEY = 'key';
  var RECORD = 'preferences';

  function request(r) {
    return new Promise(function (resolve, reject) {
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
    });
  }
  function openDatabase() {
    var r = indexedDB.open(DB, 1);
    r.onupgradeneeded = function () { r.result.createObjectStore(STORE); };
    return request(r);
  }
  function get(db, name) {
    return request(db.transaction(STORE, 'readonly').objectStore(STORE).get(name));
  }
  function put(db, name, value) {
    var t = db.transaction(STORE, 'readwrite');
    t.objectStore(STORE).put(value, name);
    return new Promise(function (resolve, reject) {
      t.oncomplete = function () { resolve(); };
      t.onerror = function () { reject(t.error); };
      t.onabort = function () { reject(t.error); };
    });
  }
  async function keyOf(db) {
    var key = await get(db, KEY);
    if (key) return key;
    key = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false,
      ['encrypt', 'decrypt']);
    await put(db, KEY, key);
    return key;
  }

  // The record's bytes in one buffer of their own: `places` are [address, length] pieces of the
  // module's memory that follow one another, `total` bytes in all.
  function gather(memory, places, total) {
    var bytes = new Uint8Array(total);
    var at = 0;
    for (var i = 0; i < places.length; i++) {
      bytes.set(new Uint8Array(memory, places[i][0], places[i][1]), at);
      at += places[i][1];
    }
    return bytes;
  }

  // Replaces the record with `bytes` sealed under `key`.
  async function seal(db, key, bytes) {
    var iv = crypto.getRandomValues(new Uint8Array(12));
    var sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv: iv }, key, bytes);
    await put(db, RECORD, { iv: iv, sealed: new Uint8Array(sealed) });
  }

  // Sealing and storing a network's worth of machines takes the page's thread a few hundred ms,
  // so a worker of the page's own does it, in the order the writes were asked for. Without one
  // (a browser that refuses it) the page seals them itself.
  function sealer(db, key) {
    var worker = null;
    try {
      worker = new Worker('store_worker.js');
    } catch (e) {
      console.warn('WARN The preferences are sealed on the page\'s thread: ' + (e && e.message || e));
    }
    if (!worker) {
      return function (memory, places, total, taken) {
        var bytes = gather(memory, places, total);
        taken();
        return seal(db, key, bytes);
      };
    }
    var next = 0;
    var waiting = new Map();
    worker.onmessage = function (event) {
      var done = waiting.get(event.data.id);
      if (!done) return;
      if (event.data.copied) {
        done.taken();
        return;
      }
      waiting.delete(event.data.id);
      if (event.data.error) done.reject(new Error(event.data.error));
      else done.resolve();
    };
    worker.onerror = function (event) {
      console.error('ERROR The preference store\'s worker failed: ' + (event.message || 'unknown'));
    };
    // The worker reads the bytes out of the module's shared memory itself, so that the page's
    // thread never copies a network's worth of machines; `taken` runs once it has them.
    return function (memory, places, total, taken) {
      var id = ++next;
      return new Promise(function (resolve, reject) {
        waiting.set(id, { resolve: resolve, reject: reject, taken: taken });
        worker.postMessage({ id: id, key: key, memory: memory, places: places, total: total });
      });
    };
  }

  // { plain: Uint8Array, setAside: bool,
  //   writeShared(memory, places, total, taken) -> Promise: seals the pieces `places` of the
  //   module's memory; `taken` runs as soon as they are copied out of it }
  async function open() {
    var db = await openDatabase();
    var key = await keyOf(db);
    var record = await get(db, RECORD);
    var plain = new Uint8Array(0);
    var setAside = false;
    if (record) {
      try {
        plain = new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv: record.iv }, key,
          record.sealed));
      } catch (e) {
        // Kept for support to look at, never read again; the client starts signed out.
        setAside = true;
        await put(db, RECORD + '.set-aside.' + Date.now(), record);
        await put(db, RECORD, null);
      }
    }
    return {
      plain: plain,
      setAside: setAside,
      writeShared: sealer(db, key),
    };
  }
  return { open: open, openDatabase: openDatabase, seal: seal, gather: gather };
})();
