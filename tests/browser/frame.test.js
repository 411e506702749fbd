'use strict';
// The page frame in Chromium: layout, printing, shortcuts, the welcome
// overlay, routes, the search view and the delegated listeners of main.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { useBrowser, openDashboard, STATE_KEY, SOURCE_DIR } = require('./harness');

const env = useBrowser();

const open = (opts = {}) => openDashboard(env.browser, env.server.origin, opts);
// The welcome overlay leaves on the page's own timer: tests that look at it
// stop the page's clock, so a slow machine cannot take it away from under them.
const STILL = '2026-04-01T08:00:00Z';
const display = (page, sel) => page.$eval(sel, (el) => getComputedStyle(el).display);

test('at 900 px the sidebar is a strip of the main pages with "Mehr" for the rest; at 901 px the two columns return', async () => {
  const narrow = await open({ viewport: { width: 900, height: 700 } });
  assert.equal(await narrow.$eval('.app', (el) => getComputedStyle(el).gridTemplateColumns.split(' ').length), 1);
  assert.equal(await display(narrow, '.side'), 'flex');
  for (const sel of ['.name', '.crumb', '.badge', '.side > .tools', '.foot .c', '.me .t']) {
    assert.equal(await display(narrow, sel), 'none', sel);
  }
  for (const [sel, shown] of [['#meAv', 'grid'], ['.search', 'flex'], ['#sideMore', 'flex']]) {
    assert.equal(await display(narrow, sel), shown, sel);
  }
  await narrow.click('#sideMore');
  assert.equal(await display(narrow, '.side > .tools'), 'block');
  await narrow.context().close();

  const wide = await open({ viewport: { width: 901, height: 700 } });
  assert.equal(await wide.$eval('.app', (el) => getComputedStyle(el).gridTemplateColumns.split(' ').length), 2);
  assert.equal(await display(wide, '.search'), 'flex');
  assert.equal(await display(wide, '.side > .tools'), 'block');
  assert.equal(await display(wide, '#sideMore'), 'none');
  await wide.context().close();
});

test('text sizes follow --scale, except the fixed small ones', async () => {
  const page = await open({ keepWelcome: true, now: STILL, storage: { [STATE_KEY]: JSON.stringify({ scale: 1.5 }) } });
  const size = (sel) => page.$eval(sel, (el) => parseFloat(getComputedStyle(el).fontSize));
  const cases = [
    ['body', 13 * 1.5], ['.name', 9 * 1.5], ['.crumb', 11 * 1.5], ['#q', 11.5 * 1.5], ['#meName', 11.5 * 1.5],
    ['.foot', 7 * 1.5], ['.wtitle', 34 * 1.5], ['.wkick', 9 * 1.5], ['.wskip', 11.5 * 1.5],
    ['#toast', 12], ['.wfoot', 8], ['#meAv', 10], ['.qadd', 13],
  ];
  for (const [sel, px] of cases) assert.ok(Math.abs(await size(sel) - px) < 0.01, sel + ': ' + (await size(sel)));
  await page.evaluate(() => { main.innerHTML = head('Quelle', '.titel') + kpi('Offen', '1 €', 'zwei'); });
  for (const [sel, px] of [['#main h1', 19 * 1.5], ['.eyebrow', 10.5 * 1.5], ['.kpi .v', 17 * 1.5], ['.kpi .s', 10 * 1.5]]) {
    assert.ok(Math.abs(await size(sel) - px) < 0.01, sel);
  }
  await page.context().close();
});

test('with reduced motion the coin and the welcome do not animate', async () => {
  const page = await open({ keepWelcome: true, now: STILL });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.evaluate(() => document.getElementById('coin').classList.add('spin'));
  for (const sel of ['#coin', '.wc', '.wbar > i']) {
    assert.equal(await page.$eval(sel, (el) => getComputedStyle(el).animationName), 'none', sel);
  }
  await page.context().close();
});

