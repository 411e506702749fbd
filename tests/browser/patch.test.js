'use strict';
// The redraw's patch gives the tree that replacing innerHTML would give,
// whatever stood there before, while it keeps what did not change.
const test = require('node:test');
const assert = require('node:assert/strict');
const { useBrowser, openDashboard } = require('./harness.js');

const env = useBrowser();

async function openPage() {
  const errors = [];
  const page = await openDashboard(env.browser, env.server.origin, { hash: '#rechnungen', pageErrors: errors });
  const close = async () => { assert.deepEqual(errors.map(String), []); await page.context().close(); };
  return { page, close };
}

const rows = (...ids) => '<table><tbody>' + ids.map((id) => `<tr data-edit="${id}"><td>${id}</td></tr>`).join('') + '</tbody></table>';

// [name, markup before, what the user or other code did in between, markup after]
const CASES = [
  ['text and attributes change', '<div class="a">x<b>y</b></div>', '', '<div class="b">x<i>y</i>z</div>'],
  ['nodes of another kind', '<p>a</p>text<!--c--><span>b</span>', '', '<!--c--><p>a</p><div>b</div>'],
  ['keyed rows inserted, removed and moved', rows(1, 2, 3, 4), '', rows(5, 3, 1, 4)],
  ['keyed rows all gone', rows(1, 2, 3), '', '<p>leer</p>'],
  ['duplicate keys', rows(1, 1, 2), '', rows(2, 1, 1, 1)],
  ['keyed and plain nodes mixed', '<div id="a">1</div><p>x</p><div id="b">2</div>', '', '<p>y</p><div id="b">2</div><p>x</p><div id="a">3</div>'],
  ['typed text that the new markup does not set', '<div><input value="a"></div>', 'input:z', '<div><input value="a"></div>'],
  ['typed text that the new markup sets', '<div><input value="a"></div>', 'input:b', '<div><input value="b"></div>'],
  ['typed text in a list that stays the same', '<form><p><textarea>t</textarea></p></form>', 'textarea:u', '<form><p><textarea>t</textarea></p></form>'],
  ['a tick taken off', '<label><input type="checkbox" checked></label>', 'check', '<label><input type="checkbox" checked></label>'],
  ['another choice picked', '<div><select><option>a</option><option>b</option></select></div>', 'select:1',
    '<div><select><option>a</option><option>b</option></select></div>'],
  ['an attribute set by other code', '<button data-act="del">Löschen</button>', 'attr:data-armed', '<button data-act="del">Löschen</button>'],
  ['text rewritten by other code', '<div><span class="lt">1</span></div>', 'text', '<div><span class="lt">1</span></div>'],
  ['a field whose markup changes, with typed text', '<div><input class="in" value="a" placeholder="p"></div>', 'input:z',
    '<div><input class="in" value="b" placeholder="q"></div>'],
  ['a field that gains an attribute', '<div><input value="a"></div>', 'input:z', '<div><input value="a" disabled></div>'],
  ['a field of another type', '<div><input value="1"></div>', '', '<div><input type="number" value="2"></div>'],
  ['a tick whose markup changes', '<label><input type="checkbox" data-k="1"></label>', 'check',
    '<label><input type="checkbox" data-k="2" checked></label>'],
  ['a text area with new text', '<div><textarea data-f="note">t</textarea></div>', 'textarea:u',
    '<div><textarea data-f="note">neu</textarea></div>'],
  ['a choice list with other options', '<div><select data-f="c"><option>a</option><option>b</option></select></div>', 'select:1',
    '<div><select data-f="d"><option>a</option><option selected>c</option><option>b</option></select></div>'],
  ['a frame stays a new frame', '<div><iframe src="about:blank"></iframe></div>', '', '<div><iframe src="about:blank"></iframe></div>'],
];

// Puts `before` in with the patch, applies the change, patches `after` in and
// reports whether the result equals innerHTML's, field states included.
async function patched(page, before, change, after, pieces = []) {
  return page.evaluate(([before, change, after, pieces]) => {
    const box = document.createElement('div');
    document.body.appendChild(box);
    patchHTML(box, before);
    const oldFrame = box.querySelector('iframe');
    const [what, value] = change.split(':');
    const field = box.querySelector('input,textarea,select');
    if (what === 'input' || what === 'textarea') field.value = value;
    if (what === 'check') field.checked = false;
    if (what === 'select') field.selectedIndex = Number(value);
    if (what === 'attr') box.firstElementChild.setAttribute(value, '1');
    if (what === 'text') box.querySelector('.lt').textContent = '2';
    patchBegin();
    pieces.forEach(patchReuse);
    patchHTML(box, after);
    const fresh = document.createElement('div');
    fresh.innerHTML = after;
    const states = (root) => Array.from(root.querySelectorAll('input,textarea,select'),
      (f) => [f.value, f.checked, f.selectedIndex]);
    const out = {
      html: box.innerHTML, want: fresh.innerHTML, states: states(box), wantStates: states(fresh),
      sameFrame: !!oldFrame && box.querySelector('iframe') === oldFrame,
    };
    box.remove();
    return out;
  }, [before, change, after, pieces]);
}

test('the patched tree equals the one innerHTML gives, for each case of a table', async () => {
  const { page, close } = await openPage();
  for (const [name, before, change, after] of CASES) {
    const r = await patched(page, before, change, after);
    assert.equal(r.html, r.want, name);
    assert.deepEqual(r.states, r.wantStates, name + ' (field states)');
    assert.equal(r.sameFrame, false, name + ' (frame)');
  }
  await close();
});

