/* News: the feed the backend gathers at "/api/news", its cache, the news view
   with tabs, top story, cards, videos and the source switches, the strip of
   the day overview and the link attributes the search uses. */

// [id, label]; the label also names the category on tags.
const NEWS_TABS = [
  ['alle', 'Alle'],
  ['ki', 'KI-Modelle'],
  ['agents', 'Bots & Agents'],
  ['video', 'Video & Foto'],
  ['kamera', 'Kamera'],
];

const SRC_COLOR = {
  decoder: '#2b6cb0',
  openai: '#10a37f',
  deepmind: '#4285f4',
  googleai: '#34a853',
  hf: '#d69e00',
  verge: '#e2127a',
  techcrunch: '#0a9e01',
  nfs: '#6d4c41',
  petapixel: '#1e88e5',
  cined: '#c62828',
  newsshooter: '#00897b',
  dpreview: '#455a64',
};

const NEWS_KEY = KEY + '.news';
// The model that writes the backend's short explanations.
const NEWS_AI_MODEL = 'Claude';
const NEWS_CARDS = 39;
const NEWS_VIDEOS = 6;

// A document is usable when it is an object whose items are a list.
function isNewsDoc(value) {
  return !!value && typeof value === 'object' && Array.isArray(value.items);
}

// The cached document, read once; an unreadable cache counts as none.
function readNewsCache() {
  try {
    const doc = JSON.parse(localStorage.getItem(NEWS_KEY));
    return isNewsDoc(doc) ? doc : null;
  } catch (e) {
    return null;
  }
}

let NEWS = readNewsCache();
let NEWS_STATE = 'idle';
let NTAB = 'alle';

// Resolves with whether a feed was loaded.
async function loadNews() {
  NEWS_STATE = 'loading';
  let doc = null;
  try {
    const res = await fetch('/api/news', { cache: 'no-store' });
    if (res.ok) {
      const value = await res.json();
      if (isNewsDoc(value)) doc = value;
    }
  } catch (e) {
    // Network, proxy refusal or a body that is not JSON: a failed load.
  }
  if (doc) {
    NEWS = doc;
    NEWS_STATE = 'ok';
    try {
      localStorage.setItem(NEWS_KEY, JSON.stringify(doc));
    } catch (e) {
      // Full or blocked storage: the document is used without being cached.
    }
  } else {
    NEWS_STATE = 'fail';
  }
  const page = route().page;
  if (page === 'news' || page === 'heute') render();
  return !!doc;
}

// German age of a date-time text; the empty text for an unreadable date.
function ago(date) {
  const t = new Date(date).getTime();
  if (date == null || date === '' || !Number.isFinite(t)) return '';
  const m = Math.round((Date.now() - t) / 60000);
  if (m < 60) return 'vor ' + Math.max(1, m) + ' Min.';
  const h = Math.round(m / 60);
  if (h < 24) return 'vor ' + h + ' Std.';
  const d = Math.round(h / 24);
  return d === 1 ? 'gestern' : 'vor ' + d + ' Tagen';
}

function newsOff() {
  return Array.isArray(S.newsOff) ? S.newsOff : [];
}

// Items of the document whose source is switched on, in the document's order.
// Entries that are no records (a damaged feed) are passed over.
function newsItems() {
  if (!isNewsDoc(NEWS)) return [];
  const off = new Set(newsOff());
  return NEWS.items.filter((n) => n && typeof n === 'object' && !off.has(n.src));
}

function isNewsVideo(n) {
  return n.cat === 'yt';
}

function scol(id) {
  const key = String(id ?? '');
  if (Object.prototype.hasOwnProperty.call(SRC_COLOR, key)) return SRC_COLOR[key];
  return key.startsWith('yt') ? '#e62117' : '#555';
}

function catName(cat) {
  const tab = NEWS_TABS.find((t) => t[0] === cat && t[0] !== 'alle');
  return tab ? tab[1] : '';
}

// Attributes of a link that opens in a new window; none for an address that
// is not an http(s) address (isWebAddress, nav.js): "javascript:", "data:" or
// a relative address from the feed would run code or stay inside the page.
function ext(url) {
  if (!isWebAddress(url)) return '';
  return 'href="' + esc(url) + '" target="_blank" rel="noopener"';
}

// An element that is a link to `url` when that is a web address, else a
// plain block with the same classes.
function newsLink(url, cls, inner) {
  const attrs = ext(url);
  return attrs
    ? '<a class="' + cls + '" ' + attrs + '>' + inner + '</a>'
    : '<div class="' + cls + '">' + inner + '</div>';
}