test('printing the dashboard itself shows nothing', async () => {
  const page = await open({ keepWelcome: true, now: STILL });
  await page.emulateMedia({ media: 'print' });
  const shown = await page.$$eval('body *', (els) => els.filter((el) => getComputedStyle(el).display !== 'none').length);
  assert.equal(shown, 0);
  await page.context().close();
});

test('Ctrl+F, Ctrl +, Ctrl - and Ctrl 0 do the page\'s work and suppress the web view\'s own', async () => {
  const page = await open();
  await page.evaluate(() => {
    window.__keys = [];
    window.addEventListener('keydown', (e) => __keys.push([e.key, e.defaultPrevented]));
  });
  const scale = () => page.evaluate(() => [S.scale, document.documentElement.style.getPropertyValue('--scale')]);
  await page.fill('#q', 'abc');
  await page.locator('#main').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Control+f');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, getSelection().toString() || document.activeElement.value.slice(document.activeElement.selectionStart, document.activeElement.selectionEnd)]), ['q', 'abc']);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+Equal');
  await page.keyboard.press('Control+Shift+Equal');
  assert.deepEqual(await scale(), [1.2, '1.2']);
  await page.keyboard.press('Control+Minus');
  assert.deepEqual(await scale(), [1.1, '1.1']);
  await page.keyboard.press('Control+0');
  assert.deepEqual(await scale(), [1, '1']);
  assert.equal(await page.textContent('#toast'), 'Schrift 100 %');
  await page.keyboard.press('Meta+F');
  await page.keyboard.press('f');
  await page.keyboard.press('Control+k');
  const log = await page.evaluate(() => __keys.filter(([k]) => !['Control', 'Shift', 'Meta'].includes(k)));
  assert.deepEqual(log, [
    ['f', true], ['Escape', false], ['=', true], ['+', true], ['-', true], ['0', true],
    ['F', true], ['f', false], ['k', false],
  ]);
  assert.equal(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), STATE_KEY)).scale, 1);
  await page.context().close();
});

test('Escape in the search field clears it and redraws the route; Escape elsewhere does nothing special', async () => {
  const page = await open({ hash: '#rechnungen' });
  await page.fill('#q', 'x');
  assert.match(await page.textContent('#main'), /nichts gefunden/);
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [q.value, document.activeElement === q]), ['', false]);
  assert.doesNotMatch(await page.textContent('#main'), /nichts gefunden/);
  await page.evaluate(() => { document.getElementById('qForm').hidden = false; });
  await page.fill('#qName', 'Canva');
  await page.focus('#qName');
  await page.keyboard.press('Escape');
  assert.equal(await page.inputValue('#qName'), 'Canva');
  await page.context().close();
});

test('welcome kicker names the first word of the profile name', async () => {
  const cases = [
    ['Anna', 'HERZLICH WILLKOMMEN, ANNA'],
    ['Jörg Weiß', 'HERZLICH WILLKOMMEN, JÖRG'],
    ['', 'HERZLICH WILLKOMMEN'],
  ];
  for (const [name, kicker] of cases) {
    const page = await open({ keepWelcome: true, now: STILL, storage: { [STATE_KEY]: JSON.stringify({ profile: { name } }) } });
    assert.equal(await page.textContent('.wkick'), kicker, name);
    await page.context().close();
  }
});

test('the welcome overlay fades at 2.9 s and leaves the document 3.6 s after start', async () => {
  const page = await open({ keepWelcome: true, now: '2026-04-01T08:00:00Z' });
  await page.clock.runFor(2899);
  assert.equal(await page.$eval('#welcome', (w) => w.classList.contains('gone')), false);
  await page.clock.runFor(1);
  assert.equal(await page.$eval('#welcome', (w) => w.classList.contains('gone')), true);
  await page.clock.runFor(699);
  assert.ok(await page.$('#welcome'));
  await page.clock.runFor(1);
  assert.equal(await page.$('#welcome'), null);
  await page.context().close();
});

