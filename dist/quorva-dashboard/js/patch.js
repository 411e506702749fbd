/* Puts new markup into an element by changing only what differs, so a redraw
   after a small change leaves the other elements, and the engine's layout of
   them, as they are. The tree that results is the one replacing innerHTML
   would give: a form field is kept only while its live state (typed text,
   tick, choice) is the one the new markup starts with, and elements whose
   state lies outside the tree (frames, media, canvases) are always new.

   A view may hand over pieces of its markup that often stay the same from one
   redraw to the next (patchReuse, e.g. the rows of a long list). A piece that
   is still on screen unchanged is neither read again nor compared: its element
   stays. A piece must be one whole element that reads the same on its own as
   in its place (a table row, a card), and pieces are handed in the order
   they stand in the markup. */

// Rows of a list are matched by these keys, so an insertion or a removal
// moves no other row.
const PATCH_KEYS = ['data-edit', 'data-id', 'id'];

const PATCH_FIELDS = new Set(['INPUT', 'TEXTAREA', 'SELECT']);
const PATCH_FIELD_SELECTOR = 'input,textarea,select';
const PATCH_ALWAYS_NEW = new Set(['IFRAME', 'FRAME', 'OBJECT', 'EMBED', 'VIDEO', 'AUDIO', 'CANVAS']);
const PATCH_ALWAYS_NEW_SELECTOR = 'iframe,frame,object,embed,video,audio,canvas';

// Marks the place of a reused piece in the markup that is read.
const PATCH_SLOT = 'patch-slot:';

// Pieces handed over for the next patch, and those of the last patch with the
// element on screen that each became.
let patchPieces = [];
let patchLive = new Map();
const patchPieceOf = new WeakMap();
// Placed pieces without any field: nothing typed can make them differ.
const patchNoFields = new WeakSet();

// Watches what other code changes in the patched element (an armed link, a
// class set on a drop zone): an element so changed is no longer its piece.
let patchWatch = null;
let patchWatched = null;

// Starts the markup of a redraw: pieces handed before belong to no patch.
function patchBegin() {
  patchPieces = [];
}

function patchReuse(markup) {
  patchPieces.push(markup);
  return markup;
}

function patchKey(node) {
  if (node.nodeType !== 1) return null;
  for (const k of PATCH_KEYS) {
    const v = node.getAttribute(k);
    if (v !== null) return k + '=' + v;
  }
  return null;
}

function sameAttributes(a, b) {
  const x = a.attributes, y = b.attributes;
  if (x.length !== y.length) return false;
  for (let i = 0; i < x.length; i++) {
    const other = y.getNamedItem(x[i].name);
    if (!other || other.value !== x[i].value) return false;
  }
  return true;
}

// The live state of a field as a text: what the user can change without
// changing the markup.
function fieldState(f) {
  if (f.nodeName === 'SELECT') return Array.from(f.options, (o) => (o.selected ? '1' : '0')).join('');
  return f.value + '\u0000' + (f.checked ? '1' : '0');
}

// Every field in `a` (itself included) stands as the same field in `b` does.
function sameFields(a, b) {
  const x = [], y = [];
  if (PATCH_FIELDS.has(a.nodeName)) { x.push(a); y.push(b); }
  if (a.nodeType === 1 || a.nodeType === 11) {
    x.push(...a.querySelectorAll(PATCH_FIELD_SELECTOR));
    y.push(...b.querySelectorAll(PATCH_FIELD_SELECTOR));
  }
  if (x.length !== y.length) return false;
  for (let i = 0; i < x.length; i++) if (fieldState(x[i]) !== fieldState(y[i])) return false;
  return true;
}

// Every field in `el` stands as its own markup sets it.
function fieldsAsMarkup(el) {
  const all = [...(PATCH_FIELDS.has(el.nodeName) ? [el] : []), ...el.querySelectorAll(PATCH_FIELD_SELECTOR)];
  return all.every((f) => {
    if (f.nodeName === 'SELECT') return !f.multiple && f.selectedIndex === patchDefaultIndex(f);
    return f.value === f.defaultValue && f.checked === f.defaultChecked;
  });
}

