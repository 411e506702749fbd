/*
 * Takes a callable from any thread, keeps it on the heap, runs it once from the GLib main loop at
 * default priority, then frees it through the source's destroy notify.
 */
#include "shell/gtk/main_thread.hpp"

#include <glib.h>

namespace quorva::shell::gtk {

void post_to_main(std::function<void()> fn) {
  auto* task = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quorva::shell::gtk
