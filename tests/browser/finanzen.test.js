'use strict';
// The finances view in Chromium with the clock and the time zone fixed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness.js');

const env = useBrowser();
const NOW = '2025-03-20T12:00:00+01:00';

// German euro text as the page writes it ("1,50 €" with a no-break space).
const EUR = (text) => text + '\u00a0€';

async function openFinanzen(state, { timezoneId = 'Europe/Berlin', viewport } = {}) {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(state) }, now: NOW, timezoneId, hash: '#finanzen', pageErrors: errors, viewport,
  });
  const close = async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); };
  return { page, close };
}

const rev = (date, amount, name = 'Kunde', extra = {}) => ({ src: 'Revolut', date, amount, name, purpose: '', ...extra });

const barHeights = (page) => page.$$eval('#main .bars .bar', (bars) => bars.map((b) => b.getBoundingClientRect().height));

test('month bars: 3 px at least, 120 px for the best month, a scale top of at least one euro', async () => {
  const cases = [
    ['all months at zero', [rev('2025-02-01', -50)], { all: 3 }],
    ['a best month of 50 cents', [rev('2025-04-01', 0.5)], { 3: 60 }],
    ['one huge month beside a tiny one', [rev('2025-01-01', 1000000), rev('2025-07-01', 10)], { 0: 120, 6: 3 }],
    ['half of the best month', [rev('2025-05-01', 200), rev('2025-06-01', 100)], { 4: 120, 5: 60 }],
  ];
  for (const [name, statements, want] of cases) {
    const { page, close } = await openFinanzen({ statements });
    const heights = await barHeights(page);
    assert.equal(heights.length, 12, name);
    for (let i = 0; i < 12; i++) {
      const h = want.all ?? want[i] ?? 3;
      assert.ok(Math.abs(heights[i] - h) < 0.01, `${name}: month ${i + 1} is ${heights[i]} px, not ${h}`);
    }
    assert.deepEqual(await page.$$eval('#main .bars .bar.cur', (b) => b.length), 1);
    await close();
  }
});

test('hovering a month shows its tooltip with income, expenses, balance and the previous year', async () => {
  const statements = [
    rev('2025-03-10', 250.5, 'Kunde A'),
    rev('2025-03-11', -100, 'Miete'),
    rev('2025-03-12', -400, 'Revolut', { purpose: 'Exchanged to USD' }),
    rev('2024-03-09', 80, 'Kunde B'),
  ];
  const { page, close } = await openFinanzen({ statements });
  const march = page.locator('#main .bars .bcol').nth(2);
  const tip = march.locator('.btip');
  assert.equal(await tip.isVisible(), false);
  assert.deepEqual(await page.$$eval('#main .bars .bl', (ls) => ls.map((l) => l.textContent)),
    ['Jan', 'Feb', 'Mär', 'Apr', 'Mai', 'Jun', 'Jul', 'Aug', 'Sep', 'Okt', 'Nov', 'Dez']);
  await march.hover();
  await tip.waitFor({ state: 'visible' });
  assert.equal(await tip.locator('b').textContent(), 'März 2025');
  assert.deepEqual(await tip.locator('.tl').evaluateAll((ls) => ls.map((l) => [...l.children].map((c) => c.textContent))), [
    ['Einnahmen', EUR('250,50')], ['Ausgaben', EUR('100,00')], ['Saldo', EUR('150,50')], ['2024', EUR('80,00')]]);
  // Each amount at the right end of its line.
  const ends = await tip.locator('.tl').evaluateAll((ls) => ls.map((l) => Math.round(l.lastChild.getBoundingClientRect().right - l.getBoundingClientRect().right)));
  assert.deepEqual(ends, [0, 0, 0, 0]);
  // Plain text lines of one height; the income green, the previous year muted.
  const looks = await tip.locator('.tl').evaluateAll((ls) => ls.map((l) => [Math.round(l.getBoundingClientRect().height),
    getComputedStyle(l.lastChild).color, getComputedStyle(l.lastChild).borderTopWidth]));
  const line = looks[1][0];
  assert.deepEqual(looks, [[line, 'rgb(134, 239, 172)', '0px'], [line, 'rgb(255, 255, 255)', '0px'],
    [line, 'rgb(255, 255, 255)', '0px'], [line, 'rgb(141, 141, 139)', '0px']]);
  // It floats above its column.
  const [col, box] = await Promise.all([march.boundingBox(), tip.boundingBox()]);
  assert.ok(box.y + box.height <= col.y - 5, 'above the column');
  assert.ok(box.width >= 190);
  await page.mouse.move(0, 0);
  await tip.waitFor({ state: 'hidden' });
  await close();
});