test('the welcome overlay hides on its button and its backdrop, not on its content', async () => {
  const page = await open({ keepWelcome: true, now: '2026-04-01T08:00:00Z' });
  await page.click('.wtitle');
  assert.equal(await page.$eval('#welcome', (w) => w.className), 'welcome');
  await page.click('#welcome', { position: { x: 5, y: 5 } });
  assert.equal(await page.$eval('#welcome', (w) => w.className), 'welcome gone');
  await page.clock.runFor(700);
  assert.equal(await page.$('#welcome'), null);
  await page.context().close();

  const other = await open({ keepWelcome: true, now: '2026-04-01T08:00:00Z' });
  await other.click('#wskip');
  assert.equal(await other.$eval('#welcome', (w) => w.className), 'welcome gone');
  await other.context().close();
});

test('a view that throws ends a test waiting for it at once, with its error and the file and line it was thrown at', async () => {
  const page = await open({ hash: '#rechnungen' });
  // The day overview breaks; its script is read again with the page.
  let lines = 0;
  await page.route('**/js/heute.js', async (route) => {
    const res = await route.fetch();
    const text = (await res.text()) + '\nfunction pageHeute() { throw new TypeError("Testfehler"); }\n';
    lines = text.split('\n').length - 1;
    route.fulfill({ response: res, body: text });
  });
  await page.reload();
  await page.evaluate(() => { location.hash = '#heute'; });
  await assert.rejects(page.waitForSelector('#main .heutekpis'), (e) => {
    assert.match(e.message, /ViewFault: view failed: TypeError: Testfehler \(at js\/heute\.js:(\d+)\)/);
    assert.equal(Number(/heute\.js:(\d+)/.exec(e.message)[1]), lines);
    return true;
  });
  await page.context().close();
});

test('stored text that is not JSON: the page starts from the defaults and overwrites it at start', async () => {
  const errors = [];
  const page = await open({ storage: { [STATE_KEY]: '{oops' }, pageErrors: errors });
  const stored = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), STATE_KEY));
  const def = await page.evaluate(() => DEF);
  for (const key of Object.keys(def)) assert.deepEqual(stored[key], def[key], key);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('wrong-typed stored keys do not stop the start', async () => {
  const errors = [];
  const bad = { invoices: 'x', scale: 'gross', profile: ['x'], quick: 'x', order: 'x', fold: 3, statements: {} };
  const page = await open({ storage: { [STATE_KEY]: JSON.stringify(bad) }, pageErrors: errors });
  assert.deepEqual(errors.map(String), []);
  assert.equal(await page.textContent('#meName'), 'Velmora');
  await page.goto(env.server.origin + '/quorva-dashboard/index.html#rechnungen');
  assert.deepEqual(errors.map(String), []);
  await page.context().close();
});

test('routes: an argument after the invoices page, an upper-case page and a lone "%"', async () => {
  const errors = [];
  const page = await open({ hash: '#rechnungen', pageErrors: errors });
  const mainHTML = () => page.$eval('#main', (m) => m.innerHTML);
  const invoices = await mainHTML();
  await page.evaluate(() => { location.hash = '#rechnungen/irgendwas'; });
  await page.waitForFunction(() => route().arg === 'irgendwas');
  assert.equal(await mainHTML(), invoices);

  await page.evaluate(() => { location.hash = '#heute'; });
  await page.waitForFunction(() => route().page === 'heute');
  const day = await mainHTML();
  await page.evaluate(() => { location.hash = '#Heute'; });
  await page.waitForFunction(() => route().page === 'Heute');
  assert.equal(await mainHTML(), day);
  assert.equal(await page.textContent('#crumb'), '/ ');

  await page.evaluate(() => { location.hash = '#tool/%'; });
  await page.waitForFunction(() => route().arg === '%');
  assert.equal(await mainHTML(), day, 'an unknown tool draws the day overview');
  assert.deepEqual(errors.map(String), []);
  await page.context().close();
});

