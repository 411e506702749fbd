/* Page side of the jobs view benchmark, for the program's engine (through
   invoice_actions_bench --script) and for Chromium (view.js): the same
   interface as the invoice actions. book(n) stores a jobs cache of n jobs
   (one in seven taken) for the next start and no invoices. Each action is
   timed from the click on a settled view (no rows still being added) to the
   redrawn view laid out (the frame that shows it follows at the screen's
   next refresh). */
(() => {
  function jobs(n) {
    const out = [];
    const base = Date.UTC(2090, 0, 1, 9);
    for (let i = 0; i < n; i++) {
      const start = new Date(base + i * 5 * 3600000);
      const allDay = i % 5 === 0;
      out.push({
        uid: 'job-' + i, title: `Job ${i}: Dreh, Schnitt & Ton – Produktion ${i % 37}${i % 7 === 0 ? ' (besetzt)' : ''}`,
        location: i % 3 ? `Studio ${i % 9}, Hafenstraße ${i % 120}, Hamburg` : '',
        notes: `Gesucht: Kamera ${i % 4}\nGage: ${150 + (i % 20) * 10} €\n` +
          'Treffpunkt 7:30 Uhr an der Laderampe; bitte eigene Akkus und Speicherkarten mitbringen.',
        start: start.toISOString(), end: new Date(start.getTime() + (allDay ? 86400000 : 3 * 3600000)).toISOString(), allDay,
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
  // A settled view: no rows still being added after the last redraw.
  async function settled() {
    do await frame(); while (typeof growCheck !== 'undefined' && growCheck);
  }
  async function timed(act) {
    await settled();
    const t0 = performance.now();
    act();
    void document.body.offsetHeight;
    const ms = performance.now() - t0;
    await frame();
    return ms;
  }
  // The jobs view, once the start-up load has ended (it keeps the cached list).
  async function onJobs() {
    if (location.hash !== '#jobs') location.hash = '#jobs';
    while (typeof JOBS_STATE === 'undefined' || JOBS_STATE === 'loading' || !document.querySelector('[data-jfilter]')) await frame();
  }
  const filter = (key) => () => el(`[data-jfilter="${key}"]`).click();

  const ACTIONS = {
    'filter to all': [filter('offen'), filter('alle')],
    'filter to taken': [filter('alle'), filter('besetzt')],
    'filter to open': [filter('besetzt'), filter('offen')],
  };

  window.__invoiceBench = {
    book(n) {
      localStorage.setItem('quorva-dashboard.v1.jobs', JSON.stringify({ at: new Date().toISOString(), jobs: jobs(n) }));
      return [];
    },
    names: Object.keys(ACTIONS),
    async run(name) {
      const [setup, act] = ACTIONS[name];
      await onJobs();
      setup();
      await frame();
      return timed(act);
    },
  };
})();
