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
  rorizar_store_write: function (data, length) {
    var plain = HEAPU8.slice(data, data + length);
    var store = Module.rorizarStore;
    if (!store) return 0;
    RorizarStore.chain = RorizarStore.chain.then(function () {
      return store.write(plain);
    }).catch(function (e) {
      console.error('ERROR The preferences could not be written: ' + (e && e.message || e));
    });
    return 1;
  },
});