test('pieces handed over are reused only while they are unchanged and in the markup', async () => {
  const { page, close } = await openPage();
  const row = (id, text = id) => `<tr data-edit="${id}"><td>${text}</td></tr>`;
  const table = (...r) => '<div class="card"><table><tbody>' + r.join('') + '</tbody></table></div>';
  const kept = await page.evaluate(([a, b, c, first, second, third]) => {
    const box = document.createElement('div');
    document.body.appendChild(box);
    const draw = (html, pieces) => { patchBegin(); pieces.forEach(patchReuse); patchHTML(box, html); };
    const want = (html) => { const d = document.createElement('div'); d.innerHTML = html; return d.innerHTML; };
    draw(first, [a, b]);
    const [ra, rb] = box.querySelectorAll('tr');
    // Row b changed by other code in between: it must be drawn again.
    rb.classList.add('over');
    draw(second, [c, b, a]);
    const afterSecond = { html: box.innerHTML === want(second), aKept: box.querySelectorAll('tr')[2] === ra, bKept: box.querySelectorAll('tr')[1] === rb };
    // The piece a stands in the markup twice; the table goes, then comes back.
    draw(third, [a]);
    const afterThird = box.innerHTML === want(third);
    box.remove();
    return { afterSecond, afterThird };
  }, [row('a'), row('b'), row('c'), table(row('a'), row('b')), table(row('c'), row('b'), row('a')),
    table(row('a')) + table(row('a'))]);
  assert.deepEqual(kept.afterSecond, { html: true, aKept: true, bKept: false });
  assert.equal(kept.afterThird, true);
  await close();
});

test('new pieces of different kinds (rows and a card) are all kept for the next redraw', async () => {
  const { page, close } = await openPage();
  const kept = await page.evaluate(() => {
    const box = document.createElement('div');
    document.body.appendChild(box);
    const pieces = ['<div class="head">h</div>', '<tr data-edit="a"><td>a</td></tr>', '<tr data-edit="b"><td>b</td></tr>',
      '<div class="card" id="editor"><input value="x"></div>'];
    const html = pieces[0] + '<table><tbody>' + pieces[1] + pieces[2] + '</tbody></table>' + pieces[3];
    const draw = () => { patchBegin(); pieces.forEach(patchReuse); patchHTML(box, html); return Array.from(box.querySelectorAll('.head,tr,#editor')); };
    const first = draw();
    const live = patchLive.size;
    const second = draw();
    const fresh = document.createElement('div');
    fresh.innerHTML = html;
    const out = { live, kept: second.map((el, i) => el === first[i]), equal: box.innerHTML === fresh.innerHTML };
    box.remove();
    return out;
  });
  assert.deepEqual(kept, { live: 4, kept: [true, true, true, true], equal: true });
  await close();
});

test('a redraw of the invoice view keeps the rows that did not change', async () => {
  const { page, close } = await openPage();
  const same = await page.evaluate(() => {
    S.invoices = [1, 2, 3].map((n) => ({
      id: 'i' + n, number: 'RE-2025-000' + n, customer: 'K' + n, email: '', date: '2025-01-0' + n, due: '2025-01-0' + n,
      category: 'Models', items: [{ desc: '', qty: 1, price: 10 }], status: 'draft', note: '',
    }));
    EDIT = null;
    render();
    const before = Array.from(document.querySelectorAll('tr[data-edit]'));
    document.querySelector('tr[data-edit="i2"]').click();
    const after = Array.from(document.querySelectorAll('tr[data-edit]'));
    const fresh = document.createElement('div');
    fresh.innerHTML = pageRechnungen();
    return {
      kept: after.map((tr, i) => tr === before[i]),
      equal: document.getElementById('main').innerHTML === fresh.innerHTML,
    };
  });
  // Rows are drawn by number, newest first: i3, i2 (now selected), i1.
  assert.deepEqual(same, { kept: [true, false, true], equal: true });
  await close();
});

test('runs of unchanged pieces move, split and join as the markup asks', async () => {
  const { page, close } = await openPage();
  // Each step: the rows in order ("b*" is row b with new text), and a break
  // (plain markup between two rows) after the given row.
  const steps = [
    [['a', 'b', 'c', 'd', 'e']],
    [['e', 'a', 'b', 'c', 'd']],
    [['a', 'b', 'x', 'c', 'd', 'e']],
    [['a', 'b*', 'c', 'd', 'e'], 'c'],
    [['d', 'e', 'a', 'b*', 'c']],
    [['c', 'b*', 'a']],
    [['a', 'b', 'c', 'd', 'e', 'f']],
  ];
  const results = await page.evaluate((steps) => {
    const box = document.createElement('div');
    document.body.appendChild(box);
    const row = (r) => `<li data-id="${r[0]}">${r}</li>`;
    const out = [];
    for (const [ids, breakAfter] of steps) {
      const before = new Map(Array.from(box.querySelectorAll('li'), (li) => [li.outerHTML, li]));
      const html = '<ul>' + ids.map((r) => row(r) + (r === breakAfter ? '<li>—</li>' : '')).join('') + '</ul>';
      patchBegin();
      ids.forEach((r) => patchReuse(row(r)));
      patchHTML(box, html);
      const fresh = document.createElement('div');
      fresh.innerHTML = html;
      const kept = Array.from(box.querySelectorAll('li[data-id]')).every((li) => !before.has(li.outerHTML) || before.get(li.outerHTML) === li);
      out.push({ equal: box.innerHTML === fresh.innerHTML, kept });
    }
    box.remove();
    return out;
  }, steps);
  results.forEach((r, i) => assert.deepEqual(r, { equal: true, kept: true }, 'step ' + i));
  await close();
});
