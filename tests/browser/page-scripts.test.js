'use strict';
// The page's classic scripts share one global scope and run in the order
// index.html lists them. A name declared by two scripts either stops the later
// script (let, const, class) or silently replaces the earlier one (function,
// var), so the page would half-load. The same goes for what the view scripts
// put into the frame's tables: an action, a handled attribute, a place in a
// list. These tests read the order from the page itself, so a script added to
// index.html is checked without further ado.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { useBrowser, openDashboard } = require('./harness');
const { loadPage, FRAME_SCRIPTS, PAGE_DIR, SOURCE_DIR } = require('../page/harness');

const env = useBrowser();

// The page's scripts as Chromium found them in index.html, in order, each as
// { name, text }: the name is the script's path (or "inline n"), the text what
// the server sent. A script that cannot be fetched is left to the load test.
function indexScripts(page) {
  return page.evaluate(() => Promise.all([...document.scripts].map(async (s, i) => {
    if (!s.src) return { name: `inline ${i}`, text: s.text };
    const answer = await fetch(s.src);
    return { name: new URL(s.src).pathname, text: answer.ok ? await answer.text() : null };
  }))).then((all) => all.filter((s) => s.text !== null));
}

// The top-level names one script declares, found by Chromium itself: the
// script runs alone in an empty page behind a first statement that throws, so
// its declarations are made and none of its code runs. Functions and `var`s
// land on the window; `let`, `const` and `class` in the global lexical scope.
// Parsed once more as a module, where declaring a name twice in one script is
// an error rather than the earlier declaration silently losing.
const DECLARED_ONLY = 'declared-only';
async function declaredNames(context, text) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const lexical = async () => (await cdp.send('Runtime.globalLexicalScopeNames', {})).names;
  const lexicalBefore = await lexical();
  const { declared, thrown } = await page.evaluate(({ text, sentinel }) => {
    // A declaration adds a property to the window, or replaces one it already
    // has (a function named like a window property, such as `close`).
    const before = Object.getOwnPropertyDescriptors(window);
    let error;
    const onError = (e) => { error = e.error; };
    window.addEventListener('error', onError);
    const script = document.createElement('script');
    script.text = `throw ${JSON.stringify(sentinel)};\n${text}`;
    document.head.appendChild(script); // an inline script runs as it is added
    window.removeEventListener('error', onError);
    const after = Object.getOwnPropertyDescriptors(window);
    const changed = (was, is) => !was || !Object.is(was.value, is.value) || was.get !== is.get || was.set !== is.set;
    return {
      declared: Object.keys(after).filter((n) => changed(before[n], after[n])),
      thrown: error === sentinel ? null : String(error),
    };
  }, { text, sentinel: DECLARED_ONLY });
  const lexicalAfter = await lexical();
  const asModule = await page.evaluate(async ({ text, sentinel }) => {
    try {
      await import('data:text/javascript,' + encodeURIComponent(`throw ${JSON.stringify(sentinel)};\n${text}`));
      return 'ran';
    } catch (e) {
      return e === sentinel ? null : String(e);
    }
  }, { text, sentinel: DECLARED_ONLY });
  await page.close();
  return {
    names: [...declared, ...lexicalAfter.filter((n) => !lexicalBefore.includes(n))],
    errors: [thrown, asModule].filter(Boolean),
  };
}

// name -> the scripts that declare it, for every name declared more than once;
// and script -> what its own text got wrong.
async function collisions(browser, scripts) {
  const context = await browser.newContext();
  // Each script in a page of its own, so they may all be read at once.
  const found = await Promise.all(scripts.map(({ text }) => declaredNames(context, text)));
  await context.close();
  const owners = new Map();
  const faults = {};
  scripts.forEach(({ name }, i) => {
    const { names, errors } = found[i];
    if (errors.length) faults[name] = errors;
    for (const n of names) owners.set(n, [...(owners.get(n) || []), name]);
  });
  const twice = Object.fromEntries([...owners].filter(([, by]) => by.length > 1));
  return { twice, faults };
}

// What an entry of each table the views fill answers to (seams.js): two
// scripts giving the same answer means one of them silently never runs, or
// the two run in the order the scripts happen to be read.
const REGISTRY_KEYS = {
  views: (v) => ['id ' + v.id, v.at !== undefined && 'at ' + v.at],
  clicks: (c) => ['data-' + c.attr, 'at ' + c.at],
  picks: (p) => ['data-' + p.attr, 'at ' + p.at],
  inputs: (h) => [h.id !== undefined ? '#' + h.id : h.attr, 'at ' + h.at],
  changes: (h) => [h.id !== undefined ? '#' + h.id : h.attr, 'at ' + h.at],
  submits: (f) => ['form #' + f.form],
  search: (c) => ['title ' + c.title, 'at ' + c.at],
  loaders: (l) => ['name ' + l.name, 'at ' + l.at],
};