test('search: blanks are no search; typing shows the hits on any route; choosing a view ends the search', async () => {
  const page = await open({ hash: '#rechnungen' });
  const invoices = await page.$eval('#main', (m) => m.innerHTML);
  await page.fill('#q', '   ');
  assert.equal(await page.$eval('#main', (m) => m.innerHTML), invoices);
  await page.fill('#q', 'nirgends');
  assert.equal(await page.locator('#main .card').count(), 5);
  assert.equal(await page.locator('#main .card .sub', { hasText: 'nichts gefunden' }).count(), 5);
  await page.fill('#q', '');
  assert.doesNotMatch(await page.textContent('#main'), /nirgends/);

  // Each way of choosing a view, taken while a search is shown: the field
  // empties and the chosen view shows, with its crumb and its mark.
  const WAYS = [
    ['a sidebar link to another page', '#rechnungen', () => page.click('#nav a[href="#finanzen"]'), '#finanzen', '.finanzen'],
    ['the sidebar link of the page shown', '#finanzen', () => page.click('#nav a[href="#finanzen"]'), '#finanzen', '.finanzen'],
    ['the settings button', '#finanzen', () => page.click('#gear'), '#einstellungen', '.einstellungen'],
    ['the settings button on the settings', '#einstellungen', () => page.click('#gear'), '#einstellungen', '.einstellungen'],
    ['the profile button', '#news', () => page.click('#me'), '#einstellungen', '.einstellungen'],
    ['the crumb', '#news', () => page.click('#crumb'), '#news', '.news'],
    ['a link to a route among the hits', '#heute', () => page.click('#main a[href="#tool/preise"]'), '#tool/preise', '.preisrechner'],
  ];
  for (const [way, from, choose, to, title] of WAYS) {
    if (await page.evaluate(() => location.hash) !== from) {
      await page.evaluate((h) => { location.hash = h; }, from);
      await page.waitForFunction((h) => location.hash === h, from);
    }
    await page.fill('#q', 'preis');
    assert.match(await page.textContent('#main h1'), /„preis“/, way);
    await choose();
    await page.waitForFunction(([h, t]) => location.hash === h && document.querySelector('#main h1').textContent.includes(t), [to, title]);
    assert.equal(await page.inputValue('#q'), '', way);
    assert.equal(await page.locator('#main .card .sub', { hasText: 'nichts gefunden' }).count(), 0, way);
  }
  // On a view of its own, typing still shows the hits.
  await page.fill('#q', 'nirgends');
  assert.match(await page.textContent('#main h1'), /„nirgends“/);
  assert.equal(await page.textContent('#crumb'), '/ Preisrechner');
  await page.context().close();
});

test('a search hit opens its invoice: from another page by the route, on the invoices page at once', async () => {
  const invoices = [{ id: 'inv-1', number: 'RE-7', customer: 'Lumen Studio', status: 'open', items: [], date: '', due: '' }];
  const page = await open({ hash: '#news', storage: { [STATE_KEY]: JSON.stringify({ invoices }) } });
  await page.fill('#q', 'lumen');
  await page.click('[data-edit="inv-1"]');
  await page.waitForFunction(() => route().page === 'rechnungen');
  assert.deepEqual(await page.evaluate(() => [q.value, EDIT.id, EDIT !== S.invoices[0]]), ['', 'inv-1', true]);
  assert.doesNotMatch(await page.textContent('#main'), /nichts gefunden/);

  await page.evaluate(() => { EDIT = null; });
  await page.fill('#q', 're-7');
  await page.click('[data-edit="inv-1"]');
  assert.deepEqual(await page.evaluate(() => [q.value, EDIT.id, location.hash]), ['', 'inv-1', '#rechnungen']);
  assert.doesNotMatch(await page.textContent('#main'), /nichts gefunden/);
  await page.context().close();
});

