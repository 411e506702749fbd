/* The company's own apps, downloads and internal web tools: the catalogue
   document on the backend with its cache, the addresses of downloads, guides
   and tools, the icons, the catalogue sections of the apps view, the guide
   overlay and the tool page. Everything here lives on the backend under LH and
   is loaded directly, never through lh_fetch. */

const CATALOG_URL = LH + 'assets/quorva-apps.json';
const CATALOG_CACHE_KEY = 'quorva-catalog';
// Tool and guide frames keep what they need (scripts, forms, their own
// origin, new windows, which go to the browser, downloads) but cannot move
// the dashboard away.
const FRAME_SANDBOX = 'allow-scripts allow-forms allow-same-origin allow-popups allow-popups-to-escape-sandbox allow-downloads';

// Where the embedded app icons are served from (the page's own origin).
const APP_ICON_DIR = '../assets/appicons/';

const DOWNLOADS_HEADING = 'QUORVA PLUG-INS · PRESETS · DOWNLOAD';
const INSTALL_HINT = 'Plug-ins und Presets laden und doppelklicken – Quorva Studio übernimmt sie beim nächsten Start.';

// Company app rows: [id, name, web path, glyph, icon file, version, download path, text, pro].
// The list object stays the same for the page's life; a catalogue refills it.
const WEBQUORVAS = CATALOG.apps.map(([id, name, web, glyph, icon]) => [id, name, web, glyph, icon, '', '', '', false]);

// Download rows: [id, name, kind, text, file, icon file]; refilled in place likewise.
const DOWNLOADS = CATALOG.downloads.map(([id, name, kind, text, file]) => [id, name, kind, text, file, '']);

// Icon file name -> address of the embedded picture. No prototype, so a
// catalogue icon named like an object property is not taken for one.
const WICON = Object.assign(Object.create(null), Object.fromEntries(
  CATALOG.apps.map((row) => row[4])
    .concat(CATALOG.downloads.map((row) => row[0] + '.png'), CATALOG.catalogue_icons)
    .map((name) => [name, APP_ICON_DIR + name])));

// Internal tools: [id, label, path, glyph]. Internal folders carry the
// deployment's suffix, which keeps them unguessable.
const TOOLS = CATALOG.tools.map(([id, label, folder, glyph, internal]) =>
  [id, label, internal ? folder + '-intern-' + CATALOG.internal_suffix + '/' : folder, glyph]);

// JSON text of the catalogue whose rows are in place; a load that brings the
// same text again changes nothing and draws nothing.
let CATALOG_TEXT = '';

/* ---- Catalogue ---------------------------------------------------------- */

function catalogText(value) {
  return value === undefined || value === null ? '' : String(value);
}

function lastPiece(path) {
  return catalogText(path).split('/').pop();
}

// A "." or ".." segment (also percent-encoded) would lead out of the folder
// the path is meant for.
function hasDotSegment(path) {
  return catalogText(path).split('/').some((seg) => /^(\.|%2e){1,2}$/i.test(seg));
}

// Only a text names a web edition: false, 0 or an object mean none.
function catalogAppRow(app) {
  const id = catalogText(app.id);
  return [
    'w-' + id,
    catalogText(app.name),
    typeof app.web === 'string' ? app.web : '',
    'grid',
    lastPiece(app.icon) || id + '.png',
    catalogText(app.version) || '1.0.0',
    hasDotSegment(app.download) ? '' : catalogText(app.download),
    catalogText(app.text),
    !!app.pro,
  ];
}

