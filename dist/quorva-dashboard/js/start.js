/* Start-up: the welcome overlay, the first drawing and the remote loads with
   their timers. Read last, when every other script is in place. */

const WELCOME_HIDE_MS = 2900;
const WELCOME_FADE_MS = 700;

function welcomeKicker(name) {
  const first = String(name || '').split(/\s/)[0];
  return first ? 'HERZLICH WILLKOMMEN, ' + first.toUpperCase() : 'HERZLICH WILLKOMMEN';
}

function setupWelcome() {
  const overlay = document.getElementById('welcome');
  if (!overlay) return;
  const kicker = overlay.querySelector('.wkick');
  if (kicker) kicker.textContent = welcomeKicker(S.profile.name);
  let hiding = false;
  const hide = () => {
    if (hiding) return;
    hiding = true;
    overlay.classList.add('gone');
    setTimeout(() => overlay.remove(), WELCOME_FADE_MS);
  };
  document.getElementById('wskip').addEventListener('click', hide);
  overlay.addEventListener('click', (e) => { if (e.target === overlay) hide(); });
  setTimeout(hide, WELCOME_HIDE_MS);
}

// The notice of an unreadable stored state, once the welcome overlay is gone.
function showLoadNotice() {
  if (!LOAD_NOTICE) return;
  const notice = LOAD_NOTICE;
  LOAD_NOTICE = '';
  setTimeout(() => toastProblem(notice), document.getElementById('welcome') ? WELCOME_HIDE_MS : 0);
}

function showVersion() {
  document.getElementById('appVersion').textContent = 'VERSION ' + APP_VERSION + ' · BROWSER';
}

function start() {
  contained(showVersion);
  contained(setupWelcome);
  contained(applyScale);
  contained(renderNav);
  contained(applyFolds);
  render();
  contained(showLoadNotice);
  REGISTERED.loaders.forEach((loader) => contained(loader.load));
  for (const loader of REGISTERED.loaders) if (loader.every) setInterval(loader.load, loader.every);
}

// Scripts read without the frame's markup (unit tests) start nothing.
if (main) start();
