// The service's return address for a payment page that opened in a browsing context of its own:
// it tells the client, on this origin's broadcast channel, that the customer came back, and
// closes once a client has heard it. Without a client open it stays, asking the customer to go
// back to the app.
(function () {
  'use strict';
  var note = document.getElementById('return-note');
  if (note && !/^ru\b/i.test(navigator.language || '')) note.textContent = 'Return to the Rorizar app.';
  if (typeof BroadcastChannel === 'undefined') return;
  var channel = new BroadcastChannel('rorizar-page-return');
  var here = window.location.href;
  channel.onmessage = function (event) {
    if (event.data && event.data.heard === here) {
      channel.close();
      window.close();
    }
  };
  channel.postMessage({ returned: here });
})();
