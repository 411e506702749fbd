/* Settings chosen by the build. config/build-settings.json is their one source;
   a page test keeps these constants equal to it. */
const LH = 'https://lagerhain.brenvik.de/';
const COMPANY_SITE = 'https://www.brenvik.de';
const PLATFORM_WORD = 'Linux';
const WEBFONT_ORIGIN = 'https://fonts.googleapis.com';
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
// The payment service's invoice page, linked from the day overview and the finances view.
const FINANZEN = { sumupInvoices: 'https://me.sumup.com/invoices' };
// Web apps behind the day overview's communication buttons.
const HEUTE = { whatsapp: 'https://web.whatsapp.com/', telegram: 'https://web.telegram.org/', mail: 'https://www.icloud.com/mail' };
