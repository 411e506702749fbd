/* Settings chosen by the build. config/build-settings.json is their one source;
   a page test keeps these constants equal to it. */
// The program's version; config/app.json is its one source, kept equal by the same test.
const APP_VERSION = '1.0.0';
const LH = 'https://lagerhain.brenvik.de/';
const COMPANY_SITE = 'https://www.brenvik.de';
const PLATFORM_WORD = 'Linux';
const FAVICON_SERVICE = 'https://www.google.com/s2/favicons';
// Outside services the launchers link to.
const OUTSIDE_SERVICES = {
  chatgpt: 'https://chatgpt.com/',
  claude: 'https://claude.ai/',
  dropbox: 'https://www.dropbox.com/home',
  spotify: 'https://open.spotify.com/',
  icloudMail: 'https://www.icloud.com/mail',
  icloudCalendar: 'https://www.icloud.com/calendar',
  icloudNotes: 'https://www.icloud.com/notes',
  sumup: 'https://me.sumup.com/',
  revolut: 'https://business.revolut.com/',
  appleMusic: 'https://music.apple.com/',
  grok: 'https://grok.com/',
};
// Outside services of the launchers: web players, messenger web clients,
// online banking, the social platforms and the mail service's domain.
const LAUNCHERS = {
  music: {
    spotify: 'https://open.spotify.com/',
    applemusic: 'https://music.apple.com/',
    tidal: 'https://listen.tidal.com/',
    deezer: 'https://www.deezer.com/',
    amazon: 'https://music.amazon.de/',
    ytmusic: 'https://music.youtube.com/',
    soundcloud: 'https://soundcloud.com/',
    qobuz: 'https://play.qobuz.com/',
    beatport: 'https://www.beatport.com/',
    mixcloud: 'https://www.mixcloud.com/',
  },
  messengers: {
    whatsapp: 'https://web.whatsapp.com/',
    telegram: 'https://web.telegram.org/a/',
    fbmessenger: 'https://www.messenger.com/',
    'instagram-dm': 'https://www.instagram.com/direct/inbox/',
    slack: 'https://app.slack.com/client',
    discord: 'https://discord.com/app',
    teams: 'https://teams.microsoft.com/',
    googlechat: 'https://chat.google.com/',
    'linkedin-msg': 'https://www.linkedin.com/messaging/',
    threema: 'https://web.threema.ch/',
    element: 'https://app.element.io/',
  },
  banks: {
    sumup: 'https://me.sumup.com/',
    revolut: 'https://business.revolut.com/',
    sparkasse: 'https://www.sparkasse.de/',
    volksbank: 'https://www.vr.de/',
    deutschebank: 'https://meine.deutsche-bank.de/',
    commerzbank: 'https://kunden.commerzbank.de/',
    postbank: 'https://meine.postbank.de/',
    ing: 'https://banking.ing.de/',
    dkb: 'https://banking.dkb.de/',
    comdirect: 'https://kunde.comdirect.de/',
    consorsbank: 'https://www.consorsbank.de/',
    hvb: 'https://my.hypovereinsbank.de/',
    targobank: 'https://www.targobank.de/',
    n26: 'https://app.n26.com/',
    paypal: 'https://www.paypal.com/myaccount/summary',
    qonto: 'https://app.qonto.com/',
    kontist: 'https://app.kontist.com/',
    holvi: 'https://app.holvi.com/',
    finom: 'https://app.finom.co/',
    wise: 'https://wise.com/',
  },
  social: {
    instagram: 'https://www.instagram.com',
    tiktok: 'https://www.tiktok.com',
    youtube: 'https://www.youtube.com',
    facebook: 'https://www.facebook.com',
    linkedin: 'https://www.linkedin.com',
    metaInsights: 'https://business.facebook.com/latest/insights/',
    youtubeStudio: 'https://studio.youtube.com/',
  },
  mailDomain: 'icloud.com',
};