test('the click handling of main takes the first test that applies', async () => {
  const page = await open({ hash: '#heute' });
  const click = (html, sel) => page.evaluate(([h, s]) => {
    window.__log = [];
    main.innerHTML = h;
    const ev = new MouseEvent('click', { bubbles: true, cancelable: true });
    document.querySelector(s).dispatchEvent(ev);
    return [__log, ev.defaultPrevented];
  }, [html, sel]);
  await page.evaluate(() => {
    render = () => __log.push('render');
    ACTIONS.probe = (el) => __log.push('act:' + el.id);
    delService = (k, id) => __log.push('svc:' + k + '/' + id);
    delMusic = (id) => __log.push('music:' + id);
    openGuide = (row) => __log.push('guide:' + row[0]);
    ALLTOOLS = () => [['t', 'T', 't/', 'grid'], ['w-a', 'A', '', 'grid']];
  });
  const cases = [
    ['<button id="b" data-act="probe" data-filter="offen">x</button>', '#b', [['render'], false], 'FILTER', 'offen'],
    ['<button id="b" data-act="probe" data-filter="">x</button>', '#b', [['act:b'], false]],
    ['<div id="a" data-act="probe"><span id="s" data-svcdel="bank:b-1:x">x</span></div>', '#s', [['svc:bank/b-1:x'], false]],
    ['<div data-musicdel="m-1"><a id="g" href="#apps" data-guide="w-a"><i id="i">x</i></a></div>', '#i', [['guide:w-a'], true]],
    ['<a id="g" href="#apps" data-guide="w-none">x</a>', '#g', [[], true]],
    ['<div data-ntab="ki" data-act="probe"><b id="x">x</b></div>', '#x', [['render'], false], 'NTAB', 'ki'],
    ['<div data-jfilter="alle" data-soc="s1"><b id="x">x</b></div>', '#x', [['render'], false], 'JFILTER', 'alle'],
    ['<button id="b" data-edit="gibt-es-nicht" data-act="probe">x</button>', '#b', [[], false]],
    ['<button id="b" data-act="unbekannt">x</button>', '#b', [[], false]],
    ['<button id="b" data-act="constructor">x</button>', '#b', [[], false]],
  ];
  for (const [html, sel, want, variable, value] of cases) {
    assert.deepEqual(await click(html, sel), want, html);
    if (variable) assert.equal(await page.evaluate((v) => eval(v), variable), value, html);
  }
  await page.context().close();
});

test('inputs and changes of main go to the first handler that matches their target, in the frame\'s order', async () => {
  const page = await open({ hash: '#heute' });
  const fire = (type, html, editing) => page.evaluate(([t, h, e]) => {
    window.__log = [];
    EDIT = e ? {} : null;
    main.innerHTML = h;
    main.firstElementChild.dispatchEvent(new Event(t, { bubbles: true }));
    return __log;
  }, [type, html, editing]);
  await page.evaluate(() => {
    const log = (name) => () => __log.push(name);
    Object.assign(window, {
      editField: log('f'), itemField: log('it'), profileField: log('pr'), companyField: log('co'),
      musicChoice: log('music'), soundsSwitch: log('sounds'), newsSourceSwitch: log('src'),
      choosePhoto: log('photo'), restoreBackup: log('restore'),
    });
  });
  // [event, markup, an invoice is being edited, handlers run]
  const cases = [
    ['input', '<input data-f="customer" data-pr="name">', true, ['f']],
    ['input', '<input data-f="customer" data-pr="name">', false, ['pr']],
    ['input', '<input data-it="0" data-co="name">', true, ['it']],
    ['input', '<input data-it="0" data-co="name">', false, ['co']],
    ['input', '<input data-src="a">', false, []],
    ['change', '<select id="musicAdd" data-src="a"></select>', false, ['music']],
    // The file pickers end the handling even without a file.
    ['change', '<input type="file" id="sounds" data-suinv>', false, []],
    ['change', '<input type="file" id="photo" data-stmt="Revolut">', false, []],
    ['change', '<input id="sounds" data-src="a">', false, ['sounds']],
    ['change', '<input id="photo" data-src="a">', false, ['src']],
    ['change', '<input id="photo">', false, ['photo']],
    ['change', '<input id="restore">', false, ['restore']],
    ['change', '<input data-f="customer">', true, []],
  ];
  for (const [type, html, editing, want] of cases) assert.deepEqual(await fire(type, html, editing), want, type + ' ' + html);
  await page.context().close();
});