// The choice a select list starts with: the last option marked selected,
// else the first that can be chosen.
function patchDefaultIndex(select) {
  const opts = Array.from(select.options);
  for (let i = opts.length - 1; i >= 0; i--) if (opts[i].defaultSelected) return i;
  return opts.findIndex((o) => !o.disabled);
}

function holdsOutsideState(el) {
  return PATCH_ALWAYS_NEW.has(el.nodeName) || (el.nodeType === 1 && el.querySelector(PATCH_ALWAYS_NEW_SELECTOR) !== null);
}

// One patch: its slots by number, the elements on screen reserved for their
// slot, and the elements that hold a reserved one (never kept whole, since
// the reserved element leaves them). A slot is either a run of pieces whose
// elements stand next to each other on screen (`live`), or one piece read
// anew.
class Patch {
  constructor(slots) {
    this.slots = slots;
    this.runOf = new Map();
    for (const s of slots) if (s.live) for (const el of s.els) this.runOf.set(el, s);
    this.holders = new Set();
    this.placed = new Map();
  }

  isReserved(node) {
    return this.runOf.has(node);
  }

  holdersUpTo(target) {
    for (const el of this.runOf.keys()) {
      for (let p = el.parentNode; p && p !== target && !this.holders.has(p); p = p.parentNode) this.holders.add(p);
    }
  }

  // The reused element a slot comment stands for, or null.
  slotOf(node) {
    if (node.nodeType !== 8 || !node.data.startsWith(PATCH_SLOT)) return null;
    return this.slots[Number(node.data.slice(PATCH_SLOT.length))] || null;
  }

  // Puts the pieces into the slots of a read node that goes in whole.
  fill(node) {
    if (node.nodeType !== 1 && node.nodeType !== 11) return node;
    const walk = document.createTreeWalker(node, NodeFilter.SHOW_COMMENT);
    const found = [];
    for (let c = walk.nextNode(); c; c = walk.nextNode()) {
      const slot = this.slotOf(c);
      if (slot) found.push([c, slot]);
    }
    for (const [c, slot] of found) {
      if (slot.live) {
        c.replaceWith(...slot.els);
        this.placeRun(slot);
      } else {
        c.replaceWith(slot.el);
        this.placed.set(slot.piece, slot.el);
      }
    }
    return node;
  }

  placeRun(slot) {
    for (let i = 0; i < slot.els.length; i++) this.placed.set(slot.pieces[i], slot.els[i]);
  }

  // Brings `cur` (in the page) to match `next` (read, taken over); gives the
  // node that now stands in cur's place.
  node(cur, next) {
    if (cur === next) return cur;
    const holder = this.holders.has(cur);
    if (!holder && cur.isEqualNode(next) && sameFields(cur, next) && !holdsOutsideState(cur)) return cur;
    if (cur.nodeType !== 1 || cur.nodeName !== next.nodeName || PATCH_FIELDS.has(cur.nodeName) ||
        PATCH_ALWAYS_NEW.has(cur.nodeName) || !sameAttributes(cur, next)) {
      cur.replaceWith(this.fill(next));
      return next;
    }
    this.children(cur, next);
    return cur;
  }