test('figures and cards follow the source in use', async () => {
  const sale = (date, amount, purpose) => ({ src: 'SumUp', date, amount, name: '', purpose });
  const paidInv = (id, category, paidAt, price) => ({ id, number: 'RE-' + id, customer: 'K' + id, date: '2025-01-02', due: '',
    category, items: [{ desc: '', qty: 1, price }], status: 'paid', paidAt });
  const invoices = [paidInv('1', 'Models', '2024-05-01', 100), paidInv('2', '', '2025-02-01', 10), paidInv('3', 'Models', '', 50)];
  const cases = [
    {
      name: 'Revolut with a balance',
      state: { statements: [rev('2025-03-02', 10, 'K', { balance: 5000 }), rev('2025-01-02', 20, 'K', { balance: 1 }), rev('2024-03-01', 7)], invoices },
      eyebrow: 'Umsatz aus Revolut Business',
      cards: [['Monat', EUR('10,00'), 'März 2025 · aus Revolut Business'], ['Jahr 2025', EUR('30,00'), 'aus Revolut Business · 2024: ' + EUR('7,00')],
        ['Noch offen', EUR('0,00'), '0 Rechnungen'], ['Kontostand Revolut', EUR('5.000,00'), 'laut letzter CSV']],
      note: 'aus Revolut Business · Maus drüber für Details',
      areas: ['Models', 'Sonstiges'],
      income: 'Zahlungseingänge',
    },
    {
      name: 'SumUp sales',
      state: { statements: [sale('2025-03-01', 12, 'Kaffee · groß'), sale('2024-03-01', 99, 'Tee'), { src: 'Kontoauszug', date: '2025-03-05', amount: 500, name: 'Kunde', purpose: '' }], invoices },
      eyebrow: 'Umsatz aus SumUp',
      cards: [['Monat', EUR('12,00'), 'März 2025 · aus SumUp'], ['Jahr 2025', EUR('12,00'), 'aus SumUp · 2024: ' + EUR('99,00')]],
      note: 'aus SumUp · Maus drüber für Details',
      areas: ['Kaffee'],
      income: 'Zahlungseingänge · SumUp',
    },
    {
      name: 'bank statements only',
      state: { statements: [{ src: 'Kontoauszug', date: '2025-03-05', amount: 500, name: 'SumUp', purpose: 'Payout' }], invoices },
      eyebrow: 'Umsatz aus deinen Rechnungen',
      cards: [['Monat', EUR('500,00'), 'März 2025 · Zahlungseingänge'], ['Jahr 2025', EUR('500,00'), 'SumUp ' + EUR('0,00') + ' · Konten ' + EUR('500,00')]],
      note: 'Maus drüber für Details',
      areas: ['Models', 'Sonstiges'],
      income: 'Zahlungseingänge',
    },
    {
      name: 'paid invoices only',
      state: { invoices },
      eyebrow: 'Umsatz aus deinen Rechnungen',
      cards: [['Monat', EUR('0,00'), 'März 2025 · bezahlte Rechnungen'], ['Jahr 2025', EUR('71,40'), 'Vorjahr ' + EUR('119,00')],
        ['Noch offen', EUR('0,00'), '0 Rechnungen'], ['USt. 2025', EUR('11,40'), 'in bezahlten Rechnungen']],
      note: 'Maus drüber für Details',
      areas: ['Models', 'Sonstiges'],
      income: 'Zahlungseingänge',
    },
  ];
  for (const c of cases) {
    const { page, close } = await openFinanzen(c.state);
    assert.equal(await page.textContent('#main .eyebrow'), c.eyebrow, c.name);
    assert.equal(await page.textContent('#main h1'), '.finanzen');
    const cards = await page.$$eval('#main .finkpis .kpi', (ks) => ks.map((k) => [k.querySelector('.k').textContent,
      k.querySelector('.v').textContent, k.querySelector('.s') ? k.querySelector('.s').textContent : '']));
    assert.deepEqual(cards.slice(0, c.cards.length), c.cards, c.name);
    assert.equal(await page.textContent('#main .fincard .chnote'), c.note, c.name);
    const areas = page.locator('#main .fingrid > .card').nth(1);
    assert.deepEqual(await areas.locator('.row b').allTextContents(), c.areas, c.name);
    assert.equal(await page.locator('#main .fingrid > .card').nth(4).locator('.ch').textContent(), c.income, c.name);
    await close();
  }
});