function newsSrcName(n) {
  return n.srcName == null ? String(n.src ?? '') : String(n.srcName);
}

// Pictures too come only from http(s) addresses; else the gradient stands in.
function thumb(n) {
  const img = isWebAddress(n.img)
    ? '<img src="' + esc(n.img) + '" alt="" loading="lazy" referrerpolicy="no-referrer">'
    : '';
  const top = isNewsVideo(n)
    ? '<span class="pl">' + ic('play') + '</span>'
    : '<span>' + esc(wordInitials(newsSrcName(n), ' ')) + '</span>';
  return '<div class="thumb" style="background:linear-gradient(135deg,' + scol(n.src) + ',#1d1d1d)">' + img + top + '</div>';
}

function srcChip(n) {
  const name = newsSrcName(n);
  return '<span class="src"><i style="background:' + scol(n.src) + '">' + esc(firstCodePoint(name)) + '</i>' +
    esc(name) + '</span>';
}

function newsTags(n) {
  const cat = catName(n.cat);
  return (cat ? '<span class="tag">' + esc(cat) + '</span>' : '') +
    (n.try === true ? '<span class="tag try">Ausprobieren</span>' : '');
}

function newsMeta(inner) {
  return '<div class="meta">' + inner + '</div>';
}

function newsAge(n) {
  const age = ago(n.date);
  return age ? '<span>' + age + '</span>' : '';
}

function newsStatus() {
  const at = NEWS && NEWS.at != null && NEWS.at !== '' ? new Date(NEWS.at) : null;
  if (at && !isNaN(at)) return 'aktualisiert ' + dfmt(at, { hour: '2-digit', minute: '2-digit' });
  return NEWS_STATE === 'loading' ? 'lädt …' : 'noch nicht geladen';
}

// Without any feed loaded (now or from the cache), a failed load is told as
// such, not as an empty feed.
function newsEmpty() {
  const lines = !isNewsDoc(NEWS) && NEWS_STATE === 'fail'
    ? ['News konnten nicht geladen werden.', 'Gerade nicht erreichbar – „Neu laden“ oben rechts versucht es noch einmal.']
    : [NEWS_STATE === 'loading' ? 'Lade News …' : 'Noch keine News', NEWS_STATE === 'fail'
      ? 'Die News kommen, sobald das Dashboard auf Netlify läuft (die Quellen werden dort abgeholt).'
      : 'Gleich da.'];
  return '<div class="card empty">' + ic('news', 'width="28" height="28" style="color:var(--purple)"') +
    '<b>' + lines[0] + '</b><div>' + lines[1] + '</div></div>';
}

function newsTop(n) {
  const body = n.summary != null && n.summary !== ''
    ? '<div class="nsum"><div class="nsumh">' + ic('spark') + 'Kurz erklärt</div><p>' + esc(n.summary) + '</p></div>'
    : '<p>' + esc(cutText(n.text, 240)) + '</p>';
  const read = ext(n.link);
  return '<div class="card ntop">' + thumb(n) + '<div class="ni">' +
    newsMeta(srcChip(n) + newsAge(n) + newsTags(n)) +
    '<h3>' + esc(n.title) + '</h3>' + body +
    (read ? '<div><a class="btn primary sm" ' + read + '>Artikel lesen</a></div>' : '') +
    '</div></div>';
}

function newsCard(n) {
  const teaser = n.summary != null && n.summary !== '' ? n.summary : cutText(n.text, 160);
  const tags = newsTags(n);
  return newsLink(n.link, 'card ncard', thumb(n) + '<div class="ni">' +
    newsMeta(srcChip(n) + newsAge(n)) +
    '<h3>' + esc(n.title) + '</h3><p>' + esc(teaser) + '</p>' +
    (tags ? newsMeta(tags) : '') + '</div>');
}

function newsVideo(n) {
  const age = ago(n.date);
  return newsLink(n.link, 'vid', thumb(n) + '<div class="vt"><b>' + esc(n.title) + '</b>' +
    '<div class="meta">' + esc(newsSrcName(n)) + (age ? ' · ' + age : '') + '</div></div>');
}

function newsSource(s) {
  const on = !newsOff().includes(s.id);
  const dot = s.ok === true
    ? '<span class="dot" title="erreichbar"></span>'
    : '<span class="dot off" title="gerade nicht erreichbar"></span>';
  return '<label class="srcrow"><input type="checkbox" data-src="' + esc(s.id) + '"' + (on ? ' checked' : '') + '>' +
    dot + '<span class="sn">' + esc(s.name ?? s.id) + '</span></label>';
}

