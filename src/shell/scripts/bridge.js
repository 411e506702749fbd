/* The page bridge: window.__quorvaBridge.invoke(command, args) -> Promise.
   Injected ahead of every other script into the application's own documents
   only. The per-run key stays in this closure: the host treats a message
   without it as coming from another origin. */
(function () {
  'use strict';
  var key = '@QUORVA_BRIDGE_KEY@';
  if (location.protocol !== 'quorva:' || location.hostname !== 'localhost') return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.quorva;
  if (!channel || window.__quorvaBridge) return;
  function text(e) {
    if (typeof e === 'string') return e;
    return (e && e.message) || String(e);
  }
  function invoke(cmd, args) {
    var message = { key: key, cmd: String(cmd), args: args === undefined ? {} : args };
    try {
      return channel.postMessage(message).catch(function (e) { throw text(e); });
    } catch (e) {
      return Promise.reject(text(e));
    }
  }
  Object.defineProperty(window, '__quorvaBridge', {
    value: Object.freeze({ invoke: invoke }),
    enumerable: false, configurable: false, writable: false,
  });
})();
