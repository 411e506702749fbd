'use strict';
// The jobs view in Chromium (Berlin time, clock fixed at Saturday 12 December
// 2026, 11:00): the two calendar sources against a fake backend and feed, the
// cache across a reload while offline, the note line, filters and empty
// texts, the job cards with their links, copying, and the contact pop-up.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useBrowser, blockOutside, growWindow, STATE_KEY, SOURCE_DIR } = require('./harness');

const env = useBrowser();
const NOW = '2026-12-12T10:00:00Z';
const CACHE_KEY = STATE_KEY + '.jobs';
const SETTINGS = JSON.parse(fs.readFileSync(path.join(SOURCE_DIR, 'config/build-settings.json'), 'utf8')).jobs_calendar;
const FEED = SETTINGS.webcal.replace('webcal://', 'https://');

const ev = (...lines) => ['BEGIN:VEVENT', ...lines, 'END:VEVENT'];
const cal = (...events) => ['BEGIN:VCALENDAR', 'VERSION:2.0', ...events.flat(), 'END:VCALENDAR'].join('\r\n');
const OPEN = ev('UID:open', 'SUMMARY:Kamera Dreh', 'DTSTART:20261214T130000Z', 'DTEND:20261214T170000Z',
  'LOCATION:Studio Nord', 'DESCRIPTION:Gesucht: Kamera\\nGage: 250 €\\nTreffpunkt 8 Uhr');
const TAKEN = ev('UID:taken', 'SUMMARY:Messe Aufbau', 'DTSTART;VALUE=DATE:20261220', 'DESCRIPTION:[BESETZT]\\nDanke!');

const calendar = (text) => (route) => route.fulfill({ status: 200, contentType: 'text/calendar', body: text });
const status = (code, body = '') => (route) => route.fulfill({ status: code, contentType: 'text/plain', body });
const html = (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>Lagerhain</title><p>Wartung</p>' });
const netError = (route) => route.abort('failed');

// Opens the dashboard at `hash` in a fresh context. `api` answers /api/jobs,
// `feed` the published feed (both may be swapped later through `answers`);
// `requests` records what reached them, in order.
async function open({ api = status(503), feed = status(404), storage = {}, hash = '#jobs', permissions = [],
  viewport = { width: 1280, height: 900 }, init } = {}) {
  const context = await env.browser.newContext({ viewport, timezoneId: 'Europe/Berlin', permissions });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  const answers = { api, feed };
  const requests = [];
  await blockOutside(page);
  await page.route((url) => url.href.startsWith(FEED), (route) => { requests.push('feed'); return answers.feed(route); });
  // Other loads of the page (the news) find no backend.
  await page.route((url) => url.pathname.startsWith('/api/'), (route) => {
    if (new URL(route.request().url()).pathname !== '/api/jobs') return route.fulfill({ status: 503, body: '' });
    requests.push(route.request().url());
    return answers.api(route);
  });
  await page.addInitScript((items) => {
    if (sessionStorage.getItem('seeded')) return;
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    sessionStorage.setItem('seeded', '1');
  }, storage);
  if (init) await page.addInitScript(init);
  const at = new Date(NOW).getTime();
  await page.clock.install({ time: at - 1000 });
  await page.clock.pauseAt(at);
  await page.goto(env.server.origin + '/quorva-dashboard/index.html' + hash);
  await page.evaluate(() => document.getElementById('welcome').remove());
  Object.assign(page, { answers, requests, errors });
  return page;
}

const settled = (page) => page.waitForFunction(() => JOBS_STATE === 'ok' || JOBS_STATE === 'fail');
const titles = (page) => page.$$eval('#main .job h3', (els) => els.map((e) => e.textContent));
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);

