/* Files dropped from the desktop, handed to the page as a browser would: a
   dragover and, when the page accepts it, a drop at the drop point whose
   dataTransfer carries the files as File objects. The web view itself only
   shows such drops as a list of file: addresses, without the files.
   Body of a function called by the shell with x, y (CSS pixels in the
   viewport) and files ({"0": {name, type, modified, data (base64)}, ...}).
   Returns what happened, for the shell's log. */
'use strict';
const list = Object.keys(files).sort((a, b) => a - b).map((k) => {
  const f = files[k];
  const text = atob(f.data);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new File([bytes], f.name, { type: f.type, lastModified: f.modified });
});
const transfer = new DataTransfer();
for (const file of list) transfer.items.add(file);

const target = document.elementFromPoint(x, y) || document.body || document.documentElement;
const init = {
  bubbles: true, cancelable: true, composed: true, view: window,
  clientX: x, clientY: y, screenX: x, screenY: y, dataTransfer: transfer,
};
const over = new DragEvent('dragover', init);
target.dispatchEvent(over);
// A made DataTransfer keeps dropEffect at "none": whether the page
// cancelled the dragover is all it tells.
if (!over.defaultPrevented) {
  target.dispatchEvent(new DragEvent('dragleave', init));
  return { files: list.length, accepted: false };
}
target.dispatchEvent(new DragEvent('drop', init));
return { files: list.length, accepted: true };
