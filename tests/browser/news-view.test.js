'use strict';
// The news view, the day overview's strip and the source switches, in Chromium
// against a fake "/api/news" with the clock fixed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness.js');
const { newsDoc } = require('./fixtures/news-feed.js');

const NOW = '2025-06-15T10:00:00Z';
const env = useBrowser();

// The dashboard at `hash` with "/api/news" answering `doc`; resolves once the
// start-up load has been accepted. close() also checks that the page raised no error.
async function openNews(doc, { hash = '#news', storage = {} } = {}) {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    now: NOW, hash, storage, timezoneId: 'Europe/Berlin', pageErrors: errors,
    api: { '/api/news': (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(doc) }) },
  });
  await page.waitForFunction(() => NEWS_STATE === 'ok');
  const close = async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); };
  return { page, close };
}

// What the view shows: tab labels with counts, top story, card titles, video
// titles, source rows and the strip's titles.
const shown = (page) => page.evaluate(() => {
  const texts = (sel, root = document) => [...root.querySelectorAll(sel)].map((e) => e.textContent);
  const box = document.createElement('div');
  box.innerHTML = newsStrip();
  return {
    tabs: texts('#main .ntabs button'),
    on: texts('#main .ntabs button.on'),
    top: document.querySelector('#main .ntop h3')?.textContent ?? null,
    cards: texts('#main .ncard h3'),
    videos: texts('#main .vid b'),
    sources: [...document.querySelectorAll('#main .srcrow')].map((r) =>
      [r.textContent, r.querySelector('input').checked, r.querySelector('.dot').title]),
    strip: texts('.ni b', box),
  };
});

test('tabs count the articles; the top story and at most 39 cards; at most 6 videos whatever the tab', async () => {
  const doc = newsDoc({ articles: 50, videos: 8 });
  const { page, close } = await openNews(doc);
  let v = await shown(page);
  assert.deepEqual(v.tabs, ['Alle50', 'KI-Modelle13', 'Bots & Agents13', 'Video & Foto12', 'Kamera12']);
  assert.deepEqual(v.on, ['Alle50']);
  assert.equal(v.top, 'Artikel 0 von The Decoder');
  assert.deepEqual(v.cards, doc.items.slice(1, 40).map((n) => n.title));
  assert.deepEqual(v.videos, ['Video 0', 'Video 1', 'Video 2', 'Video 3', 'Video 4', 'Video 5']);
  assert.deepEqual(v.strip, ['Artikel 0 von The Decoder', 'Artikel 1 von OpenAI', 'Artikel 2 von The Verge']);

  // A tab keeps the document's order within its category; videos stay.
  await page.click('[data-ntab="kamera"]');
  v = await shown(page);
  assert.deepEqual(v.on, ['Kamera12']);
  assert.equal(v.top, 'Artikel 3 von PetaPixel');
  assert.deepEqual(v.cards, doc.items.filter((n) => n.cat === 'kamera').slice(1).map((n) => n.title));
  assert.equal(v.videos.length, 6);
  assert.equal(v.strip.length, 3, 'the strip ignores the tab');

  // Top story: source chip, age, category tag and try-out tag, teaser cut at 240, the read button.
  await page.click('[data-ntab="alle"]');
  const top = await page.evaluate(() => {
    const t = document.querySelector('#main .ntop');
    return {
      meta: [...t.querySelectorAll('.meta > *')].map((e) => e.textContent),
      teaser: t.querySelector('.ni > p').textContent.length,
      read: [t.querySelector('a.btn').textContent, t.querySelector('a.btn').href, t.querySelector('a.btn').target],
      card: document.querySelector('#main .ncard').getAttribute('href'),
      colours: [...document.querySelectorAll('#main .ncard .thumb')].slice(0, 3).map((e) => e.style.background.includes('rgb(16, 163, 127)')),
      pictures: [1, 2, 3].map((i) => thumb(NEWS.items[i]).match(/<img[^>]*>/)?.[0] ?? null),
      video: document.querySelector('#main .vid .thumb .pl') !== null && document.querySelector('#main .vid .thumb > span:not(.pl)') === null,
    };
  });
  assert.deepEqual(top.meta, ['TThe Decoder', 'vor 1 Min.', 'KI-Modelle', 'Ausprobieren']);
  assert.equal(top.teaser, 241, 'the first 240 characters and an ellipsis');
  assert.deepEqual(top.read, ['Artikel lesen', 'https://news.example.org/a/0', '_blank']);
  assert.equal(top.card, 'https://news.example.org/a/1');
  assert.deepEqual(top.colours, [true, false, false]);
  assert.deepEqual(top.pictures, [null, null, '<img src="https://img.example.org/3.jpg" alt="" loading="lazy" referrerpolicy="no-referrer">']);
  assert.equal(top.video, true);
  await close();
});

