/*
 * Tests PageWork, which tracks the page's running work by numeric id and label, and
 * lost_on_restart, which turns the listed labels into a German sentence. A note with an id and a
 * non-empty string label begins work; a note with only the id, or a null label, ends it. labels()
 * lists each label once, in the order it was first begun, for as long as some work under it runs.
 * A note of any other shape is refused with an error and changes nothing, and the list never grows
 * past PageWork::most.
 */
#include <gtest/gtest.h>

#include "shell/page_work.hpp"

using nlohmann::json;
using quorva::shell::lost_on_restart;
using quorva::shell::PageWork;

TEST(PageWork, WorkIsNamedFromItsBeginningToItsEnd) {
  PageWork work;
  ASSERT_TRUE(work.note(json::parse(R"({"id": 1, "label": "der Import des Kontoauszugs"})")));
  ASSERT_TRUE(work.note(json::parse(R"({"id": 2, "label": "der Import der Rechnungsliste"})")));
  // Two files of the same kind at once are one thing to lose.
  ASSERT_TRUE(work.note(json::parse(R"({"id": 3, "label": "der Import des Kontoauszugs"})")));
  EXPECT_EQ(work.labels(), (std::vector<std::string>{"der Import des Kontoauszugs", "der Import der Rechnungsliste"}));
  // Ending id 1 keeps its label listed, because id 3 still runs under the same label; ending id 2
  // through a null label removes its label entirely.
  ASSERT_TRUE(work.note(json::parse(R"({"id": 1})")));
  ASSERT_TRUE(work.note(json::parse(R"({"id": 2, "label": null})")));
  EXPECT_EQ(work.labels(), std::vector<std::string>{"der Import des Kontoauszugs"});
  ASSERT_TRUE(work.note(json::parse(R"({"id": 3})")));
  // Ending an id that is no longer running is accepted and changes nothing.
  ASSERT_TRUE(work.note(json::parse(R"({"id": 3})")));  // an end said twice, or of work never begun
  EXPECT_TRUE(work.labels().empty());

  ASSERT_TRUE(work.note(json::parse(R"({"id": 4, "label": "der Import des Kontoauszugs"})")));
  // clear() drops all running work at once, whatever its ids.
  work.clear();
  EXPECT_TRUE(work.labels().empty());
}

TEST(PageWork, ANoteOfAnotherShapeIsRefusedAndChangesNothing) {
  PageWork work;
  ASSERT_TRUE(work.note(json::parse(R"({"id": 7, "label": "der Import des Kontoauszugs"})")));
  for (const char* bad : {R"(null)", R"([7])", R"({})", R"({"label": "x"})", R"({"id": -1, "label": "x"})",
                          R"({"id": 1.5, "label": "x"})", R"({"id": "7"})", R"({"id": 8, "label": ""})",
                          R"({"id": 8, "label": 5})", R"({"id": 7, "label": "noch einmal"})"}) {
    const auto r = work.note(json::parse(bad));
    EXPECT_FALSE(r) << bad;
    // Each refusal carries an error with this prefix, and afterwards only id 7's label is still
    // listed.
    EXPECT_TRUE(r.error().starts_with("invalid args: ")) << r.error();
  }
  EXPECT_EQ(work.labels(), std::vector<std::string>{"der Import des Kontoauszugs"});
}

TEST(PageWork, APageThatNeverEndsItsWorkDoesNotGrowTheList) {
  PageWork work;
  // Ten times `most` ids begin and none ever ends.
  for (unsigned id = 0; id < 10 * PageWork::most; ++id)
    ASSERT_TRUE(work.note(json{{"id", id}, {"label", "Arbeit " + std::to_string(id)}}));
  EXPECT_EQ(work.labels().size(), PageWork::most);
  // Notes past the cap still succeed, but only the first `most` labels stay listed, so the last
  // one shown is id most - 1.
  EXPECT_EQ(work.labels().back(), "Arbeit " + std::to_string(PageWork::most - 1));
}

TEST(PageWork, TheSentenceNamesEachLossWithItsVerb) {
  EXPECT_EQ(lost_on_restart({}), "");
  EXPECT_EQ(lost_on_restart({"der Import des Kontoauszugs"}),
            "Bei einem Neustart geht der Import des Kontoauszugs verloren.");
  EXPECT_EQ(lost_on_restart({"der Import des Kontoauszugs", "die Sicherung"}),
            "Bei einem Neustart gehen der Import des Kontoauszugs und die Sicherung verloren.");
  // One label takes the singular "geht" and more take "gehen"; two are joined by "und", three or
  // more get commas before the final "und", and no labels give an empty string.
  EXPECT_EQ(lost_on_restart({"A", "B", "C"}), "Bei einem Neustart gehen A, B und C verloren.");
}
