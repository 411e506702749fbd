// Receives the page's command calls and answers each exactly once.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/command_router.hpp"
#include "shell/page_work.hpp"

namespace quorva::shell::gtk {

// Arguments up to this size (JSON text) are read on the main thread, larger
// ones on the runtime's workers; answers larger than this are parked for the
// page to fetch. Either way the window keeps responding.
inline constexpr std::size_t inline_argument_bytes = 256 * 1024;

// A fresh random key for this run; only the application's own documents get
// it (inside the bridge script), so a message without it is from elsewhere.
std::string make_bridge_key();

// The bridge script with the key filled in.
std::string bridge_script(const std::string& key);

// The page's note on long work it does (`whileWorking` of helpers.js): taken
// from the application's own documents only, like every application command.
inline constexpr std::string_view page_work_command = "page_work";

// Listens for calls on the web view's content manager. A call arrives as
// {key, cmd, json} (the arguments as JSON text) or {key, cmd, bytes} (a byte
// array); the answer is the result's JSON text, which the bridge parses, or
// for a large result {parked: url} to fetch that text from; or an error text.
void attach_page_bridge(WebKitUserContentManager* manager, std::shared_ptr<const CommandRouter> router,
                        std::string key, std::string window_label, std::string webview_label);

// What the page in `view` has said it is working on (see page_work_command).
PageWork& page_work_of(WebKitWebView* view);

}  // namespace quorva::shell::gtk
