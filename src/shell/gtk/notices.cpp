#include "shell/gtk/notices.hpp"

namespace quorva::shell::gtk {
namespace {

// How long a notice stays: long enough to read a sentence twice.
constexpr guint notice_ms = 8000;

constexpr const char* parts_key = "quorva-notices";

struct Notices {
  GtkWidget* overlay;
  GtkWidget* revealer;
  GtkWidget* label;
  guint hide_timer = 0;
};

// The page's own one-line messages look like this too.
constexpr const char* notice_css =
    ".quorva-notice { background-color: rgba(44,44,46,0.97); color: #f2f2f7; border-radius: 10px;"
    " border: 1px solid rgba(255,255,255,0.12); padding: 10px 18px; font-size: 14px; }"
    ".quorva-stopped { color: #f2f2f7; font-size: 16px; }";

void style(GtkWidget* widget, const char* css_class) {
  static GtkCssProvider* css = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, notice_css, -1, nullptr);
    return p;
  }();
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(context, css_class);
}

Notices* notices_of(WebKitWebView* view) {
  return static_cast<Notices*>(g_object_get_data(G_OBJECT(view), parts_key));
}

}  // namespace

GtkWidget* with_notices(WebKitWebView* view) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));

  GtkWidget* label = gtk_label_new(nullptr);
  gtk_widget_set_name(label, "notice");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 80);
  style(label, "quorva-notice");
  GtkWidget* revealer = gtk_revealer_new();
  gtk_revealer_set_transition_type(GTK_REVEALER(revealer), GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
  gtk_container_add(GTK_CONTAINER(revealer), label);
  gtk_widget_set_halign(revealer, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(revealer, GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(revealer, 28);
  gtk_widget_set_margin_start(revealer, 24);
  gtk_widget_set_margin_end(revealer, 24);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), revealer);
  // Clicks go through to the page where the notice is not.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), revealer, TRUE);

  auto* notices = new Notices{overlay, revealer, label};
  g_object_set_data_full(G_OBJECT(view), parts_key, notices, [](gpointer p) {
    auto* n = static_cast<Notices*>(p);
    if (n->hide_timer) g_source_remove(n->hide_timer);
    delete n;
  });
  return overlay;
}

void show_notice(WebKitWebView* view, const std::string& text) {
  Notices* n = notices_of(view);
  if (!n) return;
  gtk_label_set_text(GTK_LABEL(n->label), text.c_str());
  gtk_widget_show_all(n->revealer);
  gtk_revealer_set_reveal_child(GTK_REVEALER(n->revealer), TRUE);
  if (n->hide_timer) g_source_remove(n->hide_timer);
  n->hide_timer = g_timeout_add(
      notice_ms,
      [](gpointer p) -> gboolean {
        auto* n = static_cast<Notices*>(p);
        n->hide_timer = 0;
        gtk_revealer_set_reveal_child(GTK_REVEALER(n->revealer), FALSE);
        return G_SOURCE_REMOVE;
      },
      n);
}

void show_stopped(WebKitWebView* view, const std::string& text) {
  Notices* n = notices_of(view);
  if (!n) return;
  gtk_widget_hide(GTK_WIDGET(view));
  gtk_widget_hide(n->revealer);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_set_name(label, "stopped");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  style(label, "quorva-stopped");
  gtk_widget_set_halign(label, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  gtk_overlay_add_overlay(GTK_OVERLAY(n->overlay), label);
  gtk_widget_show(label);
}

}  // namespace quorva::shell::gtk
