// Desktop integration for the dashboard window. Runs at the creation of every
// document of the main frame, ahead of the page's own scripts. Outside links go
// to the system browser, same-origin backend requests go through lh_fetch, and
// once parsed the page gets a desktop look and wording. The settings and the
// version below are filled in by the build (CMake configure_file).
(function () {
  'use strict';

  if (window.__quorvaWin) return;
  window.__quorvaWin = 1;

  var LH = '@BACKEND_ORIGIN@';
  var SITE = '@COMPANY_SITE@';
  var WORD = '@PLATFORM_WORD@';
  var VERSION = '@APP_VERSION@';
  var CHANNEL = WORD + ' \u00b7 ' + VERSION;

  // Set once the logo flip's own click listener is in place; from then on the
  // link listener leaves clicks on the flip to it, so one click opens one page.
  var flipOn = false;

  function elementOf(node) {
    return node && node.nodeType === 1 ? node : node && node.parentElement;
  }

  // The absolute address when `text` names an outside web page, else null.
  // The app's own origin is a *.localhost host, so its pages never count.
  function ext(text) {
    var u;
    try {
      u = new URL(text, location.href);
    } catch (e) {
      return null;
    }
    if (u.protocol !== 'http:' && u.protocol !== 'https:') return null;
    var host = u.hostname;
    if (host === 'localhost' || /\.localhost$/.test(host)) return null;
    return u.href;
  }

  // The shell's bridge is looked up at each call: without it the call throws.
  function inv(cmd, args) {
    return window.__quorvaBridge.invoke(cmd, args);
  }

  function openExt(url) {
    try {
      var p = inv('plugin:opener|open_url', { url: url });
      if (p && typeof p.catch === 'function') p.catch(function () {});
    } catch (e) {
      // No opener reachable: the click stays cancelled and nothing opens.
    }
  }

  var savedOpen = window.open;
  window.open = function (url) {
    var outside = ext(url);
    if (outside) {
      openExt(outside);
      return null;
    }
    return savedOpen.apply(this, arguments);
  };

  document.addEventListener('click', function (e) {
    var el = elementOf(e.target);
    var a = el && el.closest('a[href]');
    if (!a) return;
    if (flipOn && el.closest('.vxl')) return;
    // A guide link (data-guide) opens the page's own overlay, never the browser.
    var outside = ext(a.getAttribute('href'));
    if (!outside || a.hasAttribute('download') || a.hasAttribute('data-guide')) return;
    e.preventDefault();
    openExt(outside);
  }, true);

  function isBackendPath(path) {
    return path.indexOf('/api/') === 0 || path.indexOf('/.netlify/') === 0;
  }

  // A status that a response may not carry with a body (204, 205, 304).
  function isNullBodyStatus(status) {
    return status === 204 || status === 205 || status === 304;
  }

  function toResponse(reply) {
    var bin = atob(reply.body);
    var bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    var body = isNullBodyStatus(reply.status) && bytes.length === 0 ? null : bytes;
    return new Response(body, { status: reply.status, headers: reply.headers });
  }

  function readHeaders(given) {
    var out = {};
    try {
      new Headers(given == null ? undefined : given).forEach(function (value, name) {
        out[name] = value;
      });
    } catch (e) {
      return {};
    }
    return out;
  }

  var savedFetch = window.fetch;
  window.fetch = function (input, init) {
    var call;
    var forwarded = false;
    try {
      var text = typeof input === 'string' ? input : input && input.url ? input.url : String(input);
      var u = new URL(text, location.href);
      if (u.origin === location.origin && isBackendPath(u.pathname)) {
        var opts = init || {};
        var isRequest = typeof Request === 'function' && input instanceof Request;
        var method = String(opts.method || (isRequest ? input.method : '') || 'GET').toUpperCase();
        call = inv('lh_fetch', {
          url: LH + u.pathname + u.search,
          method: method,
          body: typeof opts.body === 'string' ? opts.body : null,
          headers: readHeaders(opts.headers),
        });
        forwarded = true;
      }
    } catch (e) {
      forwarded = false;
    }
    if (!forwarded) return savedFetch.apply(this, arguments);
    return Promise.resolve(call).then(toResponse);
  };

  var STYLE_RULES = [
    '.back,.vx-back,.vx-wa{display:none!important}',
    'body{padding:0!important;background:#1C1C1E!important;background-image:none!important;display:block!important;min-height:100vh}',
    '.win{width:100%!important;max-width:none!important;min-height:100vh;border-radius:0!important;box-shadow:none!important}',
    '.tb .l{display:none!important}',
    '.win{display:flex!important;flex-direction:column}',
    '.win>.body{flex:1}',
    '.vxl{cursor:pointer;display:inline-block;perspective:700px;line-height:0;vertical-align:middle}',
    '.vxl .flip{display:grid;place-items:center start;transform-style:preserve-3d}',
    '.vxl .face{grid-area:1/1;width:auto!important;max-width:none!important}',
    '.vxl .face.mark{justify-self:center;opacity:0}',
    '.vxl.vx-spin .flip{animation:vxspin .85s linear forwards}',
    '.vxl.vx-spin .word{animation:vxhideA .85s linear forwards}',
    '.vxl.vx-spin .mark{animation:vxshowA .85s linear forwards}',
    '.vxl.vx-unspin .flip{animation:vxspinBack .85s linear forwards}',
    '.vxl.vx-unspin .word{animation:vxshowB .85s linear forwards}',
    '.vxl.vx-unspin .mark{animation:vxhideB .85s linear forwards}',
    // The faces swap when the flip is edge-on: a quarter into the forward
    // turn, three quarters into the turn back.
    '@keyframes vxspin{from{transform:rotateY(0deg)}to{transform:rotateY(360deg)}}',
    '@keyframes vxspinBack{from{transform:rotateY(360deg)}to{transform:rotateY(0deg)}}',
    '@keyframes vxhideA{0%,24.9%{opacity:1}25%,100%{opacity:0}}',
    '@keyframes vxshowA{0%,24.9%{opacity:0}25%,100%{opacity:1}}',
    '@keyframes vxhideB{0%,74.9%{opacity:1}75%,100%{opacity:0}}',
    '@keyframes vxshowB{0%,74.9%{opacity:0}75%,100%{opacity:1}}',
  ];

  // Web and Mac wording of the page, rewritten for this desktop program.
  var WORDING = [
    [/Version 1\.0(\.[01])?(?![.\d])/g, 'Version ' + VERSION],
    [/(Version [0-9.]+) \u00b7 (Web|Browser)\b/g, '$1 \u00b7 ' + WORD],
    [/Webversion[.:]\s*/g, ''],
    [/ Die Mac-App [^.]*\./g, ''],
    // "… in diesem Browser auf diesem Gerät" would read "auf diesem PC auf diesem Gerät".
    [/in (diesem|deinem) Browser( auf diesem Ger\u00e4t)?/g, 'auf diesem PC'],
    [/ im Browser/g, ' in der App'],
    [/ \(Internet oder Browser blockiert die Anfrage\)/g, ' (bitte Internet pr\u00fcfen)'],
    [/ und Chrome oder Safari nutzen/g, ''],
    [/\u00b7 Windows \u00b7 macOS/g, '\u00b7 ' + WORD],
    [/\u00b7 macOS \u00b7 Windows/g, '\u00b7 ' + WORD],
    [/^(\s*)(Web|Browser|macOS) \u00b7 (\d+\.\d+(\.\d+)?)(\s*)$/, '$1' + CHANNEL + '$5'],
    [/Browser-Version/g, WORD + '-Version'],
    [/\s*[^.!?\n]*Mac-App[^.!?\n]*[.!?]/g, ''],
  ];

  // A page marks what it shows as it is (names, feeds, anything typed) with
  // data-wording="as-is"; inside such a region only its own texts marked
  // data-wording="own" are rewritten.
  function ownWording(node) {
    var el = node.parentElement;
    var mark = el && el.closest('[data-wording]');
    return !mark || mark.getAttribute('data-wording') === 'own';
  }

  function fix(root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!ownWording(node)) continue;
      var before = node.nodeValue;
      var text = before;
      for (var i = 0; i < WORDING.length; i++) text = text.replace(WORDING[i][0], WORDING[i][1]);
      if (text !== before) node.nodeValue = text;
    }
  }

  function rewriteVersionChips() {
    var chips = document.querySelectorAll('.chip.b');
    for (var i = 0; i < chips.length; i++) {
      if (chips[i].textContent.indexOf('Webversion') >= 0) chips[i].textContent = CHANNEL;
    }
  }

  function watchAddedContent() {
    new MutationObserver(function (records) {
      records.forEach(function (record) {
        record.addedNodes.forEach(function (node) {
          if (node.nodeType === 1) fix(node);
          else if (node.nodeType === 3 && node.parentNode) fix(node.parentNode);
        });
      });
    }).observe(document.body, { childList: true, subtree: true });
  }

  function setImportant(el, props) {
    for (var name in props) el.style.setProperty(name, props[name], 'important');
  }

  // Removes a drawn Mac-style window: its button row (found by the red close
  // dot) and the rounded, shadowed frame around it.
  function chrome() {
    var body = document.body;
    try {
      var all = body.getElementsByTagName('*');
      var dots = [];
      for (var i = 0; i < all.length; i++) {
        if (getComputedStyle(all[i]).backgroundColor === 'rgb(255, 95, 87)' &&
            all[i].getBoundingClientRect().width <= 16) dots.push(all[i]);
      }
      dots.forEach(function (dot) {
        var row = dot.parentElement;
        // Never the body itself: that would hide the whole page.
        if (row && row !== body && row.children.length <= 4) setImportant(row, { display: 'none' });
        for (var el = dot; el && el !== body; el = el.parentElement) {
          var cs = getComputedStyle(el);
          var framed = parseFloat(cs.borderTopLeftRadius) > 0 || cs.boxShadow !== 'none';
          if (framed && el.getBoundingClientRect().width > 500) {
            setImportant(el, {
              'border-radius': '0', 'box-shadow': 'none', 'max-width': 'none', width: '100%', margin: '0',
            });
          }
        }
      });
    } catch (e) {
      // A page without a drawn window, or one that resists, keeps its look.
    }
    try {
      setImportant(body, { padding: '0', margin: '0' });
    } catch (e) {
      // See above.
    }
  }

  function isLogo(img) {
    if (img.closest('.vxl,.f,footer')) return null;
    var r = img.getBoundingClientRect();
    if (!(r.height > 0) || !(r.top < 140)) return null;
    var src = img.getAttribute('src') || '';
    if (src.indexOf('logo-word-white') >= 0) return r;
    if (src.indexOf('data:image') === 0 && r.width > 3.5 * r.height) return r;
    return null;
  }

  // Wraps the top logo in a word/mark flip that turns on hover.
  function logoSpin() {
    if (document.querySelector('.vxl')) return;
    var imgs = document.getElementsByTagName('img');
    var img = null;
    var rect = null;
    for (var i = 0; i < imgs.length && !img; i++) {
      rect = isLogo(imgs[i]);
      if (rect) img = imgs[i];
    }
    if (!img) return;
    var h = rect.height || 14;
    var src = img.getAttribute('src') || '';
    var markSrc = src.indexOf('logo-word-white') >= 0
      ? src.replace('logo-word-white', 'logo-mark-white')
      : '/assets/logo-mark-white.png';

    var wrap = document.createElement('span');
    wrap.className = 'vxl';
    var flip = document.createElement('span');
    flip.className = 'flip';
    wrap.appendChild(flip);
    img.parentNode.insertBefore(wrap, img);
    img.classList.add('face', 'word');
    img.style.height = h + 'px';
    flip.appendChild(img);
    var mark = document.createElement('img');
    mark.className = 'face mark';
    mark.alt = '';
    mark.style.height = 0.72 * h + 'px';
    mark.src = markSrc;
    flip.appendChild(mark);

    wrap.addEventListener('mouseenter', function () {
      wrap.classList.remove('vx-unspin');
      wrap.classList.add('vx-spin');
    });
    wrap.addEventListener('mouseleave', function () {
      if (!wrap.classList.contains('vx-spin')) return;
      wrap.classList.remove('vx-spin');
      void wrap.offsetWidth; // restart the animation from its first frame
      wrap.classList.add('vx-unspin');
    });
  }

  function desktop() {
    var style = document.createElement('style');
    style.textContent = STYLE_RULES.join('\n');
    (document.head || document.documentElement).appendChild(style);

    rewriteVersionChips();
    fix(document.body);
    watchAddedContent();

    chrome();
    setTimeout(chrome, 600);

    flipOn = true;
    document.addEventListener('click', function (e) {
      var el = elementOf(e.target);
      if (!el || !el.closest('.vxl')) return;
      e.preventDefault();
      e.stopPropagation();
      openExt(SITE);
    }, true);

    // One sound or film at a time.
    document.addEventListener('play', function (e) {
      var started = e.target;
      if (!started || (started.localName !== 'audio' && started.localName !== 'video')) return;
      var media = document.querySelectorAll('audio,video');
      for (var i = 0; i < media.length; i++) {
        if (media[i] !== started && !media[i].paused) media[i].pause();
      }
    }, true);

    logoSpin();
    setTimeout(logoSpin, 800);
    setTimeout(logoSpin, 2500);
    document.addEventListener('click', function () {
      setTimeout(logoSpin, 300);
    });
  }

  function start() {
    if (!window.__quorvaCanvasApp) desktop();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
