// The sealed preference record for sealed_store.cpp. IndexedDB "rorizar" holds, in its "records"
// store, the AES-GCM key (a CryptoKey made non-extractable: the page can use it, never read it)
// and the record {iv, sealed}. Writes are chained so that they land in the order they were asked
// for; each replaces the record in one transaction.
mergeInto(LibraryManager.library, {
  $RorizarStore__postset: 'RorizarStore.chain = Promise.resolve();',
  $RorizarStore: {
    chain: null,
  },
  rorizar_store_write__deps: ['$RorizarStore'],
  // The pieces are copied straight into the record's one buffer, outside the module's memory.
  rorizar_store_write: function (pieces, count, total) {
    var store = Module.rorizarStore;
    if (!store) return 0;
    var plain = new Uint8Array(total);
    var at = 0;
    for (var i = 0; i < count; i++) {
      var data = HEAPU32[(pieces >> 2) + 2 * i];
      var length = HEAPU32[(pieces >> 2) + 2 * i + 1];
      plain.set(HEAPU8.subarray(data, data + length), at);
      at += length;
    }
    RorizarStore.chain = RorizarStore.chain.then(function () {
      return store.write(plain);
    }).catch(function (e) {
      console.error('ERROR The preferences could not be written: ' + (e && e.message || e));
    });
    return 1;
  },
});