test('summaries replace the teaser; an empty tab and an empty feed say so', async () => {
  const doc = newsDoc({ articles: 3, videos: 0 });
  doc.items[0].summary = 'Kurz: das Modell <b>denkt</b> schneller.';
  doc.items[1].summary = 'Karte erklärt.';
  doc.items[2].text = 'x'.repeat(500);
  doc.items[2].cat = 'ki';
  doc.sources = [];
  const { page, close } = await openNews(doc);
  const got = await page.evaluate(() => ({
    sum: [document.querySelector('#main .ntop .nsum').textContent, document.querySelector('#main .ntop .ni > p')],
    cards: [...document.querySelectorAll('#main .ncard .ni > p')].map((p) => p.textContent),
    videos: document.querySelector('#main .nside .card .sub').textContent,
    sources: document.querySelectorAll('#main .nside .card .sub')[1].textContent,
  }));
  assert.deepEqual(got.sum, ['Kurz erklärtKurz: das Modell <b>denkt</b> schneller.', null]);
  assert.deepEqual(got.cards, ['Karte erklärt.', 'x'.repeat(160) + '…']);
  assert.equal(got.videos, 'Noch keine Videos.');
  assert.equal(got.sources, 'Erscheinen nach dem ersten Laden.');

  await page.click('[data-ntab="kamera"]');
  assert.deepEqual(await page.evaluate(() => [
    document.querySelector('#main .card.empty b').textContent, document.querySelector('#main .card.empty div').textContent,
    document.querySelectorAll('#main .ncards').length, document.querySelectorAll('#main .ncard').length,
  ]), ['Noch keine News', 'Gleich da.', 1, 0]);

  // A feed of videos only: no strip for the day overview.
  await page.evaluate(() => { NEWS = { items: [{ src: 'ytx', srcName: 'Kanal', cat: 'yt', title: 'V' }] }; });
  assert.equal(await page.evaluate(() => newsStrip()), '');
  await close();
});

test('a switched-off source leaves view, counts, strip and search, stays listed, and is remembered', async () => {
  const doc = newsDoc({ articles: 10, videos: 2 });
  const { page, close } = await openNews(doc);
  let v = await shown(page);
  assert.deepEqual(v.sources.map((s) => s[0]), ['The Decoder', 'OpenAI', 'The Verge', 'PetaPixel', 'CineD', 'MKBHD', 'CineD Video']);
  assert.deepEqual(v.sources.map((s) => s[2]), ['erreichbar', 'erreichbar', 'erreichbar', 'gerade nicht erreichbar', 'erreichbar', 'erreichbar', 'erreichbar']);
  assert.ok(v.sources.every((s) => s[1]));

  await page.uncheck('[data-src="decoder"]');
  await page.uncheck('[data-src="ytmkbhd"]');
  v = await shown(page);
  assert.equal(v.tabs[0], 'Alle8');
  assert.equal(v.top, 'Artikel 1 von OpenAI');
  assert.ok(!v.cards.some((t) => t.includes('Decoder')));
  assert.deepEqual(v.videos, ['Video 1']);
  assert.deepEqual(v.strip, ['Artikel 1 von OpenAI', 'Artikel 2 von The Verge', 'Artikel 3 von PetaPixel']);
  assert.deepEqual(v.sources.filter((s) => !s[1]).map((s) => s[0]), ['The Decoder', 'MKBHD']);

  await page.fill('#q', 'artikel');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#main .card')].find((c) => c.textContent.startsWith('News'))
    .querySelectorAll('a.link').length), 6);
  assert.equal(await page.locator('#main a.link', { hasText: 'Decoder' }).count(), 0);
  await page.fill('#q', '');

  // Stored once per id; kept across a reload.
  await page.evaluate(() => { const el = document.querySelector('[data-src="decoder"]'); newsSourceSwitch(el); });
  assert.deepEqual(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), STATE_KEY)).newsOff, ['ytmkbhd', 'decoder']);
  await page.reload();
  await page.evaluate(() => document.getElementById('welcome')?.remove());
  await page.waitForFunction(() => NEWS_STATE === 'ok');
  v = await shown(page);
  assert.equal(v.top, 'Artikel 1 von OpenAI');
  assert.deepEqual(v.sources.filter((s) => !s[1]).map((s) => s[0]), ['The Decoder', 'MKBHD']);

  await page.check('[data-src="decoder"]');
  v = await shown(page);
  assert.equal(v.top, 'Artikel 0 von The Decoder');
  assert.deepEqual(await page.evaluate(() => S.newsOff), ['ytmkbhd']);
  await close();
});

