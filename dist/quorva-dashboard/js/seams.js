/* Where the view scripts meet the frame.

   Each view script registers, in one `registerView({ … })` call, everything
   the frame needs of it: its route, sidebar entry, drawing function, the
   events of the main area it handles, its search card and its remote loads.
   The frame (routes.js, start.js) and the sidebar's crumb know no view by
   name: they walk what is registered. Lists are kept in the order of their `at` numbers, so
   a view slots in where it belongs whatever line of index.html loads it.

   registerView({
     id, title, glyph,   route "#<id>", crumb title, sidebar glyph
     at,                 place among the sidebar's main pages (none: not listed)
     draw(arg),          the view's markup; `arg` is the route's argument
     crumb(arg),         crumb title when it depends on the argument
     clicks: [{ at, attr, run(el, ev) }]   nearest element with data-<attr>
     picks:  [{ at, attr, run(value, el, ev) }]  the nearest element with any
             pick attribute; the first of them with a value is run
     inputs, changes: [{ at, id | attr, when(t), run(t, ev) }]  the event's
             target itself; the first that matches ends the handling
     submits: [{ form, run(form) }]   one submit listener per form id
     drop(name, files),  files dropped on a data-drop zone named `name`
     search: [{ at, title, glyph, hits(hit) }]  a card of the search view:
             its rows, `hit(...fields)` tells whether a record matches
     loaders: [{ at, name, load, every, onVisible }]  a remote load: run at
             start, by refreshAll, every `every` ms, on return to the page
     forget(),           drops the view's own selections (the record being
                         edited, the entry shown) when the whole state is
                         replaced, as by a restored backup
   })

   Functions are wrapped (`() => pageJobs()`) so the one looked up when
   called is used. Buttons with `data-act` are handled through ACTIONS:
   `ACTIONS.saveDraft = (el, ev) => { … }`. */

// data-act value -> handler(element, event); filled by the view scripts. One
// table for the whole page: a name already taken by another script would
// replace that script's action (tests/browser/page-scripts.test.js names both).
const ACTIONS = {};

// The main pages of the sidebar in their order: [id, title, glyph].
const PAGES = [];

// Route id -> the function drawing that view.
const VIEWS = {};

// What the frame walks; each list in its `at` order.
const REGISTERED = {
  views: [], clicks: [], picks: [], inputs: [], changes: [], submits: [], drops: [], search: [], loaders: [],
};

// Inserts `entry` into `list` after every entry with an `at` not above its own.
function putInOrder(list, entry) {
  const at = entry.at ?? Infinity;
  const i = list.findIndex((e) => (e.at ?? Infinity) > at);
  if (i < 0) list.push(entry);
  else list.splice(i, 0, entry);
}

// A view registered again under the same id (a test's stand-in replaced by the
// real script) replaces the earlier one; so does a loader of the same name.
function registerView(v) {
  const R = REGISTERED;
  if (v.id) {
    R.views = R.views.filter((old) => old.id !== v.id);
    putInOrder(R.views, v);
    VIEWS[v.id] = v.draw;
    PAGES.splice(0, PAGES.length, ...R.views.filter((p) => p.at !== undefined).map((p) => [p.id, p.title, p.glyph]));
  }
  for (const key of ['clicks', 'picks', 'inputs', 'changes', 'search']) {
    for (const entry of v[key] || []) putInOrder(R[key], entry);
  }
  for (const entry of v.submits || []) R.submits.push(entry);
  if (v.drop) R.drops.push(v.drop);
  for (const entry of v.loaders || []) {
    R.loaders = R.loaders.filter((old) => old.name !== entry.name);
    putInOrder(R.loaders, entry);
  }
}

// The registered view of a route id, if any.
function viewOf(id) {
  return REGISTERED.views.find((v) => v.id === id);
}
