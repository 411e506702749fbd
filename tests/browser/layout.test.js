'use strict';
// Layout in the smallest window and with the largest font, in Chromium: money
// figures whole, the list's important columns and the bookings' names in view,
// lines tall enough for accents, the contact button over nothing of the view.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness');

const env = useBrowser();
const NOW = '2026-06-15T10:00:00+02:00';

// A business with seven-figure sums: invoices in every state (4.901.421,61 €
// each) and bank bookings as the statement import stores them.
function bigBook(scale) {
  const invoice = (n, status, due, extra = {}) => ({
    id: 'i-' + n, number: 'RE-2026-000' + n, customer: 'BÜRGERSTIFTUNG FÜRTH', email: 'buero@stiftung.example',
    date: '2026-05-0' + n, due, category: 'Videoproduktion', note: '', status,
    items: [{ desc: 'Imagefilm', qty: 3, price: 1372947.13 }, { desc: 'Anfahrt', qty: 1, price: 0.3 }], ...extra,
  });
  const booking = (n, date, amount, name, purpose) => ({
    id: 'b-' + n, date, amount, name, purpose, ref: 'TX' + n, src: 'Revolut', balance: 8417034.1,
  });
  return {
    scale, sounds: false,
    invoices: [
      invoice(1, 'paid', '2026-05-20', { paidAt: '2026-05-10' }), invoice(2, 'open', '2026-07-01'),
      invoice(3, 'open', '2026-05-10'), invoice(4, 'draft', '2026-07-01'),
    ],
    statements: [
      booking(1, '2026-06-02', 4901421.61, 'BÜRGERSTIFTUNG FÜRTH', 'RE-2026-0001'),
      booking(2, '2026-06-03', -1841703.41, 'Ärztekammer Österreich', 'Beitrag 2026 Mitgliedsnummer 4711'),
      booking(3, '2026-06-04', 2841703.41, 'Überweisung Örtliche Baugenossenschaft', 'Abschlag Juni'),
    ],
  };
}

async function open(viewport, scale, hash) {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(bigBook(scale)) }, now: NOW, hash, viewport, pageErrors: errors,
  });
  await page.evaluate(() => document.fonts.ready);
  return { page, close: async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); } };
}

// Elements matching `selector` whose content is wider than their box.
const cut = (page, selector) => page.$$eval(selector, (els) =>
  els.filter((e) => e.scrollWidth > e.clientWidth + 0.5).map((e) => e.textContent));

const SMALL = { width: 960, height: 600 };
const LARGE = { width: 1440, height: 900 };
const SIZES = [['960 x 600', SMALL, 1], ['960 x 600 at 160 %', SMALL, 1.6], ['1440 x 900 at 160 %', LARGE, 1.6]];

test('key figures and the list\'s amounts are never cut, at any window size and font scale', async () => {
  for (const [size, viewport, scale] of SIZES) {
    for (const hash of ['#rechnungen', '#finanzen']) {
      const { page, close } = await open(viewport, scale, hash);
      const figures = await page.$$eval('#main .kpi .v', (els) => els.map((e) => e.textContent));
      assert.ok(figures.some((f) => /^\d\.\d{3}\.\d{3},\d\d\s€$/.test(f)), `${size} ${hash}: seven figures shown (${figures})`);
      assert.deepEqual(await cut(page, '#main .kpi .v'), [], `${size} ${hash}: key figures`);
      assert.deepEqual(await cut(page, '#main .invtable td.num, #main .row .num, #main .stamt'), [], `${size} ${hash}: amounts`);
      await close();
    }
  }
});

test('at 960 x 600 the invoice list keeps number, customer, amount and status in view', async () => {
  const { page, close } = await open(SMALL, 1, '#rechnungen');
  const list = await page.$eval('.invcols > .card:first-child', (card) => ({
    sideways: card.scrollWidth > card.clientWidth,
    heads: [...card.querySelectorAll('th')].filter((th) => th.offsetWidth > 0).map((th) => th.textContent),
    cells: [...card.querySelectorAll('tbody tr[data-edit]:first-child td')].filter((td) => td.offsetWidth > 0)
      .map((td) => td.textContent),
  }));
  assert.deepEqual(list, {
    sideways: false, heads: ['Nr.', 'Kunde', 'Betrag', 'Status'],
    cells: [list.cells[0], 'BÜRGERSTIFTUNG FÜRTH', '4.901.421,61\u00a0€', list.cells[3]],
  });
  // A wider window shows the service and the date again.
  await page.setViewportSize(LARGE);
  assert.deepEqual(await page.$$eval('.invtable th', (ths) => ths.filter((th) => th.offsetWidth > 0).length), 6);
  await close();
});