test('a date stored as YYYY-MM-DD shows as the same day west of UTC', async () => {
  const open = { id: 'o', number: 'RE-7', customer: 'Westwind', date: '2025-01-02', due: '2025-01-05', category: 'Models',
    items: [{ desc: '', qty: 1, price: 100 }], status: 'open' };
  const paid = { ...open, id: 'p', number: 'RE-8', due: '', status: 'paid', paidAt: '2025-03-01' };
  const { page, close } = await openFinanzen({ invoices: [open, paid] }, { timezoneId: 'America/Los_Angeles' });
  const unpaid = page.locator('#main [data-drop="sumupinv"]');
  assert.equal(await unpaid.locator('.row .sub').textContent(), 'RE-7 · fällig 5. Jan.');
  const income = page.locator('#main .fingrid > .card').nth(4);
  assert.equal(await income.locator('.row .sub').textContent(), 'RE-8 · 1. März 2025');
  // The paid invoice counts in March, the month of its stored date.
  assert.equal(await page.textContent('#main .finkpis .kpi:first-child .v'), EUR('119,00'));
  await close();
});

test('"Bezahlt" takes an invoice off the unpaid list; a SumUp list replaces the invoice book there', async () => {
  const inv = (id, due) => ({ id, number: 'RE-' + id, customer: 'K' + id, date: '2025-01-02', due, category: 'Models',
    items: [{ desc: '', qty: 1, price: 10 }], status: 'open' });
  const { page, close } = await openFinanzen({ invoices: [inv('a', '2025-01-05'), inv('b', '')] });
  const unpaid = page.locator('#main [data-drop="sumupinv"]');
  assert.deepEqual(await unpaid.locator('.row b').allTextContents(), ['Ka', 'Kb']);
  assert.equal(await unpaid.locator('.row').nth(1).locator('.sub').textContent(), 'RE-b · fällig –');
  await unpaid.locator('[data-act="markPaid"][data-id="a"]').click();
  await page.waitForFunction(() => document.querySelectorAll('#main [data-drop="sumupinv"] .row').length === 1);
  assert.equal(await page.evaluate((k) => JSON.parse(localStorage.getItem(k)).invoices[0].status, STATE_KEY), 'paid');

  const csv = 'Rechnungsnummer;Kunde;Betrag;Fälligkeitsdatum;Status\nS-1;Ohne Frist;5;;Offen\nS-2;Bald;7;01.04.2025;Offen\n' +
    'S-3;Längst;9;01.02.2025;Überfällig\nS-4;Erledigt;11;01.02.2025;Bezahlt\n';
  await unpaid.locator('input[data-suinv]').setInputFiles({ name: 'l.csv', mimeType: 'text/csv', buffer: Buffer.from(csv) });
  await page.waitForFunction(() => document.querySelectorAll('#main [data-drop="sumupinv"] .suirow').length === 3);
  assert.deepEqual(await unpaid.locator('.row b').allTextContents(), ['Längst', 'Bald', 'Ohne Frist']);
  assert.deepEqual(await page.$eval('#main .finkpis .kpi:nth-child(3)', (k) => [k.querySelector('.v').textContent, k.querySelector('.s').textContent]),
    [EUR('21,00'), '3 Rechnungen · SumUp']);
  await close();
});

test('"Bezahlt" on a row far down the unpaid list keeps the list where it was scrolled to', async () => {
  const invoices = Array.from({ length: 150 }, (_, i) => ({ id: 'o' + i, number: 'RE-' + i, customer: 'Kunde ' + i,
    date: '2025-01-02', due: '', category: 'Models', items: [{ desc: '', qty: 1, price: 10 }], status: 'open' }));
  const { page, close } = await openFinanzen({ invoices });
  const box = '#main [data-drop="sumupinv"] .scrollbox';
  // Scrolled down until row 120 is drawn, then to it.
  while (!(await page.locator(box + ' [data-id="o120"]').count())) {
    const n = await page.$eval(box, (b) => { b.scrollTop = b.scrollHeight; return b.children.length; });
    await page.waitForFunction(([sel, k]) => document.querySelector(sel).children.length > k, [box, n]);
  }
  const at = await page.$eval(box, (b) => {
    const row = b.querySelector('[data-id="o120"]').closest('.row');
    b.scrollTop = row.offsetTop - b.offsetTop;
    return b.scrollTop;
  });
  await page.click(box + ' [data-act="markPaid"][data-id="o120"]');
  await page.waitForFunction((sel) => !document.querySelector(sel + ' [data-id="o120"]'), box);
  assert.equal(await page.$eval(box, (b) => b.scrollTop), at);
  // The next invoice has moved up into the place of the paid one.
  assert.equal(await page.$eval(box, (b) => b.querySelector('[data-id="o121"]').closest('.row').offsetTop - b.offsetTop), at);
  await close();
});

