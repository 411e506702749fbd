/* Jobs calendar: the company's job calendar (iCalendar text from the backend,
   else from the calendar's published feed), its cache, the jobs view with its
   filters, the chat and announcement texts; and the contact pop-up that sits
   at the bottom right of every view. */

// Addresses and numbers chosen by the build (js/settings.js).
const JOBS_WEBCAL = JOBS_CALENDAR.webcal;
const TAMSEL = JOBS_CALENDAR.tamsel;
const TAMSEL_CALL = '+' + TAMSEL;
const TAMSEL_SHOWN = JOBS_CALENDAR.tamsel_shown;
const CHAT = JOBS_CALENDAR.chat;
const JOBS_CAL_APP = JOBS_CALENDAR.calendar_web;
const JOBS_MAIL = JOBS_CALENDAR.contact_email;

const JOBS_CACHE = KEY + '.jobs';
const TAKEN_MARK = '[BESETZT]';
// The marker with its line end, or at the very end of the notes (a last line
// without a line feed), as the announcement leaves it out.
const TAKEN_LINE = new RegExp(TAKEN_MARK.replace(/[[\]]/g, '\\$&') + '(\\r?\\n|$)');
const DETAILS_MAX = 280;
const HOUR_MS = 3600000;
const DAY_MS = 86400000;

const JOB_FILTERS = [['offen', 'Offen'], ['besetzt', 'Besetzt'], ['alle', 'Alle']];

/* Date and text values */

const ICS_DAY = /^(\d{4})(\d{2})(\d{2})$/;
const ICS_TIME = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})(Z?)$/;

// Fields out of range (month 13, 31 April, 25 o'clock) would roll over into
// another day, so they count as unreadable. Second 60 is a leap second.
const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function icsFieldsOk(y, mo, d, h = 0, mi = 0, s = 0) {
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 60) return false;
  const leap = mo === 2 && y % 4 === 0 && (y % 100 !== 0 || y % 400 === 0);
  return d <= MONTH_DAYS[mo - 1] + (leap ? 1 : 0);
}

// A bare date is that day's local midnight; a date-time ending "Z" is UTC;
// any other date-time is wall-clock time here (TZID is not read).
function icsDate(value, params) {
  if (!value) return null;
  let m = ICS_DAY.exec(value);
  if (m) {
    const [y, mo, d] = [+m[1], +m[2], +m[3]];
    if (!icsFieldsOk(y, mo, d)) return null;
    const day = new Date(y, mo - 1, d);
    day.setFullYear(y); // years below 100 would otherwise mean 19xx
    return day;
  }
  m = ICS_TIME.exec(value);
  if (!m) return null;
  const [y, mo, d, h, mi, s] = m.slice(1, 7).map(Number);
  if (!icsFieldsOk(y, mo, d, h, mi, s)) return null;
  const at = m[7] ? new Date(Date.UTC(y, mo - 1, d, h, mi, s)) : new Date(y, mo - 1, d, h, mi, s);
  if (y < 100) (m[7] ? at.setUTCFullYear(y) : at.setFullYear(y));
  return at;
}

// One pass, so an escaped backslash before "n" stays a backslash and an "n".
function icsText(value) {
  if (value === null || value === undefined) return '';
  const text = String(value);
  if (!text.includes('\\')) return text;
  return text.replace(/\\([\\;,nN])/g, (all, c) => (c === 'n' || c === 'N' ? '\n' : c));
}

/* Parsing */

// Calls `fn` with each unfolded line. A CR LF pair ends a line as a lone LF
// does (a lone CR stays in its line); a line beginning with a blank or a tab
// continues the one before it. Lines are handed on one by one, so a large
// calendar is never held as a list of lines.
function eachIcsLine(text, fn) {
  let pending = null;
  let pos = 0;
  const n = text.length;
  while (pos <= n) {
    let nl = text.indexOf('\n', pos);
    if (nl < 0) nl = n;
    const end = nl < n && nl > pos && text.charCodeAt(nl - 1) === 13 ? nl - 1 : nl;
    const c = text.charCodeAt(pos);
    if ((c === 32 || c === 9) && pos < end && pending !== null) {
      pending += text.slice(pos + 1, end);
    } else {
      if (pending !== null) fn(pending);
      pending = text.slice(pos, end);
    }
    pos = nl + 1;
  }
  if (pending !== null) fn(pending);
}

