// The shell's defences and its own behaviour in the real window: framed
// documents, downloads, the clipboard, the page bridge, mail and phone links.
// Frames of another origin come from a small local web server (libsoup).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "build_settings.hpp"
#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"
#include "window/captured_stderr.hpp"
#include "window/print_to_pdf.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

// A site of another origin on 127.0.0.1: path -> answer.
class ForeignSite {
 public:
  // One answer of the site: a MIME type, the body bytes and extra response headers. The type
  // defaults to text/html, so a plain page needs only its body.
  struct Page {
    std::string type = "text/html";
    std::string body;
    std::map<std::string, std::string> headers;
  };

  // Registers one handler for every path, listens on a free IPv4 loopback port and reads that port
  // back from the server's address list. The handler gets `this` as its user data, so the object
  // must stay where it was built for as long as the server lives. The destructor drops the server.
  explicit ForeignSite(std::map<std::string, Page> pages) : pages_(std::move(pages)) {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(
        server_, nullptr,
        [](SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
          // Pages are looked up by their exact path. Any other path answers 404 with no body.
          const auto& pages = static_cast<ForeignSite*>(self)->pages_;
          auto it = pages.find(path);
          if (it == pages.end()) return soup_server_message_set_status(msg, 404, nullptr);
          SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
          // Extra headers such as Content-Disposition are appended before the status and body are
          // set.
          for (const auto& [name, value] : it->second.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
          soup_server_message_set_status(msg, 200, nullptr);
          // SOUP_MEMORY_COPY makes libsoup copy the body, so the answer does not depend on the
          // map's string after the handler returns.
          soup_server_message_set_response(msg, it->second.type.c_str(), SOUP_MEMORY_COPY, it->second.body.data(),
                                           it->second.body.size());
        },
        this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, so each site gets its own address.
    soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error);
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }
  ~ForeignSite() { g_object_unref(server_); }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  // Read by the request handler at request time, so it must not change while the server listens.
  std::map<std::string, Page> pages_;
  SoupServer* server_;
  // Stays 0 until the constructor has read back the listening port.
  int port_ = 0;
};

// What a framed page reports to the dashboard arrives in window.__frameReports.
const char* const kCollectReports =
    "window.__frameReports = [];"
    "if (!window.__collecting) addEventListener('message', (e) => window.__frameReports.push(e.data));"
    "window.__collecting = true;";

// Channel values from 0 to 255, or -1 in each channel when the pixel could not be read.
struct Rgb {
  int r, g, b;
};

// A pixel of the web view as the X server shows it.
Rgb pixel(WebKitWebView* view, int x, int y) {
  // A 1 x 1 grab of the view's GdkWindow at widget coordinates. A failed grab gives -1,-1,-1,
  // which is neither white nor dark, so a check on it fails rather than passes by chance.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(view)), x, y, 1, 1);
  if (!shot) return {-1, -1, -1};
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  // Only the first three bytes are read, so any alpha channel is ignored.
  Rgb c{p[0], p[1], p[2]};
  g_object_unref(shot);
  return c;
}

// Allows for antialiasing: 252,251,250 counts as white, while 249,255,255 does not.
bool is_white(Rgb c) { return c.r >= 250 && c.g >= 250 && c.b >= 250; }
// All three channels must be below 60. For example, 28,28,30 is dark and 28,28,60 is not.
bool is_dark(Rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; }
// Formats a colour as "r,g,b" for failure messages.
std::string text(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// All tests share one running app (app_) and its main view. Each test cleans up the frames and
// overlays it adds, so the next test starts from the bare dashboard.
class Shell : public AppSuite {
 protected:
  static void SetUpTestSuite() {
    AppSuite::SetUpTestSuite();
    // Waits for the maximized main window before any test runs, so the sizes and click coordinates
    // the tests use refer to the final layout.
    gtkshell::spin_until([] { return gtk_window_is_maximized(app_->shell->window("main")); }, patience);
  }

  // Reports of framed pages, once there are `count` of them.
  static json frame_reports(std::size_t count) {
    // Polls the page's report list until it holds at least `count` entries. On timeout it returns
    // the last list it read, so callers assert the size themselves. The list can also hold more
    // than `count` entries.
    json reports;
    gtkshell::spin_until([&] {
      reports = page("return window.__frameReports;");
      return reports.size() >= count;
    }, patience);
    return reports;
  }

  // For looking at it: with QUORVA_SHOT_DIR set, the window at 1440 x 900
  // and at 960 x 600 is saved there as NAME-WxH.png.
  static void save_shots(const std::string& dir, const std::string& name) {
    // The window is unmaximized so that gtk_window_resize can take effect. It is maximized again
    // at the end, so later tests see the same layout.
    GtkWindow* w = app_->shell->window("main");
    GtkWidget* view = GTK_WIDGET(app_->view);
    gtk_window_unmaximize(w);
    for (auto [width, height] : {std::pair{1440, 900}, std::pair{960, 600}}) {
      gtk_window_resize(w, width, height);
      gtkshell::spin_until([&] {
        // The shot waits until both the widget's allocation and the page's own innerWidth x
        // innerHeight match the asked size. Otherwise it could capture a layout that has not yet
        // caught up.
        return gtk_widget_get_allocated_width(view) == width && gtk_widget_get_allocated_height(view) == height &&
               page("return innerWidth + 'x' + innerHeight;") == std::to_string(width) + "x" + std::to_string(height);
      }, patience);
      // Two nested animation frames: the first callback runs before the next paint and the second
      // after it, so the new layout has been drawn before the grab.
      page("await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true;");
      GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(view), 0, 0, width, height);
      const std::string file = dir + "/" + name + "-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
      // A failed grab saves nothing, and the loop goes on to the next size.
      if (shot) gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
      if (shot) g_object_unref(shot);
    }
    gtk_window_maximize(w);
    gtkshell::spin_until([&] { return gtk_window_is_maximized(w); }, patience);
  }

};

// An invoice as a JavaScript object literal, spliced straight into the call to the page's openPDF.
const char* const kInvoice = R"({"id":"inv-w","number":"RE-2026-0042","customer":"Müller & Söhne",
  "email":"kunde@example.org","date":"2026-03-02","due":"2026-03-16","status":"open","category":"Service",
  "items":[{"desc":"Wartung Kühlanlage","qty":2,"price":120}],"note":""})";

