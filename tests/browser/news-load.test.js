'use strict';
// The news feed's loading, cache and small helpers, in Chromium against a fake
// "/api/news" with the clock fixed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness.js');
const { newsDoc } = require('./fixtures/news-feed.js');

const NOW = '2025-06-15T10:00:00Z';
const NEWS_KEY = STATE_KEY + '.news';
const env = useBrowser();

function answer(status, body, contentType = 'application/json') {
  return (route) => route.fulfill({ status, contentType, body });
}

// The news view with `api` answering "/api/news"; resolves once the load that
// start-up began has ended. close() also checks that the page raised no error.
async function openNews({ api, storage = {}, hash = '#news' } = {}) {
  const errors = [];
  const requests = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    storage, now: NOW, hash, timezoneId: 'Europe/Berlin', pageErrors: errors,
    api: { '/api/news': (route) => { requests.push(route.request()); return api(route); } },
  });
  await page.waitForFunction(() => NEWS_STATE === 'ok' || NEWS_STATE === 'fail');
  const close = async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); };
  return { page, requests, close };
}

const viewTexts = (page) => page.evaluate(() => ({
  state: NEWS_STATE,
  eyebrow: document.querySelector('#main .head .eyebrow').textContent,
  empty: [...document.querySelectorAll('#main .card.empty b, #main .card.empty div')].map((e) => e.textContent),
  top: document.querySelector('#main .ntop h3')?.textContent ?? null,
  cached: localStorage.getItem('quorva-dashboard.v1.news'),
}));

test('the age text over its minute, hour and day boundaries', async () => {
  const { page, close } = await openNews({ api: answer(503, '') });
  const min = 60e3;
  const cases = [
    // age in milliseconds, text
    [-5 * min, 'vor 1 Min.'], [0, 'vor 1 Min.'], [29e3, 'vor 1 Min.'], [90e3, 'vor 2 Min.'],
    [59 * min, 'vor 59 Min.'], [59 * min + 29e3, 'vor 59 Min.'], [59 * min + 30e3, 'vor 1 Std.'],
    [89 * min, 'vor 1 Std.'], [90 * min, 'vor 2 Std.'],
    [(23 * 60 + 29) * min, 'vor 23 Std.'], [(23 * 60 + 30) * min, 'gestern'],
    [(35 * 60 + 29) * min, 'gestern'], [(35 * 60 + 30) * min, 'vor 2 Tagen'],
    [(59 * 60 + 29) * min, 'vor 2 Tagen'], [(59 * 60 + 30) * min, 'vor 3 Tagen'], [400 * 24 * 60 * min, 'vor 400 Tagen'],
  ];
  const got = await page.evaluate((ages) => ages.map((a) => ago(new Date(Date.now() - a).toISOString())), cases.map((c) => c[0]));
  assert.deepEqual(got, cases.map((c) => c[1]));
  // An unreadable or missing date gives no age at all.
  assert.deepEqual(await page.evaluate(() => [ago('gestern'), ago(undefined), ago(null), ago('')]), ['', '', '', '']);
  await close();
});

test('source colours, category names, initials, teaser cuts and which addresses become links', async () => {
  const { page, close } = await openNews({ api: answer(503, '') });
  const got = await page.evaluate(() => ({
    scol: ['decoder', 'dpreview', 'hf', 'ytfoo', 'yt', 'YTfoo', 'foo', '', undefined, 'constructor'].map(scol),
    cat: ['ki', 'agents', 'video', 'kamera', 'yt', 'alle', 'sport', undefined].map(catName),
    initials: ['The Verge', 'OpenAI', 'the decoder blog', '  Cine  D ', '', 'Ölwerk Ärger'].map((srcName) => {
      const box = document.createElement('div');
      box.innerHTML = thumb({ src: 'x', srcName, cat: 'ki' });
      return box.querySelector('.thumb > span').textContent;
    }),
    ext: ['https://a.example/x?y=1&z="2"', 'http://a.example', 'javascript:alert(1)', ' JavaScript:alert(1)',
      'java\tscript:alert(1)', 'data:text/html,hi', '/api/news', '#news', 'news.example.org', '', null].map(ext),
 
    cut: [['x'.repeat(160), 160], ['x'.repeat(161), 160], ['😀'.repeat(3), 2], ['😀'.repeat(2), 2], [undefined, 5], [42, 1]]
      .map(([text, n]) => cutText(text, n)),
  }));
  assert.deepEqual(got.scol, ['#2b6cb0', '#455a64', '#d69e00', '#e62117', '#e62117', '#555', '#555', '#555', '#555', '#555']);
  assert.deepEqual(got.cat, ['KI-Modelle', 'Bots & Agents', 'Video & Foto', 'Kamera', '', '', '', '']);
  assert.deepEqual(got.initials, ['TV', 'O', 'td', 'CD', '', 'ÖÄ']);
  assert.deepEqual(got.cut, ['x'.repeat(160), 'x'.repeat(160) + '…', '😀😀…', '😀😀', '', '4…']);
  assert.deepEqual(got.ext, [
    'href="https://a.example/x?y=1&amp;z=&quot;2&quot;" target="_blank" rel="noopener"',
    'href="http://a.example" target="_blank" rel="noopener"',
    '', '', '', '', '', '', '', '', '',
  ]);
  await close();
});