test('at 960 x 600 the bookings\' names stay readable, their lines hold accents on capitals', async () => {
  const { page, close } = await open(SMALL, 1, '#finanzen');
  const rows = await page.$$eval('#main .strow', (rows) => rows.map((row) => {
    const title = row.querySelector('.sttitle');
    const size = parseFloat(getComputedStyle(title).fontSize);
    return { name: title.textContent, share: title.clientWidth / row.clientWidth, lineOverSize: title.clientHeight / size };
  }));
  assert.equal(rows.length, 3);
  for (const row of rows) {
    assert.ok(row.share > 0.4, `${row.name}: ${Math.round(row.share * 100)} % of its row`);
    assert.ok(row.lineOverSize >= 1.3, `${row.name}: a line of ${row.lineOverSize} times its size`);
  }
  await close();
});

test('the contact button covers nothing of the view, with the editor open', async () => {
  for (const [size, viewport, scale] of [['1440 x 900', LARGE, 1], ...SIZES]) {
    const { page, close } = await open(viewport, scale, '#rechnungen');
    await page.click('[data-edit="i-2"]');
    await page.locator('#editor [data-act="send"]').scrollIntoViewIfNeeded();
    const [button, main] = await Promise.all(['#splBtn', '#main'].map((s) => page.locator(s).boundingBox()));
    const overlap = Math.min(button.y + button.height, main.y + main.height) - Math.max(button.y, main.y);
    assert.ok(overlap <= 0 || button.x >= main.x + main.width, `${size}: the button reaches ${overlap} px into the view`);
    assert.equal(await page.locator('#splBtn').isVisible(), true, size);
    await close();
  }
});

test('with reduced motion the highlighted buttons stand still', async () => {
  const { page, close } = await open(LARGE, 1, '#rechnungen');
  const running = () => page.$$eval('.magic', (els) => els.flatMap((e) => e.getAnimations({ subtree: true })).length);
  assert.ok(await running() > 0);
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await running(), 0);
  await close();
});

// Names of firms as customers write them, one word longer than a narrow column.
function namesBook() {
  const names = ['Steuerkanzlei Hoffmann & Partner', 'Kranich Events UG (haftungsbeschränkt)', 'Physiotherapie am Markt',
    'Bäckerei Lindner GmbH & Co. KG', 'Rechtsanwaltsgesellschaft'];
  return {
    sounds: false,
    invoices: names.map((customer, i) => ({
      id: 'n-' + i, number: 'RE-2026-00' + (10 + i), customer, email: '', date: '2026-05-0' + (i + 1), due: '2026-07-01',
      category: 'Videoproduktion', note: '', status: 'open',
      items: [{ desc: 'Imagefilm für die Kanzlei mit Interviews der Partner und Luftaufnahmen', qty: 1, price: 1200 }],
    })),
  };
}

// Per name cell of the list: the words that a line break splits, whether its
// text is cut, and its tooltip.
const nameCells = (page) => page.$$eval('.invtable td.cust', (cells) => cells.map((td) => {
  const text = td.firstChild;
  const split = [];
  for (const m of text.data.matchAll(/\S+/g)) {
    const r = document.createRange();
    r.setStart(text, m.index);
    r.setEnd(text, m.index + m[0].length);
    const tops = new Set([...r.getClientRects()].map((b) => Math.round(b.top)));
    if (tops.size > 1) split.push(m[0]);
  }
  return { name: text.data, split, cut: td.scrollWidth > td.clientWidth + 0.5, title: td.title };
}));

test('at 960 x 600 names break between words, a word too long is cut and shown whole on hover; the empty editor card stays small', async () => {
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(namesBook()) }, now: NOW, hash: '#rechnungen', viewport: SMALL,
  });
  await page.evaluate(() => document.fonts.ready);
  const widths = await page.$eval('.invcols', (cols) => [...cols.children].map((c) => c.getBoundingClientRect().width));
  assert.ok(widths[0] >= 0.7 * (widths[0] + widths[1]), `the list has ${widths[0]} of ${widths[0] + widths[1]} px beside the hint card`);
  for (const state of ['without editor', 'with the editor open']) {
    const cells = await nameCells(page);
    assert.equal(cells.length, 5);
    for (const cell of cells) {
      assert.deepEqual(cell.split, [], `${state}: ${cell.name}`);
      assert.equal(cell.title, cell.name, `${state}: tooltip`);
    }
    await page.click('[data-edit="n-0"]');
  }
  await page.context().close();
});

test('at 1440 x 900 an item\'s description shows at least its first 40 characters', async () => {
  for (const scale of [1, 1.6]) {
    const page = await openDashboard(env.browser, env.server.origin, {
      storage: { [STATE_KEY]: JSON.stringify({ ...namesBook(), scale }) }, now: NOW, hash: '#rechnungen', viewport: LARGE,
    });
    await page.evaluate(() => document.fonts.ready);
    await page.click('[data-edit="n-0"]');
    const room = await page.$eval('#editor [data-k="desc"]', (input) => {
      const s = getComputedStyle(input);
      const g = document.createElement('canvas').getContext('2d');
      g.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
      const inner = input.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
      return { inner, forty: g.measureText(input.value.slice(0, 40)).width };
    });
    assert.ok(room.inner >= room.forty, `at ${scale * 100} %: ${room.inner} px for 40 characters of ${room.forty} px`);
    await page.context().close();
  }
});