// A random id for events without a UID of their own.
function jobId() {
  return Math.random().toString(36).slice(2, 12) || '0';
}

// The job of one finished event, or null for one that is not listed.
function jobOf(props) {
  const dtstart = props.get('DTSTART');
  const start = icsDate(dtstart);
  if (!start) return null;
  if (String(props.get('STATUS') || '').toUpperCase() === 'CANCELLED') return null;
  const allDay = ICS_DAY.test(dtstart);
  // An end that is missing, unreadable or before the start gives the
  // default length, so such a job is neither dropped nor shown backwards.
  let end = icsDate(props.get('DTEND'));
  if (!end || end < start) end = new Date(start.getTime() + (allDay ? DAY_MS : HOUR_MS));
  return {
    uid: props.get('UID') || jobId(),
    title: icsText(props.get('SUMMARY')) || 'Job',
    location: icsText(props.get('LOCATION')),
    notes: icsText(props.get('DESCRIPTION')),
    start,
    end,
    allDay,
  };
}

// Events of the calendar that end today or later, by start (file order on ties).
// Nothing in the text makes the whole parse fail: unreadable events are skipped.
function parseICS(text) {
  const jobs = [];
  let props = null; // properties of the open event: name -> first value
  let depth = 0; // components nested in the open event (alarms)
  eachIcsLine(text == null ? '' : String(text), (line) => {
    if (line === 'BEGIN:VEVENT') {
      props = new Map();
      depth = 0;
      return;
    }
    if (!props) return;
    if (line === 'END:VEVENT') {
      const job = jobOf(props);
      if (job) jobs.push(job);
      props = null;
      return;
    }
    const colon = line.indexOf(':');
    if (colon < 0) return;
    const left = line.slice(0, colon);
    const semi = left.indexOf(';');
    const name = (semi < 0 ? left : left.slice(0, semi)).toUpperCase();
    // A nested component's properties (an alarm's own DESCRIPTION, SUMMARY
    // or trigger time) are never the event's.
    if (name === 'BEGIN') { depth += 1; return; }
    if (name === 'END') { if (depth) depth -= 1; return; }
    if (depth || props.has(name)) return;
    props.set(name, line.slice(colon + 1));
  });
  const cut = new Date();
  cut.setHours(0, 0, 0, 0);
  return jobs.filter((j) => j.end >= cut).sort((a, b) => a.start - b.start);
}

/* The list, its cache and its loading */

// A cached list: dates come back from their JSON texts; entries that are no
// records or lack a readable start are left out.
function jobsFromCache(stored) {
  if (!stored || typeof stored !== 'object' || !Array.isArray(stored.jobs)) return null;
  const jobs = [];
  for (const j of stored.jobs) {
    if (!j || typeof j !== 'object') continue;
    const start = new Date(j.start);
    if (isNaN(start)) continue;
    const end = new Date(j.end);
    jobs.push({ ...j, start, end: isNaN(end) ? new Date(start.getTime() + HOUR_MS) : end });
  }
  return jobs;
}

function readJobsCache() {
  try {
    const stored = JSON.parse(localStorage.getItem(JOBS_CACHE));
    const jobs = jobsFromCache(stored);
    if (!jobs) return { jobs: null, at: null };
    const at = new Date(stored.at);
    return { jobs, at: stored.at == null || isNaN(at) ? null : at };
  } catch (e) {
    return { jobs: null, at: null };
  }
}

const JOBS_CACHED = readJobsCache();
let JOBS = JOBS_CACHED.jobs;
let JOBS_STATE = 'idle';
let JOBS_AT = JOBS_CACHED.at;
let JFILTER = 'offen';

function jobsOnScreen() {
  const page = route().page;
  return page === 'jobs' || page === 'heute';
}

// The calendar text of one source, or null when it gives none.
async function jobsSource(url) {
  try {
    const res = await fetch(url, { cache: 'no-store' });
    if (res.status < 200 || res.status > 299) return null;
    const text = await res.text();
    return text.includes('BEGIN:VCALENDAR') ? parseICS(text) : null;
  } catch (e) {
    return null;
  }
}