// The company's apps, downloads and internal tools as built in; a catalogue
// loaded from the backend replaces the apps and downloads. Internal tool folders
// end in "-intern-" + internal_suffix, which keeps them unguessable.
const CATALOG = {
  internal_suffix: "q7x2",
  pro_line: "QUORVA PRO",
  // [id, name, web path, glyph, icon file]
  apps: [
    ["w-kasse","Quorva Kasse","apps/kasse/","euro","kasse.png"],
    ["w-lager","Quorva Lager","apps/lager/","box","lager.png"],
    ["w-termine","Quorva Termine","apps/termine/","calendar","termine.png"],
    ["w-kunden","Quorva Kunden","apps/kunden/","person","kunden.png"],
    ["w-zeit","Quorva Zeit","apps/zeit/","clock","zeit.png"],
    ["w-notizen","Quorva Notizen","apps/notizen/","pen","notizen.png"],
    ["w-fotos","Quorva Fotos","apps/fotos/","camera","fotos.png"],
    ["w-belege","Quorva Belege","apps/belege/","doc","belege.png"],
    ["w-team","Quorva Team","apps/team/","chat","team.png"],
    ["w-touren","Quorva Touren","apps/touren/","car","touren.png"],
    ["w-scan","Quorva Scan","apps/scan/","spark","scan.png"],
    ["w-tresor","Quorva Tresor","apps/tresor/","lock","tresor.png"],
    ["w-karte","Quorva Karte","apps/karte/","pin","karte.png"],
    ["w-radio","Quorva Radio","apps/radio/","play","radio.png"],
    ["w-studio","Quorva Studio","","grid","studio.png"],
  ],
  // [id, name, kind, text, file]
  downloads: [
    ["plug-farben","Farbprofile","PLUG-IN","Abgestimmte Farbprofile für Quorva Studio.","Quorva Farbprofile.zip"],
    ["plug-export","Export-Paket","PLUG-IN","Exportiert Projekte als PDF und als Bildserie.","Quorva Export-Paket.zip"],
    ["preset-licht","Licht-Presets","PRESET","Zwanzig Looks für Innen- und Außenaufnahmen.","Quorva Licht-Presets.zip"],
    ["preset-text","Text-Vorlagen","PRESET","Angebote, Rechnungstexte und Mails zum Anpassen.","Quorva Text-Vorlagen.zip"],
  ],
  // Icons drawn for apps that only the catalogue names.
  catalogue_icons: ["atelier.png","planer.png","archiv.png","analyse.png","shop.png","druck.png","mobil.png"],
  // [id, label, folder, glyph, internal]
  tools: [
    ["lager","Lagerbestand","tools/lagerbestand","box",true],
    ["auftraege","Aufträge","tools/auftraege/","bag",false],
    ["kalender","Kalender","tools/kalender/#woche","calendar",false],
    ["preise","Preisrechner","tools/preise/","euro",false],
    ["angebote","Angebote","tools/angebote/","doc",false],
    ["kartei","Kundenkartei","tools/kundenkartei","person",true],
    ["fahrten","Fahrtenbuch","tools/fahrten/","car",false],
    ["zeiten","Zeiterfassung","tools/zeiten","clock",true],
    ["etiketten","Etiketten","tools/etiketten/","pen",false],
    ["fotoablage","Fotoablage","tools/fotoablage/","camera",false],
    ["statistik","Statistik","tools/statistik","chart",true],
    ["bewertungen","Bewertungen","tools/bewertungen/","thumb",false],
    ["beitraege","Beiträge","tools/beitraege/","share",false],
    ["zugaenge","Zugänge","tools/zugaenge","lock",true],
    ["sicherung","Sicherung","tools/sicherung","shield",true],
    ["einsatzkarte","Einsatzkarte","tools/einsatzkarte/","pin",false],
    ["ideen","Ideen","tools/ideen/","spark",false],
  ],
};
// The jobs calendar: its published feed (webcal address with the calendar
// service's access token), the contact person's mobile number (international
// digits without "+") and as shown, the chat service's click-to-chat address,
// the calendar web app and the e-mail that closes an announcement.
const JOBS_CALENDAR = {
  webcal: 'webcal://p63-caldav.icloud.com/published/2/MTk3NzQ2ODExOTc3NDY4MZ3vJ8cT0uQm2xJtYw7nVnKpHqLrBfA1sDe5gZ8iXyCo',
  tamsel: '4915112345678',
  tamsel_shown: '0151 12345678',
  chat: 'https://wa.me',
  calendar_web: 'https://www.icloud.com/calendar',
  contact_email: 'jobs@velmora.de',
};
// The payment service's invoice page, linked from the day overview and the finances view.
const FINANZEN = { sumupInvoices: 'https://me.sumup.com/invoices' };
// Web apps behind the day overview's communication buttons.
const HEUTE = { whatsapp: 'https://web.whatsapp.com/', telegram: 'https://web.telegram.org/', mail: 'https://www.icloud.com/mail' };