function pageNews() {
  const items = newsItems();
  const all = items.filter((n) => !isNewsVideo(n));
  const videos = items.filter(isNewsVideo).slice(0, NEWS_VIDEOS);
  const list = NTAB === 'alle' ? all : all.filter((n) => n.cat === NTAB);
  const top = list[0];
  const cards = list.slice(1, 1 + NEWS_CARDS);
  const sources = NEWS && Array.isArray(NEWS.sources)
    ? NEWS.sources.filter((s) => s && typeof s === 'object') : [];

  const eyebrow = 'Automatisch aus den besten Quellen · ' + newsStatus() +
    (NEWS && NEWS.ai === true ? ' · Kurz erklärt von ' + esc(NEWS_AI_MODEL) : '');
  const reload = '<button class="iconbtn" type="button" data-act="reloadNews" title="Neu laden" aria-label="News neu laden">' +
    ic('reload', 'width="14" height="14"') + '</button>';

  const tabs = '<div class="ntabs">' + NEWS_TABS.map(([id, label]) => {
    const count = id === 'alle' ? all.length : all.filter((n) => n.cat === id).length;
    return '<button type="button" data-ntab="' + id + '"' + (NTAB === id ? ' class="on"' : '') + '>' +
      esc(label) + '<span>' + fmtCount(count) + '</span></button>';
  }).join('') + '</div>';

  const left = '<div class="ncol">' + (top ? newsTop(top) : newsEmpty()) +
    '<div class="ncards">' + cards.map(newsCard).join('') + '</div></div>';

  const right = '<div class="grid nside">' +
    '<div class="card"><div class="ch">' + ic('play') + 'Zum Anschauen<span class="sp"></span><span class="eyebrow">YouTube</span></div>' +
    (videos.length ? videos.map(newsVideo).join('')
      : '<div class="sub">' + (isNewsDoc(NEWS) ? 'Noch keine Videos.' : 'Noch nicht geladen.') + '</div>') + '</div>' +
    '<div class="card"><div class="ch">' + ic('lock') + 'Quellen</div>' +
    (sources.length ? sources.map(newsSource).join('') : '<div class="sub">Erscheinen nach dem ersten Laden.</div>') +
    '<div class="eyebrow nhint">Haken weg = Quelle ausblenden.</div></div></div>';

  return head(eyebrow, '.news', reload) + tabs + '<div class="nlayout">' + left + right + '</div>';
}

// The first three articles for the day overview; empty without any.
function newsStrip() {
  const first = newsItems().filter((n) => !isNewsVideo(n)).slice(0, 3);
  if (!first.length) return '';
  return '<div class="card nstrip"><div class="ch">' + ic('news') + 'Neu in KI &amp; Kamera<span class="sp"></span>' +
    '<a class="link" href="#news">Alle News</a></div><div class="grid g3">' +
    first.map((n) => newsLink(n.link, 'ni', newsMeta(srcChip(n) + newsAge(n)) + '<b>' + esc(n.title) + '</b>')).join('') +
    '</div></div>';
}

ACTIONS.reloadNews = () => {
  loadNews();
  toast('Lade News …');
};

// Checked shows the source again, unchecked hides it; each id at most once.
function newsSourceSwitch(el) {
  const id = el.dataset.src;
  const off = newsOff().filter((x) => x !== id);
  if (!el.checked) off.push(id);
  S.newsOff = off;
  save();
  render();
}

// A thumbnail picture that fails to load goes; gradient and initials stay.
// Error events do not bubble, so they are caught on the way down.
document.addEventListener('error', (e) => {
  const t = e.target;
  if (t && t.tagName === 'IMG' && t.parentElement && t.parentElement.classList.contains('thumb')) t.remove();
}, true);

registerView({
  id: 'news', title: 'News', glyph: 'news', at: 20,
  draw: () => pageNews(),
  picks: [{ at: 20, attr: 'ntab', run: (value) => { NTAB = value; render(); } }],
  changes: [{ at: 50, attr: 'data-src', run: (t) => newsSourceSwitch(t) }],
  search: [{ at: 30, title: 'News', glyph: 'news', hits: (hit) =>
    newsItems().filter((n) => n && hit(n.title, n.text)).slice(0, 6).map((n) =>
      searchRow('<div class="main"><a class="link" ' + ext(n.link) + '>' + esc(n.title) + '</a></div>')) }],
  loaders: [{ at: 20, name: 'News', load: () => loadNews(), every: 30 * 60 * 1000 }],
});
