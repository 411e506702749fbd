/* Stand-ins for functions that the view scripts provide.

   The frame (routes.js, start.js) calls these names. Each view script, loaded
   after this file, declares the real function under the same name; with
   classic scripts the later declaration wins. Until then a stand-in does
   nothing, or draws a plain "not available" view. Keep every stand-in a
   plain `function name(){}` declaration so that it can be replaced.

   Plain data of the views (JOBS, NEWS, WEBQUORVAS, DOWNLOADS, TOOLS, FILTER,
   EDIT, NTAB, JFILTER, SOC) is not declared here: the owners declare it, and
   the frame reads it only behind `typeof` tests.

   Actions of `data-act` buttons are not functions here: a view registers
   them in ACTIONS, e.g. `ACTIONS.saveDraft = (el, ev) => { … }`. */

// data-act value -> handler(element, event); filled by the view scripts.
const ACTIONS = {};

function unavailable(title) {
  return head('Noch nicht verfügbar', '.' + esc(title)) +
    '<div class="card empty"><b>Dieser Bereich ist noch nicht verfügbar.</b>' +
    '<div>Er folgt mit einer späteren Version.</div></div>';
}

// Views: each returns the markup of the main area.
function pageHeute() { return unavailable('heute'); }
function pageNews() { return unavailable('news'); }
function pageFinanzen() { return unavailable('finanzen'); }
function pageRechnungen() { return unavailable('rechnungen'); }
function pageSocial() { return unavailable('social media'); }
function pageKommunikation() { return unavailable('kommunikation'); }
function pageJobs() { return unavailable('jobs'); }
function pageApps() { return unavailable('apps'); }
function pageEinstellungen() { return unavailable('einstellungen'); }
function pageTool(id) { return pageHeute(); }

// Sidebar.
function renderNav() {}
function applyFolds() {}

// Remote loads: asynchronous, never fail, redraw their own views when done.
async function loadJobs() {}
async function loadNews() {}
async function loadCatalog() {}

// Data the search and the sidebar read.
function ALLTOOLS() { return []; }
function newsItems() { return []; }
function ext(url) { return 'href="' + esc(url) + '" target="_blank" rel="noopener"'; }
function pill(inv) { return ''; }
function jTaken(job) { return false; }
function macZip(row) { return ''; }
function openGuide(row) {}

// Statement and invoice-list import. The frame takes the files from drops on
// data-drop zones and from the pickers data-suinv / data-stmt (which it empties).
function importStatement(file, source) {}
function importSumUpInvoices(file) {}

// Handlers of the main area's delegated events, one per control kind.
function editField(el) {}        // input on data-f while an invoice is edited
function itemField(el) {}        // input on data-it while an invoice is edited
function profileField(el) {}     // input on data-pr
function companyField(el) {}     // input on data-co
function musicChoice(el) {}      // change of the select musicAdd
function soundsSwitch(el) {}     // change of the checkbox sounds
function newsSourceSwitch(el) {} // change of a data-src checkbox
function choosePhoto(input) {}   // change of the file input photo
function restoreBackup(input) {} // change of the file input restore
function submitMusicOwn(form) {} // submit of the form musicOwn
function submitAppForm(form) {}  // submit of the form appForm
function delService(kind, id) {} // click on data-svcdel ("kind:id")
function delMusic(id) {}         // click on data-musicdel
function delApp(id) {}           // click on data-appdel

// Messenger and bank lists of the launchers, used by the settings view.
function svcRows(list, kind) { return ''; }
function svcAdd(kind, catalog, list) { return ''; }
function msgList() { return []; }
function bankList() { return []; }

// Company apps and downloads of the apps view (js/catalog.js).
function catalogSections() { return ''; }
// Stand-in until the launchers' apps view is merged: its head, then the catalogue sections.
function pageApps() { return head('Deine Programme im Web', '.apps') + catalogSections(); }
// The news feed's strip for the day overview (empty: no strip).
function newsStrip() { return ''; }