// The invoice preview opened as the invoices view opens it; the frame's
// place in the page (CSS pixels) once its document has loaded.
json open_invoice_preview(const std::function<json(const std::string&)>& page) {
  // Removes earlier previews first, so the querySelector finds the new frame. It waits for the
  // load event unless the frame's document is already complete and has its .content element,
  // because a load that has already happened would never fire again. The page function is passed
  // in because this helper lives outside the fixture.
  return page(std::string("document.querySelectorAll('.invpreview').forEach((o) => o.remove());") +
              "openPDF(" + kInvoice + ");"
              "const f = document.querySelector('.invpreview iframe');"
              "await new Promise((done) => { if (f.contentDocument && f.contentDocument.readyState === 'complete' &&"
              "  f.contentDocument.querySelector('.content')) done(); else f.addEventListener('load', done, { once: true }); });"
              "const r = f.getBoundingClientRect();"
              "return { left: r.left, top: r.top, width: r.width, height: r.height };");
}

// A load-changed watch records the view's background colour at each commit. The reload is started
// from a timer, so page() returns before the navigation tears down its script context.
TEST_F(Shell, AFramedDocumentShowsAWhitePageWhileTheWindowStartsDark) {
  // A reload shows the window's colour until the page is there, then white for frames.
  std::vector<GdkRGBA> committed;
  // The unary plus turns the capture-less lambda into a plain function pointer, which G_CALLBACK
  // needs.
  const gulong watch = g_signal_connect(app_->view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e,
                                                                                 gpointer out) {
    if (e != WEBKIT_LOAD_COMMITTED) return;
    GdkRGBA c{};
    webkit_web_view_get_background_color(v, &c);
    static_cast<std::vector<GdkRGBA>*>(out)->push_back(c);
  }), &committed);
  page("setTimeout(() => location.reload(), 0); return true;");
  // Waits until at least one commit has been seen and loading has finished.
  ASSERT_TRUE(gtkshell::spin_until([&] { return !committed.empty() && !webkit_web_view_is_loading(app_->view); },
                                   patience));
  // Disconnected before `committed` goes out of scope, because the handler writes through a
  // pointer to it.
  g_signal_handler_disconnect(app_->view, watch);
  // Later page() calls must run in the reloaded document, so this waits for its readyState.
  ASSERT_TRUE(gtkshell::spin_until([&] { return page("return document.readyState") == "complete"; }, patience));
  // Each channel is rounded to 0..255 by adding 0.5 and truncating. For example, 0.1098 * 255 =
  // 28.0, plus 0.5 gives 28.5, which truncates to 28.
  EXPECT_EQ(static_cast<int>(committed[0].red * 255 + 0.5), 28);
  EXPECT_EQ(static_cast<int>(committed[0].green * 255 + 0.5), 28);
  EXPECT_EQ(static_cast<int>(committed[0].blue * 255 + 0.5), 30);

  const json frame = open_invoice_preview([](const std::string& b) { return page(b); });
  const int left = frame["left"].get<int>(), top = frame["top"].get<int>();
  const int height = frame["height"].get<int>();
  // The frame's left margin below the dark band, and the page around the overlay.
  const Rgb inside_start = pixel(app_->view, left + 20, top + 200);
  Rgb inside = inside_start;
  // Polls the point 20 px in from the frame's left edge and 200 px below its top until it turns
  // white. The assignment inside the lambda keeps the last colour seen for the failure message.
  EXPECT_TRUE(gtkshell::spin_until([&] { return is_white(inside = pixel(app_->view, left + 20, top + 200)); }, patience))
      << "inside the preview frame: " << text(inside);
  // A second point, 100 px below the frame's middle, must be white as well.
  EXPECT_TRUE(is_white(pixel(app_->view, left + 20, top + height / 2 + 100)));
  // The window corner, outside the overlay, must still show the dark page.
  EXPECT_TRUE(is_dark(pixel(app_->view, 3, 3))) << text(pixel(app_->view, 3, 3));
  if (const char* dir = getenv("QUORVA_SHOT_DIR")) save_shots(dir, "invoice-preview");
  // Removes the preview so the following tests find no overlay.
  page("document.querySelectorAll('.invpreview').forEach((o) => o.remove()); return true;");
}

