/*
 * Draws the shell's messages in a GtkOverlay stacked over the web view: a bottom notice that fades
 * after a while, a lasting offer with a button, and a stopped message that hides the page.
 * with_notices builds the overlay and stores a Notices record on the view. Every other call
 * fetches that record through notices_of and does nothing once the overlay is destroyed. Each
 * widget kept through hold clears its own slot when it is destroyed, so after with_notices the
 * show and hide calls may come in any order. shown_name stands apart: it cleans a name from
 * outside input for callers to put into a message.
 */
#include "shell/gtk/notices.hpp"

#include <string>
#include <utility>

namespace quorva::shell::gtk {
namespace {

// Room for a name in a notice: a file name, not a paragraph.
constexpr std::size_t shown_name_chars = 60;
constexpr std::size_t shown_name_tail = 15;  // the end of a name keeps its number and file type

// Decides by the general category GLib reports, so a code point is dropped for its class and not
// by a fixed list; spaces, marks and ordinary letters fall to default and stay.
bool hidden_in_a_notice(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:              // C0, C1, DEL
    case G_UNICODE_FORMAT:               // direction marks, embeddings, overrides and isolates, zero widths
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_UNASSIGNED:
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SURROGATE:
      return true;
    default:
      return false;
  }
}

// How long a notice stays: long enough to read a sentence twice.
constexpr guint notice_ms = 8000;

// Key under which with_notices stores the Notices record on the view; notices_of reads it back,
// and the view's data destroy notify deletes it.
constexpr const char* parts_key = "quorva-notices";

// The widgets go with the window, which may be before the view (and these
// notes) go: each is forgotten as it is destroyed, so nothing touches one
// that is gone.
struct Notices {
  // Only the overlay of these three is kept through hold; revealer and label are its descendants
  // and are cleared together with it.
  GtkWidget* overlay;
  GtkWidget* revealer;
  GtkWidget* label;
  // Id of the pending hide timeout, 0 when none; show_notice replaces it, and both the destroy
  // handler and the destructor remove it so its callback never runs on a gone revealer or record.
  guint hide_timer = 0;
  GtkWidget* offer = nullptr;    // a lasting message with its button
  GtkWidget* stopped = nullptr;  // the plain message in place of the page

  // Runs when the view drops its data; every widget still alive loses the destroy handlers that
  // carry this record, so a later destroy cannot reach the deleted record.
  ~Notices() {
    if (hide_timer) g_source_remove(hide_timer);
    for (GtkWidget* w : {overlay, offer, stopped})
      if (w) g_signal_handlers_disconnect_by_data(w, this);
  }
  // Keeps `widget` in `slot` until it is destroyed.
  void hold(GtkWidget*& slot, GtkWidget* widget) {
    slot = widget;
    // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK;
    // the record itself is the user data.
    g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer p) {
                       auto* n = static_cast<Notices*>(p);
                       // When the overlay goes, its children go with it, so revealer and label are
                       // forgotten too and a pending hide is cancelled.
                       if (n->overlay == gone) {
                         n->overlay = n->revealer = n->label = nullptr;
                         if (n->hide_timer) g_source_remove(std::exchange(n->hide_timer, 0));
                       }
                       if (n->offer == gone) n->offer = nullptr;
                       if (n->stopped == gone) n->stopped = nullptr;
                     }),
                     this);
  }
};

// The page's own one-line messages look like this too.
constexpr const char* notice_css =
    ".quorva-notice { background-color: rgba(44,44,46,0.97); color: #f2f2f7; border-radius: 10px;"
    " border: 1px solid rgba(255,255,255,0.12); padding: 10px 18px; font-size: 14px; }"
    ".quorva-stopped { color: #f2f2f7; font-size: 16px; }";

void style(GtkWidget* widget, const char* css_class) {
  // One provider, built on the first call and shared by every styled widget for the rest of the
  // process.
  static GtkCssProvider* css = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, notice_css, -1, nullptr);
    return p;
  }();
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  // Added to each widget's own style context at application priority, so the rules reach only that
  // widget; the class then picks which rule matches.
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(context, css_class);
}

// The view's notices while they are in the window.
Notices* notices_of(WebKitWebView* view) {
  auto* n = static_cast<Notices*>(g_object_get_data(G_OBJECT(view), parts_key));
  // Null both before with_notices has run and after the overlay was destroyed, so every caller
  // does nothing then.
  return n && n->overlay ? n : nullptr;
}

// A button that runs `action` when clicked; `action` lives as long as the button.
GtkWidget* action_button(const std::string& text, const char* name, std::function<void()> action) {
  GtkWidget* button = gtk_button_new_with_label(text.c_str());
  gtk_widget_set_name(button, name);
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  // The action is moved to the heap; the closure's destroy notify deletes it when the handler goes
  // with the button.
  auto* held = new std::function<void()>(std::move(action));
  g_signal_connect_data(button, "clicked", G_CALLBACK(+[](GtkButton*, gpointer p) {
                          // The action may remove the button: run a copy.
                          auto run = *static_cast<std::function<void()>*>(p);
                          run();
                        }),
                        held, [](gpointer p, GClosure*) { delete static_cast<std::function<void()>*>(p); },
                        GConnectFlags{});
  return button;
}