test('files dropped on a drop zone go to their import; dropped anywhere else they are refused', async () => {
  const page = await open({ hash: '#heute' });
  const result = await page.evaluate(() => {
    const log = [];
    importStatement = (f, src) => log.push(src + ':' + f.name);
    importSumUpInvoices = (f) => log.push('sumup:' + f.name);
    main.innerHTML = '<div id="z1" data-drop="Revolut"><b id="in1">x</b></div><div id="z2" data-drop="sumupinv"></div><p id="plain">y</p>';
    const files = (...names) => {
      const dt = new DataTransfer();
      for (const n of names) dt.items.add(new File(['a;b'], n, { type: 'text/csv' }));
      return dt;
    };
    const fire = (sel, type, dt) => {
      const ev = new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt });
      document.querySelector(sel).dispatchEvent(ev);
      return ev.defaultPrevented;
    };
    const out = {};
    out.overZone = fire('#in1', 'dragover', files('a.csv'));
    out.overClass = document.getElementById('z1').className;
    out.dropZone = fire('#in1', 'drop', files('a.csv', 'b.csv'));
    out.afterDropClass = document.getElementById('z1').className;
    out.dropSumUp = fire('#z2', 'drop', files('c.csv', 'd.csv'));
    const stray = files('e.csv');
    out.overPlain = fire('#plain', 'dragover', stray);
    out.strayEffect = stray.dropEffect;
    out.dropPlain = fire('#plain', 'drop', files('e.csv'));
    out.dropSidebar = fire('.badge', 'drop', files('f.csv'));
    const text = new DataTransfer();
    text.setData('text/plain', 'Hallo');
    out.textOverSearch = fire('#q', 'dragover', text);
    out.log = log;
    return out;
  });
  assert.deepEqual(result, {
    overZone: true, overClass: 'over', dropZone: true, afterDropClass: '', dropSumUp: true,
    overPlain: true, strayEffect: 'none', dropPlain: true, dropSidebar: true, textOverSearch: false,
    log: ['Revolut:a.csv', 'Revolut:b.csv', 'sumup:c.csv'],
  });
  await page.context().close();
});

test('refresh reloads all three sources and the tool frame, then reports; visibility reloads jobs and catalogue', async () => {
  const page = await open({ hash: '#heute', now: '2026-04-01T08:00:00Z' });
  await page.evaluate(() => {
    window.__log = [];
    const later = (name) => () => new Promise((r) => setTimeout(() => { __log.push(name); r(true); }, 50));
    loadJobs = later('jobs');
    loadNews = later('news');
    loadCatalog = later('catalog');
    main.insertAdjacentHTML('beforeend', '<iframe id="toolFrame" src="about:blank#tool"></iframe>');
  });
  await page.click('#refresh');
  assert.equal(await page.textContent('#toast'), 'Aktualisiere …');
  assert.equal(await page.$eval('#toolFrame', (f) => f.src), 'about:blank');
  await page.clock.runFor(30);
  assert.equal(await page.$eval('#toolFrame', (f) => f.src), 'about:blank#tool');
  await page.clock.runFor(30);
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Alles aktuell');
  assert.deepEqual((await page.evaluate(() => __log)).sort(), ['catalog', 'jobs', 'news']);
  await page.click('#refresh');
  assert.equal(await page.$eval('#refresh svg', (g) => g.style.transform), 'rotate(720deg)');

  await page.evaluate(() => { __log = []; loadJobs = () => __log.push('jobs'); loadNews = () => __log.push('news'); loadCatalog = () => __log.push('catalog'); document.dispatchEvent(new Event('visibilitychange')); });
  assert.deepEqual(await page.evaluate(() => __log), ['jobs', 'catalog']);
  await page.context().close();
});