test('the backend comes first; the published feed only when the backend gives no calendar', async () => {
  const cases = [
    ['backend calendar', calendar(cal(OPEN)), ['Kamera Dreh'], false],
    ['backend answers with a web page', html, ['vom Feed'], true],
    ['backend fails with a calendar body', status(500, cal(OPEN)), ['vom Feed'], true],
    ['backend unreachable', netError, ['vom Feed'], true],
  ];
  for (const [name, api, shown, feedAsked] of cases) {
    const page = await open({ api, feed: calendar(cal(ev('SUMMARY:vom Feed', 'DTSTART:20261215T090000Z'))) });
    await settled(page);
    assert.equal(await page.evaluate(() => JOBS_STATE), 'ok', name);
    assert.deepEqual(await titles(page), shown, name);
    const api0 = new URL(page.requests[0]);
    assert.equal(api0.pathname + '?t=' + api0.searchParams.get('t'), '/api/jobs?t=' + Date.parse(NOW), name);
    assert.deepEqual(page.requests.slice(1), feedAsked ? ['feed'] : [], name);
    assert.equal(await text(page, '#main .eyebrow'), 'Aktuell ausgeschrieben · 1 offen · aktualisiert 11:00', name);
    assert.equal(await text(page, '#main .jnote > span'), 'Fester Jobs-Kalender von Velmora', name);
    // The sidebar counts the open jobs of the new list.
    assert.equal(await text(page, '#nav [data-id="jobs"] .cnt'), '1', name);
    assert.deepEqual(page.errors, [], name);
    await page.context().close();
  }
});

test('the cache is shown after a reload while offline; without any list the note says only that', async () => {
  const page = await open({ api: calendar(cal(OPEN, TAKEN)) });
  await settled(page);
  const cached = await page.evaluate((k) => JSON.parse(localStorage.getItem(k)), CACHE_KEY);
  assert.equal(cached.at, NOW.replace('Z', '.000Z'));
  assert.deepEqual(cached.jobs.map((j) => [j.uid, j.start]), [['open', '2026-12-14T13:00:00.000Z'], ['taken', '2026-12-19T23:00:00.000Z']]);

  // Offline, an hour later: the cached list stays, with its time and the note.
  page.answers.api = netError;
  page.answers.feed = netError;
  await page.clock.setFixedTime(new Date(Date.parse(NOW) + 3600000));
  await page.reload();
  await page.evaluate(() => document.getElementById('welcome').remove());
  await settled(page);
  assert.equal(await page.evaluate(() => JOBS_STATE), 'fail');
  assert.deepEqual(await titles(page), ['Kamera Dreh']);
  assert.equal(await page.evaluate(() => JOBS[0].start instanceof Date), true);
  assert.equal(await text(page, '#main .eyebrow'), 'Aktuell ausgeschrieben · 1 offen · aktualisiert 11:00');
  assert.equal(await text(page, '#main .jnote > span'), 'Fester Jobs-Kalender von Velmora · gerade nicht erreichbar, zeige letzten Stand');
  assert.equal(await text(page, '#main .jnote .warn'), 'gerade nicht erreichbar');
  await page.context().close();

  // No list at all (an unreadable cache counts as none): the note, over a card saying nothing could be loaded.
  for (const storage of [{}, { [CACHE_KEY]: '{nicht json' }, { [CACHE_KEY]: '{"at":1,"jobs":"x"}' }]) {
    const bare = await open({ api: status(502), feed: html, storage });
    await settled(bare);
    assert.equal(await text(bare, '#main .jnote > span'), 'Fester Jobs-Kalender von Velmora · gerade nicht erreichbar');
    assert.equal(await text(bare, '#main .eyebrow'), 'Aktuell ausgeschrieben');
    assert.equal(await text(bare, '#main .empty b'), 'Jobs konnten nicht geladen werden.');
    assert.deepEqual(bare.errors, []);
    await bare.context().close();
  }
});

test('storage refusing the cache: the new list is used all the same', async () => {
  const page = await open({
    api: calendar(cal(OPEN)),
    init: () => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (k, v) {
        if (String(k).endsWith('.jobs')) throw new DOMException('full', 'QuotaExceededError');
        return set.call(this, k, v);
      };
    },
  });
  await settled(page);
  assert.equal(await page.evaluate(() => JOBS_STATE), 'ok');
  assert.deepEqual(await titles(page), ['Kamera Dreh']);
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), CACHE_KEY), null);
  assert.equal(await text(page, '#toast'), '');
  await page.context().close();
});

test('"Lade Jobs …" while the first load runs, then the list', async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const page = await open({ api: async (route) => { await held; return calendar(cal(OPEN))(route); } });
  await page.waitForFunction(() => JOBS_STATE === 'loading');
  await page.click('[data-jfilter="alle"]');
  assert.equal(await text(page, '#main .empty b'), 'Lade Jobs …');
  release();
  await page.waitForSelector('#main .job');
  assert.deepEqual(await titles(page), ['Kamera Dreh']);
  await page.context().close();
});

