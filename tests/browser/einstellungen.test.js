'use strict';
// The settings view in Chromium with real files: the photo and the backup
// through their pickers, the backup as a real download.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness');

const env = useBrowser();

const NOW = '2026-03-14T09:30:00Z';

// A state with every kind of record; RICH is it as the page keeps it.
const OWN = {
  invoices: [{
    id: 'i-1', number: 'RE-2026-0001', customer: 'Müller & Söhne', email: 'm@example.com', date: '2026-03-01',
    due: '2026-03-15', category: 'Videoproduktion', items: [{ desc: 'Dreh „Frühling“', qty: 2, price: 450.5 }],
    status: 'open', note: 'Danke',
  }],
  social: [{ id: 's-1', platform: 'instagram', handle: 'velmora' }],
  sounds: false,
  scale: 1.2,
  profile: { name: 'Ada Lovelace', role: 'Inhaberin', email: 'ada@example.com', photo: 'data:image/jpeg;base64,/9j/4AAQSkZJRg==' },
  company: {
    name: 'Velmora GmbH', street: 'Hauptstraße 5', city: '04109 Leipzig', email: 'info@example.com', tax: '123/456',
    vat: 'DE123', bank: 'Bank', iban: 'DE02120300000000202051', bic: 'BYLADEM1001', message: 'Danke <3',
  },
  statements: [{ id: 'b-1', date: '2026-03-02', amount: 1072.19, src: 'Revolut', name: 'Müller', purpose: 'RE-2026-0001', ref: '' }],
  quick: [{ id: 'q-1', name: 'Eigen', url: 'https://eigen.example' }],
  noGrok: true,
  order: { pages: ['jobs', 'heute'] },
  fold: { tools: true },
  newsOff: ['x'],
  messengers: [{ id: 'msg-1', name: 'Signal', url: 'https://signal.example' }],
  banks: [],
  zukunft: { kommt: ['noch'] },
};

// OWN as the page stores it, so that loading and the first sidebar drawing
// change nothing: the defaults' keys first, in the page's order (a default
// OWN does not set keeps its value), then the others. Read from the page, so
// a new default needs no change here.
let RICH;
async function rich() {
  if (RICH) return RICH;
  const page = await openDashboard(env.browser, env.server.origin);
  const defaults = await page.evaluate(() => DEF);
  await page.context().close();
  RICH = Object.fromEntries([
    ...Object.entries(defaults).map(([k, v]) => [k, k in OWN ? OWN[k] : v]),
    ...Object.entries(OWN).filter(([k]) => !(k in defaults)),
  ]);
  return RICH;
}

// Caches under keys of their own, which a backup leaves out.
const CACHES = {
  [STATE_KEY + '.jobs']: JSON.stringify({ at: 1, jobs: [{ title: 'Cache-Job' }] }),
  [STATE_KEY + '.news']: JSON.stringify({ items: [{ title: 'Cache-News' }] }),
  'quorva-catalog': JSON.stringify({ apps: ['Cache-App'] }),
};

// now: a fixed clock (then the page's timers stand still).
// A typed profile field is written once the typing pauses.
async function storedWhenTypingPauses(page, field, value) {
  await page.waitForFunction(([key, f, v]) => JSON.parse(localStorage.getItem(key)).profile[f] === v, [STATE_KEY, field, value]);
}

async function openSettings(state, { extra = {}, now } = {}) {
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(state ?? await rich()), ...extra }, hash: '#einstellungen', now,
  });
  // Every message shown, in order.
  await page.evaluate(() => {
    window.__toasts = [];
    const line = document.getElementById('toast');
    new MutationObserver(() => window.__toasts.push(line.textContent)).observe(line, { childList: true, characterData: true, subtree: true });
  });
  return page;
}

const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), STATE_KEY);
const toasts = (page) => page.evaluate(() => window.__toasts);
const waitToast = (page, text, count = 1) =>
  page.waitForFunction(([t, n]) => window.__toasts.filter((x) => x === t).length >= n, [text, count]);

async function downloadBackup(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('[data-act="backup"]')]);
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

const chooseBackup = (page, bytes, name = 'sicherung.json') =>
  page.setInputFiles('#restore', { name, mimeType: 'application/json', buffer: Buffer.from(bytes) });
// A restore over a book with invoices or bookings waits for this answer.
const confirmRestore = (page) => page.click('.restoreask [data-act="restoreConfirm"]');