test('at 960 x 600 an unpaid row shows its whole due date, and a long name overlaps nothing', async () => {
  const long = 'Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherung';
  const inv = (id, customer) => ({ id, number: 'RE-2025-000' + id, customer, date: '2025-01-02', due: '2025-03-31', category: 'Models',
    items: [{ desc: '', qty: 1, price: 1234.5 }], status: 'open' });
  const { page, close } = await openFinanzen({ invoices: [inv(1, 'Kurz'), inv(2, long), inv(3, 'Hochzeitsfilm ' + long + ' GmbH')] },
    { viewport: { width: 960, height: 600 } });
  const rows = await page.$$eval('#main [data-drop="sumupinv"] .row', (els) => els.map((row) => {
    const box = (el) => el.getBoundingClientRect();
    const main = row.querySelector('.main');
    const sub = row.querySelector('.sub');
    const fig = box(row.querySelector('.finfig'));
    const m = box(main);
    return {
      sub: sub.textContent,
      clipped: sub.scrollWidth > sub.clientWidth || main.scrollWidth > main.clientWidth,
      // The figures stand right of the name or below it, never over it.
      apart: fig.left >= m.right || fig.top >= m.bottom,
      inside: m.left >= box(row).left && Math.max(m.right, fig.right) <= box(row).right + 0.5,
    };
  }));
  assert.equal(rows.length, 3);
  for (const row of rows) {
    assert.match(row.sub, /· fällig 31\. März$/);
    assert.deepEqual([row.clipped, row.apart, row.inside], [false, true, true], JSON.stringify(row));
  }
  assert.equal(await page.$eval('#main', (m) => m.scrollWidth <= m.clientWidth), true, 'the view does not scroll sideways');
  await close();
});

test('an empty book shows every hint; the export button downloads the CSV', async () => {
  const { page, close } = await openFinanzen({});
  const hints = await page.locator('#main .fingrid .finhint').allTextContents();
  assert.deepEqual(hints, ['Noch keine bezahlten Rechnungen.', 'Rechnungsliste aus SumUp als CSV hier reinziehen.',
    'Noch keine Umsätze. Unter Einstellungen die CSV-Datei von SumUp oder Revolut hochladen.', 'Noch keine Zahlungen.']);
  assert.equal(await page.getAttribute('#main a.finup', 'href'), '#einstellungen');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#main [data-act="exportCSV"]')]);
  assert.equal(download.suggestedFilename(), 'Velmora-Rechnungen-2025-03-20.csv');
  await close();
});

test('a long booking list grows as it is scrolled until every booking is shown in stored order', async () => {
  const statements = Array.from({ length: 130 }, (_, i) => rev('2025-03-01', -(i + 1), 'Posten ' + i));
  const { page, close } = await openFinanzen({ statements });
  const box = page.locator('#main .fingrid > .card').nth(3).locator('.scrollbox');
  const titles = () => box.locator('.sttitle').allTextContents();
  const first = (await titles()).length;
  assert.ok(first > 8 && first < 130, `drawn at first: ${first}`);
  // Scrolling to the end draws more until the list is complete.
  await page.waitForFunction(() => {
    const el = document.querySelectorAll('#main .fingrid > .card')[3].querySelector('.scrollbox');
    el.scrollTop = el.scrollHeight;
    return el.querySelectorAll('.row').length === 130;
  }, null, { polling: 50 });
  assert.deepEqual(await titles(), statements.map((b) => b.name));
  // A redraw keeps the rows drawn; the figures still cover every booking.
  await page.evaluate(() => render());
  assert.equal((await titles()).length, 130);
  assert.equal(await page.textContent('#main .bars .bcol:nth-child(3) .ta:not(.tinc):not(.tprev)'), EUR('8.515,00'));
  await close();
});

test('a SumUp list dropped on the unpaid card is read; the card marks the drag while it is over it', async () => {
  const { page, close } = await openFinanzen({});
  const card = page.locator('#main [data-drop="sumupinv"]');
  const csv = 'Rechnungsnummer;Kunde;Betrag;Fälligkeitsdatum;Status\nS-9;Gezogen;12,50;01.04.2025;Offen\n';
  const transfer = await page.evaluateHandle((text) => {
    const dt = new DataTransfer();
    dt.items.add(new File([text], 'liste.csv', { type: 'text/csv' }));
    return dt;
  }, csv);
  await card.dispatchEvent('dragover', { dataTransfer: transfer });
  assert.equal(await card.evaluate((el) => el.classList.contains('over')), true);
  assert.equal(await card.evaluate((el) => getComputedStyle(el).borderTopColor), 'rgb(180, 156, 224)');
  await card.dispatchEvent('drop', { dataTransfer: transfer });
  await page.locator('#main [data-drop="sumupinv"] .suirow').waitFor();
  assert.deepEqual(await page.locator('#main [data-drop="sumupinv"] .row b').allTextContents(), ['Gezogen']);
  assert.equal(await page.locator('#main [data-drop="sumupinv"]').evaluate((el) => el.classList.contains('over')), false);
  await close();
});