test('filters and their empty texts', async () => {
  const page = await open({ api: calendar(cal(OPEN, TAKEN)) });
  await settled(page);
  const seg = () => page.$$eval('#main .seg button', (els) => els.map((e) => [e.textContent, e.dataset.jfilter, e.className]));
  assert.deepEqual(await seg(), [['Offen', 'offen', 'on'], ['Besetzt', 'besetzt', ''], ['Alle', 'alle', '']]);
  assert.deepEqual(await titles(page), ['Kamera Dreh']);
  await page.click('[data-jfilter="besetzt"]');
  assert.deepEqual(await titles(page), ['Messe Aufbau']);
  assert.equal(await text(page, '#main .job .state.t'), 'BESETZT');
  assert.equal(await page.$$eval('#main .job a.btn', (els) => els.length), 0);
  assert.equal(await page.$eval('#main .job', (e) => getComputedStyle(e).opacity), '0.6');
  await page.click('[data-jfilter="alle"]');
  assert.deepEqual(await titles(page), ['Kamera Dreh', 'Messe Aufbau']);
  assert.equal((await seg())[2][2], 'on');
  // The search finds jobs by their notes.
  await page.fill('#q', 'treffpunkt');
  assert.match(await page.$eval('#main', (m) => m.textContent), /Kamera Dreh/);
  await page.fill('#q', '');
  await page.context().close();

  const none = await open({ api: calendar(cal(OPEN)) });
  await settled(none);
  await none.click('[data-jfilter="besetzt"]');
  assert.equal(await text(none, '#main .empty b'), 'Noch nichts besetzt.');
  assert.match(await text(none, '#main .empty'), /Jeder Termin im Jobs-Kalender erscheint hier automatisch – bei allen, die das Dashboard haben\.$/);
  await none.context().close();

  const empty = await open({ api: calendar(cal()) });
  await settled(empty);
  await empty.click('[data-jfilter="alle"]');
  assert.equal(await text(empty, '#main .empty b'), 'Gerade keine offenen Jobs.');
  assert.equal(await empty.$$eval('#nav [data-id="jobs"] .cnt', (els) => els.length), 0);
  await empty.context().close();
});

/* A busy calendar: the view draws the cards that fill it, more while it is
   scrolled, under every filter; taken jobs make shorter cards than open ones,
   so one filter's cards are a poor guess for the next. */