  children(cur, next) {
    const want = Array.from(next.childNodes, (n) => this.slotOf(n) || n);
    const wanted = new Set();
    for (const w of want) {
      if (w.live) continue;
      const k = patchKey(w.piece !== undefined ? w.el : w);
      if (k !== null) wanted.add(k);
    }
    const keyed = new Map();
    for (const n of cur.childNodes) {
      if (this.isReserved(n)) continue;
      const k = patchKey(n);
      if (k !== null && !keyed.has(k)) keyed.set(k, n);
    }
    let ref = cur.firstChild;
    const free = (n) => n && !this.isReserved(n);
    for (const w of want) {
      // Leaves behind the old nodes no longer wanted (reserved ones go to their slot).
      while (ref && free(ref) && patchKey(ref) !== null && !wanted.has(patchKey(ref))) {
        const gone = ref;
        ref = ref.nextSibling;
        gone.remove();
      }
      if (w.live) {
        // Pieces still on screen: their elements as they stand.
        if (ref === w.els[0]) {
          ref = w.els[w.els.length - 1].nextSibling;
        } else {
          while (ref && this.runOf.get(ref) === w) ref = ref.nextSibling;
          for (const el of w.els) cur.insertBefore(el, ref);
        }
        this.placeRun(w);
        continue;
      }
      const slot = w.piece !== undefined ? w : null;
      const n = slot ? slot.el : w;
      let old = null;
      {
        const k = patchKey(n);
        if (k !== null) {
          old = keyed.get(k) || null;
          keyed.delete(k);
        } else if (free(ref) && patchKey(ref) === null) {
          old = ref;
        }
      }
      let put;
      if (old && old === ref) {
        ref = ref.nextSibling;
        put = this.node(old, n);
      } else {
        put = old ? this.node(old, n) : this.fill(n);
        cur.insertBefore(put, ref);
      }
      if (slot) this.placed.set(slot.piece, put);
    }
    while (ref) {
      const gone = ref;
      ref = ref.nextSibling;
      if (!this.isReserved(gone)) gone.remove();
    }
  }
}

// Drops the pieces whose element other code changed since the last patch.
function patchForgetChanged() {
  if (!patchWatch) return;
  for (const rec of patchWatch.takeRecords()) {
    for (let n = rec.target; n && n !== patchWatched; n = n.parentNode) {
      const piece = patchPieceOf.get(n);
      if (piece !== undefined && patchLive.get(piece) === n) patchLive.delete(piece);
    }
  }
}

const PATCH_WATCH_WHAT = { subtree: true, childList: true, attributes: true, characterData: true };

function patchWatchOn(target) {
  if (typeof MutationObserver !== 'function' || patchWatched === target) return;
  if (patchWatch) patchWatch.disconnect();
  patchWatch = new MutationObserver(() => {});
  patchWatch.observe(target, PATCH_WATCH_WHAT);
  patchWatched = target;
  patchLive = new Map();
}

// The patch's own changes need no watching (and would cost a record each).
function patchWatchPause() {
  if (patchWatch) patchWatch.disconnect();
}

function patchWatchResume() {
  if (patchWatch) patchWatch.observe(patchWatched, PATCH_WATCH_WHAT);
}

function patchHTML(target, html) {
  const pieces = patchPieces;
  patchPieces = [];
  const active = document.activeElement;
  const focused = active && active !== target && target.contains(active) ? active : null;
  patchWatchOn(target);
  patchForgetChanged();
  patchWatchPause();
  try {
    patchWith(target, html, pieces);
  } catch (e) {
    // A fault here must not leave a half-drawn view: draw it whole.
    console.error(e);
    patchLive = new Map();
    target.innerHTML = html;
  } finally {
    patchWatchResume();
  }
  if (focused && !focused.isConnected) patchRefocus(target, focused);
}

// The attributes that tell a control from the others of its kind (a filter
// button by its data-filter, a field by its data-f); state such as the class
// of the current filter is not among them.
function patchIdentity(el) {
  const names = Array.from(el.attributes, (a) => a.name).filter((n) => n === 'id' || n === 'name' || n === 'href' || n.startsWith('data-'));
  if (!names.length) return null;
  return el.nodeName.toLowerCase() + names.map((n) => '[' + n + '="' + CSS.escape(el.getAttribute(n)) + '"]').join('');
}

// A control that had the focus and was drawn anew (its class changed, say)
// hands the focus to the control that took its place, so the focus never
// falls back to the page's body.
function patchRefocus(target, old) {
  const selector = typeof CSS === 'object' && CSS.escape ? patchIdentity(old) : null;
  const now = selector && target.querySelector(selector);
  if (now) now.focus({ preventScroll: true });
}