// Resolves with whether a list was loaded.
async function loadJobs() {
  JOBS_STATE = 'loading';
  const sources = ['/api/jobs?t=' + Date.now(), JOBS_WEBCAL.replace('webcal://', 'https://')];
  for (const url of sources) {
    const jobs = await jobsSource(url);
    if (!jobs) continue;
    JOBS = jobs;
    JOBS_AT = new Date();
    JOBS_STATE = 'ok';
    try {
      localStorage.setItem(JOBS_CACHE, JSON.stringify({ at: JOBS_AT, jobs: JOBS }));
    } catch (e) {
      // Storage full or refused: the new list is used all the same.
    }
    renderNav();
    if (jobsOnScreen()) render();
    return true;
  }
  JOBS_STATE = 'fail';
  if (jobsOnScreen()) render();
  return false;
}

/* Taken, role, fee, details */

// "unbesetzt" (vacant) in a title says the opposite of taken.
function jTaken(job) {
  if (!job) return false;
  if (String(job.notes || '').includes(TAKEN_MARK)) return true;
  return String(job.title || '').toLowerCase().replace(/unbesetzt/g, '').includes('besetzt');
}

function jobLines(job) {
  return String((job && job.notes) || '').split('\n');
}

function jField(job, key) {
  const line = jobLines(job).find((l) => l.startsWith(key + ':'));
  return line ? line.slice(key.length + 1).trim() : '';
}

// The notes without the role and fee lines and without the taken marker.
function jDetails(job) {
  const out = [];
  for (const line of jobLines(job)) {
    if (line.startsWith('Gesucht:') || line.startsWith('Gage:')) continue;
    if (!line.includes(TAKEN_MARK)) { out.push(line); continue; }
    const rest = line.split(TAKEN_MARK).join('');
    if (rest.trim()) out.push(rest.trimEnd());
  }
  return out.join('\n').trim();
}

/* Texts for the chat and the announcement */

function jobStart(job) {
  return new Date(job.start);
}

// The date formats of this view, made once: making one costs far more than using it.
const JOB_FMT = {};
function jfmt(date, name) {
  if (!JOB_FMT[name]) JOB_FMT[name] = new Intl.DateTimeFormat('de-DE', JOB_FMT_OPTS[name]);
  return JOB_FMT[name].format(date);
}
const JOB_DAY = { weekday: 'long', day: 'numeric', month: 'long' };
const JOB_HM = { hour: '2-digit', minute: '2-digit' };
const JOB_FMT_OPTS = {
  day: JOB_DAY, dayYear: { ...JOB_DAY, year: 'numeric' },
  dayTime: { ...JOB_DAY, ...JOB_HM }, dayYearTime: { ...JOB_DAY, year: 'numeric', ...JOB_HM },
  hm: JOB_HM, month: { month: 'short' }, weekday: { weekday: 'long' }, weekdayTime: { weekday: 'long', ...JOB_HM },
};

function jobWhen(job, withYear) {
  const name = withYear ? 'dayYear' : 'day';
  if (job.allDay) return jfmt(jobStart(job), name);
  return jfmt(jobStart(job), name + 'Time') + ' Uhr';
}

function applyText(job) {
  const lines = ['Hey Meister Tamsel, ich will den Job! 🎬', '', job.title, jobWhen(job, false)];
  if (job.location) lines.push('📍 ' + job.location);
  lines.push('', '– ' + ((S.profile && S.profile.name) || '(Name)'));
  return lines.join('\n');
}

function jobText(job) {
  const lines = ['🎬 JOB · VELMORA', job.title, jobWhen(job, true)];
  if (job.location) lines.push('📍 ' + job.location);
  const notes = String(job.notes || '').replace(TAKEN_LINE, '').trim();
  if (notes) lines.push('', notes);
  lines.push('', 'Interesse? Meld dich bei ' + JOBS_MAIL);
  return lines.join('\n');
}

function applyLink(job) {
  return CHAT + '/' + TAMSEL + '?text=' + encodeURIComponent(applyText(job));
}

function shareLink(job) {
  return CHAT + '/?text=' + encodeURIComponent(jobText(job));
}

/* The jobs view */

function hhmm(date) {
  return jfmt(new Date(date), 'hm');
}