test('a long calendar: every filter fills the view at once, and scrolling reaches the last job', async () => {
  const JOBS = 300;
  const events = Array.from({ length: JOBS }, (_, i) => {
    const day = new Date(Date.UTC(2027, 0, 1) + i * 86400000).toISOString().slice(0, 10).replace(/-/g, '');
    return i % 7 === 0
      ? ev('UID:t' + i, 'SUMMARY:Aufbau ' + i, 'DTSTART;VALUE=DATE:' + day, 'DESCRIPTION:[BESETZT]')
      : ev('UID:o' + i, 'SUMMARY:Dreh ' + i, `DTSTART:${day}T090000Z`, `DTEND:${day}T170000Z`, 'LOCATION:Studio Nord',
        'DESCRIPTION:Gesucht: Kamera\\nGage: 250 €\\nTreffpunkt 8 Uhr am Tor 3, bitte eigene Akkus mitbringen');
  });
  const page = await open({ api: calendar(cal(...events)) });
  await settled(page);
  // Read in the same task as the click: what the first frame after it shows.
  const clickAndLook = (filter) => page.evaluate((f) => {
    document.querySelector(`[data-jfilter="${f}"]`).click();
    const m = document.getElementById('main');
    const cards = m.querySelectorAll('.grid.jobs > .job');
    const last = cards[cards.length - 1].getBoundingClientRect();
    return { drawn: cards.length, gap: m.getBoundingClientRect().bottom - last.bottom };
  }, filter);
  for (const filter of ['alle', 'besetzt', 'offen', 'besetzt', 'alle']) {
    const { drawn, gap } = await clickAndLook(filter);
    assert.ok(gap <= 0, `${filter}: ${gap} px below the last card left empty`);
    assert.ok(drawn < 60, `${filter}: ${drawn} cards drawn at once`);
  }
  // Scrolled to the end, step by step, the list reaches the last job.
  const drawn = () => page.locator('#main .grid.jobs > .job').count();
  for (let n = await drawn(); n < JOBS; n = await drawn()) {
    await page.evaluate(() => { const m = document.getElementById('main'); m.scrollTop = m.scrollHeight; });
    await page.waitForFunction((k) => document.querySelectorAll('#main .grid.jobs > .job').length > k, n);
  }
  assert.equal((await titles(page)).at(-1), 'Dreh ' + (JOBS - 1));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a long calendar fills the area again when the window grows, and the larger list scrolls', async () => {
  const events = Array.from({ length: 240 }, (_, i) => {
    const day = new Date(Date.UTC(2027, 0, 1) + i * 86400000).toISOString().slice(0, 10).replace(/-/g, '');
    return ev('UID:o' + i, 'SUMMARY:Dreh ' + i, `DTSTART:${day}T090000Z`, `DTEND:${day}T170000Z`);
  });
  const page = await open({ api: calendar(cal(...events)), viewport: { width: 960, height: 600 } });
  await settled(page);
  // The clock stands still: what fills the area comes with the resize itself.
  const { before, after } = await growWindow(page, '#main .grid.jobs > .job', { width: 1920, height: 1080 });
  assert.ok(after > before);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a job card: date, times, place, chips, details cut before escaping, chat links', async () => {
  const long = 'Treffpunkt <Tor 3> ' + 'x'.repeat(258) + ' & mehr';
  const page = await open({
    api: calendar(cal(
      ev('UID:a', 'SUMMARY:<b>Dreh</b> & Ton', 'DTSTART:20261214T130000Z', 'DTEND:20261214T170000Z', 'LOCATION:Studio "Nord"',
        'DESCRIPTION:Gesucht: Kamera & Ton\\nGage: <250 €>\\n' + long),
      ev('UID:b', 'SUMMARY:Messe', 'DTSTART;VALUE=DATE:20261220'),
    )),
  });
  await settled(page);
  const cards = await page.$$eval('#main .job', (els) => els.map((card) => ({
    day: card.querySelector('.dt b').textContent,
    month: card.querySelector('.dt span').textContent,
    title: card.querySelector('h3').textContent,
    subs: [...card.querySelectorAll('.jtop .sub')].map((s) => s.textContent),
    pin: !!card.querySelector('.jtop .sub svg'),
    chips: [...card.querySelectorAll('.chip')].map((c) => c.textContent),
    details: card.querySelector('.jdetails') ? card.querySelector('.jdetails').textContent : null,
    apply: card.querySelector('a.btn.magic') && card.querySelector('a.btn.magic').getAttribute('href'),
    applyTitle: card.querySelector('a.btn.magic') && card.querySelector('a.btn.magic').title,
    target: card.querySelector('a.btn.magic') && card.querySelector('a.btn.magic').target,
    share: card.querySelector('.jacts a.link').getAttribute('href'),
    k: card.querySelector('[data-act="shareJob"]').dataset.k,
  })));
  const [a, b] = cards;
  assert.deepEqual([a.day, a.month, a.title], ['14', 'DEZ', '<b>Dreh</b> & Ton']);
  assert.equal(a.subs.length, 2);
  assert.match(a.subs[0], /^Montag(,)? 14:00 – 18:00 Uhr$/);
  assert.equal(a.subs[1], 'Studio "Nord"');
  assert.equal(a.pin, true);
  assert.deepEqual(a.chips, ['Kamera & Ton', '<250 €>']);
  assert.equal(a.details, Array.from(long).slice(0, 280).join('') + '…');
  assert.equal(a.applyTitle, 'Schickt Meister Tamsel per WhatsApp, dass du den Job willst');
  assert.equal(a.target, '_blank');

  // The chat links carry the texts whole, percent-encoded as URI components.
  const texts = await page.evaluate(() => JOBS.map((j) => [applyText(j), jobText(j)]));
  const apply = new URL(a.apply);
  assert.equal(apply.origin + apply.pathname, SETTINGS.chat + '/' + SETTINGS.tamsel);
  assert.equal(a.apply, SETTINGS.chat + '/' + SETTINGS.tamsel + '?text=' + encodeURIComponent(texts[0][0]));
  assert.equal(apply.searchParams.get('text'), texts[0][0]);
  assert.match(apply.search, /%0A/);
  assert.match(apply.search, /%26%20Ton/);
  assert.doesNotMatch(apply.search.slice(1), /[ &+]/);
  assert.equal(a.share, SETTINGS.chat + '/?text=' + encodeURIComponent(texts[0][1]));
  assert.deepEqual([a.k, b.k], ['0', '1']);

  assert.deepEqual([b.day, b.month, b.subs, b.pin, b.chips, b.details], ['20', 'DEZ', ['Sonntag · ganztägig'], false, [], null]);

  const head = await page.$$eval('#main .head a.btn.magic, #main .jnote a.link', (els) => els.map((e) => [e.textContent, e.getAttribute('href'), e.target]));
  assert.deepEqual(head, [['Job ausschreiben', SETTINGS.calendar_web, '_blank'], ['In Kalender abonnieren', SETTINGS.webcal, '']]);
  await page.context().close();
});

