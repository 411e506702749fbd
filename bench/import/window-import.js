/* Page side of the import benchmark in the program's window: a bank
   statement of n rows against the stored book, as a German bank exports it,
   and the frames the page draws while it is imported.
   window.__importBench.statement(n) -> CSV text
   window.__importBench.run(text)    -> what the import took and the frames
                                        it left out */
(() => {
  const FIRMS = ['Bäckerei Lindner GmbH & Co. KG', 'Atelier Nordlicht', 'Kranich Events UG (haftungsbeschränkt)',
    'Müller & Söhne Haustechnik', 'Hafenküche Elbblick GmbH', 'Praxis Dr. Özdemir', 'Studio Weißensee'];
  const PAYEES = ['Vermieter GmbH', 'Stadtwerke Musterstadt', 'Telekom Deutschland GmbH', 'Tankstelle Nord', 'Cloud Hosting AG'];
  const pad = (n, w = 2) => String(n).padStart(w, '0');
  const money = (euros) => euros.toFixed(2).replace('.', ',');

  // Every fourth row an income: one in three names an open invoice by number
  // with its gross, one in three pays one by its customer's name and amount,
  // the rest are other income; the others are payments.
  function statement(n) {
    const open = S.invoices.filter((inv) => inv.status === 'open');
    const lines = ['Buchungstag;Valuta;Name Zahlungsbeteiligter;Buchungstext;Verwendungszweck;Betrag'];
    const year = new Date().getFullYear();
    for (let i = 0; i < n; i++) {
      const day = `${pad(1 + (i % 28))}.${pad(1 + Math.floor(i / 28) % 12)}.${year - 1 - Math.floor(i / 336) % 3}`;
      let name, text, amount;
      if (i % 4) {
        name = PAYEES[i % PAYEES.length];
        text = 'Lastschrift;Abschlag ' + (i % 12 + 1) + '/' + year + ' Kundennr. ' + (40000 + i);
        amount = -(5 + (i * 37) % 90000 / 100);
      } else {
        const inv = open[(i / 4) % open.length];
        const kind = (i / 4) % 3;
        name = kind === 1 && inv ? inv.customer : FIRMS[i % FIRMS.length];
        text = kind === 0 && inv ? 'Gutschrift;Rechnung ' + inv.number + ' Danke' : 'Gutschrift;Zahlung Auftrag ' + (700 + i);
        amount = inv && kind < 2 ? gross(inv) : 100 + (i % 500);
      }
      lines.push([day, day, name, text, money(amount)].join(';'));
    }
    return lines.join('\r\n') + '\r\n';
  }

  async function run(text) {
    const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    await frame();
    const gaps = [];
    let on = true, last = performance.now();
    const tick = () => {
      const now = performance.now();
      gaps.push(now - last);
      last = now;
      if (on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const toast = document.getElementById('toast');
    toast.textContent = '';
    const t0 = performance.now();
    last = t0;
    await importStatement(new Blob([text]), 'Kontoauszug');
    const ms = performance.now() - t0;
    await frame();
    await frame();
    on = false;
    // The part that cannot be cut into slices: the whole state written once.
    const s0 = performance.now();
    save();
    const saveMs = performance.now() - s0;
    return {
      saveMs,
      ms, longest: Math.max(...gaps), over: gaps.filter((g) => g > 500).length, frames: gaps.length,
      toast: toast.textContent, kept: S.statements.length,
      stored: JSON.parse(__quorvaStore.read()).statements.length,
    };
  }

  window.__importBench = { statement, run };
})();
