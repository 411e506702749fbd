/* The day overview, the start page: greeting, revenue and invoice figures,
   news, next jobs, latest invoices, communication and quick start. Built
   afresh at every redraw; the revenue rules are those of finanzen.js. */

function heuteGreeting(hour) {
  if (hour < 11) return 'Guten Morgen';
  if (hour < 18) return 'Hallo';
  return 'Guten Abend';
}

function heuteFirstName() {
  return String(S.profile.name ?? '').split(/\s/)[0];
}

// Open and overdue invoices of the source in use: SumUp's list when it holds
// any invoice, else the invoice book. Amounts are SumUp's or the gross.
function heuteInvoiceFigures() {
  const list = sui().filter((i) => i && typeof i === 'object');
  if (list.length) {
    const open = list.filter((i) => suiOpen(i) && !suiLate(i));
    const late = list.filter(suiLate);
    const sum = (rows) => rows.reduce((s, i) => s + (Number(i.amount) || 0), 0);
    return { sumup: true, open: open.length, openSum: sum(open), late: late.length, lateSum: sum(late) };
  }
  const own = invoicesAll().filter((inv) => inv.status === 'open');
  const open = own.filter((inv) => !isLate(inv));
  const late = own.filter(isLate);
  const sum = (rows) => rows.reduce((s, inv) => s + gross(inv), 0);
  return { sumup: false, open: open.length, openSum: sum(open), late: late.length, lateSum: sum(late) };
}

function heuteKpis(now) {
  const y = now.getFullYear(), m = now.getMonth();
  const py = m === 0 ? y - 1 : y, pm = m === 0 ? 11 : m - 1;
  const src = revSource();
  const label = revLabel(src);
  const f = heuteInvoiceFigures();
  const tag = f.sumup ? ' · SumUp' : '';
  return '<div class="grid g5 heutekpis">' +
    kpi('Umsatz ' + FIN_MONTHS[pm], eur(headRevFrom(src, py, pm)), label, '#fff', 'calendar') +
    kpi('Umsatz ' + FIN_MONTHS[m], eur(headRevFrom(src, y, m)), label, 'var(--green)', 'euro') +
    kpi('Umsatz ' + y, eur(headRevFrom(src, y)), 'Januar bis heute · ' + label, '#fff', 'chart') +
    kpi('Offen', eur(f.openSum), fmtCount(f.open) + ' Rechnungen' + tag, 'var(--amber)', 'doc') +
    kpi('Überfällig', eur(f.lateSum), fmtCount(f.late) + ' Rechnungen' + tag, 'var(--red)', 'alert') +
    '</div>';
}

function heuteJobs() {
  const jobs = Array.isArray(JOBS) ? JOBS : [];
  return jobs.filter((j) => j && !jTaken(j)).slice(0, 3);
}

function heuteJobRow(job) {
  const start = new Date(job.start);
  let when = isNaN(start) ? '' : dfmt(start, { weekday: 'short', day: 'numeric', month: 'short' });
  if (!job.allDay && !isNaN(start)) when += ' · ' + dfmt(start, { hour: '2-digit', minute: '2-digit' });
  if (job.location) when += ' · ' + job.location;
  return '<div class="row"><div class="main"><b>' + esc(job.title) + '</b><div class="sub">' + esc(when) + '</div></div>' +
    '<span class="pill open">OFFEN</span></div>';
}

function heuteJobsCard() {
  const jobs = heuteJobs();
  const empty = JOBS_STATE === 'loading' ? 'Lade Jobs …' : jobsUnloadedLine() || 'Gerade keine offenen Jobs.';
  const body = jobs.length ? jobs.map(heuteJobRow).join('') : finHint(empty);
  return '<div class="card"><div class="ch">' + ic('bag') + 'Nächste Jobs<span class="sp"></span>' +
    '<a class="link chlink" href="#jobs">Alle</a></div>' + body + '</div>';
}

// Newest invoice date first; invoices without a date last, ties in stored order.
function heuteInvoicesByDate() {
  return invoicesAll().sort(finByTextDesc((inv) => finDate(inv)));
}

function heuteInvoiceRow(inv) {
  return '<div class="row"><div class="main"><b>' + (inv.customer ? esc(inv.customer) : 'Kunde') + '</b>' +
    '<div class="sub">' + esc(inv.number) + ' · ' + esc(inv.category) + '</div></div>' +
    '<span class="num r">' + eur(gross(inv)) + '</span>' + pill(inv) + '</div>';
}

function heuteInvoicesCard() {
  const list = sui().filter((i) => i && typeof i === 'object');
  const own = list.length ? [] : heuteInvoicesByDate();
  let body;
  if (list.length) body = finLazyBox('latest', list, suiRow);
  else if (own.length) body = finLazyBox('latest', own, heuteInvoiceRow);
  else body = '<div class="scrollbox">' + finHint('Rechnungsliste aus SumUp als CSV hier reinziehen – dann siehst du alle Rechnungen, Offen und Überfällig.') + '</div>';
  return '<div class="card" data-drop="sumupinv"><div class="ch chwrap">' + ic('doc') + '<span class="cht">Letzte Rechnungen' +
    (list.length ? ' · SumUp' : '') + '</span><span class="chlinks">' + finPickCsv() +
    '<a class="link chlink sumuplink" href="' + esc(SUMUP_INV) + '" target="_blank" rel="noopener">In SumUp öffnen</a></span></div>' +
    body + '</div>';
}

function heuteTalkCard() {
  const button = (url, name, label, cls = '') => '<a class="btn' + cls + '" href="' + esc(url) + '" target="' + name +
    '" rel="noopener">' + label + '</a>';
  return '<div class="card"><div class="ch">' + ic('chat') + 'Kommunikation</div><div class="talk">' +
    button(HEUTE.whatsapp, 'wa', 'WhatsApp Business', ' wa') +
    button(HEUTE.telegram, 'tg', 'Telegram') +
    button(HEUTE.mail, 'mail', 'Mail') + '</div></div>';
}

// The sidebar's rule: only addresses it draws as links become links here.
function heuteQuickCard() {
  const links = quickList().map((e) => {
    const url = String(e.url || '');
    return '<a class="btn sm' + (isLinkAddress(url) ? '' : ' off') + '"' + launchAttrs(url, '_blank') + '>' +
      esc(e.name) + '</a>';
  }).join('');
  return '<div class="card"><div class="ch">' + ic('grid') + 'Schnellstart</div><div class="quicklinks">' + links + '</div></div>';
}

function pageHeute() {
  FIN_LISTS = {};
  const now = new Date();
  const eyebrow = dfmt(now, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
  const name = heuteFirstName();
  const title = heuteGreeting(now.getHours()) + (name ? ', ' + esc(name) : '');
  const right = '<a class="btn magic" href="' + esc(SUMUP_INV) + '" target="_blank" rel="noopener" ' +
    'title="Öffnet die Rechnungen in SumUp – dort schreibst du die E-Rechnung">' + ic('spark') + 'Neue Rechnung in SumUp</a>';
  return head(esc(eyebrow), title, right) + heuteKpis(now) +
    '<div class="grid g2 heutegrid">' + newsStrip() + heuteJobsCard() + heuteInvoicesCard() + heuteTalkCard() + heuteQuickCard() + '</div>';
}

registerView({ id: 'heute', title: 'Heute', glyph: 'home', at: 10, draw: () => pageHeute() });