test('"Teilen" copies the announcement; a refused clipboard says so; no clipboard, nothing happens', async () => {
  const page = await open({ api: calendar(cal(OPEN)), permissions: ['clipboard-read', 'clipboard-write'] });
  await settled(page);
  await page.click('#main [data-act="shareJob"]');
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Ausschreibung kopiert');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await page.evaluate(() => jobText(JOBS[0])));

  await page.evaluate(() => { navigator.clipboard.writeText = () => Promise.reject(new Error('verweigert')); });
  await page.click('#main [data-act="shareJob"]');
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Kopieren nicht möglich');

  await page.evaluate(() => {
    document.getElementById('toast').textContent = '';
    Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
  });
  await page.click('#main [data-act="shareJob"]');
  await page.evaluate(() => new Promise((r) => queueMicrotask(r)));
  assert.equal(await text(page, '#toast'), '');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the contact pop-up: open, focus, send, close, on any view', async () => {
  const page = await open({ hash: '#rechnungen' });
  await page.evaluate(() => {
    window.opened = [];
    window.open = (...args) => { window.opened.push(args); return null; };
  });
  const state = () => page.evaluate(() => ({
    open: document.getElementById('spl').classList.contains('open'),
    expanded: document.getElementById('splBtn').getAttribute('aria-expanded'),
    visible: getComputedStyle(document.querySelector('#spl .pop')).display !== 'none',
  }));
  assert.deepEqual(await state(), { open: false, expanded: 'false', visible: false });
  assert.equal(await text(page, '#splBtn'), 'Meister Tamsel');
  assert.equal(await text(page, '#splNum'), SETTINGS.tamsel_shown);
  assert.deepEqual(await page.$$eval('#spl .acts a', (els) => els.map((e) => [e.textContent, e.getAttribute('href')])),
    [['Anrufen', 'tel:+' + SETTINGS.tamsel], ['SMS', 'sms:+' + SETTINGS.tamsel]]);
  assert.equal(await page.getAttribute('#spl .pop', 'aria-label'), 'Meister Tamsel kontaktieren');

  await page.click('#splBtn');
  assert.deepEqual(await state(), { open: true, expanded: 'true', visible: true });
  await page.clock.runFor(30);
  await page.waitForFunction(() => document.activeElement.id === 'splText');

  await page.keyboard.type('  Hallo & tschüss?\nMorgen 🎬  ');
  await page.click('#splSend');
  const message = 'Hallo & tschüss?\nMorgen 🎬';
  assert.deepEqual(await page.evaluate(() => window.opened), [
    [SETTINGS.chat + '/' + SETTINGS.tamsel + '?text=' + encodeURIComponent(message), '_blank', 'noopener'],
  ]);
  assert.deepEqual(await state(), { open: false, expanded: 'false', visible: false });
  assert.equal(await page.inputValue('#splText'), '');

  // An empty text opens the chat without a query.
  await page.click('#splBtn');
  await page.fill('#splText', '   ');
  await page.click('#splSend');
  assert.deepEqual((await page.evaluate(() => window.opened))[1], [SETTINGS.chat + '/' + SETTINGS.tamsel, '_blank', 'noopener']);

  // A click outside closes, a click inside does not; Escape closes and gives the focus back.
  await page.click('#splBtn');
  await page.click('#spl .who');
  assert.equal((await state()).open, true);
  await page.click('#main');
  assert.deepEqual(await state(), { open: false, expanded: 'false', visible: false });
  await page.click('#splBtn');
  await page.click('#splText');
  await page.keyboard.press('Escape');
  assert.deepEqual(await state(), { open: false, expanded: 'false', visible: false });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'splBtn');
  // The toggle closes it too.
  await page.click('#splBtn');
  await page.click('#splBtn');
  assert.deepEqual(await state(), { open: false, expanded: 'false', visible: false });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
