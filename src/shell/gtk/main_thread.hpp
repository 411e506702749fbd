// Work that must run on the GTK main thread, posted from any thread.
#pragma once
#include <functional>

namespace quorva::shell::gtk {

// Runs `fn` on the main loop's thread, later (never inline).
void post_to_main(std::function<void()> fn);

}  // namespace quorva::shell::gtk
