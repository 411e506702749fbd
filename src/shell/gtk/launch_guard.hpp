// What a web view's documents may start outside it by navigating: the
// browser or the mail program once per press of the user's, and only for the
// document the press went into; a download from another origin only after
// the user's press in the frame that asked for it.
#pragma once
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// Counts the user's clicks and key presses in `view`, learns from every
// document which one handles them, and remembers the view's navigations,
// for the questions below.
void guard_launches(WebKitWebView* view);

// Records a navigation of any frame of the view, before it starts; whether
// it comes from the user's input in the document that asked for it.
bool note_navigation(WebKitWebView* view, WebKitNavigationAction* action);

// Whether the last navigation to `uri` came from the user's input.
bool navigated_by_user(WebKitWebView* view, std::string_view uri);

// Whether a new window that WebKit asks for now, with or without a user
// gesture, comes from the user's input (WebKit asks for one at once, while
// the document that got the input handles it).
bool window_by_user(WebKitWebView* view, bool user_gesture);

// The title of the document whose window has the focus, as it last told; ""
// when none has.
std::string focused_document_title(WebKitWebView* view);

// Whether an outside launch that came from the user's input (or did not)
// may go ahead: one per click or key press.
bool may_launch(WebKitWebView* view, bool by_user);

// The main frame's answer from `uri` is saved as a download of the program's own, once.
void note_own_download(WebKitWebView* view, std::string_view uri);

// Whether a download that has started may go on: the program's own always;
// one a frame asked for only after the user's gesture there, and not in a burst.
// A download refused is cancelled with a message.
bool admit_download(WebKitDownload* download);

}  // namespace quorva::shell::gtk
