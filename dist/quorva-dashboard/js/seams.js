/* Where the view scripts meet the frame.

   The frame (routes.js, start.js) calls each view by its function name
   (pageHeute, loadJobs, renderNav, …), looked up when called, so it works
   with whatever view scripts index.html loads after this file.

   Plain data of the views (JOBS, NEWS, WEBQUORVAS, DOWNLOADS, TOOLS, FILTER,
   EDIT, NTAB, JFILTER, SOC) is declared by its owners; the frame reads it
   only behind `typeof` tests.

   Actions of `data-act` buttons: a view registers them in ACTIONS, e.g.
   `ACTIONS.saveDraft = (el, ev) => { … }`. */

// data-act value -> handler(element, event); filled by the view scripts.
const ACTIONS = {};
