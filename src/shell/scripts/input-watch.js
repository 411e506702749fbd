/* Runs in every document of the window, frames of other sites included, in a
   script world of its own that the documents' scripts cannot reach. Tells the
   shell when this document handles an input event of the user's (from its
   start to its end, with the link a click follows) and when code of this
   document runs for another reason, such as losing the focus or being
   removed. WebKit counts all of it as the user's; the shell credits only the
   document the input went into. */
(function () {
  'use strict';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvaInput;
  if (!handler) return;
  var me = Math.random().toString(36).slice(2) + Math.random().toString(36).slice(2);
  function tell(what, extra) {
    var report = { what: what, doc: me };
    for (var k in extra) report[k] = extra[k];
    try { handler.postMessage(report); } catch (e) { /* nothing to tell */ }
  }

  var INPUT = ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'auxclick', 'dblclick',
    'contextmenu', 'keydown', 'keypress', 'keyup', 'touchstart', 'touchend'];
  // What runs a document's code inside another's input: the focus leaving or
  // entering it, its removal or replacement.
  var OTHER = ['blur', 'focus', 'focusin', 'focusout', 'pagehide', 'beforeunload', 'unload', 'visibilitychange'];

  // The link a click goes on to, when nothing stopped it.
  function linkOf(e) {
    if ((e.type !== 'click' && e.type !== 'auxclick') || e.defaultPrevented) return '';
    var node = e.target;
    while (node && !(node.nodeType === 1 && typeof node.closest === 'function')) node = node.parentNode;
    var a = node && node.closest('a[href], area[href]');
    return a ? a.href : '';
  }

  INPUT.forEach(function (type) {
    window.addEventListener(type, function (e) {
      // A held key's repeats are no new press.
      if (!e.isTrusted || e.repeat) return;
      // The press itself, once per button or key; the rest of it (release, click) follows.
      tell('begins', { press: type === 'pointerdown' || type === 'keydown' || type === 'touchstart' });
      var ended = false;
      function end() {
        if (ended) return;
        ended = true;
        window.removeEventListener(type, end);
        tell('ends', { link: linkOf(e) });
      }
      // Added now, this listener runs after every other one of the event;
      // should the page stop the event before it, the timer ends it.
      window.addEventListener(type, end, { once: true });
      setTimeout(end, 0);
    }, true);
  });
  OTHER.forEach(function (type) {
    window.addEventListener(type, function (e) { if (e.isTrusted) tell('other'); }, true);
  });
})();
