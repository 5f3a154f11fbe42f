// The page's preference writes, sealed and stored off the page's thread (see store.js). Each
// message is {id, key, memory, places, total}: the bytes as pieces of the module's shared memory. The first
// answer {id, copied} comes once they are copied out of it, the second {id, error} once the record
// is replaced.
'use strict';

importScripts('store.js');

var database = RorizarSealedStore.openDatabase();
var chain = Promise.resolve();

self.onmessage = function (event) {
  var message = event.data;
  // A copy of its own at once, so the module can let its bytes go while sealing waits its turn.
  var bytes = RorizarSealedStore.gather(message.memory, message.places, message.total);
  self.postMessage({ id: message.id, copied: true });
  chain = chain.then(async function () {
    try {
      await RorizarSealedStore.seal(await database, message.key, bytes);
      self.postMessage({ id: message.id, error: '' });
    } catch (e) {
      self.postMessage({ id: message.id, error: String(e && e.message || e || 'unknown') });
    }
  });
};