test('the backup is the stored state byte for byte, without caches; restoring it brings it back', async () => {
  const RICH = await rich();
  const page = await openSettings(RICH, { extra: CACHES, now: NOW });
  const backup = await downloadBackup(page);
  assert.equal(backup.name, 'Quorva-Dashboard-Sicherung-2026-03-14.json');
  assert.equal(backup.bytes.toString('utf8'), JSON.stringify(RICH, null, 2));
  assert.ok(!backup.bytes.includes('Cache-'), 'no cache in the file');

  // Everything changed, the tools list unfolded, then the backup chosen through the picker.
  await page.evaluate(() => {
    S = structuredClone(DEF);
    S.invoices.push({ id: 'neu', items: [] });
    save();
    applyFolds();
  });
  const toolsFold = () => page.evaluate(() =>
    [document.getElementById('tools').classList.contains('folded'), document.querySelector('[data-fold="tools"]').getAttribute('aria-expanded')]);
  assert.deepEqual(await toolsFold(), [false, 'true']);
  await chooseBackup(page, backup.bytes);
  await confirmRestore(page);
  await waitToast(page, 'Sicherung geladen');
  assert.deepEqual(await stored(page), RICH);
  assert.deepEqual(await toolsFold(), [true, 'false'], 'the restored fold is shown');
  assert.equal(await page.locator('#meName').textContent(), 'Ada Lovelace');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--scale').trim()), '1.2');
  assert.equal(await page.locator('.setpct').textContent(), '120 %');

  await page.reload();
  assert.deepEqual(await stored(page), RICH, 'after a reload');
  await page.context().close();
});

test('a refused file changes nothing, and the same file can be chosen again', async () => {
  const page = await openSettings();
  const before = await page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
  for (const text of ['null', 'null', '{"invoices": "alle"}', 'kein JSON']) {
    await chooseBackup(page, text);
  }
  await waitToast(page, 'Keine gültige Sicherung', 3);
  await waitToast(page, 'Keine gültige Sicherung – „invoices“ ist unbrauchbar');
  assert.equal(await page.inputValue('#restore'), '', 'the picker is emptied, so the same file is a change again');
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), STATE_KEY), before);
  assert.equal(await page.locator('#meName').textContent(), 'Ada Lovelace');
  assert.ok(!(await toasts(page)).includes('Sicherung geladen'));

  // A good file twice in a row: each choice restores.
  const good = JSON.stringify({ invoices: [], profile: { name: 'Zweimal' } });
  await chooseBackup(page, good, 'gut.json');
  await confirmRestore(page);
  await waitToast(page, 'Sicherung geladen');
  await page.evaluate(() => { S.profile.name = 'Dazwischen'; save(); });
  await chooseBackup(page, good, 'gut.json');
  await waitToast(page, 'Sicherung geladen', 2);
  assert.equal((await stored(page)).profile.name, 'Zweimal');
  await page.context().close();
});

test('a restore that storage has no room for changes nothing and says so; later work survives a reload', async () => {
  const page = await openSettings();
  const before = await page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
  // Fill the origin's storage up to its real quota.
  const filled = await page.evaluate(() => {
    let chunk = 'x'.repeat(1 << 20);
    let i = 0;
    while (chunk.length) {
      try { localStorage.setItem('quorva-test-filler-' + i, chunk); i += 1; } catch (e) { chunk = chunk.slice(chunk.length / 2 | 0 || 1); if (chunk.length < 64) break; }
    }
    return i;
  });
  assert.ok(filled > 0);
  const big = JSON.stringify({ ...(await rich()), statements: Array.from({ length: 3000 }, (_, i) => ({
    id: 'b' + i, date: '2026-01-01', amount: i + 1, src: 'Revolut', name: 'N', purpose: 'p'.repeat(40), ref: '',
  })) });
  await chooseBackup(page, big);
  await confirmRestore(page);
  const refusal = 'Sicherung nicht geladen – Speichern im Browser nicht möglich, alles bleibt wie vorher';
  await waitToast(page, refusal);
  assert.ok(!(await toasts(page)).includes('Sicherung geladen'), 'no success after the failed save');
  assert.equal(await page.locator('#toast').textContent(), refusal);
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), STATE_KEY), before, 'the stored state is the old one');
  assert.equal(await page.evaluate(() => JSON.stringify(S)), before, 'and so is the state in memory');

  // Work after the refused restore is stored and survives a reload.
  await page.fill('[data-pr="role"]', 'Inhaberin und Köchin');
  await storedWhenTypingPauses(page, 'role', 'Inhaberin und Köchin');
  await page.reload();
  await page.evaluate(() => document.getElementById('welcome')?.remove());
  assert.equal(await page.locator('#meRole').textContent(), 'Inhaberin und Köchin');
  assert.deepEqual((await stored(page)).statements, (await rich()).statements);
  await page.context().close();
});