// The patch itself, with the pieces handed for it.
function patchWith(target, html, pieces) {
  // Each handed piece found in the markup (in the order handed) becomes a
  // slot: either its element still on screen, or read anew together with the
  // other new pieces.
  const slots = [], fresh = [], seen = new Set();
  let read = '', from = 0, run = null;
  for (const piece of pieces) {
    if (seen.has(piece)) continue; // a piece twice in the markup is read each time
    seen.add(piece);
    const at = html.indexOf(piece, from);
    if (at < 0) continue;
    const el = patchLive.get(piece);
    const live = !!el && el.isConnected && target.contains(el) && (patchNoFields.has(el) || fieldsAsMarkup(el));
    if (live && run && at === from && run.els[run.els.length - 1].nextSibling === el) {
      // Right after the last piece, in the markup and on screen: same run.
      run.els.push(el);
      run.pieces.push(piece);
      from = at + piece.length;
      continue;
    }
    const slot = live ? { live, els: [el], pieces: [piece] } : { live, piece, el: null };
    run = live ? slot : null;
    if (!live) fresh.push(slot);
    read += html.slice(from, at) + '<!--' + PATCH_SLOT + slots.length + '-->';
    slots.push(slot);
    from = at + piece.length;
  }
  read += html.slice(from);

  if (!readPieces(fresh)) {
    // Not each one whole element: read the markup as it stands.
    return patchPlain(target, html);
  }
  const tpl = document.createElement('template');
  tpl.innerHTML = read;

  const patch = new Patch(slots);
  patch.holdersUpTo(target);
  patch.children(target, tpl.content);

  patchLive = patch.placed;
  for (const [piece, el] of patchLive) {
    if (patchPieceOf.get(el) === piece) continue;
    patchPieceOf.set(el, piece);
    if (!patchNoFields.has(el) && !PATCH_FIELDS.has(el.nodeName) && !el.querySelector(PATCH_FIELD_SELECTOR)) patchNoFields.add(el);
  }
}

// Reads the new pieces, those of one kind of element together (read after a
// card, a table row's tags would be dropped); gives whether each piece became
// one element.
function readPieces(fresh) {
  const kinds = new Map();
  for (const slot of fresh) {
    const kind = (/^<([a-zA-Z][^\s/>]*)/.exec(slot.piece) || ['', ''])[1].toLowerCase();
    if (!kinds.has(kind)) kinds.set(kind, []);
    kinds.get(kind).push(slot);
  }
  for (const slots of kinds.values()) {
    const tpl = document.createElement('template');
    tpl.innerHTML = slots.map((s) => s.piece).join('');
    const made = Array.from(tpl.content.childNodes);
    if (made.length !== slots.length || !made.every((n) => n.nodeType === 1)) return false;
    slots.forEach((s, i) => { s.el = made[i]; });
  }
  return true;
}

function patchPlain(target, html) {
  const tpl = document.createElement('template');
  tpl.innerHTML = html;
  new Patch([]).children(target, tpl.content);
  patchLive = new Map();
}

// Takes elements that other code put on screen from pieces (rows added while
// a list grows) as those pieces' elements, so the next redraw keeps them.
function patchAdopt(pieces, els) {
  pieces.forEach((piece, i) => {
    const el = els[i];
    if (!el) return;
    patchLive.set(piece, el);
    patchPieceOf.set(el, piece);
    if (!PATCH_FIELDS.has(el.nodeName) && !el.querySelector(PATCH_FIELD_SELECTOR)) patchNoFields.add(el);
  });
}

/* Long lists in the main area (the invoice list, the job cards): a list draws
   the rows that fill the main area, and more while the main area is scrolled
   towards its end or grows (a larger window, a smaller font). While the same
   list stays on screen a redraw keeps it as long as it has grown, so an
   action never moves the user. A list opened at a row far down draws the rows
   around it, and those above as they are scrolled to. Only the drawing is
   cut: counts and figures are the views' own, over all data. */

// List name -> { box (selector of the element the rows go into), items, row,
// first and shown (the items drawn: first up to shown), more, wrap, kind }.
const GROW_LISTS = {};
// List name and kind -> the height of a row of it as last seen on screen.
const GROW_ROW_PX = new Map();
let growCheck = 0;

function growMain() { return document.getElementById('main'); }