// "ACTIONS.<name>" or "<list> <key>" -> the scripts that define it, for
// everything two scripts define. The scripts are read in order in one page
// context (the page tests' harness), and after each one what it added to
// ACTIONS and to the registered lists is put down to it.
function registryClashes(scripts) {
  const page = loadPage({ files: [] });
  const owners = new Map();
  const own = (key, script) => {
    const by = owners.get(key) || [];
    if (!by.includes(script)) owners.set(key, [...by, script]);
  };
  const actions = new Map();
  const entries = new Set();
  for (const { name, text } of scripts) {
    vm.runInContext(text, page, { filename: name });
    const tables = page.run('typeof ACTIONS === "undefined" ? null : { ACTIONS, REGISTERED }');
    if (!tables) continue;
    for (const [action, run] of Object.entries(tables.ACTIONS)) {
      if (actions.get(action) !== run) own('ACTIONS.' + action, name);
      actions.set(action, run);
    }
    for (const [list, keys] of Object.entries(REGISTRY_KEYS)) {
      for (const entry of tables.REGISTERED[list]) {
        if (entries.has(entry)) continue;
        entries.add(entry);
        for (const key of keys(entry).filter(Boolean)) own(list + ' ' + key, name);
      }
    }
  }
  return Object.fromEntries([...owners].filter(([, by]) => by.length > 1));
}

test('every script of index.html loads and runs in its order without an error', async () => {
  const pageErrors = [];
  // Resolves once the document has loaded, so after every classic script ran.
  const page = await openDashboard(env.browser, env.server.origin, { pageErrors });
  const loaded = await page.evaluate(() => [...document.scripts].filter((s) => s.src).map((s) => {
    const entry = performance.getEntriesByName(s.src)[0];
    return [new URL(s.src).pathname, entry ? entry.responseStatus : 'not requested'];
  }));
  assert.ok(loaded.length > 0);
  assert.deepEqual({ notLoaded: loaded.filter(([, status]) => status !== 200), errors: pageErrors.map(String) },
    { notLoaded: [], errors: [] });
  // start.js, the last script, ends by drawing the main area.
  assert.ok(await page.$eval('#main', (main) => main.children.length > 0));
  await page.context().close();
});

test('no top-level name is declared twice, across the scripts or within one; no action or registered entry by two scripts', async (t) => {
  const page = await openDashboard(env.browser, env.server.origin);
  const cases = [
    ['the page as index.html loads it', await indexScripts(page)],
    // The page tests load the frame with stand-ins for the views: a stand-in
    // must never replace a function of the frame itself.
    ['the frame with the views\' stand-ins', FRAME_SCRIPTS.map((f) => ({
      name: path.relative(SOURCE_DIR, path.resolve(PAGE_DIR, f)),
      text: fs.readFileSync(path.resolve(PAGE_DIR, f), 'utf8'),
    }))],
  ];
  await page.context().close();
  for (const [label, scripts] of cases) {
    await t.test(label, async () => {
      const { twice, faults } = await collisions(env.browser, scripts);
      assert.deepEqual(faults, {});
      assert.deepEqual(twice, {});
      assert.deepEqual(registryClashes(scripts), {}, 'defined by two scripts');
    });
  }
});

test('the check finds a name declared twice and a script that cannot be read', async () => {
  const { twice, faults } = await collisions(env.browser, [
    { name: 'a.js', text: 'const SHARED = 1; function own() {}' },
    { name: 'b.js', text: 'function own() {} class Other {}' },
    { name: 'c.js', text: 'let Other; var mine = 1; function close() {}' },
    { name: 'd.js', text: 'function twice() {}\nfunction twice() {}' },
    { name: 'e.js', text: 'const broken = ;' },
    { name: 'f.js', text: 'async function close() {} var mine;' },
  ]);
  assert.deepEqual(twice, { own: ['a.js', 'b.js'], Other: ['b.js', 'c.js'], mine: ['c.js', 'f.js'], close: ['c.js', 'f.js'] });
  assert.deepEqual(Object.keys(faults), ['d.js', 'e.js']);
  assert.match(faults['d.js'].join(), /twice/);
});

test('the check finds an action and registered entries that two scripts define', () => {
  const seams = { name: 'js/seams.js', text: fs.readFileSync(path.join(PAGE_DIR, 'js/seams.js'), 'utf8') };
  const run = '() => {}';
  const clashes = registryClashes([seams,
    { name: 'a.js', text: `ACTIONS.resetOrder = ${run}; ACTIONS.mine = ${run};
      registerView({ id: 'a', at: 10, picks: [{ at: 20, attr: 'x', run: ${run} }], loaders: [{ at: 10, name: 'A', load: ${run} }] });` },
    { name: 'b.js', text: `Object.assign(ACTIONS, { resetOrder: ${run}, other: ${run} });
      registerView({ id: 'b', at: 10, picks: [{ at: 30, attr: 'x', run: ${run} }], changes: [{ at: 10, id: 'f', run: ${run} }],
        submits: [{ form: 'g', run: ${run} }] });` },
    { name: 'c.js', text: `registerView({ id: 'a', changes: [{ at: 20, id: 'f', run: ${run} }, { at: 30, attr: 'data-f', run: ${run} }],
      loaders: [{ at: 20, name: 'A', load: ${run} }], submits: [{ form: 'g', run: ${run} }] });` },
  ]);
  assert.deepEqual(clashes, {
    'ACTIONS.resetOrder': ['a.js', 'b.js'],
    'views id a': ['a.js', 'c.js'],
    'views at 10': ['a.js', 'b.js'],
    'picks data-x': ['a.js', 'b.js'],
    'changes #f': ['b.js', 'c.js'],
    'submits form #g': ['b.js', 'c.js'],
    'loaders name A': ['a.js', 'c.js'],
  });
});