// For a slot kept through hold the destroy handler has already cleared it; the reset here keeps
// the slot empty in any case.
void take_away(GtkWidget*& widget) {
  if (widget) gtk_widget_destroy(widget);
  widget = nullptr;
}

}  // namespace

std::string shown_name(std::string_view raw) {
  // Invalid UTF-8 is replaced first so the walk sees only whole characters; the kept ones are
  // gathered as UTF-32 so the cut counts characters, not bytes.
  gchar* valid = g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size()));
  std::u32string chars;
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (!hidden_in_a_notice(c)) chars.push_back(c);
  }
  g_free(valid);
  // Over 60 characters: the first 44, an ellipsis and the last 15, 60 in all; a 100-character name
  // keeps characters 0 to 43 and 85 to 99.
  if (chars.size() > shown_name_chars)
    chars = chars.substr(0, shown_name_chars - shown_name_tail - 1) + U'…' + chars.substr(chars.size() - shown_name_tail);
  std::string out;
  for (char32_t c : chars) {
    // Six bytes is the most g_unichar_to_utf8 writes for one character; its return value is the
    // count actually used.
    gchar buf[6];
    out.append(buf, g_unichar_to_utf8(c, buf));
  }
  return out;
}

GtkWidget* with_notices(WebKitWebView* view) {
  GtkWidget* overlay = gtk_overlay_new();
  // The view is the overlay's main child and sets its size; every notice is laid over it.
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

  // overlay starts null and is set through hold, so its destroy handler is connected before the
  // record is stored.
  auto* notices = new Notices{nullptr, revealer, label};
  notices->hold(notices->overlay, overlay);
  // The record lives as long as the view's data; the overlay may be destroyed first, which
  // notices_of then reports as null.
  g_object_set_data_full(G_OBJECT(view), parts_key, notices, [](gpointer p) { delete static_cast<Notices*>(p); });
  return overlay;
}

void show_notice(WebKitWebView* view, const std::string& text) {
  Notices* n = notices_of(view);
  if (!n) return;
  // A new notice replaces the text of any one showing and restarts its eight seconds.
  gtk_label_set_text(GTK_LABEL(n->label), text.c_str());
  gtk_widget_show_all(n->revealer);
  gtk_revealer_set_reveal_child(GTK_REVEALER(n->revealer), TRUE);
  // Removing the old timeout keeps one timer per view, so an earlier notice's timer cannot hide
  // this one early.
  if (n->hide_timer) g_source_remove(n->hide_timer);
  n->hide_timer = g_timeout_add(
      notice_ms,
      [](gpointer p) -> gboolean {
        auto* n = static_cast<Notices*>(p);
        // Cleared before hiding so neither the destructor nor the destroy handler removes a source
        // that has already ended.
        n->hide_timer = 0;
        gtk_revealer_set_reveal_child(GTK_REVEALER(n->revealer), FALSE);
        return G_SOURCE_REMOVE;
      },
      n);
}

void show_stopped(WebKitWebView* view, const std::string& text, const std::string& button,
                  std::function<void()> action) {
  Notices* n = notices_of(view);
  if (!n) return;
  // Any earlier stopped message and any offer are removed, so at most one of each exists and no
  // offer stays over the stopped message.
  take_away(n->stopped);
  take_away(n->offer);
  // The view and the notice are hidden, not removed, so the button can show the same view again.
  gtk_widget_hide(GTK_WIDGET(view));
  gtk_widget_hide(n->revealer);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_set_name(label, "stopped");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  // Selectable so the user can copy the message's text.
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  style(label, "quorva-stopped");
  gtk_container_add(GTK_CONTAINER(box), label);
  // The button removes the stopped box, then shows the view, then runs the action, so the action
  // finds the page back in place.
  gtk_container_add(GTK_CONTAINER(box), action_button(button, "stopped-action", [n, view, action = std::move(action)] {
                      take_away(n->stopped);
                      gtk_widget_show(GTK_WIDGET(view));
                      action();
                    }));
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_overlay_add_overlay(GTK_OVERLAY(n->overlay), box);
  gtk_widget_show_all(box);
  // Kept only once it is in the overlay; its destroy handler then clears stopped whenever the box
  // goes.
  n->hold(n->stopped, box);
}

void show_offer(WebKitWebView* view, const std::string& text, const std::string& button, std::function<void()> action) {
  Notices* n = notices_of(view);
  // No offer while the stopped message is up; show_stopped itself has removed any offer before.
  if (!n || n->stopped) return;
  take_away(n->offer);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 16);
  gtk_widget_set_name(box, "offer");
  style(box, "quorva-notice");
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_widget_set_name(label, "offer-text");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 70);
  gtk_container_add(GTK_CONTAINER(box), label);
  // The click removes the offer before the action runs, so an action that shows a new offer keeps
  // it.
  gtk_container_add(GTK_CONTAINER(box), action_button(button, "offer-action", [n, action = std::move(action)] {
                      take_away(n->offer);
                      action();
                    }));
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  gtk_widget_set_margin_top(box, 28);
  gtk_overlay_add_overlay(GTK_OVERLAY(n->overlay), box);
  gtk_widget_show_all(box);
  n->hold(n->offer, box);
}

void hide_offer(WebKitWebView* view) {
  // Does nothing when no offer is shown or the overlay is gone.
  if (Notices* n = notices_of(view)) take_away(n->offer);
}

}  // namespace quorva::shell::gtk