test('feed texts stay text; only web addresses become links and pictures', async () => {
  const missing = env.server.origin + '/no-such-picture.png';
  const evil = '<img src=x onerror="window.hit=1">"\'&';
  const doc = {
    at: 'kein Datum', ai: false,
    sources: [{ id: '"><b>x', name: '<i>Quelle</i>', ok: true }],
    items: [
      { src: '"><b>x', srcName: evil, cat: 'ki', title: '<script>window.hit=2</script>Titel', text: evil, link: 'javascript:window.hit=3', img: 'javascript:window.hit=4', date: NOW },
      { src: 'x', srcName: 'Relativ', cat: 'ki', title: 'Relativ', text: 't', link: '/quorva-dashboard/index.html#apps', img: 'data:image/png;base64,iVBORw0KGgo=', date: 'bald' },
      { src: 'x', srcName: 'Daten', cat: 'ki', title: 'Daten', text: 't', link: 'data:text/html,<script>parent.hit=5</script>', date: NOW },
      { src: 'x', srcName: 'Gut', cat: 'ki', title: 'Gut', text: 't', link: 'https://ok.example/1', img: missing, date: NOW },
      null, 'kein Eintrag',
      { src: 'ytz', srcName: 'Kanal', cat: 'yt', title: '<u>Video</u>', link: 'javascript:window.hit=6', date: NOW },
    ],
  };
  const { page, close } = await openNews(doc);
  // The broken picture of the last card is gone; its gradient and initials stay.
  await page.waitForFunction(() => !document.querySelector('#main .ncard img[src*="no-such-picture"]'));
  const got = await page.evaluate(() => ({
    eyebrow: document.querySelector('#main .head .eyebrow').textContent,
    title: document.querySelector('#main .ntop h3').textContent,
    chip: document.querySelector('#main .ntop .src').textContent,
    source: [document.querySelector('#main .srcrow').textContent, document.querySelector('#main .srcrow input').dataset.src],
    readButton: document.querySelectorAll('#main .ntop a').length,
    cards: [...document.querySelectorAll('#main .ncard')].map((c) => [c.tagName, c.getAttribute('href'), c.querySelector('img')?.getAttribute('src') ?? null, c.querySelector('.thumb > span').textContent]),
    video: [document.querySelector('#main .vid').tagName, document.querySelector('#main .vid b').textContent],
    topImg: document.querySelectorAll('#main .ntop img').length,
    strip: (() => { const b = document.createElement('div'); b.innerHTML = newsStrip(); return [...b.querySelectorAll('.ni')].map((e) => e.tagName); })(),
    injected: document.querySelectorAll('#main script, #main b > i, #main .ntop h3 *').length,
  }));
  assert.equal(got.eyebrow, 'Automatisch aus den besten Quellen · noch nicht geladen');
  assert.equal(got.title, '<script>window.hit=2</script>Titel');
  assert.equal(got.chip, '<' + evil);
  assert.deepEqual(got.source, ['<i>Quelle</i>', '"><b>x']);
  assert.equal(got.readButton, 0, 'no read button without a web address');
  assert.deepEqual(got.cards, [
    ['DIV', null, null, 'R'],
    ['DIV', null, null, 'D'],
    ['A', 'https://ok.example/1', null, 'G'],
  ]);
  assert.deepEqual(got.video, ['DIV', '<u>Video</u>']);
  assert.equal(got.topImg, 0);
  assert.deepEqual(got.strip, ['DIV', 'DIV', 'DIV']);
  assert.equal(got.injected, 0);

  // Clicking the dead title, card and video goes nowhere and runs nothing.
  await page.click('#main .ntop h3');
  await page.click('#main .ncard >> nth=1');
  await page.click('#main .vid');
  assert.deepEqual(await page.evaluate(() => [window.hit ?? null, location.hash]), [null, '#news']);

  // The search lists the same items: the title as text, a link only to a web address.
  await page.fill('#q', 't');
  const hits = await page.evaluate(() => [...[...document.querySelectorAll('#main .card')]
    .find((c) => c.textContent.startsWith('News')).querySelectorAll('a.link')].map((a) => [a.textContent, a.getAttribute('href')]));
  assert.deepEqual(hits, [
    ['<script>window.hit=2</script>Titel', null], ['Relativ', null], ['Daten', null], ['Gut', 'https://ok.example/1'],
  ]);
  await close();
});

test('a source switch whose save fails shows only the failure', async () => {
  const { page, close } = await openNews(newsDoc({ articles: 4, videos: 0 }));
  await page.evaluate(() => {
    const real = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'quorva-dashboard.v1') throw new DOMException('full', 'QuotaExceededError');
      return real.call(this, k, v);
    };
    window.sounds = [];
    sound = (kind) => window.sounds.push(kind);
  });
  await page.uncheck('[data-src="decoder"]');
  assert.equal(await page.textContent('#toast'), 'Speichern im Browser nicht möglich');
  await page.clock.runFor(1000);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('toast').textContent, window.sounds]),
    ['Speichern im Browser nicht möglich', []]);
  assert.equal(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), STATE_KEY)).newsOff, undefined);
  await close();
});
