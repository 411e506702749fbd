// Sends clicks on links meant for a new window (target "_blank", or Ctrl or
// Shift held) to the system's default handler. Listens on window in the
// bubbling phase, so any page handler or integration listener that already
// cancelled the click wins and the link is not handled twice.
(function () {
  'use strict';

  var SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];

  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var node = e.target;
    var el = node && node.nodeType === 1 ? node : node && node.parentElement;
    var a = el && el.closest('a[href]');
    if (!a) return;
    var newWindow = (a.getAttribute('target') || '').toLowerCase() === '_blank';
    if (!newWindow && !e.ctrlKey && !e.shiftKey) return;
    var url;
    try {
      url = new URL(a.getAttribute('href'), document.baseURI);
    } catch (err) {
      return;
    }
    if (SCHEMES.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    try {
      var p = window.__quorvaBridge.invoke('plugin:opener|open_url', { url: url.href });
      if (p && typeof p.catch === 'function') p.catch(function () {});
    } catch (err) {
      // No bridge: the click stays cancelled.
    }
  });
})();
