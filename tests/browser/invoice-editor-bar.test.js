'use strict';
// The invoice editor's own bar in Chromium: "Entwurf", "PDF", "Als bezahlt"
// and "Senden" stay in view while the editor is open, at the smallest and a
// common window size and with the largest font, however the main area or the
// editor is scrolled; a field reached with Tab is never hidden under the bar.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard, STATE_KEY } = require('./harness');

const env = useBrowser();
const NOW = '2026-06-15T10:00:00Z';

// A book long enough to scroll, its first invoice with many items.
function book(scale) {
  const items = Array.from({ length: 6 }, (_, k) => ({ desc: 'Leistung ' + (k + 1), qty: 1, price: 100 + k }));
  return {
    scale, sounds: false,
    invoices: Array.from({ length: 40 }, (_, i) => ({
      id: 'i-' + i, number: 'RE-2026-' + String(i + 1).padStart(4, '0'), customer: 'Kunde ' + i, email: 'k@example.com',
      date: '2026-06-01', due: '2026-07-01', category: 'Models', items, status: 'open', note: 'Danke für den Auftrag.',
    })),
  };
}

const BUTTONS = ['saveDraft', 'pdf', 'markPaid', 'send'];

// Each of the bar's buttons that is not wholly in view and on top there.
const hidden = (page) => page.evaluate((acts) => {
  const area = document.getElementById('main').getBoundingClientRect();
  return acts.filter((act) => {
    const b = document.querySelector(`#editor [data-act="${act}"]`);
    const r = b.getBoundingClientRect();
    const top = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return !(r.top >= area.top && r.bottom <= area.bottom && r.left >= area.left && r.right <= area.right && b.contains(top));
  });
}, BUTTONS);

// Whether the element is shown, on top, at its middle.
const onTop = (page, selector) => page.evaluate((sel) => {
  const el = document.querySelector(sel);
  const r = el.getBoundingClientRect();
  return el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
}, selector);

const SIZES = [
  ['1440 x 900', { width: 1440, height: 900 }, 1],
  ['960 x 600', { width: 960, height: 600 }, 1],
  ['960 x 600 at 160 %', { width: 960, height: 600 }, 1.6],
  ['1440 x 900 at 160 %', { width: 1440, height: 900 }, 1.6],
];

test('the editor\'s buttons stay in view while it is open, at every size, scrolled or not', async () => {
  for (const [size, viewport, scale] of SIZES) {
    const errors = [];
    const page = await openDashboard(env.browser, env.server.origin, {
      storage: { [STATE_KEY]: JSON.stringify(book(scale)) }, now: NOW, hash: '#rechnungen', viewport, pageErrors: errors,
    });
    await page.click('[data-edit="i-39"]');
    assert.deepEqual(await hidden(page), [], size + ': opened');

    // Down the list: the editor sticks to the top and keeps its bar.
    await page.evaluate(() => { document.getElementById('main').scrollTop = 500; });
    await page.waitForFunction(() => document.getElementById('editor').getBoundingClientRect().top < 200);
    assert.deepEqual(await hidden(page), [], size + ': the list scrolled');

    // Tab through the fields: each one comes into view above the bar.
    await page.focus('#editor [data-f="customer"]');
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press('Tab');
      const sel = await page.evaluate(() => {
        const a = document.activeElement;
        a.id = 'tabbed';
        document.querySelectorAll('#tabbed').forEach((x) => { if (x !== a) x.removeAttribute('id'); });
        return a.closest('.invbtns') ? null : '#tabbed';
      });
      if (sel) assert.equal(await onTop(page, sel), true, size + ': field ' + i + ' under the bar');
    }
    assert.deepEqual(await hidden(page), [], size + ': after Tab');

    // At the editor's end its links show below the bar.
    await page.evaluate(() => { const ed = document.getElementById('editor'); ed.scrollTop = ed.scrollHeight; });
    assert.equal(await onTop(page, '#editor [data-act="del"]'), true, size + ': "Löschen" at the end');
    assert.deepEqual(await hidden(page), [], size + ': the editor scrolled to its end');

    // The list at its end: the editor ends with it, its head and bar in view.
    const rows = () => page.locator('.invtable tr[data-edit]').count();
    for (let n = await rows(); n < 40; n = await rows()) {
      await page.evaluate(() => { const m = document.getElementById('main'); m.scrollTop = m.scrollHeight; });
      await page.waitForFunction((k) => document.querySelectorAll('.invtable tr[data-edit]').length > k, n);
    }
    // Checked once the scroll to the end has been handled.
    const scrollTo = (end) => page.evaluate((to) => new Promise((done) => {
      const m = document.getElementById('main');
      const top = to === 'end' ? m.scrollHeight - m.clientHeight : m.scrollTop - 50;
      if (Math.abs(m.scrollTop - top) < 1) { done(); return; }
      m.addEventListener('scroll', done, { once: true });
      m.scrollTop = top;
    }), end);
    await scrollTo('up');
    await scrollTo('end');
    assert.equal(await page.evaluate(() => document.getElementById('editor').getBoundingClientRect().top >=
      document.getElementById('main').getBoundingClientRect().top), true, size + ': the editor\'s top beside the list\'s end');
    assert.deepEqual(await hidden(page), [], size + ': the list at its end');
    assert.deepEqual(errors.map(String), []);
    await page.context().close();
  }
});

test('the bar stays in view when the window or the font grows while the editor is open', async () => {
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(book(1)) }, now: NOW, hash: '#rechnungen', viewport: { width: 1440, height: 900 },
  });
  await page.click('[data-edit="i-39"]');
  await page.setViewportSize({ width: 960, height: 600 });
  await page.waitForFunction(() => document.querySelector('#editor [data-act="send"]').getBoundingClientRect().bottom <=
    document.getElementById('main').getBoundingClientRect().bottom);
  for (let i = 0; i < 6; i++) await page.keyboard.press('Control+=');
  assert.equal(await page.evaluate(() => S.scale), 1.6);
  await page.waitForFunction(() => document.querySelector('#editor [data-act="send"]').getBoundingClientRect().bottom <=
    document.getElementById('main').getBoundingClientRect().bottom);
  assert.deepEqual(await hidden(page), []);
  await page.context().close();
});

test('the notice of a failed save leaves the bar\'s buttons free, the main area scrolled or not', async () => {
  const state = { sounds: false, invoices: [book(1).invoices[0]] };
  const page = await openDashboard(env.browser, env.server.origin, {
    storage: { [STATE_KEY]: JSON.stringify(state) }, now: NOW, hash: '#rechnungen', viewport: { width: 1280, height: 900 },
  });
  await page.click('[data-edit="i-0"]');
  // Storage refuses every write, as a full disk does: the notice stays.
  await page.evaluate(() => { Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; });
  await page.click('#editor [data-act="saveDraft"]');
  await page.locator('#unsaved').waitFor();
  // Every button of the bar whole and on top, above the notice.
  const free = () => page.waitForFunction((acts) => acts.every((act) => {
    const b = document.querySelector(`#editor [data-act="${act}"]`);
    const r = b.getBoundingClientRect();
    return r.bottom <= document.getElementById('unsaved').getBoundingClientRect().top &&
      b.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
  }), BUTTONS);
  await free();
  assert.deepEqual(await hidden(page), [], 'the notice shown');
  await page.evaluate(() => { const m = document.getElementById('main'); m.scrollTop = m.scrollHeight; });
  await free();
  assert.deepEqual(await hidden(page), [], 'the main area scrolled to its end');
  await page.context().close();
});
