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

addEventListener('focus', updateMotion);
addEventListener('blur', updateMotionSoon);
document.addEventListener('visibilitychange', updateMotion);
updateMotion();
