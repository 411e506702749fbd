'use strict';
// The desktop wording: web and Mac texts of the page rewritten for this
// program, at start and in content added later.
const test = require('node:test');
const assert = require('node:assert/strict');
const { SETTINGS, startSession } = require('./integration-script.js');
const { DIST_DIR, STATE_KEY } = require('./harness.js');

const W = SETTINGS.platform_word;

// [text of one text node, text after the rewrite]
const CASES = [
  ['Version 1.0', 'Version 1.0.0'],
  ['Version 1.0.1 ist da', 'Version 1.0.0 ist da'],
  ['Version 1.0.0', 'Version 1.0.0'],
  ['Version 1.0.2', 'Version 1.0.2'],
  ['Version 1.0.10', 'Version 1.0.10'],
  ['Version 1.01', 'Version 1.01'],
  ['Version 1.0.0 · Web', `Version 1.0.0 · ${W}`],
  ['Version 1.0 · Browser, Version 2.3 · Web', `Version 1.0.0 · ${W}, Version 2.3 · ${W}`],
  ['Version 2.3 · Webseite', 'Version 2.3 · Webseite'],
  ['VERSION 1.0.0 · BROWSER', 'VERSION 1.0.0 · BROWSER'],
  ['Webversion: läuft', 'läuft'],
  ['Webversion.  Fertig', 'Fertig'],
  ['Webversion 1.0', 'Webversion 1.0'],
  ['Alles gut. Die Mac-App kann mehr. Ende', 'Alles gut. Ende'],
  ['Die Datei bleibt in diesem Browser.', 'Die Datei bleibt auf diesem PC.'],
  ['Daten bleiben in deinem Browser', 'Daten bleiben auf diesem PC'],
  ["So funktioniert's im Browser", "So funktioniert's in der App"],
  ['Fehler (Internet oder Browser blockiert die Anfrage)', 'Fehler (bitte Internet prüfen)'],
  ['Bitte Pop-ups erlauben und Chrome oder Safari nutzen.', 'Bitte Pop-ups erlauben.'],
  ['Apps · Windows · macOS', `Apps · ${W}`],
  ['Apps · macOS · Windows', `Apps · ${W}`],
  ['  Web · 2.1  ', `  ${W} · 1.0.0  `],
  ['Browser · 3.0.7', `${W} · 1.0.0`],
  ['macOS · 1.2', `${W} · 1.0.0`],
  ['Neu: Web · 2.1', 'Neu: Web · 2.1'],
  ['Browser-Version veraltet', `${W}-Version veraltet`],
  ['Läuft offline. Wie in der Mac-App! Sonst nichts.', 'Läuft offline. Sonst nichts.'],
  ['Tipp: ⌘ + / ⌘ − wie in der Mac-App, ⌘ 0 = Standard.', ''],
  ['Erste Zeile\nMac-App zweite Zeile?', 'Erste Zeile'],
  ['ohne Änderung', 'ohne Änderung'],
  ['Alles bleibt nur in diesem Browser auf diesem Gerät – nichts', 'Alles bleibt nur auf diesem PC – nichts'],
];

test('wording', async (t) => {
  const s = await startSession();
  t.after(() => s.close());
  const page = await s.open('wording.html');
  const text = (sel) => page.$eval(sel, (el) => el.textContent);

  await t.test('the page as loaded, inline scripts and style sheets included', async () => {
    assert.equal(await text('#hint'), "So funktioniert's in der App");
    assert.equal(await text('#file'), 'Die Datei bleibt auf diesem PC.');
    assert.equal(await text('#tip'), '');
    assert.equal(await text('#upper'), 'VERSION 1.0.0 · BROWSER');
    assert.equal(await text('#sheet'), '/* Hinweis in der App */');
    assert.equal(await text('#inline'), "var note = 'auf diesem PC';");
    // Attribute texts keep the page's wording.
    assert.equal(await page.$eval('#titled', (el) => el.title), 'Läuft im Browser');
    assert.equal(await page.$eval('#field', (el) => el.placeholder), 'Suche im Browser');
  });

  await t.test('version chips are replaced once, at start', async () => {
    assert.equal(await text('#chip'), `${W} · 1.0.0`);
    assert.equal(await text('#plain'), 'Webversion 1.0');
    await page.evaluate(() => {
      document.getElementById('live').insertAdjacentHTML('beforeend', '<span id="late" class="chip b">Webversion 1.0</span>');
    });
    assert.equal(await text('#late'), 'Webversion 1.0');
  });

  await t.test('every rule, on content added after start', async () => {
    const got = await page.evaluate(async (cases) => {
      const box = document.createElement('div');
      for (const [input] of cases) {
        const p = document.createElement('p');
        p.textContent = input;
        box.appendChild(p);
      }
      document.getElementById('live').appendChild(box);
      await new Promise((r) => setTimeout(r));
      return [...box.children].map((p) => p.textContent);
    }, CASES);
    assert.deepEqual(got, CASES.map(([, out]) => out));
  });

  await t.test('added text nodes are rewritten, text changed in place is not', async () => {
    const got = await page.evaluate(async () => {
      const live = document.getElementById('live');
      const changed = document.createElement('p');
      changed.textContent = 'vorher';
      live.appendChild(changed);
      await new Promise((r) => setTimeout(r));
      changed.firstChild.data = 'Läuft im Browser';
      const host = document.createElement('p');
      live.appendChild(host);
      await new Promise((r) => setTimeout(r));
      host.appendChild(document.createTextNode('Läuft im Browser'));
      await new Promise((r) => setTimeout(r));
      return [changed.textContent, host.textContent];
    });
    assert.deepEqual(got, ['Läuft im Browser', 'Läuft in der App']);
  });

  await t.test('a region shown as it is keeps its text, at start and when added; its own texts are rewritten', async () => {
    assert.equal(await text('#shown'), 'Läuft im Browser. Die Mac-App kann mehr.');
    assert.equal(await text('#own'), "So funktioniert's in der App");
    const got = await page.evaluate(async () => {
      const box = document.getElementById('asis');
      box.insertAdjacentHTML('beforeend', '<p>Neu im Browser</p><p data-wording="own"><b>Neu im Browser</b></p>');
      box.firstElementChild.appendChild(document.createTextNode(' Noch im Browser'));
      await new Promise((r) => setTimeout(r));
      return [...box.children].map((p) => p.textContent);
    });
    assert.deepEqual(got, ['Läuft im Browser. Die Mac-App kann mehr. Noch im Browser', "So funktioniert's in der App",
      'Neu im Browser', 'Neu in der App']);
  });
});

