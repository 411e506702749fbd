/* Settings chosen by the build. config/build-settings.json is their one source;
   a page test keeps these constants equal to it. */
const LH = 'https://lagerhain.brenvik.de/';
const COMPANY_SITE = 'https://www.brenvik.de';
const PLATFORM_WORD = 'Linux';
const WEBFONT_ORIGIN = 'https://fonts.googleapis.com';
const FAVICON_SERVICE = 'https://www.google.com/s2/favicons';
