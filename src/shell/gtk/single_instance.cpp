#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "shell/gtk/single_instance.hpp"

namespace quorva::shell::gtk {

bool claim_single_instance(const std::string& app_id, std::function<void()> present) {
  // Kept for the life of the process: the name goes with it.
  GApplication* app = g_application_new(app_id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    g_printerr("cannot tell whether the dashboard runs already: %s\n", error->message);
    g_error_free(error);
    return true;
  }
  if (g_application_get_is_remote(app)) {
    g_application_activate(app);
    // The request is sent on its own time: see it out before this copy ends.
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return false;
  }
  auto* callback = new std::function<void()>(std::move(present));
  g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     (*static_cast<std::function<void()>*>(data))();
                   }),
                   callback);
  return true;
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