function jobCard(job, k) {
  const start = jobStart(job);
  const taken = jTaken(job);
  const month = jfmt(start, 'month').replace('.', '').toUpperCase();
  const when = job.allDay
    ? jfmt(start, 'weekday') + ' · ganztägig'
    : jfmt(start, 'weekdayTime') + ' – ' + hhmm(job.end) + ' Uhr';
  const role = jField(job, 'Gesucht');
  const fee = jField(job, 'Gage');
  const details = jDetails(job);
  const right = taken
    ? '<span class="state t">BESETZT</span>'
    : '<a class="btn magic sm" title="Schickt Meister Tamsel per WhatsApp, dass du den Job willst" ' +
      ext(applyLink(job)) + '>' + ic('spark') + 'Ich will den Job</a>';
  return '<div class="card job"' + (taken ? ' style="opacity:.6"' : '') + '>' +
    '<div class="jtop"><div class="dt"><b>' + start.getDate() + '</b><span>' + esc(month) + '</span></div>' +
    '<div class="jmid"><h3>' + esc(job.title) + '</h3><div class="sub">' + esc(when) + '</div>' +
    (job.location ? '<div class="sub">' + ic('pin', 'width="11" height="11"') + esc(job.location) + '</div>' : '') +
    '</div>' + right + '</div>' +
    (role || fee
      ? '<div class="chips">' +
        (role ? '<span class="chip">' + ic('person', 'width="12" height="12"') + esc(role) + '</span>' : '') +
        (fee ? '<span class="chip">' + ic('euro', 'width="12" height="12"') + esc(fee) + '</span>' : '') + '</div>'
      : '') +
    (details ? '<div class="sub jdetails">' + esc(cutText(details, DETAILS_MAX)) + '</div>' : '') +
    '<div class="jacts"><button class="btn sm" type="button" data-act="shareJob" data-k="' + k + '">' +
    ic('share') + 'Teilen</button><a class="link" ' + ext(shareLink(job)) + '>Per WhatsApp</a></div></div>';
}

// A card's markup, kept per job while its place in the list and the
// profile's name stay the same.
const JOB_CARD_PX = 230;
const jobCardMade = new WeakMap();

function jobCardOf(job, k) {
  const made = jobCardMade.get(job);
  const name = S.profile && S.profile.name; // the apply message is signed with it
  if (made && made.k === k && made.name === name) return made.html;
  const html = jobCard(job, k);
  if (job && typeof job === 'object') jobCardMade.set(job, { k, name, html });
  return html;
}

// Until a list was loaded once (now or from the cache) no text may say there
// are no jobs: the line says it is loading, or that loading failed.
const JOBS_NOT_LOADED = 'Jobs konnten nicht geladen werden.';

function jobsUnloadedLine() {
  if (Array.isArray(JOBS)) return '';
  return JOBS_STATE === 'fail' ? JOBS_NOT_LOADED : 'Lade Jobs …';
}

function jobsEmpty() {
  let line = jobsUnloadedLine();
  if (!line) line = JFILTER === 'besetzt' ? 'Noch nichts besetzt.' : 'Gerade keine offenen Jobs.';
  return '<div class="card empty">' + ic('bag', 'width="28" height="28" style="color:var(--purple)"') +
    '<b>' + line + '</b><div>Jeder Termin im Jobs-Kalender erscheint hier automatisch – bei allen, die das Dashboard haben.</div></div>';
}

// Whether a job is taken, kept per job: a redraw asks it of every job.
const jobTakenKept = new WeakMap();
function jobTaken(job) {
  if (!job || typeof job !== 'object') return jTaken(job);
  let taken = jobTakenKept.get(job);
  if (taken === undefined) jobTakenKept.set(job, (taken = jTaken(job)));
  return taken;
}

