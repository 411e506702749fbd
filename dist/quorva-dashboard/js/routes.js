/* Routes in the location hash, drawing the main area, the search view, the
   delegated listeners of the main area and the top bar's actions. Every view,
   search card, event handler and loader comes from the registrations of the
   view scripts (seams.js). */

const main = document.getElementById('main');

let refreshTurns = 0;

function route() {
  const parts = location.hash.replace(/^#/, '').split('/');
  let arg = parts[1] || '';
  try {
    arg = decodeURIComponent(arg);
  } catch (e) {
    // Not a valid encoding (a lone "%"): keep the text as it stands.
  }
  return { page: parts[0] || 'heute', arg };
}

// The route of a tool or company app: its id is one encoded piece, so a "/"
// or "%" in it stays part of the id.
function toolHash(id) {
  return '#tool/' + encodeURIComponent(id);
}

// Setting the hash that is current draws nothing, unless a search is shown:
// choosing a view ends the search.
function go(hash) {
  if (location.hash === hash) {
    if (endSearch()) onHashChange();
    return;
  }
  location.hash = hash;
}

function searchText() {
  const q = document.getElementById('q');
  return q ? q.value.trim() : '';
}

// Empties the search field (without its input event); gives whether it held text.
function endSearch() {
  const q = document.getElementById('q');
  if (!q || !q.value) return false;
  q.value = '';
  return true;
}

function render() {
  const { page, arg } = route();
  const text = searchText();
  let html;
  let fault = null;
  patchBegin();
  try {
    if (text) html = pageSuche(text);
    else html = (Object.prototype.hasOwnProperty.call(VIEWS, page) ? VIEWS[page] : VIEWS.heute)(arg);
  } catch (e) {
    // One view's fault stays in that view: the frame and the other views go on.
    fault = viewFault(e);
    html = viewError(e, fault);
  }
  if (main) {
    patchHTML(main, html);
    growFill();
  }
  // Reported as uncaught once its card is drawn: the console shows it, and a
  // test waiting for the view ends at once with its message.
  if (fault) reportError(fault);
}

// Runs one step of the frame (start-up, sidebar); a step that throws is
// reported on the console and the following steps still run.
function contained(step) {
  try {
    step();
  } catch (e) {
    console.error(e);
  }
}

// The card shown in place of a view that threw; `data-fault` holds the
// fault's text for whoever inspects the page.
function viewError(e, fault) {
  return '<div class="card empty" data-fault="' + esc(fault.message) + '"><b>Diese Ansicht konnte nicht gezeigt werden.</b>' +
    '<div>' + esc(e && e.message ? e.message : String(e)) + '</div></div>';
}

// Where an error was thrown: the script (from the page's folder on) and line
// of the first frame of its stack that names one, written by V8 as
// "at f (url:12:5)" and by JavaScriptCore as "f@url:12:5".
function errorPlace(e) {
  for (const line of String((e && e.stack) || '').split('\n')) {
    const m = /(?:^\s*at .*?\(?|@)(\S+?):(\d+):\d+\)?$/.exec(line);
    if (m) return m[1].replace(/^.*\/quorva-dashboard\//, '') + ':' + m[2];
  }
  return 'unknown place';
}

// A view's error as reported: its text and the place it was thrown.
function viewFault(e) {
  const what = e instanceof Error ? e.name + ': ' + e.message : String(e);
  const fault = new Error('view failed: ' + what + ' (at ' + errorPlace(e) + ')', { cause: e });
  fault.name = 'ViewFault';
  return fault;
}

/* Search */

// One row of a search card.
function searchRow(inner, attrs = '') {
  return '<div class="row"' + attrs + '>' + inner + '</div>';
}

function searchCard(title, glyph, rows) {
  return '<div class="card"><div class="ch">' + ic(glyph) + title + '</div>' +
    (rows.length ? rows.join('') : '<div class="sub">nichts gefunden</div>') + '</div>';
}

// The registered cards in their order, each with the records matching `text`.
function pageSuche(text) {
  const needle = text.toLowerCase();
  const hit = (...fields) => fields.map((f) => (f == null ? '' : String(f))).join(' ').toLowerCase().includes(needle);
  return head('Suche', '„' + esc(text) + '“') + '<div class="grid g3">' +
    REGISTERED.search.map((card) => searchCard(card.title, card.glyph, card.hits(hit))).join('') + '</div>';
}

/* Delegated listeners of the main area */

// The nearest element around the event's target (itself included) matching `selector`.
function nearest(e, selector) {
  const t = e.target;
  const start = t && t.nodeType === 1 ? t : t && t.parentElement;
  return start ? start.closest(selector) : null;
}

// Clicks: every registered attribute on its nearest element, in order; then
// the nearest element with any pick attribute, whose first attribute with a
// value is run. The first that applies ends the handling.
function onMainClick(e) {
  for (const c of REGISTERED.clicks) {
    const el = nearest(e, '[data-' + c.attr + ']');
    if (el) return c.run(el, e);
  }
  const picks = REGISTERED.picks;
  if (!picks.length) return;
  const el = nearest(e, picks.map((p) => '[data-' + p.attr + ']').join(','));
  if (!el) return;
  for (const p of picks) {
    const value = el.getAttribute('data-' + p.attr);
    if (value) return p.run(value, el, e);
  }
}

// Input and change events look at their target only; the first registered
// handler that matches it ends the handling.
function firstMatch(list, e) {
  const t = e.target;
  if (!t || t.nodeType !== 1) return;
  const found = list.find((h) => (h.id !== undefined ? t.id === h.id : t.hasAttribute(h.attr)) && (!h.when || h.when(t)));
  if (found) found.run(t, e);
}

function onMainInput(e) {
  firstMatch(REGISTERED.inputs, e);
}

function onMainChange(e) {
  firstMatch(REGISTERED.changes, e);
}

function onMainDragOver(e) {
  const zone = nearest(e, '[data-drop]');
  if (!zone) return;
  e.preventDefault();
  zone.classList.add('over');
}

function onMainDragLeave(e) {
  const zone = nearest(e, '[data-drop]');
  if (zone) zone.classList.remove('over');
}

function onMainDrop(e) {
  const zone = nearest(e, '[data-drop]');
  if (!zone) return;
  e.preventDefault();
  zone.classList.remove('over');
  const files = Array.from((e.dataTransfer && e.dataTransfer.files) || []);
  REGISTERED.drops.forEach((drop) => drop(zone.dataset.drop, files));
}

// A file dropped anywhere else must never make the web view open it in place
// of the page: file drags that no drop zone accepted are refused here. Other
// drags (text into a field) keep the web view's own handling.
function carriesFiles(e) {
  return !!e.dataTransfer && Array.from(e.dataTransfer.types || []).includes('Files');
}

function refuseStrayDragOver(e) {
  if (e.defaultPrevented || !carriesFiles(e)) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'none';
}

function refuseStrayDrop(e) {
  if (carriesFiles(e)) e.preventDefault();
}

/* Top bar */

async function refreshAll() {
  refreshTurns += 1;
  const glyph = document.querySelector('#refresh svg');
  if (glyph) glyph.style.transform = 'rotate(' + refreshTurns * 360 + 'deg)';
  const frame = document.getElementById('toolFrame');
  if (frame) {
    const src = frame.src;
    frame.src = 'about:blank';
    setTimeout(() => { frame.src = src; }, 30);
  }
  toast('Aktualisiere …');
  const loaders = REGISTERED.loaders;
  const loads = await Promise.allSettled(loaders.map((l) => l.load()));
  render();
  // Each loader resolves with whether it loaded; a failed one keeps its view's
  // last data, and the message names it instead of claiming success.
  const failed = loaders.filter((_, i) => !(loads[i].status === 'fulfilled' && loads[i].value === true)).map((l) => l.name);
  if (failed.length) toastProblem('Nicht geladen: ' + failed.join(', ') + ' – es bleibt der letzte Stand');
  else toast('Alles aktuell');
}

// One turn of the logo coin; a hover during a turn changes nothing.
function spinLogo() {
  const coin = document.getElementById('coin');
  if (!coin || coin.classList.contains('spin')) return;
  coin.classList.add('spin');
  coin.addEventListener('animationend', () => coin.classList.remove('spin'), { once: true });
}

// A new route is a view the user chose: it shows instead of the search.
function onHashChange() {
  endSearch();
  render();
  contained(renderNav);
  if (main) main.scrollTop = 0;
}

// A link to the route that is current (the marked page in the sidebar)
// changes no hash; while a search is shown it still shows its view. So does
// a click on the crumb, which names that view.
function onRouteLinkClick(e) {
  if (e.defaultPrevented || e.button !== 0 || !searchText()) return;
  const t = e.target && e.target.nodeType === 1 ? e.target : null;
  const link = t && t.closest('a[href^="#"]');
  if ((link && link.hash === location.hash && !link.target) || (t && t.closest('#crumb'))) onHashChange();
}

function installFrameListeners() {
  window.addEventListener('hashchange', onHashChange);
  document.addEventListener('click', onRouteLinkClick);
  document.addEventListener('dragover', refuseStrayDragOver);
  document.addEventListener('drop', refuseStrayDrop);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') return;
    REGISTERED.loaders.filter((l) => l.onVisible).forEach((l) => l.load());
  });
  if (!main) return; // scripts read without the frame's markup (unit tests)
  main.addEventListener('click', onMainClick);
  main.addEventListener('input', onMainInput);
  main.addEventListener('change', onMainChange);
  main.addEventListener('dragover', onMainDragOver);
  main.addEventListener('dragleave', onMainDragLeave);
  main.addEventListener('drop', onMainDrop);
  for (const { form, run } of REGISTERED.submits) {
    main.addEventListener('submit', (e) => {
      if (e.target.id === form) { e.preventDefault(); run(e.target); }
    });
  }
  document.getElementById('q').addEventListener('input', render);
  document.getElementById('gear').addEventListener('click', () => go('#einstellungen'));
  document.getElementById('me').addEventListener('click', () => go('#einstellungen'));
  document.getElementById('refresh').addEventListener('click', refreshAll);
  document.getElementById('unsavedRetry').addEventListener('click', retrySave);
  const logo = document.getElementById('logoLink');
  logo.addEventListener('pointerenter', spinLogo);
  logo.addEventListener('touchstart', spinLogo, { passive: true });
}

// Buttons with data-act run their handler from ACTIONS.
registerView({
  picks: [{ at: 60, attr: 'act', run: (name, el, e) => {
    if (Object.prototype.hasOwnProperty.call(ACTIONS, name)) ACTIONS[name](el, e);
  } }],
});

installFrameListeners();
