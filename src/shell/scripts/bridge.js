/* The page bridge: window.__quorvaBridge.invoke(command, args) -> Promise.
   Injected ahead of every other script into the application's own documents
   only. The per-run key stays in this closure: the host treats a message
   without it as coming from another origin.
   Everything a call uses is taken here, before any script of the page runs,
   so later changes to the page's objects (the message channel, prototypes,
   JSON) can neither see a call's message nor redirect it.
   Arguments travel as JSON text (byte arrays as they are) and the answer
   comes back as JSON text, a large one fetched from the application's own
   origin; every call settles. */
(function () {
  'use strict';
  var key = '@QUORVA_BRIDGE_KEY@';
  if (location.protocol !== '@APP_SCHEME@:' || location.hostname !== '@APP_HOST@') return;
  // Only where every frame above is the application's own: a stranger's page
  // that frames the dashboard must not reach the host through it.
  var ancestors = location.ancestorOrigins;
  if (!ancestors && window !== window.top) return;
  for (var i = 0; ancestors && i < ancestors.length; i++) {
    if (ancestors[i] !== location.origin) return;
  }
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.quorva;
  if (!channel || window.__quorvaBridge) return;

  var call = Function.prototype.call;
  var uncurry = function (fn) { return call.bind(fn); };
  var post = uncurry(Function.prototype.bind)(channel.postMessage, channel);
  var then = uncurry(Promise.prototype.then);
  var newPromise = function (run) { return new PromiseCtor(run); };
  var PromiseCtor = Promise;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var fetchOwn = uncurry(Function.prototype.bind)(window.fetch, window);
  var responseText = uncurry(Response.prototype.text);
  var responseOk = uncurry(Object.getOwnPropertyDescriptor(Response.prototype, 'ok').get);
  var isView = ArrayBuffer.isView;
  var byteLength = uncurry(Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get);
  var indexOf = uncurry(String.prototype.indexOf);
  var isWellFormed = String.prototype.isWellFormed && uncurry(String.prototype.isWellFormed);
  var toWellFormed = String.prototype.toWellFormed && uncurry(String.prototype.toWellFormed);
  var replace = uncurry(String.prototype.replace);
  var loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/g;
  var toText = String;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var TypeErrorCtor = TypeError;
  var RangeErrorCtor = RangeError;

  function text(e) {
    if (typeof e === 'string') return e;
    try {
      return (e && e.message) || toText(e);
    } catch (err) {
      return 'unknown error';
    }
  }

  function isArrayBuffer(v) {
    try {
      byteLength(v);
      return true;
    } catch (e) {
      return false;
    }
  }

  // A lone surrogate cannot be written as UTF-8: it becomes U+FFFD, as text
  // fields do when a form is sent.
  function wellFormed(s) {
    if (isWellFormed) return isWellFormed(s) ? s : toWellFormed(s);
    return replace(s, loneSurrogate, '$1\uFFFD');
  }

  var unsendable = {};  // thrown by the replacer below, with `kind` set
  function replacer(k, v) {
    var type = typeof v;
    if (type === 'string') return wellFormed(v);
    if (type === 'function' || type === 'symbol' || type === 'bigint') {
      unsendable.kind = type === 'function' ? 'a function' : type === 'symbol' ? 'a symbol' : 'a BigInt';
      unsendable.where = k;
      throw unsendable;
    }
    return v;
  }

  // The arguments as JSON text, or a TypeError that says why they cannot be sent.
  function toJson(args) {
    if (args === undefined) return '{}';
    var json;
    try {
      json = stringify(args, replacer);
    } catch (e) {
      if (e === unsendable) {
        throw new TypeErrorCtor('invalid args: ' + unsendable.kind + ' cannot be sent' +
          (unsendable.where ? ' (key "' + wellFormed(toText(unsendable.where)) + '")' : ''));
      }
      if (e instanceof RangeErrorCtor) throw new TypeErrorCtor('invalid args: nested too deeply to be sent');
      throw new TypeErrorCtor('invalid args: ' + text(e));
    }
    if (json === undefined) throw new TypeErrorCtor('invalid args: nothing that can be sent');
    return json;
  }

  function invoke(cmd, args) {
    return newPromise(function (resolve, reject) {
      var name = typeof cmd === 'string' ? cmd : toText(cmd);
      if (indexOf(name, '\u0000') >= 0 || (isWellFormed ? !isWellFormed(name) : wellFormed(name) !== name)) {
        reject('invalid command name');
        return;
      }
      var message;
      try {
        message = isView(args) || isArrayBuffer(args)
          ? { key: key, cmd: name, bytes: args }
          : { key: key, cmd: name, json: toJson(args) };
      } catch (e) {
        reject(text(e));
        return;
      }
      var sent;
      try {
        sent = post(message);
      } catch (e) {
        reject(text(e));
        return;
      }
      var fail = function (e) { reject(text(e)); };
      var settle = function (json) {
        try {
          resolve(parse(json));
        } catch (e) {
          reject('invalid answer from the host: ' + text(e));
        }
      };
      then(sent, function (reply) {
        // A large answer waits on the application's own origin, fetched once
        // and only for a while.
        if (reply && typeof reply === 'object' && typeof reply.parked === 'string') {
          then(then(fetchOwn(reply.parked), function (response) {
            if (!responseOk(response)) throw 'the answer was no longer waiting to be fetched';
            return responseText(response);
          }), settle, fail);
        } else {
          settle(reply);
        }
      }, fail);
    });
  }

  defineProperty(window, '__quorvaBridge', {
    value: freeze({ invoke: invoke }),
    enumerable: false, configurable: false, writable: false,
  });
})();