// Items that fill the main area: `px` is about the height of a row of
// `across` items side by side (where rows turn out lower, growFill adds
// what is missing). Where the list's box `el` is on screen already (under
// another filter, say), only the room below its top counts.
function growFirst(el, px, across) {
  const m = growMain();
  let h = (m && m.clientHeight) || (typeof innerHeight === 'number' && innerHeight) || 900;
  if (el) h -= Math.min(h, Math.max(0, el.getBoundingClientRect().top - m.getBoundingClientRect().top));
  return Math.max(1, Math.ceil(h / px)) * across;
}

// Keeps the height of a row of the list on screen, for the next time a list
// of its name and kind is drawn: rows of one kind (open jobs, taken ones)
// are alike, those of another kind often not.
function growMeasure(name, list, el, across) {
  const rows = Math.ceil((list.shown - list.first) / across);
  const height = el.getBoundingClientRect().height;
  if (rows > 0 && height >= rows) GROW_ROW_PX.set(name + '\n' + list.kind, height / rows);
}

// Markup of `items` from `from` on, the rows handed to the redraw as pieces;
// with `wrap` (the tags of a section, e.g. a table body) in sections of
// `more` rows each: the engine then lays out a section added at the end on
// its own, not every row before it again.
function growMarkup(list, from, to, hand) {
  const out = [];
  for (let at = from; at < to; at += list.wrap ? list.more : to - from) {
    const rows = list.items.slice(at, Math.min(to, at + (list.wrap ? list.more : to - from))).map(list.row);
    if (hand) rows.forEach(patchReuse);
    out.push(list.wrap ? list.wrap[0] + rows.join('') + list.wrap[1] : rows.join(''));
  }
  return out.join('');
}

// The items to draw, [first, shown): those kept from the list on screen (`kept`),
// else the ones that fill the area; with `upTo`, those around that item
// unless it is drawn already: a window's worth above it and below.
function growRange(kept, fill, upTo, unit) {
  let first = kept ? kept.first : 0;
  let shown = Math.max(first + fill, kept ? kept.shown : 0);
  if (upTo >= 0 && (upTo < first || upTo >= shown)) {
    first = upTo - fill > fill ? Math.floor((upTo - fill) / unit) * unit : 0;
    shown = upTo + 1 + fill;
  }
  // Whole steps, so the sections drawn stay the ones a redraw draws.
  return [first, Math.ceil(shown / unit) * unit];
}

// The markup of the rows to draw now. `more`: items added at a time;
// `kind`: which list of that name this is (its filter): a redraw of the same
// kind keeps the rows the list on screen has; `upTo`: an item that must be
// drawn (an invoice opened from elsewhere).
function growRows(name, box, items, row, { px, across = 1, more, wrap = null, kind = '', upTo = -1 }) {
  const last = GROW_LISTS[name];
  const m = growMain();
  const el = last && m && m.querySelector(box);
  if (el) growMeasure(name, last, el, across);
  const rowPx = GROW_ROW_PX.get(name + '\n' + kind) || px;
  const kept = el && last.kind === kind ? last : null;
  const [first, shown] = growRange(kept, growFirst(el, rowPx, across), Math.min(upTo, items.length - 1), wrap ? more : across);
  const list = { box, items, row, first: Math.min(first, items.length), shown: Math.min(shown, items.length), more, wrap, kind };
  GROW_LISTS[name] = list;
  if (list.shown < items.length || list.first > 0) growSoon();
  return growMarkup(list, list.first, list.shown, true);
}

// After the next frame: rows that do not fill the main area yet get more,
// one step a frame.
function growSoon() {
  if (growCheck || typeof requestAnimationFrame !== 'function') return;
  growCheck = requestAnimationFrame(() => setTimeout(() => { growCheck = 0; growOnScroll(); }, 0));
}

// Takes rows just put on screen as their pieces' elements, so the next
// redraw keeps them.
function growAdopt(list, from, to, els) {
  patchAdopt(list.items.slice(from, to).map(list.row), els);
}

