// The news view in the real window: "/api/news" goes from the page through the
// integration script and lh_fetch to the local HTTPS backend, and the view fills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;

namespace {

// Reads the same document the test backend serves for /api/news, under QUORVA_SOURCE_DIR when it
// is set; a file that cannot be read leaves the text empty, on which json::parse throws and the
// test fails.
json backend_news() {
  const char* env = std::getenv("QUORVA_SOURCE_DIR");
  std::ifstream in(std::string(env ? env : QUORVA_SOURCE_DIR_DEFAULT) + "/tests/support/backend-files/api/news");
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

}  // namespace

TEST(NewsWindow, TheFeedComesThroughTheBridgeFromTheBackendAndFillsTheView) {
  const json doc = backend_news();
  HttpsBackend backend;
  RunningApp app = start_app(backend.options());

  // Awaiting loadNews lets NEWS_STATE settle before anything is read; newsStrip's markup goes into
  // a detached div, so its titles can be read without being shown.
  const json r = eval(app, R"(
      location.hash = '#news';
      await loadNews();
      const texts = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent);
      const strip = document.createElement('div');
      strip.innerHTML = newsStrip();
      return {
        state: NEWS_STATE, bridge: typeof window.__quorvaBridge.invoke,
        top: document.querySelector('#main .ntop h3')?.textContent ?? null,
        cards: texts('#main .ncard h3'), videos: texts('#main .vid b').length, sources: texts('#main .srcrow').length,
        alle: document.querySelector('#main [data-ntab="alle"] span').textContent,
        strip: [...strip.querySelectorAll('.ni b')].map((e) => e.textContent),
        cached: JSON.parse(localStorage.getItem('quorva-dashboard.v1.news')).at,
      };)");
  ASSERT_EQ(r["state"], "ok") << r.dump();
  EXPECT_EQ(r["bridge"], "function");

  // Splits the backend's items in feed order: cat "yt" counts as a video, and every other item is
  // an article. With 5 articles and 8 videos, the view should show the first article as the top
  // story, the other 4 as cards, "5" on the all tab, 6 videos and the first 3 titles in the strip.
  std::vector<std::string> articles;
  size_t videos = 0;
  for (const auto& item : doc["items"]) {
    if (item["cat"] == "yt") ++videos;
    else articles.push_back(item["title"]);
  }
  ASSERT_GE(articles.size(), 4u);
  EXPECT_EQ(r["top"], articles[0]);
  EXPECT_EQ(r["cards"], json(std::vector<std::string>(articles.begin() + 1, articles.end())));
  EXPECT_EQ(r["alle"], std::to_string(articles.size()));
  EXPECT_EQ(r["videos"], std::min<size_t>(videos, 6));
  EXPECT_EQ(r["sources"], doc["sources"].size());
  EXPECT_EQ(r["strip"], json(std::vector<std::string>(articles.begin(), articles.begin() + 3)));
  EXPECT_EQ(r["cached"], doc["at"]);
}