function catalogDownloadRow(entry) {
  return [
    catalogText(entry.id),
    catalogText(entry.name),
    catalogText(entry.kind),
    catalogText(entry.text),
    catalogText(entry.download).replace(/^downloads\//, ''),
    lastPiece(entry.icon),
  ];
}

function isRecord(value) {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

// Replaces the company apps (and, when the document has some, the downloads)
// with the document's; false, changing nothing, for anything without apps.
// Entries that are not objects are skipped rather than breaking the page.
function applyCatalog(doc) {
  if (!isRecord(doc) || !Array.isArray(doc.apps)) return false;
  const apps = doc.apps.filter(isRecord).map(catalogAppRow);
  if (!apps.length) return false;
  const downloads = Array.isArray(doc.downloads)
    ? doc.downloads.filter(isRecord).map(catalogDownloadRow).filter((row) => !hasDotSegment(row[4])) : [];
  WEBQUORVAS.splice(0, WEBQUORVAS.length, ...apps);
  if (downloads.length) DOWNLOADS.splice(0, DOWNLOADS.length, ...downloads);
  return true;
}

// The last loaded catalogue, so the first drawing already shows it; an
// unreadable cache leaves the built-in lists.
function applyCachedCatalog() {
  try {
    const doc = JSON.parse(localStorage.getItem(CATALOG_CACHE_KEY) || 'null');
    if (applyCatalog(doc)) CATALOG_TEXT = JSON.stringify(doc);
  } catch (e) {
    // Storage refused or text not JSON: the built-in lists stay.
  }
}

// Resolves with whether a catalogue was loaded (an unchanged one counts).
async function loadCatalog() {
  try {
    const res = await fetch(CATALOG_URL + '?t=' + Date.now(), { cache: 'no-store' });
    if (!res.ok) return false;
    const doc = await res.json();
    const text = JSON.stringify(doc);
    if (text === CATALOG_TEXT) return true;
    if (!applyCatalog(doc)) return false;
    CATALOG_TEXT = text;
    try {
      localStorage.setItem(CATALOG_CACHE_KEY, text);
    } catch (e) {
      // Storage full or blocked: the catalogue is in use without a cache.
    }
    renderNav();
    if (route().page === 'apps') render();
    return true;
  } catch (e) {
    // Network or JSON failure: the current lists stay, nothing is shown.
    return false;
  }
}

/* ---- Addresses ---------------------------------------------------------- */

// Every "/"-separated segment encoded, the slashes kept.
function encodePath(path) {
  return catalogText(path).split('/').map(encodeURIComponent).join('/');
}

function appVer(row) {
  return row[5] || '1.0.0';
}

function dlURL(file) {
  return LH + 'downloads/' + encodePath(file);
}

function macZip(row) {
  if (row[6]) return LH + encodePath(row[6]);
  // A built name is one file name: a "/" in the app's name is no folder.
  return LH + 'downloads/' + encodeURIComponent(row[1] + ' - Version ' + appVer(row) + '.zip');
}

function guideURL(row) {
  const zip = macZip(row);
  return zip.endsWith('.zip') ? zip.slice(0, -4) + encodeURIComponent(' - Anleitung.pdf') : zip;
}

function toolURL(path) {
  const p = catalogText(path);
  return /^https?:/.test(p) ? p : LH + p;
}

function ALLTOOLS() {
  return TOOLS.concat(WEBQUORVAS);
}

function downloadIcon(row) {
  return WICON[row[0] + '.png'] || LH + 'assets/icons/' + (row[5] || row[0] + '.png');
}

/* ---- Markup ------------------------------------------------------------- */

// The embedded picture when there is one; else the glyph on the accent
// gradient under the remote icon, which removes itself when it fails.
function quorvaIcon(row, cls = 'wi') {
  const local = WICON[row[4]];
  if (local) return '<span class="' + cls + ' wlocal"><img src="' + esc(local) + '" alt=""></span>';
  return '<span class="' + cls + '">' + ic(row[3]) +
    '<img class="wremote" src="' + esc(LH + 'assets/icons/' + row[4]) + '" alt="" loading="lazy" onerror="this.remove()"></span>';
}

function catalogTile(row) {
  const second = row[2]
    ? '<a class="tbtn" href="' + esc(toolHash(row[0])) + '">Web-Edition</a>'
    : '<small class="maconly">NUR MACOS</small>';
  return '<div class="tile qtile">' + quorvaIcon(row, 'wi wbig') +
    '<b class="tname">' + esc(row[1]) + '</b>' +
    '<a class="glink" href="' + esc(guideURL(row)) + '" data-guide="' + esc(row[0]) + '">' +
      ic('doc', 'width="11" height="11"') + 'Anleitung</a>' +
    (row[8] ? '<span class="prob">' + esc(CATALOG.pro_line) + '</span>' : '') +
    '<span class="beta">Early Beta · Version ' + esc(appVer(row)) + '</span>' +
    '<div class="tbtns"><a class="tbtn on" href="' + esc(macZip(row)) + '" download>macOS-App laden</a>' + second + '</div>' +
    '</div>';
}

function catalogDownload(row) {
  return '<div class="dl">' +
    '<img src="' + esc(downloadIcon(row)) + '" alt="" loading="lazy" onerror="this.style.visibility=\'hidden\'">' +
    '<div class="main"><div class="k">' + esc(row[2]) + '</div><b>' + esc(row[1]) + '</b>' +
      '<div class="sub">' + esc(row[3]) + '</div></div>' +
    '<a class="btn sm" href="' + esc(dlURL(row[4])) + '" download>' + ic('download') + 'Download</a>' +
    '</div>';
}

// The company apps and downloads; the apps view ends with them.
function catalogSections() {
  return '<div class="sect catsect">QUORVA APPS · MACOS · EIN KLICK</div>' +
    '<div class="tiles qtiles">' + WEBQUORVAS.map(catalogTile).join('') + '</div>' +
    '<div class="sect catsect dlsect">' + esc(DOWNLOADS_HEADING) + '</div>' +
    '<div class="dls">' + DOWNLOADS.map(catalogDownload).join('') + '</div>' +
    '<div class="sub dlhint">' + esc(INSTALL_HINT) + '</div>';
}

/* ---- Guide overlay ------------------------------------------------------ */

// Appended to the body, so redrawing the main area leaves it open; a second
// guide stacks a second overlay.
function openGuide(row) {
  const url = guideURL(row);
  const label = 'Anleitung ' + row[1];
  const ov = document.createElement('div');
  ov.className = 'ov';
  ov.setAttribute('role', 'dialog');
  ov.setAttribute('aria-label', label);
  ov.innerHTML = '<iframe class="guide" sandbox="' + FRAME_SANDBOX + '" title="' + esc(label) + '" src="' + esc(url + '#view=FitH') + '"></iframe>' +
    '<div class="bar"><a class="btn" href="' + esc(url) + '" target="_blank" rel="noopener">In neuem Tab öffnen</a>' +
    '<button class="btn primary" type="button" data-p="close">Schließen</button></div>';
  const onKey = (e) => { if (e.key === 'Escape') close(); };
  function close() {
    ov.remove();
    document.removeEventListener('keydown', onKey);
  }
  ov.addEventListener('click', (e) => {
    if (e.target === ov || (e.target.closest && e.target.closest('[data-p="close"]'))) close();
  });
  document.addEventListener('keydown', onKey);
  document.body.appendChild(ov);
}

/* ---- Tool page ---------------------------------------------------------- */

function pageTool(id) {
  const row = ALLTOOLS().find((r) => r[0] === id);
  if (!row) return pageHeute();
  const url = toolURL(row[2]);
  const eyebrow = String(row[0]).startsWith('w-') ? 'Quorva Web Apps · Web-Edition' : 'Tools · aus dem Lagerhain';
  const right =
    '<button class="iconbtn" type="button" data-act="reloadTool" title="Neu laden" aria-label="Neu laden">' +
      ic('reload', 'width="14" height="14"') + '</button>' +
    '<a class="btn" href="' + esc(url) + '" target="_blank" rel="noopener">' + ic('ext') + 'Im neuen Tab</a>';
  return head(eyebrow, '.' + esc(String(row[1]).toLowerCase()), right) +
    '<iframe class="frame" id="toolFrame" sandbox="' + FRAME_SANDBOX + '" title="' + esc(row[1]) + '" src="' + esc(url) + '"></iframe>';
}

// Back to the address the frame was drawn with; navigation inside it is lost.
// A fresh frame of the same markup loads it anew: setting the same address
// again would only scroll when it ends in a fragment (one tool's does).
ACTIONS.reloadTool = () => {
  const frame = document.getElementById('toolFrame');
  if (frame) frame.replaceWith(frame.cloneNode(false));
};

applyCachedCatalog();

// Company app rows carry ids beginning "w-"; the tools never do.
function companyApps() {
  return ALLTOOLS().filter((r) => String(r[0]).startsWith('w-'));
}

function toolRows() {
  return ALLTOOLS().filter((r) => !String(r[0]).startsWith('w-'));
}

// The tool page: a tool or company app in a frame; the crumb is its label.
registerView({
  id: 'tool', title: 'Tool', glyph: 'grid',
  draw: (arg) => pageTool(arg),
  crumb: (arg) => {
    const row = ALLTOOLS().find((t) => t[0] === arg);
    return row ? row[1] : 'Tool';
  },
  clicks: [{ at: 10, attr: 'guide', run: (el, e) => {
    e.preventDefault();
    const row = companyApps().find((r) => r[0] === el.dataset.guide);
    if (row) openGuide(row);
  } }],
  search: [
    { at: 40, title: 'Quorva Apps', glyph: 'grid', hits: (hit) => companyApps().filter((a) => hit(a[1], a[7])).map((a) => {
      const link = a[2]
        ? '<a class="link" href="' + esc(toolHash(a[0])) + '">' + esc(a[1]) + '</a>'
        : '<a class="link" href="' + esc(macZip(a)) + '" download>' + esc(a[1]) + '</a>';
      return searchRow('<div class="main">' + link + (a[7] ? '<div class="sub">' + esc(a[7]) + '</div>' : '') + '</div>');
    }) },
    { at: 50, title: 'Tools', glyph: 'grid', hits: (hit) => toolRows().filter((t) => hit(t[1])).map((t) =>
      searchRow('<div class="main"><a class="link" href="' + esc(toolHash(t[0])) + '">' + esc(t[1]) + '</a></div>')) },
  ],
  loaders: [{ at: 30, name: 'App-Katalog', load: () => loadCatalog(), every: 30 * 60 * 1000, onVisible: true }],
});
