/* Routes in the location hash, drawing the main area, the search view, the
   delegated listeners of the main area and the top bar's actions.

   Not strict on purpose: the page variables FILTER, EDIT, NTAB, JFILTER and
   SOC belong to the view scripts; assigning them here must also work before
   a view script that declares them exists. */

// The main pages in their default order: [id, title, glyph].
const PAGES = [
  ['heute', 'Heute', 'home'],
  ['news', 'News', 'news'],
  ['finanzen', 'Finanzen', 'chart'],
  ['rechnungen', 'Rechnungen', 'doc'],
  ['social', 'Social Media', 'trend'],
  ['kommunikation', 'Kommunikation', 'chat'],
  ['jobs', 'Jobs', 'bag'],
  ['apps', 'Apps', 'grid'],
];

// Looked up at call time, so the view scripts' functions are the ones used.
const VIEWS = {
  heute: () => pageHeute(),
  news: () => pageNews(),
  finanzen: () => pageFinanzen(),
  rechnungen: () => pageRechnungen(),
  social: () => pageSocial(),
  kommunikation: () => pageKommunikation(),
  jobs: () => pageJobs(),
  apps: () => pageApps(),
  einstellungen: () => pageEinstellungen(),
};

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

function go(hash) {
  location.hash = hash;
}

function searchText() {
  const q = document.getElementById('q');
  return q ? q.value.trim() : '';
}

