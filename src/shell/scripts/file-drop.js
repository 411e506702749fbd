/* Files dropped from the desktop, handed to the page as a browser would: a
   dragover and, when the page accepts it, a drop at the drop point whose
   dataTransfer carries the files as File objects. The web view itself only
   shows such drops as a list of file: addresses, without the files.
   Body of a function called by the shell with x, y (CSS pixels in the
   viewport) and files ({"0": {name, type, modified, url}, ...}), each
   file's bytes waiting at its url on the application's own origin.
   Returns what happened, for the shell's log. */
'use strict';
const list = await Promise.all(Object.keys(files).sort((a, b) => a - b).map(async (k) => {
  const f = files[k];
  const response = await fetch(f.url);
  if (!response.ok) throw new Error(f.name + ' was no longer waiting to be fetched');
  const bytes = await response.blob();
  return new File([bytes], f.name, { type: f.type, lastModified: f.modified });
}));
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