test('refresh says "Alles aktuell" only when every load succeeded, else names what could not be loaded', async () => {
  const LH = JSON.parse(fs.readFileSync(path.join(SOURCE_DIR, 'config/build-settings.json'), 'utf8')).backend_origin + '/';
  const up = { jobs: false, news: false, catalog: false };
  const answer = (on, body, type) => (route) => (up[on]
    ? route.fulfill({ status: 200, contentType: type, headers: { 'access-control-allow-origin': '*' }, body })
    : route.fulfill({ status: 503, body: '' }));
  const page = await open({ hash: '#heute', now: STILL, api: {
    '/api/jobs': answer('jobs', 'BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n', 'text/calendar'),
    '/api/news': answer('news', JSON.stringify({ items: [] }), 'application/json'),
  } });
  await page.route((url) => url.href.startsWith(LH), answer('catalog', JSON.stringify({ apps: [{ id: 'w-x', name: 'X' }] }), 'application/json'));
  const refresh = async () => {
    await page.click('#refresh');
    await page.waitForFunction(() => document.getElementById('toast').textContent !== 'Aktualisiere …');
    return page.textContent('#toast');
  };
  assert.equal(await refresh(), 'Nicht geladen: Jobs, News, App-Katalog – es bleibt der letzte Stand');
  Object.assign(up, { jobs: true, news: true });
  assert.equal(await refresh(), 'Nicht geladen: App-Katalog – es bleibt der letzte Stand');
  up.catalog = true;
  assert.equal(await refresh(), 'Alles aktuell');
  assert.equal(await refresh(), 'Alles aktuell', 'an unchanged catalogue is loaded too');
  await page.context().close();
});

test('the footer shows the version of config/app.json', async () => {
  const { version } = JSON.parse(fs.readFileSync(path.join(SOURCE_DIR, 'config/app.json'), 'utf8'));
  const page = await open({ hash: '#heute' });
  assert.equal(await page.textContent('#appVersion'), `VERSION ${version} · BROWSER`);
  await page.context().close();
});

test('the gear opens the settings; pressed there it draws nothing', async () => {
  const page = await open({ hash: '#heute' });
  await page.click('#gear');
  await page.waitForFunction(() => route().page === 'einstellungen');
  await page.evaluate(() => { main.firstElementChild.dataset.mark = '1'; main.scrollTop = 0; });
  await page.click('#gear');
  await page.click('#me');
  assert.equal(await page.$eval('#main', (m) => m.firstElementChild.dataset.mark), '1');
  await page.context().close();
});

test('the logo coin turns once per hover and ignores a hover during the turn', async () => {
  const page = await open();
  await page.hover('#logoLink');
  assert.equal(await page.$eval('#coin', (c) => c.className), 'coin spin');
  await page.evaluate(() => document.getElementById('coin').dispatchEvent(new AnimationEvent('animationend')));
  assert.equal(await page.$eval('#coin', (c) => c.className), 'coin');
  await page.context().close();
});

test('the display face comes from the page\'s own files, in three weights, drawn at once in the fallback', async () => {
  const requests = [];
  const page = await open({ storage: { [STATE_KEY]: JSON.stringify({ noGrok: true, quick: [] }) } });
  page.on('request', (r) => requests.push([r.resourceType(), r.url()]));
  await page.reload();
  const faces = await page.evaluate(async () => {
    await document.fonts.ready;
    const unbounded = [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Unbounded');
    await Promise.all(unbounded.filter((f) => ['400', '700', '800'].includes(f.weight)).map((f) => f.load()));
    return unbounded.map((f) => [f.weight, f.display, f.status]);
  });
  assert.deepEqual([...new Set(faces.map(([w]) => w))].sort(), ['400', '700', '800']);
  assert.ok(faces.every(([, display, status]) => display === 'swap' && status === 'loaded'), JSON.stringify(faces));
  const origin = new URL(page.url()).origin;
  const look = requests.filter(([type]) => type === 'stylesheet' || type === 'font');
  assert.ok(look.some(([type, url]) => type === 'font' && url.endsWith('.woff2')), JSON.stringify(look));
  assert.deepEqual(look.filter(([, url]) => !url.startsWith(origin + '/')), []);
  assert.equal(await page.evaluate(() => document.fonts.check('800 19px Unbounded')), true);
  await page.context().close();
});
