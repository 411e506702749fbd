'use strict';
// The search view's markup: the five cards, their fields and limits.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('./harness');

// The page, whose views register the search cards, with stand-in data of the views.
function pageWith({ invoices = [], jobs, news = [], tools = [] } = {}) {
  const page = loadPage({ storage: { 'quorva-dashboard.v1': JSON.stringify({ invoices }) } });
  page.__data = { jobs, news, tools };
  page.run('newsItems = () => __data.news; ALLTOOLS = () => __data.tools.slice(); pill = (i) => "<i>" + i.status + "</i>"');
  if (jobs) page.run('JOBS = __data.jobs');
  return page;
}

// The card's inner markup by its heading.
function cards(html) {
  const out = {};
  for (const m of html.matchAll(/<div class="card"><div class="ch"><svg[^>]*>.*?<\/svg>([^<]+)<\/div>(.*?)<\/div>(?=<div class="card">|<\/div>$)/g)) out[m[1]] = m[2];
  return out;
}

test('a text found nowhere shows the five cards, each with "nichts gefunden"', () => {
  const html = pageWith().run('pageSuche("zzz")');
  const found = cards(html);
  assert.deepEqual(Object.keys(found), ['Rechnungen', 'Jobs', 'News', 'Quorva Apps', 'Tools']);
  for (const body of Object.values(found)) assert.equal(body, '<div class="sub">nichts gefunden</div>');
  assert.match(html, /<div class="eyebrow">Suche<\/div><h1>„zzz“<\/h1>/);
  assert.match(html, /<div class="grid g3">/);
});

test('invoices match on customer, number, category and e-mail, case-insensitive, missing fields empty', () => {
  const invoices = [
    { id: 'i1', customer: 'Müller & Söhne', number: 'RE-1', status: 'open' },
    { id: 'i2', number: 'RE-2', category: 'Videoproduktion', status: 'paid' },
    { id: 'i3', customer: 'Kunde', email: 'info@MUELLER.de', status: 'draft' },
    { id: 'i4', customer: 'Andere', note: 'müller', status: 'open' },
  ];
  const page = pageWith({ invoices });
  const body = cards(page.run('pageSuche("MÜLLER")')).Rechnungen;
  assert.match(body, /data-edit="i1" tabindex="0"><div class="main"><b>Müller &amp; Söhne<\/b><div class="sub">RE-1<\/div><\/div><i>open<\/i>/);
  assert.doesNotMatch(body, /i4/, 'the note is not searched');
  assert.match(cards(page.run('pageSuche("mueller")')).Rechnungen, /data-edit="i3"/);
  assert.match(cards(page.run('pageSuche("video")')).Rechnungen, /data-edit="i2" tabindex="0"><div class="main"><b><\/b>/);
});

test('at most the first 6 matching news items are listed, as links opening a new window', () => {
  const news = Array.from({ length: 9 }, (_, i) => ({ title: 'KI Nummer ' + i, text: '', link: 'https://n.example/' + i }));
  const body = cards(pageWith({ news }).run('pageSuche("ki")')).News;
  const links = [...body.matchAll(/<a class="link" href="([^"]+)" target="_blank" rel="noopener">/g)].map((m) => m[1]);
  assert.deepEqual(links, news.slice(0, 6).map((n) => n.link));
});

test('jobs match title, location and notes and show their day; no jobs list means no hits', () => {
  const jobs = [{ title: 'Dreh <Berlin>', location: '', notes: 'Gage: 300', start: new Date('2026-05-04T10:00:00Z') }];
  const page = pageWith({ jobs });
  assert.match(cards(page.run('pageSuche("gage")')).Jobs, /<b>Dreh &lt;Berlin&gt;<\/b><\/div><span class="sub">4\. Mai<\/span>/);
  assert.equal(cards(pageWith().run('pageSuche("gage")')).Jobs, '<div class="sub">nichts gefunden</div>');
});

test('company apps link to their tool page or, without a web edition, to their download; tools by label', () => {
  const tools = [
    ['kalk', 'Kalkulator', 'kalk/', 'chart'],
    ['w-cut', 'Quorva Cut', 'cut/', 'grid', 'cut.png', '1.0.0', 'downloads/cut.zip', 'Schnitt im Browser', true],
    ['w-mac', 'Quorva Mac', '', 'grid', 'mac.png', '1.0.0', 'downloads/mac.zip', '', false],
  ];
  const page = pageWith({ tools });
  page.run('macZip = (r) => LH + r[6]');
  const found = cards(page.run('pageSuche("quorva")'));
  assert.match(found['Quorva Apps'], /<a class="link" href="#tool\/w-cut">Quorva Cut<\/a><div class="sub">Schnitt im Browser<\/div>/);
  assert.match(found['Quorva Apps'], /<a class="link" href="https:\/\/[^"]+\/downloads\/mac\.zip" download>Quorva Mac<\/a><\/div>/);
  assert.equal(found.Tools, '<div class="sub">nichts gefunden</div>');
  assert.match(cards(page.run('pageSuche("schnitt")'))['Quorva Apps'], /w-cut/, 'the description is searched');
  assert.match(cards(page.run('pageSuche("kalk")')).Tools, /<a class="link" href="#tool\/kalk">Kalkulator<\/a>/);
});

test('a hit whose id holds "/" or "%" opens that id, as the sidebar does', () => {
  // [id, link of the hit]
  const cases = [['w-a/b', '#tool/w-a%2Fb'], ['w-50%', '#tool/w-50%25'], ['t/x%2F', '#tool/t%2Fx%252F']];
  for (const [id, href] of cases) {
    const row = id.startsWith('w-') ? [id, 'Treffer', 'web/', 'grid', '', '', '', '', false] : [id, 'Treffer', 'p/', 'grid'];
    const page = pageWith({ tools: [row] });
    const html = page.run('pageSuche("treffer")');
    assert.ok(html.includes('<a class="link" href="' + href + '">Treffer</a>'), id);
    page.location.hash = href;
    assert.equal(page.run('route().arg'), id, id);
  }
});
