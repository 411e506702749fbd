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
