// What a web view's documents may start outside it by navigating: the
// browser or the mail program once per user gesture, a download from another
// origin only after the user's gesture in the frame that asked for it.
#pragma once
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// Counts the user's clicks and key presses in `view` and remembers its
// navigations, for the questions below.
void guard_launches(WebKitWebView* view);

// Records a navigation of any frame of the view, before it starts.
void note_navigation(WebKitWebView* view, WebKitNavigationAction* action);

// Whether the last navigation to `uri` came with a user gesture.
bool navigated_by_user(WebKitWebView* view, std::string_view uri);

// Whether an outside launch asked for with or without a gesture may go ahead:
// one per click or key press.
bool may_launch(WebKitWebView* view, bool user_gesture);

// The main frame's answer from `uri` is saved as a download of the program's own.
void note_own_download(WebKitWebView* view, std::string_view uri);

// Whether a download that has started may go on: the program's own always;
// one a frame asked for only after the user's gesture there, and not in a burst.
// A download refused is cancelled with a message.
bool admit_download(WebKitDownload* download);

}  // namespace quorva::shell::gtk
