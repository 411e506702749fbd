/* Runs in every document of the window, frames of other sites included, in a
   script world of its own that the documents' scripts cannot reach. Tells the
   shell when this document handles an input event of the user's (from its
   start to its end, with the link a click follows), when any other event
   runs its code (the focus leaving or coming, a field's change, a message,
   its removal), and a second after the last of these: WebKit counts all of it
   as the user's, and carries that on into timers and animation frames for a
   second. The shell credits only the document the press went into. */
(function () {
  'use strict';
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvaInput;
  if (!handler) return;
  var me = Math.random().toString(36).slice(2) + Math.random().toString(36).slice(2);
  // The top document is always the application's: a document that may read
  // its address is the application's own too; any other is of another site.
  var topAddress = (function () {
    try { return String(window.top.location.href); } catch (e) { return ''; }
  })();
  var leaving = false;  // past its pagehide: nothing of it runs for long
  function tell(what, extra) {
    if (leaving) return;
    var report = { what: what, doc: me, top: topAddress };
    for (var k in extra) report[k] = extra[k];
    try { handler.postMessage(report); } catch (e) { /* nothing to tell */ }
  }

  // Longer than WebKit carries the user's gesture on into timers and animation frames.
  var CALM_MS = 1100;
  var calm = 0;
  function ranCode() {
    clearTimeout(calm);
    calm = setTimeout(function () { tell('calm'); }, CALM_MS);
  }

  var INPUT = ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'auxclick', 'dblclick',
    'contextmenu', 'keydown', 'keypress', 'keyup', 'touchstart', 'touchend'];
  // Not watched: the pointer's and the wheel's movements, never the user's
  // gesture, and many; and events whose mere listening starts work of its
  // own (watching for game pads, an event before every load).
  var UNWATCHED = ['mousemove', 'pointermove', 'pointerrawupdate', 'touchmove', 'wheel', 'mousewheel',
    'gamepadconnected', 'gamepaddisconnected', 'beforeload'];
  // Events that may bring the user's gesture outside this document's input or
  // another's: a message posted inside one, the pointer leaving this
  // document as a press elsewhere begins, a drop.
  var CARRIERS = ['message', 'mouseout', 'mouseleave', 'pointerout', 'pointerleave', 'drop', 'dragend'];

  // Every other event a document gets: those with a handler property on the
  // window, the document or an element, and those without one. Mutation
  // events are left out: listening to them slows every change of the page,
  // and only the document's own code changes it.
  function otherTypes() {
    var types = {};
    [window, Document.prototype, Element.prototype, HTMLElement.prototype, SVGElement.prototype,
      HTMLBodyElement.prototype, HTMLMediaElement.prototype].forEach(function (o) {
      Object.getOwnPropertyNames(o).forEach(function (name) {
        if (name.slice(0, 2) === 'on') types[name.slice(2)] = true;
      });
    });
    ['DOMContentLoaded', 'focusin', 'focusout', 'DOMFocusIn', 'DOMFocusOut', 'DOMActivate', 'textInput',
      'compositionstart', 'compositionupdate', 'compositionend', 'webkitAnimationStart', 'webkitAnimationIteration',
      'webkitAnimationEnd', 'webkitTransitionEnd', 'webkitfullscreenchange', 'webkitfullscreenerror',
      'gesturestart', 'gesturechange', 'gestureend', 'scrollend', 'selectionchange', 'visibilitychange',
      'readystatechange'].forEach(function (type) {
      types[type] = true;
    });
    INPUT.concat(UNWATCHED).forEach(function (type) { delete types[type]; });
    return Object.keys(types);
  }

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
      ranCode();
      var ended = false;
      function end() {
        if (ended) return;
        ended = true;
        window.removeEventListener(type, end);
        tell('ends', { link: linkOf(e) });
        // After the event's default actions (the focus moving, a link followed).
        setTimeout(function () { tell('settles'); }, 0);
      }
      // Added now, this listener runs after every other one of the event;
      // should the page stop the event before it, the timer ends it.
      window.addEventListener(type, end, { once: true });
      setTimeout(end, 0);
    }, true);
  });
  otherTypes().forEach(function (type) {
    window.addEventListener(type, function (e) {
      if (!e.isTrusted) return;
      var extra = { gesture: CARRIERS.indexOf(type) >= 0 };
      // The window's own focus: which document has it, and what it is called.
      if (e.target === window && (type === 'focus' || type === 'blur')) {
        extra.focus = type === 'focus' ? 'in' : 'out';
        extra.title = document.title;
      }
      if (type === 'pagehide' && !e.persisted) extra.gone = true;
      tell('other', extra);
      if (extra.gone) leaving = true;
      else ranCode();
    }, true);
  });
})();
