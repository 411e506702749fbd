// The printed invoice from the real window: printed to PDF through the
// preview's button at the window's large and small size, read back with
// poppler's pdftotext, the footer must close every page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"
#include "window/print_to_pdf.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;
namespace gtkshell = quorva::shell::gtk;

namespace {

struct Word {
  double top, bottom;
  std::string text;
};

struct Page {
  double height;
  std::vector<Word> words;
};

// The words of each page with their place (points from the page's top), as pdftotext -bbox gives them.
std::vector<Page> read_pages(const fs::path& pdf) {
  const fs::path out = pdf.string() + ".html";
  EXPECT_EQ(system(("pdftotext -q -bbox '" + pdf.string() + "' '" + out.string() + "'").c_str()), 0);
  const std::string html = read_file(out);
  std::vector<Page> pages;
  static const std::regex tag(
      R"re(<page width="[\d.]+" height="([\d.]+)">|<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator m(html.begin(), html.end(), tag), end; m != end; ++m) {
    if ((*m)[1].matched) pages.push_back({std::stod((*m)[1]), {}});
    else if (!pages.empty()) pages.back().words.push_back({std::stod((*m)[2]), std::stod((*m)[3]), (*m)[4]});
  }
  return pages;
}

// An invoice with `items` lines.
std::string invoice(int items) {
  json lines = json::array();
  for (int i = 1; i <= items; ++i) lines.push_back({{"desc", "Leistung " + std::to_string(i)}, {"qty", 0.5}, {"price", 100 + i}});
  return json({{"id", "inv-print"}, {"number", "RE-2026-0077"}, {"customer", "Müller & Söhne"}, {"email", "kunde@example.org"},
               {"date", "2026-03-02"}, {"due", "2026-03-16"}, {"status", "open"}, {"category", "Sonstiges"},
               {"items", lines}, {"note", "Danke für den Auftrag."}})
      .dump();
}

class InvoicePrint : public AppSuite {
 protected:
  static void SetUpTestSuite() {
    AppSuite::SetUpTestSuite();
    page("Object.assign(S.company, { name: 'Velmora Studio', street: 'Hafenweg 3', city: '20457 Hamburg',"
         " email: 'buero@velmora.example', tax: '12/345/67890', iban: 'DE02120300000000202051' }); return true;");
  }

  // The invoice printed from its preview, page by page.
  static std::vector<Page> print(int items, const std::string& name) {
    page("document.querySelectorAll('.invpreview').forEach((o) => o.remove());"
         "openPDF(" + invoice(items) + ");"
         "const f = document.querySelector('.invpreview iframe');"
         "await new Promise((done) => { if (f.contentDocument && f.contentDocument.readyState === 'complete' &&"
         "  f.contentDocument.querySelector('.content')) done(); else f.addEventListener('load', done, { once: true }); });"
         "return true;");
    const fs::path dir = fs::temp_directory_path() / ("quorva-invoice-print-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const PrintedPdf printed = print_to_pdf(app_->view, dir / (name + ".pdf"), [] {
      page("document.querySelector('.invpreview .btn.primary').click(); return true;");
    });
    page("document.querySelectorAll('.invpreview').forEach((o) => o.remove()); return true;");
    EXPECT_EQ(printed.failure, "");
    if (printed.file.empty()) return {};
    if (const char* keep = getenv("QUORVA_SHOT_DIR")) fs::copy_file(printed.file, fs::path(keep) / (name + ".pdf"),
                                                                   fs::copy_options::overwrite_existing);
    std::vector<Page> pages = read_pages(printed.file);
    fs::remove_all(dir);
    return pages;
  }
};

