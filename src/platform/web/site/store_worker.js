// The page's preference writes, sealed and stored off the page's thread (see store.js). Each
// message is {id, key, bytes}; each answer {id, error}, sent once the record is replaced.
'use strict';

importScripts('store.js');

var database = RorizarSealedStore.openDatabase();
var chain = Promise.resolve();

self.onmessage = function (event) {
  var message = event.data;
  chain = chain.then(async function () {
    try {
      await RorizarSealedStore.seal(await database, message.key, message.bytes);
      self.postMessage({ id: message.id, error: '' });
    } catch (e) {
      self.postMessage({ id: message.id, error: String(e && e.message || e || 'unknown') });
    }
  });
};
