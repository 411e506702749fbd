#include "window/print_to_pdf.hpp"

#include <gtk/gtkunixprint.h>

#include <fstream>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

namespace quorva::testing {

namespace {

struct Printing {
  std::string settings;
  bool finished = false;
  std::string failure;
};

// The shell's printing (WebKit's print operation for the frame that asked,
// with GTK's print dialog) gets its settings from the file.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* op, gpointer data) {
  auto* p = static_cast<Printing*>(data);
  GError* error = nullptr;
  GtkPrintSettings* settings = gtk_print_settings_new_from_file(p->settings.c_str(), &error);
  if (!settings) {
    p->failure = error ? error->message : "no settings";
    g_clear_error(&error);
    p->finished = true;
    return TRUE;
  }
  webkit_print_operation_set_print_settings(op, settings);
  g_object_unref(settings);
  GtkPageSetup* a4 = gtk_page_setup_new();
  GtkPaperSize* paper = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size_and_default_margins(a4, paper);
  gtk_paper_size_free(paper);
  webkit_print_operation_set_page_setup(op, a4);
  g_object_unref(a4);
  g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* e, gpointer d) {
    static_cast<Printing*>(d)->failure = e ? e->message : "failed";
  }), p);
  g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer d) {
    static_cast<Printing*>(d)->finished = true;
  }), p);
  return FALSE;  // on to the shell's own printing
}

// The dialog is answered as a user would, once it shows the file printer the settings name.
gboolean answer_print_dialog(gpointer) {
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w; w = w->next) {
    if (!GTK_IS_PRINT_UNIX_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(w->data));
    if (printer && gtk_printer_is_virtual(printer)) gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
  }
  g_list_free(all);
  return G_SOURCE_CONTINUE;
}

}  // namespace

PrintedPdf print_to_pdf(WebKitWebView* view, const std::filesystem::path& pdf, const std::function<void()>& start) {
  namespace fs = std::filesystem;
  fs::remove(pdf);
  const fs::path settings_file = pdf.string() + ".ini";
  gchar* pdf_uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
  std::ofstream(settings_file) << "[Print Settings]\nprinter=Print to File\noutput-file-format=pdf\noutput-uri="
                               << pdf_uri << "\n";
  g_free(pdf_uri);

  Printing printing{settings_file.string(), false, ""};
  const gulong handler = g_signal_connect(view, "print", G_CALLBACK(on_print), &printing);
  const guint answer = g_timeout_add(50, answer_print_dialog, nullptr);
  start();
  const bool done = shell::gtk::spin_until(
      [&] { return printing.finished && fs::exists(pdf) && fs::file_size(pdf) > 0; }, patience);
  g_signal_handler_disconnect(view, handler);
  g_source_remove(answer);
  fs::remove(settings_file);
  if (!done && printing.failure.empty()) printing.failure = "no PDF was written";
  return {printing.failure.empty() ? pdf : fs::path(), printing.failure};
}

}  // namespace quorva::testing