// Each page ends with the footer: its line is the lowest on the page, in the
// page's last tenth (above it only the print dialog's margin), and nothing
// else reaches down into it. Its tax number is one word, whatever the font's spacing.
void expect_footer_closes_each_page(const std::vector<Page>& pages, const std::string& what) {
  for (std::size_t n = 0; n < pages.size(); ++n) {
    const Page& p = pages[n];
    const auto foot = std::find_if(p.words.begin(), p.words.end(),
                                   [](const Word& w) { return w.text == "12/345/67890"; });
    ASSERT_NE(foot, p.words.end()) << what << ": no footer on page " << n + 1;
    EXPECT_GT(foot->bottom, p.height * 0.9) << what << ", page " << n + 1 << " of height " << p.height;
    for (const Word& w : p.words) {
      EXPECT_EQ(w.text.find("№"), std::string::npos) << what << ": \"Nr.\" drawn as a ligature";
      if (w.top >= foot->top - 1) continue;  // the footer's own line
      EXPECT_LT(w.bottom, foot->top - 8) << what << ", page " << n + 1 << ": \"" << w.text << "\" runs into the footer";
    }
  }
}

TEST_F(InvoicePrint, TheFooterClosesEveryPrintedPageAtBothWindowSizes) {
  for (auto [width, height] : {std::pair{1440, 900}, std::pair{960, 600}}) {
    ASSERT_TRUE(size_window(*app_, width, height));
    const std::string size = std::to_string(width) + "x" + std::to_string(height);

    const std::vector<Page> one = print(3, "invoice-1-page-" + size);
    ASSERT_EQ(one.size(), 1u) << size;
    expect_footer_closes_each_page(one, "short invoice at " + size);

    const std::vector<Page> two = print(40, "invoice-2-pages-" + size);
    ASSERT_EQ(two.size(), 2u) << size;
    expect_footer_closes_each_page(two, "long invoice at " + size);
    // The lines run on over the break under the table's head again, none
    // lost or doubled (40 lines and two heads), and the totals follow them.
    auto count = [](const Page& p, const std::string& word) {
      return std::count_if(p.words.begin(), p.words.end(), [&](const Word& w) { return w.text == word; });
    };
    EXPECT_EQ(count(two[0], "Menge"), 1) << size;
    EXPECT_EQ(count(two[1], "Menge"), 1) << size;
    EXPECT_EQ(count(two[0], "Leistung") + count(two[1], "Leistung"), 42) << size;
    EXPECT_EQ(count(two[1], "Gesamt"), 1) << size;
  }
}

// Printing from the preview as a user who keeps the dialog's suggestion:
// the invoice's number as the name, in the documents folder, and a second
// print beside the first, never over it.
TEST_F(InvoicePrint, ThePrintDialogSuggestsTheInvoicesNumberInTheDocumentsFolder) {
  const fs::path documents = fs::path(g_get_home_dir()) / "Dokumente";
  fs::create_directories(g_get_user_config_dir());
  std::ofstream(fs::path(g_get_user_config_dir()) / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  g_reload_user_special_dirs_cache();
  page("document.getElementById('welcome')?.remove(); return true;");  // the first start's greeting
  const std::string number = "RE-2026-0968";
  std::vector<fs::path> printed;
  for (int round = 0; round < 2; ++round) {
    page("document.querySelectorAll('.invpreview').forEach((o) => o.remove());"
         "openPDF(Object.assign(" + invoice(2) + ", { number: " + json(number).dump() + " }));"
         "const f = document.querySelector('.invpreview iframe');"
         "await new Promise((done) => { if (f.contentDocument && f.contentDocument.readyState === 'complete' &&"
         "  f.contentDocument.querySelector('.content')) done(); else f.addEventListener('load', done, { once: true }); });"
         "return true;");
    const PrintedPdf pdf = print_to_suggested_file(app_->view, [] { user_click_on(*app_, ".invpreview .btn.primary"); });
    page("document.querySelectorAll('.invpreview').forEach((o) => o.remove()); return true;");
    ASSERT_EQ(pdf.failure, "") << "round " << round;
    printed.push_back(pdf.file);
  }
  EXPECT_EQ(printed, (std::vector<fs::path>{documents / (number + ".pdf"), documents / (number + " (1).pdf")}));
  const std::string words = (documents / "erste.txt").string();
  ASSERT_EQ(system(("pdftotext -q '" + printed[0].string() + "' '" + words + "'").c_str()), 0);
  EXPECT_NE(read_file(words).find(number), std::string::npos);
}

}  // namespace