function render() {
  const { page, arg } = route();
  const text = searchText();
  let html;
  patchBegin();
  try {
    if (text) html = pageSuche(text);
    else if (page === 'tool') html = pageTool(arg);
    else html = (Object.prototype.hasOwnProperty.call(VIEWS, page) ? VIEWS[page] : VIEWS.heute)();
  } catch (e) {
    // One view's fault stays in that view: the frame and the other views go on.
    console.error(e);
    html = viewError(e);
  }
  if (main) patchHTML(main, html);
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

function viewError(e) {
  return '<div class="card empty"><b>Diese Ansicht konnte nicht gezeigt werden.</b>' +
    '<div>' + esc(e && e.message ? e.message : String(e)) + '</div></div>';
}

/* Search */

// Company app rows carry ids beginning "w-"; the tools never do.
function companyApps() {
  return ALLTOOLS().filter((r) => String(r[0]).startsWith('w-'));
}

function toolRows() {
  return ALLTOOLS().filter((r) => !String(r[0]).startsWith('w-'));
}

function searchJobs() {
  return typeof JOBS !== 'undefined' && Array.isArray(JOBS) ? JOBS : [];
}

function jobDay(start) {
  const d = new Date(start);
  return isNaN(d) ? '' : dfmt(d, { day: 'numeric', month: 'short' });
}

function searchCard(title, glyph, rows) {
  return '<div class="card"><div class="ch">' + ic(glyph) + title + '</div>' +
    (rows.length ? rows.join('') : '<div class="sub">nichts gefunden</div>') + '</div>';
}

function pageSuche(text) {
  const needle = text.toLowerCase();
  const hit = (...fields) => fields.map((f) => (f == null ? '' : String(f))).join(' ').toLowerCase().includes(needle);
  const row = (inner, attrs = '') => '<div class="row"' + attrs + '>' + inner + '</div>';

  const invoices = S.invoices.filter((i) => i && hit(i.customer, i.number, i.category, i.email)).map((i) =>
    '<div class="row click" data-edit="' + esc(i.id) + '"><div class="main"><b>' + esc(i.customer) +
    '</b><div class="sub">' + esc(i.number) + '</div></div>' + pill(i) + '</div>');

  const jobs = searchJobs().filter((j) => j && hit(j.title, j.location, j.notes)).map((j) =>
    row('<div class="main"><b>' + esc(j.title) + '</b></div><span class="sub">' + esc(jobDay(j.start)) + '</span>'));

  const news = newsItems().filter((n) => n && hit(n.title, n.text)).slice(0, 6).map((n) =>
    row('<div class="main"><a class="link" ' + ext(n.link) + '>' + esc(n.title) + '</a></div>'));

  const apps = companyApps().filter((a) => hit(a[1], a[7])).map((a) => {
    const link = a[2]
      ? '<a class="link" href="' + esc(toolHash(a[0])) + '">' + esc(a[1]) + '</a>'
      : '<a class="link" href="' + esc(macZip(a)) + '" download>' + esc(a[1]) + '</a>';
    return row('<div class="main">' + link + (a[7] ? '<div class="sub">' + esc(a[7]) + '</div>' : '') + '</div>');
  });

  const tools = toolRows().filter((t) => hit(t[1])).map((t) =>
    row('<div class="main"><a class="link" href="' + esc(toolHash(t[0])) + '">' + esc(t[1]) + '</a></div>'));

  return head('Suche', '„' + esc(text) + '“') + '<div class="grid g3">' +
    searchCard('Rechnungen', 'doc', invoices) +
    searchCard('Jobs', 'bag', jobs) +
    searchCard('News', 'news', news) +
    searchCard('Quorva Apps', 'grid', apps) +
    searchCard('Tools', 'grid', tools) + '</div>';
}

/* Delegated listeners of the main area */

// The nearest element around the event's target (itself included) matching `selector`.
function nearest(e, selector) {
  const t = e.target;
  const start = t && t.nodeType === 1 ? t : t && t.parentElement;
  return start ? start.closest(selector) : null;
}

function openInvoice(id) {
  const inv = S.invoices.find((i) => i && i.id === id);
  if (!inv) return;
  EDIT = structuredClone(inv);
  const q = document.getElementById('q');
  if (q) q.value = '';
  if (route().page !== 'rechnungen') go('#rechnungen');
  else render();
}

function onMainClick(e) {
  let el;
  if ((el = nearest(e, '[data-guide]'))) {
    e.preventDefault();
    const row = companyApps().find((r) => r[0] === el.dataset.guide);
    if (row) openGuide(row);
    return;
  }
  if ((el = nearest(e, '[data-svcdel]'))) {
    const v = el.dataset.svcdel;
    const cut = v.indexOf(':');
    delService(v.slice(0, cut), v.slice(cut + 1));
    return;
  }
  if ((el = nearest(e, '[data-musicdel]'))) return delMusic(el.dataset.musicdel);
  if ((el = nearest(e, '[data-appdel]'))) return delApp(el.dataset.appdel);

  el = nearest(e, '[data-act],[data-filter],[data-jfilter],[data-edit],[data-soc],[data-ntab]');
  if (!el) return;
  const d = el.dataset;
  if (d.filter) { FILTER = d.filter; render(); }
  else if (d.ntab) { NTAB = d.ntab; render(); }
  else if (d.jfilter) { JFILTER = d.jfilter; render(); }
  else if (d.soc) { SOC = d.soc; render(); }
  else if (d.edit) openInvoice(d.edit);
  else if (d.act && Object.prototype.hasOwnProperty.call(ACTIONS, d.act)) ACTIONS[d.act](el, e);
}

function isEditing() {
  return typeof EDIT !== 'undefined' && !!EDIT;
}

function onMainInput(e) {
  const t = e.target;
  if (!t || t.nodeType !== 1) return;
  if (t.hasAttribute('data-f') && isEditing()) return editField(t);
  if (t.hasAttribute('data-it') && isEditing()) return itemField(t);
  if (t.hasAttribute('data-pr')) return profileField(t);
  if (t.hasAttribute('data-co')) return companyField(t);
}

function onMainChange(e) {
  const t = e.target;
  if (!t || t.nodeType !== 1) return;
  if (t.id === 'musicAdd') return musicChoice(t);
  if (t.hasAttribute('data-suinv')) {
    const file = t.files && t.files[0];
    t.value = '';
    if (file) importSumUpInvoices(file);
    return;
  }
  if (t.hasAttribute('data-stmt')) {
    const files = Array.from(t.files || []);
    t.value = '';
    files.forEach((f) => importStatement(f, t.dataset.stmt));
    return;
  }
  if (t.id === 'sounds') soundsSwitch(t);
  else if (t.hasAttribute('data-src')) newsSourceSwitch(t);
  else if (t.id === 'photo') choosePhoto(t);
  else if (t.id === 'restore') restoreBackup(t);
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
  if (zone.dataset.drop === 'sumupinv') {
    if (files[0]) importSumUpInvoices(files[0]);
  } else {
    files.forEach((f) => importStatement(f, zone.dataset.drop));
  }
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

const REFRESH_SOURCES = ['Jobs', 'News', 'App-Katalog'];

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
  const loads = await Promise.allSettled([loadJobs(), loadNews(), loadCatalog()]);
  render();
  // Each loader resolves with whether it loaded; a failed one keeps its view's
  // last data, and the message names it instead of claiming success.
  const failed = REFRESH_SOURCES.filter((_, i) => !(loads[i].status === 'fulfilled' && loads[i].value === true));
  toast(failed.length ? 'Nicht geladen: ' + failed.join(', ') + ' – es bleibt der letzte Stand' : 'Alles aktuell');
}

// One turn of the logo coin; a hover during a turn changes nothing.
function spinLogo() {
  const coin = document.getElementById('coin');
  if (!coin || coin.classList.contains('spin')) return;
  coin.classList.add('spin');
  coin.addEventListener('animationend', () => coin.classList.remove('spin'), { once: true });
}

function onHashChange() {
  render();
  contained(renderNav);
  if (main) main.scrollTop = 0;
}

function installFrameListeners() {
  window.addEventListener('hashchange', onHashChange);
  document.addEventListener('dragover', refuseStrayDragOver);
  document.addEventListener('drop', refuseStrayDrop);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') { loadJobs(); loadCatalog(); }
  });
  if (!main) return; // scripts read without the frame's markup (unit tests)
  main.addEventListener('click', onMainClick);
  main.addEventListener('input', onMainInput);
  main.addEventListener('change', onMainChange);
  main.addEventListener('dragover', onMainDragOver);
  main.addEventListener('dragleave', onMainDragLeave);
  main.addEventListener('drop', onMainDrop);
  main.addEventListener('submit', (e) => {
    if (e.target.id === 'musicOwn') { e.preventDefault(); submitMusicOwn(e.target); }
  });
  main.addEventListener('submit', (e) => {
    if (e.target.id === 'appForm') { e.preventDefault(); submitAppForm(e.target); }
  });
  document.getElementById('q').addEventListener('input', render);
  document.getElementById('gear').addEventListener('click', () => go('#einstellungen'));
  document.getElementById('me').addEventListener('click', () => go('#einstellungen'));
  document.getElementById('refresh').addEventListener('click', refreshAll);
  const logo = document.getElementById('logoLink');
  logo.addEventListener('pointerenter', spinLogo);
  logo.addEventListener('touchstart', spinLogo, { passive: true });
}

installFrameListeners();