test('a restore over invoices or bookings asks first, naming both books; cancelling changes nothing', async () => {
  const page = await openSettings(await rich(), { now: NOW });
  const before = await page.evaluate((key) => localStorage.getItem(key), STATE_KEY);
  const ask = page.locator('#main .restoreask');
  await chooseBackup(page, JSON.stringify({ invoices: [] }), 'leer <alt>.json');
  await ask.waitFor();
  assert.equal(await ask.locator('p').textContent(),
    'Jetzt gespeichert: 1 Rechnung und 1 Buchung. Die Datei „leer <alt>.json“ enthält 0 Rechnungen und 0 Buchungen. ' +
    'Alles Jetzige wird dabei ersetzt.');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.act), 'restoreCancel', 'the safe answer has the focus');
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), STATE_KEY), before, 'nothing replaced while asking');

  await page.keyboard.press('Enter');
  assert.equal(await ask.count(), 0);
  await waitToast(page, 'Sicherung nicht geladen – nichts geändert');
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), STATE_KEY), before);
  assert.equal(await page.evaluate(() => JSON.stringify(S)), before);

  // A file with more in it is named by its own counts; confirmed, it replaces the book.
  const inv = (id) => ({ id, number: id, items: [] });
  const booking = (id) => ({ id, date: '2026-01-02', amount: 10, src: 'Revolut', name: 'N', purpose: '', ref: '' });
  const fuller = { invoices: [inv('x1'), inv('x2')], statements: [booking('y1'), booking('y2'), booking('y3')] };
  await chooseBackup(page, JSON.stringify(fuller), 'voll.json');
  await ask.waitFor();
  assert.match(await ask.locator('p').textContent(), /„voll\.json“ enthält 2 Rechnungen und 3 Buchungen\./);
  await confirmRestore(page);
  await waitToast(page, 'Sicherung geladen');
  assert.equal(await ask.count(), 0);
  assert.deepEqual((await stored(page)).invoices.map((i) => i.id), ['x1', 'x2']);

  // Over an empty book nothing is asked.
  await page.evaluate(() => { S.invoices = []; S.statements = []; save(); });
  await chooseBackup(page, JSON.stringify(fuller), 'voll.json');
  await waitToast(page, 'Sicherung geladen', 2);
  assert.equal(await ask.count(), 0);
  assert.equal((await stored(page)).statements.length, 3);
  await page.context().close();
});

// A picture whose centred square is green and the rest red.
async function bandedPicture(page, width, height) {
  const dataUrl = await page.evaluate(([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.fillStyle = '#ff0000';
    g.fillRect(0, 0, w, h);
    const s = Math.min(w, h);
    g.fillStyle = '#00ff00';
    g.fillRect((w - s) / 2, (h - s) / 2, s, s);
    return c.toDataURL('image/png');
  }, [width, height]);
  return Buffer.from(dataUrl.split(',')[1], 'base64');
}

// Size and the colour at a few points of the stored photo.
const photoProbe = (page) => page.evaluate(() => new Promise((resolve) => {
  const img = new Image();
  img.onload = () => {
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const at = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3)).map((v) => (v > 128 ? 1 : 0)).join('');
    resolve({ w: img.naturalWidth, h: img.naturalHeight, points: [at(8, 8), at(128, 128), at(247, 247), at(8, 247)] });
  };
  img.src = S.profile.photo;
}));

test('a chosen photo is cropped to its centre square at 256 × 256 and shown in both avatars', async () => {
  const page = await openSettings({ invoices: [], profile: { name: 'Ada' } });
  assert.equal(await page.locator('.setav').innerText(), 'A');
  for (const [w, h] of [[400, 300], [60, 90]]) {
    await page.evaluate(() => { S.profile.photo = ''; });
    await page.setInputFiles('#photo', { name: `bild-${w}.png`, mimeType: 'image/png', buffer: await bandedPicture(page, w, h) });
    await page.waitForFunction(() => S.profile.photo.startsWith('data:image/jpeg;base64,'));
    // Green at the corners: the side bands were cut off, the square scaled to fill.
    assert.deepEqual(await photoProbe(page), { w: 256, h: 256, points: ['010', '010', '010', '010'] }, `${w} x ${h}`);
  }
  assert.equal((await stored(page)).profile.photo, await page.evaluate(() => S.profile.photo));
  assert.equal(await page.locator('#meAv img').getAttribute('src'), await page.evaluate(() => S.profile.photo));
  assert.equal(await page.locator('.setav img').count(), 1);

  // A file that is no picture changes nothing and says nothing.
  const photo = await page.evaluate(() => {
    const Plain = Image;
    window.Image = class extends Plain {
      constructor(...args) { super(...args); this.addEventListener('error', () => { window.__badImages = (window.__badImages || 0) + 1; }); }
    };
    return S.profile.photo;
  });
  await page.setInputFiles('#photo', { name: 'kein-bild.png', mimeType: 'image/png', buffer: Buffer.from('kein Bild') });
  await page.waitForFunction(() => window.__badImages === 1);
  assert.equal(await page.inputValue('#photo'), '');
  assert.equal(await page.evaluate(() => S.profile.photo), photo);
  assert.deepEqual(await toasts(page), []);
  await page.context().close();
});

test('typing a name updates the sidebar at once; the settings avatar follows at the next drawing', async () => {
  const page = await openSettings({ invoices: [], profile: { name: 'Velmora' } });
  await page.fill('[data-pr="name"]', 'Berta Cramer');
  assert.equal(await page.locator('#meName').textContent(), 'Berta Cramer');
  assert.equal(await page.locator('#meAv').textContent(), 'BC');
  assert.equal(await page.locator('.setav').innerText(), 'V');
  assert.equal(await page.locator('[data-pr="name"]').evaluate((el) => el === document.activeElement), true, 'focus stays');
  await storedWhenTypingPauses(page, 'name', 'Berta Cramer');
  await page.click('[data-act="bigger"]');
  assert.equal(await page.locator('.setav').innerText(), 'BC');
  assert.equal(await page.locator('.setpct').textContent(), '110 %');
  await page.context().close();
});
