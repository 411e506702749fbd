#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "shell/gtk/single_instance.hpp"

namespace quorva::shell::gtk {
namespace {

// A copy that ends takes at most its own bounded waits (for the runtime's
// tasks and WebKit's processes); one still there after this is stuck, and
// writes nothing more.
constexpr std::chrono::seconds wait_for_ending_copy{30};

// The holder of the name, for the life of the running dashboard.
GApplication* held = nullptr;

// Held from the claim to the end of the process (the system lets it go
// then, however the process ends): the copy that may write the state.
void wait_for_the_state(const std::string& data_dir) {
  g_mkdir_with_parents(data_dir.c_str(), 0700);
  const std::string path = data_dir + "/instance.lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    g_printerr("cannot tell whether a dashboard still ends: %s: %s\n", path.c_str(), std::strerror(errno));
    return;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return;
  g_printerr("the dashboard closed a moment ago is still ending; waiting for it\n");
  const auto until = std::chrono::steady_clock::now() + wait_for_ending_copy;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() > until) {
      g_printerr("the dashboard closed before has not ended in %lld s; starting anyway\n",
                 static_cast<long long>(wait_for_ending_copy.count()));
      return;
    }
    g_usleep(20 * 1000);
  }
}

}  // namespace

bool claim_single_instance(const std::string& app_id, const std::string& data_dir, std::function<void()> present) {
  GApplication* app = g_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    g_printerr("cannot tell whether the dashboard runs already: %s\n", error->message);
    g_error_free(error);
    g_object_unref(app);
    return true;
  }
  if (g_application_get_is_remote(app)) {
    g_application_activate(app);
    // The request is sent on its own time: see it out before this copy ends.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return false;
  }
  auto* callback = new std::function<void()>(std::move(present));
  g_signal_connect_data(app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                          (*static_cast<std::function<void()>*>(data))();
                        }),
                        callback, [](gpointer p, GClosure*) { delete static_cast<std::function<void()>*>(p); },
                        GConnectFlags{});
  held = app;
  wait_for_the_state(data_dir);
  return true;
}

void give_up_single_instance() {
  if (!held) return;
  GDBusConnection* bus = g_application_get_dbus_connection(held);
  if (bus) g_object_ref(bus);
  // Gone with the application: its name on the bus and its answer to starts.
  g_clear_object(&held);
  if (bus) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
}

void bring_to_front(GtkWindow* window) {
  // A window manager that guards the focus lets a window forward only for a
  // recent event; the X server's own time is the most recent there is.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  const guint32 time = gdk_window && GDK_IS_X11_WINDOW(gdk_window) ? gdk_x11_get_server_time(gdk_window)
                                                                     : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window, time);
}

}  // namespace quorva::shell::gtk