// The elements the drawn rows stand in (sections, or the rows themselves):
// the last children of the box.
function growDrawn(list, box) {
  const n = list.wrap ? Math.ceil((list.shown - list.first) / list.more) : list.shown - list.first;
  return Array.prototype.slice.call(box.children, box.children.length - n);
}

// Adds the next step of rows to `list`, whose rows go into `box`.
function growStep(list, box) {
  const to = Math.min(list.items.length, list.shown + list.more);
  box.insertAdjacentHTML('beforeend', growMarkup(list, list.shown, to, false));
  const into = list.wrap ? box.lastElementChild : box;
  growAdopt(list, list.shown, to, Array.prototype.slice.call(into.children, into.children.length - (to - list.shown)));
  list.shown = to;
}

// Adds the step of rows above the first one drawn, keeping what the user
// sees where it was.
function growAbove(list, box) {
  const anchor = growDrawn(list, box)[0];
  const m = growMain();
  const from = Math.max(0, list.first - list.more);
  const before = anchor.getBoundingClientRect().top;
  anchor.insertAdjacentHTML('beforebegin', growMarkup(list, from, list.first, false));
  const els = list.wrap ? Array.from(anchor.previousElementSibling.children) : growDrawn({ ...list, first: from }, box).slice(0, list.first - from);
  growAdopt(list, from, list.first, els);
  list.first = from;
  m.scrollTop += anchor.getBoundingClientRect().top - before;
}

// Draws the list again from its first item: the user went to the very top.
function growFromTop(list, box) {
  for (const el of growDrawn(list, box)) el.remove();
  list.first = 0;
  list.shown = 0;
  growStep(list, box);
}

// The lists on screen that have rows still to draw, each with its box.
function growOpen() {
  const m = growMain();
  const open = [];
  for (const list of Object.values(GROW_LISTS)) {
    const box = m && (list.shown < list.items.length || list.first > 0) && m.querySelector(list.box);
    if (box) open.push([list, box]);
  }
  return open;
}

// Adds rows to each list on screen whose end comes within a window's height
// of the view (or rows above, whose first row does); checks again after the
// frame until it is far enough.
function growOnScroll() {
  const m = growMain();
  if (!m) return;
  const top = m.getBoundingClientRect().top;
  const below = m.scrollHeight - m.scrollTop - m.clientHeight <= m.clientHeight;
  for (const [list, box] of growOpen()) {
    if (list.first > 0 && m.scrollTop === 0) growFromTop(list, box);
    else if (list.first > 0 && growDrawn(list, box)[0].getBoundingClientRect().top > top - m.clientHeight) growAbove(list, box);
    else if (below && list.shown < list.items.length) growStep(list, box);
    else continue;
    growSoon();
  }
}

// Right after a redraw: a list whose rows end above the bottom of the main
// area gets more at once, so the frame that shows the redraw has no gap
// (rows turned out lower than guessed); the margin below follows a frame at
// a time.
function growFill() {
  const open = growOpen();
  growWatch(open);
  if (!open.length) return;
  const bottom = growMain().getBoundingClientRect().bottom;
  for (const [list, box] of open) {
    while (list.shown < list.items.length && box.getBoundingClientRect().bottom < bottom) growStep(list, box);
  }
}

// A larger window, or rows grown lower (a smaller font), leave room below
// the rows: it is filled. Watched: the main area and the boxes of the lists
// on screen.
const growResize = typeof ResizeObserver === 'function' ? new ResizeObserver(() => { growFill(); growSoon(); }) : null;

let growWatched = null;

// Watches anew only when the boxes changed: a new watch reports at once,
// and its report comes back here.
function growWatch(open) {
  const m = growMain();
  const boxes = open.map(([, box]) => box);
  if (!growResize || !m || (growWatched && growWatched.length === boxes.length && boxes.every((b, i) => b === growWatched[i]))) return;
  growWatched = boxes;
  growResize.disconnect();
  growResize.observe(m);
  for (const box of boxes) growResize.observe(box);
}

if (growMain()) {
  growMain().addEventListener('scroll', growOnScroll, { passive: true });
  growWatch([]);
}