test('loads accepted and refused: state, status text and cache', async (t) => {
  const good = newsDoc({ articles: 3, videos: 1 });
  const cached = newsDoc({ articles: 2, videos: 0, at: '2025-06-14T18:05:00Z' });
  cached.items[0].title = 'Aus dem Speicher';
  const refused = [
    ['200 with items not a list', answer(200, JSON.stringify({ items: { a: 1 }, at: NOW }))],
    ['200 without items', answer(200, JSON.stringify([good.items[0]]))],
    ['200 with JSON null', answer(200, 'null')],
    ['200 with invalid JSON', answer(200, '{"items": [')],
    ['503', answer(503, JSON.stringify(good))],
    ['404', answer(404, JSON.stringify(good))],
    ['network failure', (route) => route.abort('connectionrefused')],
  ];

  await t.test('a list is taken, shown with its time and cached as received', async () => {
    const { page, requests, close } = await openNews({ api: answer(200, JSON.stringify(good)) });
    const v = await viewTexts(page);
    assert.equal(v.state, 'ok');
    assert.equal(v.eyebrow, 'Automatisch aus den besten Quellen · aktualisiert 11:45 · Kurz erklärt von Claude');
    assert.equal(v.top, 'Artikel 0 von The Decoder');
    assert.deepEqual(JSON.parse(v.cached), good);
    assert.equal(requests.length, 1);
    assert.equal(requests[0].method(), 'GET');
    assert.equal(new URL(requests[0].url()).search, '');
    await close();
  });

  for (const [name, api] of refused) {
    await t.test(name + ' keeps no document and explains why', async () => {
      const { page, close } = await openNews({ api });
      assert.deepEqual(await viewTexts(page), {
        state: 'fail', eyebrow: 'Automatisch aus den besten Quellen · noch nicht geladen',
        empty: ['News konnten nicht geladen werden.', 'Gerade nicht erreichbar – „Neu laden“ oben rechts versucht es noch einmal.'],
        top: null, cached: null,
      });
      assert.equal(await page.textContent('#main .nside .card .sub'), 'Noch nicht geladen.', 'no word of missing videos either');
      assert.equal(await page.textContent('#toast'), '', 'a failed load shows no message');
      await close();
    });
  }

  await t.test('a refused load keeps the cached document on screen and in storage', async () => {
    const text = JSON.stringify(cached);
    const { page, close } = await openNews({ api: refused[0][1], storage: { [NEWS_KEY]: text } });
    const v = await viewTexts(page);
    assert.equal(v.state, 'fail');
    assert.equal(v.top, 'Aus dem Speicher');
    assert.equal(v.eyebrow, 'Automatisch aus den besten Quellen · aktualisiert 20:05 · Kurz erklärt von Claude');
    assert.equal(v.cached, text);
    await close();
  });

  await t.test('a refused load over a cached empty feed shows the empty-feed hint', async () => {
    const { page, close } = await openNews({ api: refused[0][1], storage: { [NEWS_KEY]: '{"items":[]}' } });
    assert.deepEqual((await viewTexts(page)).empty,
      ['Noch keine News', 'Die News kommen, sobald das Dashboard auf Netlify läuft (die Quellen werden dort abgeholt).']);
    await close();
  });
});

test('an unreadable cache is ignored; while a load runs the view says so', async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const { page, close } = await (async () => {
    const errors = [];
    const p = await openDashboard(env.browser, env.server.origin, {
      storage: { [NEWS_KEY]: '{"items": "nope"' }, now: NOW, hash: '#news', pageErrors: errors,
      api: { '/api/news': async (route) => { await held; return route.fulfill({ status: 200, body: JSON.stringify(newsDoc()) }); } },
    });
    return { page: p, close: async () => { assert.deepEqual(errors.map(String), []); await p.context().close(); } };
  })();
  // The view was drawn before the load began; a redraw now shows the running load.
  assert.equal(await page.evaluate(() => NEWS), null);
  await page.evaluate(() => render());
  assert.deepEqual(await page.evaluate(() => [
    NEWS_STATE, document.querySelector('#main .head .eyebrow').textContent, document.querySelector('#main .card.empty b').textContent,
  ]), ['loading', 'Automatisch aus den besten Quellen · lädt …', 'Lade News …']);
  release();
  await page.waitForFunction(() => NEWS_STATE === 'ok' && !!document.querySelector('#main .ntop'));
  await close();
});

test('after a reload without network the cached feed is shown', async () => {
  let online = true;
  const { page, close } = await openNews({
    api: (route) => (online ? route.fulfill({ status: 200, body: JSON.stringify(newsDoc({ articles: 5 })) }) : route.abort('internetdisconnected')),
  });
  assert.equal(await page.locator('#main .ncard').count(), 4);
  online = false;
  await page.reload();
  await page.evaluate(() => document.getElementById('welcome')?.remove());
  await page.waitForFunction(() => NEWS_STATE === 'fail');
  assert.equal(await page.textContent('#main .ntop h3'), 'Artikel 0 von The Decoder');
  assert.equal(await page.locator('#main .ncard').count(), 4);
  assert.match(await page.textContent('#main .head .eyebrow'), /aktualisiert 11:45/);
  await close();
});

test('the reload button shows its message at once and redraws the view when the load ends', async () => {
  let calls = 0;
  const { page, close } = await openNews({
    api: (route) => {
      calls += 1;
      const doc = newsDoc({ articles: 2 });
      doc.items[0].title = 'Ladung ' + calls;
      return route.fulfill({ status: 200, body: JSON.stringify(doc) });
    },
  });
  assert.equal(await page.textContent('#main .ntop h3'), 'Ladung 1');
  await page.click('[data-act="reloadNews"]');
  assert.equal(await page.textContent('#toast'), 'Lade News …');
  await page.waitForFunction(() => document.querySelector('#main .ntop h3').textContent === 'Ladung 2');
  assert.equal(await page.textContent('#toast'), 'Lade News …', 'no message follows the load');
  await close();
});
