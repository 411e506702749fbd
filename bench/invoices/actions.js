/* Page side of the invoice benchmark: a book of N invoices and the timed
   actions of the invoices view. Each action is timed from the click to the
   first frame after it (the redraw laid out and painted). */
(() => {
  const YEAR = new Date().getFullYear();
  const CUSTOMERS = ['Müller & Söhne', 'Atelier Nord', 'Kranich Events', 'Lindgren Studio', 'Hafen 7 GmbH'];

  // n invoices over the last years: mostly paid, some open (a few overdue), some drafts.
  function book(n) {
    const out = [];
    for (let i = 0; i < n; i++) {
      const year = YEAR - Math.floor(i / 400);
      const month = String(1 + (i % 12)).padStart(2, '0');
      const day = String(1 + (i % 28)).padStart(2, '0');
      const status = i % 10 === 0 ? 'draft' : i % 7 === 0 ? 'open' : 'paid';
      const date = `${year}-${month}-${day}`;
      out.push({
        id: 'bench-' + i, number: `RE-${year}-${String(i + 1).padStart(4, '0')}`,
        customer: CUSTOMERS[i % CUSTOMERS.length], email: 'kunde@beispiel.de', date, due: date,
        category: 'Videoproduktion', status, note: 'Danke.',
        items: [{ desc: 'Drehtag', qty: 1 + (i % 3), price: 450 }, { desc: 'Schnitt', qty: 2, price: 95.5 }],
        ...(status === 'paid' ? { paidAt: date } : {}),
      });
    }
    return out;
  }

  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  const el = (sel) => {
    const found = document.querySelector(sel);
    if (!found) throw new Error('missing ' + sel);
    return found;
  };
  async function timed(act) {
    await frame();
    const t0 = performance.now();
    act();
    void document.body.offsetHeight;
    await frame();
    return performance.now() - t0;
  }
  // Opens an invoice of that status among the rows on screen, adding one
  // first when there is none (so the actions also run on an empty book, and
  // on a list that draws only its first rows); its number sorts first.
  let extra = 0;
  function openRow(status) {
    if (!document.querySelector(`tr[data-edit]:has(.pill.${status})`)) {
      const inv = book(1)[0];
      Object.assign(inv, { id: 'bench-extra-' + extra, number: `RE-${YEAR + 1}-${String(++extra).padStart(4, '0')}`, status, due: '2999-01-01' });
      if (status !== 'paid') delete inv.paidAt;
      S.invoices.push(inv);
      save();
      render();
    }
    el(`tr[data-edit]:has(.pill.${status})`).click();
  }

  // The invoice at the end of the list (the oldest number), and the invoice view shown.
  function lastInList() {
    const all = invoicesByNumber();
    return all[all.length - 1];
  }
  function onInvoices() {
    if (location.hash !== '#rechnungen') location.hash = '#rechnungen';
  }

  // Each: a set-up (untimed) and the timed click.
  const ACTIONS = {
    'new invoice': [() => {}, () => el('[data-act="newInvoice"]').click()],
    'save draft': [() => {
      el('[data-act="newInvoice"]').click();
      const f = el('[data-f="customer"]');
      f.value = 'Bench Kunde';
      f.dispatchEvent(new Event('input', { bubbles: true }));
    }, () => el('[data-act="saveDraft"]').click()],
    'mark paid': [() => openRow('open'), () => el('[data-act="markPaid"]').click()],
    'duplicate': [() => openRow('paid'), () => el('[data-act="dup"]').click()],
    'delete': [() => { openRow('draft'); el('[data-act="del"]').click(); }, () => el('[data-act="del"]').click()],
    // Both ways, since they differ: "Bezahlt" takes rows away, "Alle" brings them back.
    'filter to paid': [() => el('[data-filter="alle"]').click(), () => el('[data-filter="bezahlt"]').click()],
    'filter to all': [() => el('[data-filter="bezahlt"]').click(), () => el('[data-filter="alle"]').click()],
    'open invoice': [() => {}, () => el('tr[data-edit]:nth-child(7)').click()],
    // Not a click: the longest frame while the main area is scrolled a
    // window's height a frame from the top to the list's end.
    'scroll (longest frame)': [() => el('[data-filter="alle"]').click(), null, longestScrollFrame],
    // Neither: writing the whole state once, the part of "save draft" and
    // "delete" that grows with the book.
    'save state alone': [() => {}, null, async () => {
      const t0 = performance.now();
      save();
      return performance.now() - t0;
    }],
    // The invoice at the end of the list, opened from its search hit.
    'open oldest from search': [() => {
      onInvoices();
      EDIT = null;
      el('#q').value = lastInList().number;
      render();
    }, () => el(`.card [data-edit="${lastInList().id}"]`).click()],
    // Another filter while that invoice stays open (it is a draft).
    'filter with oldest open': [() => {
      onInvoices();
      openInvoice(lastInList().id);
      el('[data-filter="alle"]').click();
    }, () => el('[data-filter="entwurf"]').click()],
    // One key typed into a settings field (the company's name); a write still
    // pending from the key before is made first, untimed.
    'key in a settings field': [() => {
      if (typeof savePending === 'function') savePending();
      if (location.hash !== '#einstellungen') location.hash = '#einstellungen';
    }, () => {
      const f = el('[data-co="name"]');
      f.value += 'x';
      f.dispatchEvent(new Event('input', { bubbles: true }));
    }],
  };

  async function longestScrollFrame() {
    const m = el('#main');
    const rows = () => document.querySelectorAll('tr[data-edit]').length;
    m.scrollTop = 0;
    await frame();
    let worst = 0, last = performance.now(), still = 0;
    while (still < 2) {
      const drawn = rows();
      m.scrollTop += m.clientHeight;
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      worst = Math.max(worst, now - last);
      last = now;
      // At the end once a frame more added no rows.
      still = m.scrollTop + m.clientHeight >= m.scrollHeight - 1 && rows() === drawn ? still + 1 : 0;
    }
    return worst;
  }

  // Run only when named (long-book.sh): they need a page that sorts and opens
  // invoices as today's does, which older baselines do not.
  const LONG_BOOK = new Set(['open oldest from search', 'filter with oldest open', 'key in a settings field']);

  window.__invoiceBench = {
    book,
    names: Object.keys(ACTIONS).filter((name) => !LONG_BOOK.has(name)),
    async run(name) {
      const [setup, act, probe] = ACTIONS[name];
      setup();
      await frame();
      return probe ? probe() : timed(act);
    },
    // A mix of everyday actions that keeps the book's size about even.
    async churn(count) {
      const cycle = ['open invoice', 'filter to paid', 'filter to all', 'save draft', 'delete', 'duplicate', 'new invoice', 'mark paid'];
      for (let i = 0; i < count; i++) {
        const name = cycle[i % cycle.length];
        try { await this.run(name); } catch { /* nothing of that kind left to act on */ }
      }
      return true;
    },
  };
})();
