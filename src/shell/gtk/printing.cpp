#include "shell/gtk/printing.hpp"

#include <filesystem>
#include <string>

#include "shell/download_names.hpp"
#include "shell/gtk/launch_guard.hpp"
#include "shell/gtk/user_folders.hpp"

namespace quorva::shell::gtk {
namespace {

// WebKit prints the document that asked, but does not say which one it is:
// a page prints a frame by giving it the focus first, as the invoice
// preview does, so it is the focused one.
std::string printed_title(WebKitWebView* view) {
  std::string title = focused_document_title(view);
  if (title.empty() && webkit_web_view_get_title(view)) title = webkit_web_view_get_title(view);
  return title;
}

// Runs before WebKit's own handler, which shows the dialog with these settings.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
  const auto file =
      unique_download_path(user_folder(G_USER_DIRECTORY_DOCUMENTS, "Documents"), printed_file_name(printed_title(view)));
  gchar* uri = file ? g_filename_to_uri(file.value().c_str(), nullptr, nullptr) : nullptr;
  if (!uri) return FALSE;  // the dialog's own suggestion then
  GtkPrintSettings* given = webkit_print_operation_get_print_settings(operation);
  GtkPrintSettings* settings = given ? gtk_print_settings_copy(given) : gtk_print_settings_new();
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  g_free(uri);
  return FALSE;
}

}  // namespace

void suggest_print_files(WebKitWebView* view) { g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr); }

}  // namespace quorva::shell::gtk
