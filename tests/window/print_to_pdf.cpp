/*
 * Prints the view's page to a PDF through GTK's real print dialog: print_with hooks the view's
 * print signal, runs the caller's start and polls every 50 ms with answer_print_dialog. That poll
 * accepts a visible print dialog once a virtual printer is selected in it. print_to_pdf has
 * on_print load a key file that names the file printer and the output URI, while
 * print_to_suggested_file lets the dialog choose and records the output file it shows. A Printing
 * record carries the operation's end and any failure to the wait.
 */
#include "window/print_to_pdf.hpp"

#include <gtk/gtkunixprint.h>

#include <fstream>

#include "shell/gtk/test_access.hpp"
#include "window/window_fixture.hpp"

namespace quorva::testing {

namespace {

// finished is set when the operation ends or when its settings cannot be loaded; a non-empty
// failure marks the print as failed, whatever else happened.
struct Printing {
  std::string settings;
  bool finished = false;
  std::string failure;
};

// Notes when WebKit's print operation ends.
gboolean watch_print(WebKitWebView*, WebKitPrintOperation* op, gpointer data) {
  g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* e, gpointer d) {
    static_cast<Printing*>(d)->failure = e ? e->message : "failed";
  }), data);
  g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer d) {
    static_cast<Printing*>(d)->finished = true;
  }), data);
  return FALSE;  // on to the shell's own printing
}

// The shell's printing (WebKit's print operation for the frame that asked,
// with GTK's print dialog) gets its settings from the file.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* op, gpointer data) {
  auto* p = static_cast<Printing*>(data);
  GError* error = nullptr;
  GtkPrintSettings* settings = gtk_print_settings_new_from_file(p->settings.c_str(), &error);
  // Returning TRUE stops the print signal here, so the shell never prints, and finished ends
  // print_with's wait at once with the failure.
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
  return watch_print(view, op, p);
}

// Selects the file printer in the dialog's list of printers, as the user's click does.
void pick_file_printer(GtkWidget* widget) {
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next) pick_file_printer(GTK_WIDGET(c->data));
    g_list_free(children);
  }
  if (!GTK_IS_TREE_VIEW(widget)) return;
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
  GtkTreeIter row;
  for (bool more = model && gtk_tree_model_get_iter_first(model, &row); more; more = gtk_tree_model_iter_next(model, &row))
    for (int column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
      // Only object columns can hold a GtkPrinter; gtk_tree_model_get returns a new reference to
      // it, which is released below.
      if (!g_type_is_a(gtk_tree_model_get_column_type(model, column), G_TYPE_OBJECT)) continue;
      GObject* value = nullptr;
      gtk_tree_model_get(model, &row, column, &value, -1);
      if (value && GTK_IS_PRINTER(value) && gtk_printer_is_virtual(GTK_PRINTER(value)))
        gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(widget)), &row);
      if (value) g_object_unref(value);
    }
}

// The dialog is answered as a user would, once it shows the file printer the
// settings name; `chosen`, when given, gets the file it prints to, once the
// user has picked the file printer (the machine has none of its own).
gboolean answer_print_dialog(gpointer chosen) {
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w; w = w->next) {
    if (!GTK_IS_PRINT_UNIX_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
    auto* dialog = GTK_PRINT_UNIX_DIALOG(w->data);
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
    // printer stays null on this tick, so the dialog is answered on a later run of the timer, once
    // the selection shows.
    if (!printer && chosen) pick_file_printer(GTK_WIDGET(dialog));
    if (!printer || !gtk_printer_is_virtual(printer)) continue;
    if (chosen) {
      GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(dialog);
      const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
      // A missing or non-file output URI leaves the path empty, so print_with keeps waiting.
      gchar* file = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
      *static_cast<std::filesystem::path*>(chosen) = file ? file : "";
      g_free(file);
      g_object_unref(settings);
    }
    gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_OK);
  }
  g_list_free(all);
  // The source keeps running until print_with removes it.
  return G_SOURCE_CONTINUE;
}

// Prints through the dialog, answered by `answer`; the file once it is written.
PrintedPdf print_with(WebKitWebView* view, Printing& printing, GCallback on_print_signal, std::filesystem::path& file,
                      gpointer answer_data, const std::function<void()>& start) {
  namespace fs = std::filesystem;
  // The handler and the timer are in place before start runs, so neither the print signal nor the
  // dialog it opens can be missed.
  const gulong handler = g_signal_connect(view, "print", on_print_signal, &printing);
  const guint answer = g_timeout_add(50, answer_print_dialog, answer_data);
  start();
  // Done needs both the operation's end and a non-empty file on disk; for print_to_suggested_file
  // the path stays empty until the dialog has been answered.
  const bool done = shell::gtk::spin_until(
      [&] { return printing.finished && !file.empty() && fs::exists(file) && fs::file_size(file) > 0; }, patience);
  // Both hooks are removed whether or not the wait succeeded, so a later print in the same view is
  // not watched or answered by this call.
  g_signal_handler_disconnect(view, handler);
  g_source_remove(answer);
  if (!done && printing.failure.empty()) printing.failure = "no PDF was written to \"" + file.string() + "\"";
  return {printing.failure.empty() ? file : fs::path(), printing.failure};
}

}  // namespace

PrintedPdf print_to_pdf(WebKitWebView* view, const std::filesystem::path& pdf, const std::function<void()>& start) {
  namespace fs = std::filesystem;
  // An old file at pdf is removed first, or it could satisfy the wait before anything has printed.
  fs::remove(pdf);
  const fs::path settings_file = pdf.string() + ".ini";
  gchar* pdf_uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
  // The key file sits next to the PDF and names the file printer, PDF output and the target as a
  // file URI; on_print loads it when the print signal comes.
  std::ofstream(settings_file) << "[Print Settings]\nprinter=Print to File\noutput-file-format=pdf\noutput-uri="
                               << pdf_uri << "\n";
  g_free(pdf_uri);
  Printing printing{settings_file.string(), false, ""};
  fs::path file = pdf;
  const PrintedPdf printed = print_with(view, printing, G_CALLBACK(on_print), file, nullptr, start);
  fs::remove(settings_file);
  return printed;
}

PrintedPdf print_to_suggested_file(WebKitWebView* view, const std::function<void()>& start) {
  Printing printing;
  std::filesystem::path chosen;
  // With no settings file, watch_print only observes and the shell's printing runs with its own
  // settings; chosen, filled in by answer_print_dialog, is the file waited for.
  return print_with(view, printing, G_CALLBACK(watch_print), chosen, &chosen, start);
}

}  // namespace quorva::testing