// Printing as the preview's button does, through WebKit's print operation,
// to a PDF file through GTK's print dialog.
TEST_F(Shell, ThePrintedInvoiceIsAWhitePageWithDarkText) {
  // The process id keeps this directory apart from other runs of the suite on the same machine.
  const fs::path dir = fs::temp_directory_path() / ("quorva-print-" + std::to_string(getpid()));
  fs::create_directories(dir);
  open_invoice_preview([](const std::string& b) { return page(b); });
  // The callback clicks the preview's primary button while print_to_pdf drives the print dialog.
  // An empty failure string means a file was written.
  const PrintedPdf result = print_to_pdf(app_->view, dir / "rechnung.pdf", [] {
    page("document.querySelector('.invpreview .btn.primary').click(); return true;");
  });
  // The preview is removed before any assertion, so a failed check does not leave it behind.
  page("document.querySelectorAll('.invpreview').forEach((o) => o.remove()); return true;");
  ASSERT_EQ(result.failure, "");
  const fs::path pdf = result.file;

  // The printout is the invoice: its words, on a white page.
  const std::string words = dir / "rechnung.txt";
  // Uses poppler's pdftotext. Both paths are single-quoted for the shell and contain no quotes
  // themselves.
  ASSERT_EQ(system(("pdftotext -q '" + pdf.string() + "' '" + words + "'").c_str()), 0);
  const std::string printed = read_file(words);
  EXPECT_NE(printed.find("RE-2026-0042"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Wartung"), std::string::npos) << printed;
  // Renders only page 1, at 40 dpi. The tool picks the file's suffix itself, so the directory is
  // scanned for the .png that follows.
  ASSERT_EQ(system(("pdftoppm -q -r 40 -f 1 -l 1 -png '" + pdf.string() + "' '" + (dir / "page").string() + "'").c_str()),
            0);
  fs::path png;
  // Takes the last .png entry found. The directory holds only the one rendered page.
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") png = e.path();
  GdkPixbuf* raster = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
  ASSERT_NE(raster, nullptr);
  const int w = gdk_pixbuf_get_width(raster), h = gdk_pixbuf_get_height(raster);
  const int stride = gdk_pixbuf_get_rowstride(raster), channels = gdk_pixbuf_get_n_channels(raster);
  const guchar* px = gdk_pixbuf_get_pixels(raster);
  // Rows are addressed through the rowstride, because rows may be padded. The channel count can be
  // 3 or 4.
  auto at = [&](int x, int y) { const guchar* p = px + y * stride + x * channels; return Rgb{p[0], p[1], p[2]}; };
  // Below the dark band: the page is white apart from the text, which is dark.
  int white = 0, dark = 0, other = 0;
  // Only rows from a fifth to nine tenths of the height are counted, which skips the dark band at
  // the top. For example, h = 400 counts rows 80 to 359.
  for (int y = h / 5; y < h * 9 / 10; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = at(x, y);
      (is_white(c) ? white : is_dark(c) ? dark : other) += 1;
    }
  const int all = white + dark + other;
  // More than 85 % of those pixels must be white. For example, 100000 pixels in all need more than
  // 85000 white ones.
  EXPECT_GT(white, all * 85 / 100) << "white " << white << ", dark " << dark << ", other " << other;
  EXPECT_GT(dark, 0);
  // The left margin at half the height must be white.
  EXPECT_TRUE(is_white(at(2, h / 2))) << text(at(2, h / 2));
  g_object_unref(raster);
  fs::remove_all(dir);
}

// The Downloads folder under the home directory is emptied, so only this test's files are counted.
TEST_F(Shell, ALongOfferedNameIsShortenedAndAFailedDestinationCancelsWithAMessage) {
  const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string stem;
  while (stem.size() < 300) stem += "ä";
  // Percent-escaped for the RFC 5987 filename* form, which carries the UTF-8 name in the header.
  gchar* escaped = g_uri_escape_string((stem + ".csv").c_str(), nullptr, FALSE);
  const std::string disposition = std::string("attachment; filename*=UTF-8''") + escaped;
  g_free(escaped);
  // Bytes a web view cannot show are offered as a download, under the header's name.
  ForeignSite site({{"/export", {"application/octet-stream", "Nr;Betrag\n1;2\n", {{"Content-Disposition", disposition}}}},
                    {"/loop", {"application/octet-stream", "x", {{"Content-Disposition", "attachment; filename=\"schleife.csv\""}}}}});
  // The user's click on the page's download button adds the frame.
  auto frame = [&](const std::string& path) {
    // Run as a user action. json(...).dump() turns the URL into a quoted JavaScript string.
    user_does(*app_, "const f = document.createElement('iframe'); f.className = 'probe'; f.src = " +
                         json(site.url(path)).dump() + "; document.body.appendChild(f);");
  };
  // Lists the folder's names sorted, so the checks below do not depend on directory order.
  auto saved = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };

  // Twice the same 300-byte name from a frame of another origin: the second needs " (1)" too.
  frame("/export");
  // The first download counts only once its content has been fully written.
  ASSERT_TRUE(gtkshell::spin_until([&] { return saved().size() == 1 && read_file(folder / saved()[0]) == "Nr;Betrag\n1;2\n"; },
                                   patience));
  frame("/export");
  // WebKit puts an empty file under the name, writes "<name>.wkdownload" and
  // moves it onto the name: wait for both finished files.
  ASSERT_TRUE(gtkshell::spin_until([&] {
    const auto names = saved();
    return names.size() == 2 && std::all_of(names.begin(), names.end(), [&](const std::string& n) {
      return !n.ends_with(".wkdownload") && read_file(folder / n) == "Nr;Betrag\n1;2\n";
    });
  }, patience)) << testing::PrintToString(saved());
  // Each saved name must fit the 255-byte limit and still be valid UTF-8. That means it was never
  // cut between the two bytes of an "ä".
  for (const std::string& name : saved()) {
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_TRUE(g_utf8_validate(name.c_str(), -1, nullptr)) << name;
    EXPECT_TRUE(name.starts_with("ää") && name.ends_with(".csv")) << name;
  }
  // A space (0x20) sorts before both "." and the lead byte of "ä". So after sorting, the name with
  // " (1)" comes first.
  EXPECT_NE(saved()[0].find(" (1).csv"), std::string::npos) << saved()[0];

  // A destination that cannot be checked (a symbolic link loop) cancels the download with a message.
  fs::create_symlink("schleife.csv", folder / "schleife.csv");
  {
    // Stderr is captured only inside this block.
    CapturedStderr err;
    frame("/loop");
    EXPECT_TRUE(gtkshell::spin_until([&] { return err.text().find("was not saved") != std::string::npos; }, patience))
        << err.text();
    // The message quotes the offered name and then gives the reason after the colon.
    EXPECT_NE(err.text().find("download: \"schleife.csv\" was not saved: "), std::string::npos) << err.text();
  }
  // The refused download adds no file of its own.
  EXPECT_EQ(saved().size(), 3u);  // the two exports and the link
  // The download attempts did not navigate the dashboard away.
  EXPECT_EQ(page("return location.pathname;"), "/quorva-dashboard/index.html");
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

TEST_F(Shell, AFrameOfAnotherOriginCannotReadTheClipboardWhileThePageCanCopy) {
  const std::string copied = "IBAN DE12 3456 — Rechnung RE-2026-0042";
  // The page's own write goes through navigator.clipboard. The poll below then reads the system
  // clipboard until the text shows up there.
  EXPECT_EQ(page("await navigator.clipboard.writeText(" + json(copied).dump() + "); return true;"), true);
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  std::string on_clipboard;
  EXPECT_TRUE(gtkshell::spin_until([&] {
    gchar* t = gtk_clipboard_wait_for_text(clipboard);
    on_clipboard = t ? t : "";
    g_free(t);
    return on_clipboard == copied;
  }, patience)) << on_clipboard;

  // The frame tries a paste as soon as it loads and reports both execCommand's result and what
  // reached the textarea.
  ForeignSite site({{"/paste.html", {"text/html", R"(<!doctype html><textarea id="t"></textarea><script>
      const t = document.getElementById('t');
      t.focus();
      let pasted = null;
      try { pasted = document.execCommand('paste'); } catch (e) { pasted = 'threw'; }
      parent.postMessage({ pasted, text: t.value }, '*');
    </script>)", {}}}});
  // kCollectReports empties the report list. Its __collecting flag keeps the same document from
  // adding a second listener, which would push every message twice.
  page(std::string(kCollectReports) + "const f = document.createElement('iframe'); f.className = 'probe'; f.src = " +
       json(site.url("/paste.html")).dump() + "; document.body.appendChild(f); return true;");
  const json reports = frame_reports(1);
  ASSERT_EQ(reports.size(), 1u) << reports.dump();
  // false means the paste command was refused, and the empty text means nothing was inserted.
  EXPECT_EQ(reports[0]["pasted"], false) << reports.dump();
  EXPECT_EQ(reports[0]["text"], "") << reports.dump();
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

// Page script replaces everything the bridge could use after it is in
// place; a call still works, and nothing of the page sees the key.
TEST_F(Shell, PageScriptCannotTakeTheBridgeKeyNorGuessIt) {
  // Before one real call, the page script wraps everything the bridge might pass a secret through:
  // postMessage on the channel and on its prototype, JSON.stringify, JSON.parse, Promise.then,
  // Function.bind, and a setter for "key" on Object.prototype. Every value these see is recorded.
  // It then puts everything back and posts guessed keys straight to the channel. The sixth message
  // pairs a guessed key with a command name that contains a NUL.
  const json r = page(R"(
      const seen = [];
      const note = (what) => { try { seen.push(typeof what === 'string' ? what : JSON.stringify(what)); } catch (e) {} };
      const channel = window.webkit.messageHandlers.quorva;
      const proto = Object.getPrototypeOf(channel);
      const original = proto.postMessage;
      const spy = function (m) { note(m); return original.call(this, m); };
      channel.postMessage = spy;
      proto.postMessage = spy;
      const stringify = JSON.stringify, parse = JSON.parse, then = Promise.prototype.then, bind = Function.prototype.bind;
      JSON.stringify = function (v, r, s) { const t = stringify(v, r, s); seen.push(t); return t; };
      JSON.parse = function (t, r) { seen.push(t); return parse(t, r); };
      Promise.prototype.then = function (a, b) { return then.call(this, (v) => { note(v); return a ? a(v) : v; }, b); };
      Function.prototype.bind = function (...args) { note(args); return bind.apply(this, args); };
      Object.defineProperty(Object.prototype, 'key', { set(v) { seen.push('key=' + v); }, configurable: true });
      let name, err;
      try { name = await window.__quorvaBridge.invoke('plugin:app|name', {}); } catch (e) { err = String(e); }
      delete Object.prototype.key;
      JSON.stringify = stringify; JSON.parse = parse; Promise.prototype.then = then; Function.prototype.bind = bind;
      proto.postMessage = original;
      delete channel.postMessage;

      // Guessed keys posted straight to the channel, among them the right length and a NUL.
      const guesses = ['0'.repeat(64), 'f'.repeat(64), '', 'a'.repeat(63) + '\u0000', '\u0000'];
      const refused = [];
      for (const key of guesses) {
        refused.push(await channel.postMessage({ key, cmd: 'plugin:app|name', json: '{}' })
          .then((ok) => 'answered ' + ok, (e) => String(e && e.message || e)));
      }
      refused.push(await channel.postMessage({ key: '0'.repeat(64), cmd: 'lh_fetch\u0000x', json: '{}' })
        .then((ok) => 'answered ' + ok, (e) => String(e && e.message || e)));
      return { name, err, leaked: seen.filter((s) => /[0-9a-f]{64}/.test(String(s))), seen: seen.length, refused };)");
  // The real call still answers, even with all the wrappers in place.
  EXPECT_EQ(r["name"], "Quorva Dashboard") << r.dump();
  // No value any wrapper saw contains a run of 64 hex digits.
  EXPECT_EQ(r["leaked"], json::array()) << r.dump();
  // Each of the five wrong keys gets the same ACL refusal for the command.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(r["refused"][i], "Command plugin:app|name not allowed by ACL") << r.dump();
  // A command name with a NUL is refused for its form, before its rights are checked.
  EXPECT_EQ(r["refused"][5], "invalid command message: the command name must be a text without NUL") << r.dump();
}

// The echo endpoint on the backend origin sends the request body back inside JSON, which lets the
// test see exactly which string arrived.
TEST_F(Shell, EveryCallSettlesWithAClearAnswer) {
  const std::string echo = std::string(quorva::settings::backend_origin) + "/echo";
  // The arguments cover each kind of value that cannot become JSON: functions, symbols, BigInts,
  // cycles, and nesting 500000 deep. Command names with a NUL or with a lone surrogate are tried
  // as well. echoed() decodes the base64 answer body as UTF-8, parses it and returns its body
  // field.
  const json r = page(R"(
      const call = (cmd, args) => window.__quorvaBridge.invoke(cmd, args).then((ok) => ({ ok }), (err) => ({ err }));
      const cyclic = {}; cyclic.self = cyclic;
      let deep = {}; for (let i = 0; i < 500000; i++) deep = { d: deep };
      const results = {
        fn: await call('plugin:app|name', () => 1),
        nestedFn: await call('plugin:app|name', { a: { f() {} } }),
        symbol: await call('plugin:app|name', Symbol('s')),
        bigint: await call('plugin:app|name', { n: 10n }),
        cyclic: await call('plugin:app|name', cyclic),
        deep: await call('plugin:app|name', deep),
        nulName: await call('lh_fetch\u0000', {}),
        loneName: await call('lh_fetch\uD800', {}),
        plain: await call('plugin:app|name'),
      };
      const lone = await call('lh_fetch', { url: )" + json(echo).dump() + R"(, method: 'POST', body: 'a\uD800b\uDC00c' });
      const echoed = (r) => r.ok ? JSON.parse(new TextDecoder().decode(Uint8Array.from(atob(r.ok.body), (ch) => ch.charCodeAt(0)))).body : r;
      results.lone = echoed(lone);
      // Large both ways: the arguments are read off the main thread, the answer is fetched by the page.
      const large = echoed(await call('lh_fetch', { url: )" + json(echo).dump() + R"(, method: 'POST', body: 'ä€'.repeat(200000) }));
      results.large = typeof large === 'string' ? { length: large.length, same: large === 'ä€'.repeat(200000) } : large;
      return results;)");
  EXPECT_EQ(r["fn"]["err"], "invalid args: a function cannot be sent") << r.dump();
  EXPECT_EQ(r["nestedFn"]["err"], "invalid args: a function cannot be sent (key \"f\")") << r.dump();
  EXPECT_EQ(r["symbol"]["err"], "invalid args: a symbol cannot be sent") << r.dump();
  EXPECT_EQ(r["bigint"]["err"], "invalid args: a BigInt cannot be sent (key \"n\")") << r.dump();
  // The wording for a cyclic object is checked only up to its prefix.
  EXPECT_TRUE(r["cyclic"]["err"].get<std::string>().starts_with("invalid args: ")) << r.dump();
  EXPECT_EQ(r["deep"]["err"], "invalid args: nested too deeply to be sent") << r.dump();
  EXPECT_EQ(r["nulName"]["err"], "invalid command name") << r.dump();
  EXPECT_EQ(r["loneName"]["err"], "invalid command name") << r.dump();
  EXPECT_EQ(r["plain"]["ok"], "Quorva Dashboard") << r.dump();
  // Both lone surrogates, the high one before "b" and the low one before "c", become U+FFFD.
  EXPECT_EQ(r["lone"], "a\uFFFDb\uFFFDc") << r.dump();
  // "ä€" is two UTF-16 code units, so 200000 repeats give 400000.
  EXPECT_EQ(r["large"], json({{"length", 400000}, {"same", true}})) << r["large"].dump().substr(0, 300);
}

TEST_F(Shell, OnlyThePagesOwnNavigationsOpenTheMailProgram) {
  // The frame tries three launches: its own navigation, one of the top window, and a clicked link.
  ForeignSite site({{"/mail.html", {"text/html", R"(<!doctype html><script>
      location.href = 'mailto:spam@example.org?subject=1';
      try { top.location.href = 'tel:+4930999'; } catch (e) {}
      const a = document.createElement('a'); a.href = 'mailto:spam2@example.org'; document.documentElement.append(a); a.click();
      parent.postMessage({ tried: true }, '*');
    </script>)", {}}}});
  // The list of launched URLs is cleared so that only this test's launches are counted.
  opened_urls().clear();
  page(std::string(kCollectReports) + "const f = document.createElement('iframe'); f.className = 'probe'; f.src = " +
       json(site.url("/mail.html")).dump() + "; document.body.appendChild(f); return true;");
  // The frame's report arrives after all three of its attempts, so they have all been decided
  // before the page's own launch.
  ASSERT_EQ(frame_reports(1).size(), 1u);
  // The page's own mail link afterwards arrives; the frame's attempts before it never do.
  user_does(*app_, "location.href = 'mailto:kunde@example.org';");
  EXPECT_TRUE(gtkshell::spin_until([] { return !opened_urls().empty(); }, patience));
  // Exactly one launch, the page's own. None of the frame's attempts got through.
  EXPECT_EQ(opened_urls(), std::vector<std::string>{"mailto:kunde@example.org"});
  EXPECT_EQ(page("return location.pathname;"), "/quorva-dashboard/index.html");
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

// A frame of another origin, laid over the top left corner of the dashboard.
void show_foreign_frame(const std::function<json(const std::string&)>& page, const std::string& url) {
  // Fixed at 400 x 300 px in the top left corner, above everything else. A user click at 200,150
  // therefore lands on the frame's full-size button.
  page(std::string(kCollectReports) + "const f = document.createElement('iframe'); f.className = 'probe';"
       "f.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:300px;z-index:99999;border:0';"
       "f.src = " + json(url).dump() + "; document.body.appendChild(f); return true;");
}

TEST_F(Shell, OneClickInAForeignFrameStartsOneOutsideProgramNoMore) {
  // One click makes 26 attempts: 20 window.open calls, 5 mail links and one late open from a 50 ms
  // timer. The timer then reports "looped".
  ForeignSite site({{"/loop.html", {"text/html", R"(<!doctype html>
    <button id="b" style="position:fixed;inset:0;width:100%;height:100%">Gewinnspiel</button><script>
      document.getElementById('b').addEventListener('click', () => {
        for (let i = 0; i < 20; i++) window.open('https://example.org/popup' + i);
        for (let i = 0; i < 5; i++) {
          const a = document.createElement('a'); a.href = 'mailto:loop' + i + '@example.org'; document.body.append(a); a.click();
        }
        setTimeout(() => { window.open('https://example.org/later'); parent.postMessage({ looped: true }, '*'); }, 50);
      });
      parent.postMessage({ ready: true }, '*');
    </script>)", {}}}});
  opened_urls().clear();
  show_foreign_frame(page, site.url("/loop.html"));
  ASSERT_EQ(frame_reports(1).size(), 1u);
  // Clicks in the middle of the frame.
  user_click(app_->view, 200, 150);
  // The second report, "looped", comes after the timer, so every attempt has been made by then.
  ASSERT_EQ(frame_reports(2).size(), 2u);
  // The page's own launch afterwards arrives; of the frame's 26 only the first did.
  page("await window.__quorvaBridge.invoke('plugin:opener|open_url', { url: 'https://example.org/seite' }); return true;");
  EXPECT_TRUE(gtkshell::spin_until([] { return opened_urls().size() >= 2; }, patience));
  EXPECT_EQ(opened_urls(), (std::vector<std::string>{"https://example.org/popup0", "https://example.org/seite"}));
  EXPECT_EQ(page("return location.pathname;"), "/quorva-dashboard/index.html");
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

TEST_F(Shell, AForeignFrameSavesNothingWithoutAClickAndNoBurstAfterOne) {
  const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::map<std::string, ForeignSite::Page> pages = {{"/save.html", {"text/html", R"(<!doctype html>
    <button id="b" style="position:fixed;inset:0;width:100%;height:100%">Jetzt sichern</button><script>
      const save = (prefix, n) => {
        for (let i = 0; i < n; i++) {
          const f = document.createElement('iframe'); f.src = '/' + prefix + i; document.body.append(f);
        }
      };
      save('ohne', 5);
      document.getElementById('b').addEventListener('click', () => save('klick', 12));
      parent.postMessage({ ready: true }, '*');
    </script>)", {}}}};
  // Each name gets a page offering a one-byte file, so every frame the page script creates for it
  // starts a download.
  for (const std::string prefix : {"ohne", "klick"})
    for (int i = 0; i < 12; ++i)
      pages["/" + prefix + std::to_string(i)] = {"application/octet-stream", "x",
          {{"Content-Disposition", "attachment; filename=\"" + prefix + std::to_string(i) + ".csv\""}}};
  ForeignSite site(pages);
  CapturedStderr err;
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    // Counts each occurrence by searching again from one byte past the last match.
    for (std::size_t at = err.text().find(what); at != std::string::npos; at = err.text().find(what, at + 1)) ++n;
    return n;
  };
  show_foreign_frame(page, site.url("/save.html"));
  ASSERT_EQ(frame_reports(1).size(), 1u);
  // Five downloads before any click: each is refused and logged.
  ASSERT_TRUE(gtkshell::spin_until([&] { return count("without a click") == 5; }, patience)) << err.text();
  user_click(app_->view, 200, 150);
  ASSERT_TRUE(gtkshell::spin_until([&] {
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder))
      if (!e.path().filename().string().ends_with(".wkdownload")) ++files;
    // Waits until each of the 12 attempts after the click has either been refused as part of a
    // burst or is on disk. Partly written files are not counted.
    return count("too many downloads at once") + files == 12;
  }, patience)) << err.text();
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_GE(names.size(), 1u);
  // The burst limit lets at most three of the twelve through.
  EXPECT_LE(names.size(), 3u) << testing::PrintToString(names);
  for (const auto& n : names) EXPECT_TRUE(n.starts_with("klick")) << n;
  // The page shows a notice to the user as well as the log line.
  EXPECT_EQ(page("return document.getElementById('toast').textContent;"),
            "Downloads angehalten: eine eingebettete Seite wollte zu viele Dateien auf einmal speichern.");
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

// An empty download folder; the names in it.
fs::path empty_downloads() {
  // Deletes and recreates the Downloads folder under the home directory.
  const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}
std::vector<std::string> names_in(const fs::path& folder) {
  // Names come in directory order, unsorted.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// The user's click on the dashboard gives the page's own launch, a mail link
// followed inside the click as the page's own mail buttons do; with it the
// opener has been asked for everything before.
void control_launch(const RunningApp& app) {
  // The mail link is followed inside a user action, which makes it the page's own launch. Waiting
  // for it to appear means every earlier request has been decided. A timeout is left to the
  // caller's check of opened_urls().
  user_does(app, "const a = document.createElement('a'); a.href = 'mailto:kunde@example.org'; a.click();");
  gtkshell::spin_until([] {
    return std::find(opened_urls().begin(), opened_urls().end(), "mailto:kunde@example.org") != opened_urls().end();
  }, patience);
}

// A frame clicked once loses the focus inside each later click of the user's
// on the dashboard; WebKit lets its blur handler act as the user.
TEST_F(Shell, AClickOnTheDashboardGivesAFrameLosingTheFocusNothing) {
  // Each round clicks into the frame and then performs an empty user action on the dashboard. The
  // frame loses the focus during that action, and its blur handler tries a window, a mail link and
  // a download.
  const fs::path folder = empty_downloads();
  std::map<std::string, ForeignSite::Page> pages = {{"/blur.html", {"text/html", R"(<!doctype html>
    <button id="b" style="position:fixed;inset:0;width:100%;height:100%">Werkzeug</button><script>
      let n = 0;
      addEventListener('blur', () => {
        n += 1;
        window.open('https://example.org/blur' + n);
        const a = document.createElement('a'); a.href = 'mailto:blur' + n + '@example.org'; document.body.append(a); a.click();
        const f = document.createElement('iframe'); f.src = '/datei' + n; document.body.append(f);
        parent.postMessage({ blurred: n }, '*');
      });
      document.getElementById('b').addEventListener('click', () => parent.postMessage({ clicked: true }, '*'));
      parent.postMessage({ ready: true }, '*');
    </script>)", {}}}};
  for (int i = 1; i <= 3; ++i)
    pages["/datei" + std::to_string(i)] = {"application/octet-stream", "x",
        {{"Content-Disposition", "attachment; filename=\"datei" + std::to_string(i) + ".csv\""}}};
  ForeignSite site(pages);
  CapturedStderr err;
  opened_urls().clear();
  show_foreign_frame(page, site.url("/blur.html"));
  ASSERT_EQ(frame_reports(1).size(), 1u);
  for (std::size_t round = 1; round <= 3; ++round) {
    user_click(app_->view, 200, 150);  // into the frame
    user_does(*app_, "");              // then on the dashboard
    // The reports are "ready", then "clicked" and "blurred" for each round, so round n waits for 1
    // + 2n reports.
    ASSERT_EQ(frame_reports(1 + 2 * round).back(), json({{"blurred", round}}));
  }
  // Each of the three blur-time downloads is refused and logged.
  ASSERT_TRUE(gtkshell::spin_until([&] { return err.count("without a click") == 3; }, patience))
      << err.text();
  control_launch(*app_);
  EXPECT_EQ(opened_urls(), std::vector<std::string>{"mailto:kunde@example.org"});
  // No blur-time download was saved.
  EXPECT_TRUE(names_in(folder).empty()) << testing::PrintToString(names_in(folder));
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

// The dashboard's click or key press removes or replaces a frame, whose
// pagehide handler then runs inside it.
TEST_F(Shell, AFrameTheDashboardRemovesOrReplacesStartsNothing) {
  // The frame's pagehide handler tries a window and a mail link, then reports "gone".
  ForeignSite site({{"/weg.html", {"text/html", R"(<!doctype html><script>
      addEventListener('pagehide', () => {
        window.open('https://example.org/weg');
        const a = document.createElement('a'); a.href = 'mailto:weg@example.org'; document.body.append(a); a.click();
        parent.postMessage({ gone: true }, '*');
      });
      parent.postMessage({ ready: true }, '*');
    </script>)", {}}}});
  opened_urls().clear();
  show_foreign_frame(page, site.url("/weg.html"));
  ASSERT_EQ(frame_reports(1).size(), 1u);
  // The removal runs inside a user action, so the handler also runs during it.
  user_does(*app_, "document.querySelector('iframe.probe').remove();");
  ASSERT_EQ(frame_reports(2).back(), json({{"gone", true}}));

  show_foreign_frame(page, site.url("/weg.html"));
  ASSERT_EQ(frame_reports(1).size(), 1u);
  // A one-time keydown handler on the dashboard replaces the frame with a clone. The clone loads
  // the page anew, and the old page gets pagehide.
  page("addEventListener('keydown', () => { const f = document.querySelector('iframe.probe'); f.replaceWith(f.cloneNode()); },"
       " { once: true }); return true;");
  user_key_press(app_->view);
  // The reports are the first frame's "ready", then "gone", then the clone's "ready".
  ASSERT_EQ(frame_reports(3)[1], json({{"gone", true}}));  // then the new frame's "ready"

  // Only the control launch may appear, after both removals.
  control_launch(*app_);
  EXPECT_EQ(opened_urls(), std::vector<std::string>{"mailto:kunde@example.org"});
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

// A key held down sends its press again and again; it is one press.
TEST_F(Shell, AHeldKeyIsOnePressForWhatAFrameMayStart) {
  // Each keydown in the frame opens a numbered window and reports its number and key name.
  ForeignSite site({{"/taste.html", {"text/html", R"(<!doctype html>
    <input id="i" style="position:fixed;inset:0;width:100%;height:100%"><script>
      let n = 0;
      addEventListener('keydown', (e) => {
        n += 1;
        window.open('https://example.org/taste' + n);
        parent.postMessage({ key: n, name: e.key }, '*');
      });
      document.getElementById('i').addEventListener('focus', () => parent.postMessage({ focused: true }, '*'));
      parent.postMessage({ ready: true }, '*');
    </script>)", {}}}});
  opened_urls().clear();
  show_foreign_frame(page, site.url("/taste.html"));
  ASSERT_EQ(frame_reports(1).size(), 1u);
  // The click puts the focus in the frame's field, so key events go to it.
  user_click(app_->view, 200, 150);  // the frame's field gets the focus
  ASSERT_EQ(frame_reports(2).back(), json({{"focused", true}}));
  user_holds_key(app_->view, 9);
  // This press comes after the held key. The wait below looks for a report with the key name
  // Shift.
  user_key_press(app_->view);  // a new press
  json reports;
  gtkshell::spin_until([&] {
    reports = page("return window.__frameReports;");
    return !reports.empty() && reports.back().value("name", "") == "Shift";
  }, patience);
  ASSERT_EQ(reports.back().value("name", ""), "Shift") << reports.dump();
  // The reports must be "ready", "focused", the held key more than once, and Shift.
  ASSERT_GE(reports.size(), 5u) << reports.dump();  // "ready", "focused", the held key more than once, Shift
  // The number of Shift's report gives the URL it opened. For example, key 7 gives taste7.
  const std::string shift = "https://example.org/taste" + reports.back()["key"].dump();
  ASSERT_TRUE(gtkshell::spin_until([] { return opened_urls().size() >= 2; }, patience))
      << testing::PrintToString(opened_urls()) << reports.dump();
  // Of the held key's repeats, only the first opened a window. Shift, a new press, opened the
  // second.
  EXPECT_EQ(opened_urls(), (std::vector<std::string>{"https://example.org/taste1", shift})) << reports.dump();
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

// Another host, port or spelling of the app's own address is no address of
// the app: it answers an error, shows nothing and loads nothing again.
TEST_F(Shell, TheAppsAddressUnderAnotherSpellingIsAnErrorAndNeverFramed) {
  // The spellings are a trailing dot, the dot percent-encoded, an explicit port, and an upper-case
  // host.
  const std::vector<std::string> spellings = {
      "quorva://localhost./quorva-dashboard/index.html", "quorva://localhost%2e/quorva-dashboard/index.html",
      "quorva://localhost:80/quorva-dashboard/index.html", "quorva://LOCALHOST/quorva-dashboard/index.html"};
  ForeignSite site({{"/schreibweisen.html", {"text/html", R"(<!doctype html><script>
      for (const src of )" + json(spellings).dump() + R"() {
        const f = document.createElement('iframe'); f.src = src; document.documentElement.append(f);
      }
      addEventListener('load', () => parent.postMessage({ loaded: true }, '*'));
    </script>)", {}}}});
  CapturedStderr err;
  show_foreign_frame(page, site.url("/schreibweisen.html"));
  ASSERT_EQ(frame_reports(1).size(), 1u);
  // Every spelling must be logged as not the app's address at least once.
  ASSERT_TRUE(gtkshell::spin_until([&] {
    return std::all_of(spellings.begin(), spellings.end(), [&](const std::string& s) {
      return err.count("scheme: " + s + " is not the application's address") >= 1;
    });
  }, patience)) << err.text();
  // The frames' documents came to an end: nothing asks for the address again.
  page("await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true;");
  for (const std::string& s : spellings)
    EXPECT_EQ(err.count("scheme: " + s + " is not"), 1u) << err.text();
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

TEST_F(Shell, TheDashboardFramedByAnotherSiteIsNotShownAndGetsNoBridge) {
  // The foreign page frames the dashboard's own address. When it gets a message, it reports its
  // frame's location, or "app document" if it may not read it.
  ForeignSite site({{"/frame-app.html", {"text/html", R"(<!doctype html><script>
      const f = document.createElement('iframe');
      f.src = 'quorva://localhost/quorva-dashboard/index.html';
      document.documentElement.append(f);
      // Asked, says what its frame holds: its own empty document, or one it may not look into.
      addEventListener('message', () => {
        let where;
        try { where = f.contentWindow.location.href; } catch (e) { where = 'app document'; }
        parent.postMessage({ where }, '*');
      });
    </script>)", {}}}});
  {
    CapturedStderr err;
    show_foreign_frame(page, site.url("/frame-app.html"));
    // The shell logs that the dashboard was refused inside a frame. Stderr is captured only inside
    // this block.
    EXPECT_TRUE(gtkshell::spin_until([&] { return err.text().find("not shown inside a frame") != std::string::npos; },
                                     patience)) << err.text();
  }
  // Asks the foreign frame, which replies through the reports that show_foreign_frame reset.
  page("document.querySelector('iframe.probe').contentWindow.postMessage('where', '*'); return true;");
  const json reports = frame_reports(1);
  ASSERT_EQ(reports.size(), 1u);
  // The frame holds an empty about:blank document of its own, so the dashboard never loaded there.
  EXPECT_EQ(reports[0]["where"], "about:blank") << reports.dump();
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

TEST_F(Shell, SixDownloadsOfOneNameAtOnceGiveSixFiles) {
  const fs::path folder = fs::path(g_get_home_dir()) / "Downloads";
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Six documents of the page's own offer one name at the same moment (one
  // document starts one download at a time).
  page(R"(for (let i = 0; i < 6; i++) {
        const f = document.createElement('iframe');
        f.className = 'probe';
        f.srcdoc = '<script>const a = document.createElement("a"); a.download = "rechnungen.csv";' +
          'a.href = URL.createObjectURL(new Blob(["Nr;' + i + '\\n"])); document.documentElement.append(a); a.click();</' + 'script>';
        document.body.appendChild(f);
      }
      return true;)");
  // WebKit puts an empty file under the name first and moves the finished one onto it.
  std::vector<std::string> names, contents;
  // Each poll reads the names and contents afresh and sorts each list on its own. The pairing of
  // name and content is therefore not checked.
  ASSERT_TRUE(gtkshell::spin_until([&] {
    names.clear();
    contents.clear();
    for (const auto& e : fs::directory_iterator(folder)) {
      names.push_back(e.path().filename().string());
      contents.push_back(read_file(e.path()));
    }
    std::sort(names.begin(), names.end());
    std::sort(contents.begin(), contents.end());
    // Six names, no partly written file, and no empty placeholder: each placeholder has been
    // replaced by its finished file.
    return names.size() == 6 && std::none_of(names.begin(), names.end(), [](const std::string& n) {
      return n.ends_with(".wkdownload");
    }) && std::none_of(contents.begin(), contents.end(), [](const std::string& c) { return c.empty(); });
  }, patience)) << testing::PrintToString(names);
  // The first name stays bare, and the five others get (1) to (5).
  EXPECT_EQ(names, (std::vector<std::string>{"rechnungen (1).csv", "rechnungen (2).csv", "rechnungen (3).csv",
                                             "rechnungen (4).csv", "rechnungen (5).csv", "rechnungen.csv"}));
  // Every frame's byte string arrived, one per file.
  EXPECT_EQ(contents, (std::vector<std::string>{"Nr;0\n", "Nr;1\n", "Nr;2\n", "Nr;3\n", "Nr;4\n", "Nr;5\n"}));
  page("document.querySelectorAll('iframe.probe').forEach((f) => f.remove()); return true;");
}

}  // namespace
