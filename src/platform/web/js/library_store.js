// The sealed preference record for sealed_store.cpp. IndexedDB "rorizar" holds, in its "records"
// store, the AES-GCM key (a CryptoKey made non-extractable: the page can use it, never read it)
// and the record {iv, sealed}. Writes are chained so that they land in the order they were asked
// for; each replaces the record in one transaction.
mergeInto(LibraryManager.library, {
  $RorizarStore__postset: 'RorizarStore.chain = Promise.resolve();',
  $RorizarStore: {
    chain: null,
  },
  // The pieces stay the module's until the page has them in a buffer of its own, outside the
  // module's memory (the store's worker copies them out of the shared memory, off the page's
  // thread); the module is then told to let them go.
  rorizar_store_write__deps: ['$RorizarStore'],
  rorizar_store_write: function (id, pieces, count, total) {
    var store = Module.rorizarStore;
    if (!store) return 0;
    var places = [];
    for (var i = 0; i < count; i++) {
      places.push([HEAPU32[(pieces >> 2) + 2 * i], HEAPU32[(pieces >> 2) + 2 * i + 1]]);
    }
    var memory = HEAPU8.buffer;
    var taken = function () { _rorizar_store_taken(id); };
    RorizarStore.chain = RorizarStore.chain.then(function () {
      return store.writeShared(memory, places, total, taken);
    }).catch(function (e) {
      taken();
      console.error('ERROR The preferences could not be written: ' + (e && e.message || e));
    });
    return 1;
  },
});