function pageJobs() {
  const all = Array.isArray(JOBS) ? JOBS : [];
  const taken = all.map(jobTaken);
  // No count before a list was loaded once: none is known.
  const open = Array.isArray(JOBS) ? ' · ' + fmtCount(taken.filter((t) => !t).length) + ' offen' : '';
  const eyebrow = 'Aktuell ausgeschrieben' + open + (JOBS_AT ? ' · aktualisiert ' + hhmm(JOBS_AT) : '');
  const seg = '<div class="seg">' + JOB_FILTERS.map(([key, label]) =>
    '<button type="button" data-jfilter="' + key + '"' + (JFILTER === key ? ' class="on"' : '') + '>' + label + '</button>').join('') +
    '</div>';
  const post = '<a class="btn magic" ' + ext(JOBS_CAL_APP) + '>' + ic('spark') + 'Job ausschreiben</a>';

  let state = '';
  if (JOBS_STATE === 'fail') {
    state = ' · <span class="warn">gerade nicht erreichbar</span>' + (Array.isArray(JOBS) ? ', zeige letzten Stand' : '');
  }
  const note = '<div class="note jnote">' + ic('lock', 'width="11" height="11"') +
    '<span>Fester Jobs-Kalender von Velmora' + state + '</span><span class="sp"></span>' +
    '<a class="link" href="' + esc(JOBS_WEBCAL) + '">In Kalender abonnieren</a></div>';

  const shown = [];
  taken.forEach((t, k) => {
    if (JFILTER === 'alle' || (JFILTER === 'besetzt') === t) shown.push(k);
  });
  // The cards in view, more while scrolled (a card is about JOB_CARD_PX
  // high, and the grid puts one beside the other every 344 px).
  const m = document.getElementById('main');
  const across = Math.max(1, Math.floor(((m && m.clientWidth) || 1024) / 344));
  const cards = growRows('jobs', '.grid.jobs', shown, (k) => jobCardOf(all[k], k),
    { px: JOB_CARD_PX, across, more: 2 * across, kind: JFILTER });
  const list = shown.length ? '<div class="grid jobs">' + cards + '</div>' : jobsEmpty();
  return head(esc(eyebrow), '.jobs', seg + post) + note + list;
}

// Copies the announcement; a web view without a clipboard does nothing.
ACTIONS.shareJob = (el) => {
  const job = Array.isArray(JOBS) ? JOBS[Number(el.dataset.k)] : null;
  const clip = typeof navigator !== 'undefined' && navigator.clipboard;
  if (!job || !clip || typeof clip.writeText !== 'function') return;
  clip.writeText(jobText(job)).then(
    () => { sound('tap'); toast('Ausschreibung kopiert'); },
    () => toastProblem('Kopieren nicht möglich'),
  );
};

/* Contact pop-up */

function splSetOpen(open) {
  const box = document.getElementById('spl');
  const btn = document.getElementById('splBtn');
  if (!box || !btn) return;
  box.classList.toggle('open', open);
  btn.setAttribute('aria-expanded', open ? 'true' : 'false');
}

function splToggle() {
  const box = document.getElementById('spl');
  const open = !box.classList.contains('open');
  splSetOpen(open);
  sound('tap');
  if (open) setTimeout(() => { const t = document.getElementById('splText'); if (t) t.focus(); }, 30);
}

function splSend() {
  const field = document.getElementById('splText');
  const text = field.value.trim();
  window.open(CHAT + '/' + TAMSEL + (text ? '?text=' + encodeURIComponent(text) : ''), '_blank', 'noopener');
  sound('success');
  field.value = '';
  splSetOpen(false);
}

function installContactPopup() {
  const box = document.getElementById('spl');
  if (!box) return; // scripts read without the frame's markup (unit tests)
  document.getElementById('splNum').textContent = TAMSEL_SHOWN;
  document.getElementById('splTel').href = 'tel:' + TAMSEL_CALL;
  document.getElementById('splSms').href = 'sms:' + TAMSEL_CALL;
  document.getElementById('splBtn').addEventListener('click', splToggle);
  document.getElementById('splSend').addEventListener('click', splSend);
  document.addEventListener('click', (e) => {
    if (box.classList.contains('open') && !box.contains(e.target)) splSetOpen(false);
  });
  // Escape closes the panel as it does every dialog, and gives the focus back.
  box.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || !box.classList.contains('open')) return;
    splSetOpen(false);
    document.getElementById('splBtn').focus();
  });
}

installContactPopup();

function jobDay(start) {
  const d = new Date(start);
  return isNaN(d) ? '' : dfmt(d, { day: 'numeric', month: 'short' });
}

registerView({
  id: 'jobs', title: 'Jobs', glyph: 'bag', at: 70,
  draw: () => pageJobs(),
  picks: [{ at: 30, attr: 'jfilter', run: (value) => { JFILTER = value; render(); } }],
  search: [{ at: 20, title: 'Jobs', glyph: 'bag', hits: (hit) =>
    (Array.isArray(JOBS) ? JOBS : []).filter((j) => j && hit(j.title, j.location, j.notes)).map((j) =>
      searchRow('<div class="main"><b>' + esc(j.title) + '</b></div><span class="sub">' + esc(jobDay(j.start)) + '</span>')) }],
  loaders: [{ at: 10, name: 'Jobs', load: () => loadJobs(), every: 5 * 60 * 1000, onVisible: true }],
});
