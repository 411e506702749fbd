/* Endless motion (the highlighted buttons) runs only while someone can see
   it: a window that is hidden, minimised or behind another one gets the class
   `still` on the root element, which pauses it where it stands. A dashboard
   left open all day then costs nothing. */

function updateMotion() {
  const still = document.visibilityState === 'hidden' || !document.hasFocus();
  document.documentElement.classList.toggle('still', still);
}

// Focus moving into a frame of the page (a tool, the invoice preview) blurs
// the window first; the document still has the focus once it has moved.
function updateMotionSoon() {
  setTimeout(updateMotion, 0);
}

// The motion moves in steps; buttons drawn at different moments (a list
// growing, a pause ended) would each step at moments of their own and wake
// the engine that much more often. So every endless animation keeps to the
// document's clock: all of them step together.
const ENDLESS = new Set(['shift', 'shine']);
let motionCheck = 0;

function alignMotion() {
  motionCheck = 0;
  if (document.documentElement.classList.contains('still')) return;
  for (const a of document.getAnimations()) {
    if (ENDLESS.has(a.animationName) && a.playState === 'running' && a.startTime !== 0) a.startTime = 0;
  }
}

function alignMotionSoon() {
  if (!motionCheck) motionCheck = requestAnimationFrame(alignMotion);
}

// Back from a pause, the motion takes up the document's clock again.
function resumeMotion() {
  updateMotion();
  alignMotionSoon();
}

addEventListener('focus', resumeMotion);
addEventListener('blur', updateMotionSoon);
document.addEventListener('visibilitychange', resumeMotion);
new MutationObserver(alignMotionSoon).observe(document.documentElement, { childList: true, subtree: true });
updateMotion();