// The dashboard itself in the desktop wording: names, feeds and typed text are
// shown as they are; the page's own notes read once, in the app's words.
test('the dashboard rewrites only its own texts', async (t) => {
  const s = await startSession({ root: DIST_DIR });
  t.after(() => s.close());
  const state = {
    noGrok: true,
    profile: { name: 'Lea im Browser', role: 'Version 1.0' },
    quick: [{ id: 'q1', name: 'Notizen im Browser', url: 'https://n.example/' }],
    messengers: [{ id: 'm1', name: 'Chat in deinem Browser', url: 'https://c.example/' }],
  };
  const news = { items: [{ src: 'x', srcName: 'Quelle', cat: 'ki', title: 'Jetzt auch im Browser',
    text: 'Kurz gesagt. Die Mac-App kann das auch.', link: 'https://a.example/', date: new Date().toISOString() }] };
  const page = await s.open('quorva-dashboard/index.html#news', {
    before: ([key, stored, doc]) => {
      if (!sessionStorage.getItem('seeded')) localStorage.setItem(key, stored);
      sessionStorage.setItem('seeded', '1');
      window.__answer = (cmd, a) => Promise.resolve(a.url.endsWith('/api/news')
        ? { status: 200, headers: { 'content-type': 'application/json' }, body: btoa(unescape(encodeURIComponent(doc))) }
        : { status: 503, headers: {}, body: '' });
    },
    args: [STATE_KEY, JSON.stringify(state), JSON.stringify(news)],
  });
  const text = (sel) => page.$eval(sel, (el) => el.textContent);
  await page.waitForFunction(() => document.querySelector('#main').textContent.includes('Jetzt auch'));
  await page.evaluate(() => document.getElementById('welcome')?.remove());
  const main = await text('#main');
  assert.ok(main.includes('Jetzt auch im Browser'), main);
  assert.ok(main.includes('Kurz gesagt. Die Mac-App kann das auch.'), main);
  assert.equal(await text('#meName'), 'Lea im Browser');
  assert.equal(await text('#meRole'), 'Version 1.0');
  assert.equal(await text('#quick .nl'), 'Notizen im Browser');

  await page.evaluate(() => { location.hash = '#kommunikation'; });
  await page.waitForSelector('#main .komhint');
  assert.equal(await text('#main .tiles .tn'), 'Chat in deinem Browser');
  assert.equal(await text('#main .komhint .ch'), "So funktioniert's in der App");
  assert.equal((await text('#main .komhint')).includes('Mac-App'), false);

  await page.evaluate(() => { location.hash = '#einstellungen'; });
  await page.waitForSelector('#main .setnote', { state: 'attached' });
  const notes = await page.$$eval('#main .setnote', (els) => els.map((e) => e.textContent));
  assert.ok(notes.includes('Alles bleibt nur auf diesem PC – nichts geht an einen Server. ' +
    'Für ein anderes Gerät: Sicherung herunterladen und dort laden.'), notes.join('\n'));
  assert.ok(notes.includes('Die Datei bleibt auf diesem PC. Zahlungseingänge werden mit offenen Rechnungen abgeglichen.'));

  // A message naming what was typed shows it as typed; the page's own message is rewritten.
  await page.click('#qAddBtn');
  await page.fill('#qName', 'Die Mac-App. Tafel im Browser');
  await page.fill('#qUrl', 'tafel.example');
  await page.click('#qForm button[type="submit"]');
  await page.waitForFunction(() => document.getElementById('toast').textContent.endsWith('hinzugefügt'));
  assert.equal(await text('#toast'), 'Die Mac-App. Tafel im Browser hinzugefügt');
  await page.evaluate(() => toast('Speichern im Browser nicht möglich', true));
  assert.equal(await text('#toast'), 'Speichern in der App nicht möglich');
});
