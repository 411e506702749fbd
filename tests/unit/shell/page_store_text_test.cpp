// The state file's bytes as text: what is read, what is refused and kept
// aside instead, and the page's strings with lone surrogates kept whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gtk/page_store_text.hpp"

using quorva::page_store::append_ascii_json;
using quorva::page_store::ascii_json_size;
using quorva::page_store::to_stored_text;
using quorva::page_store::wtf8_from_units;

// Each case gives raw bytes, whether to_stored_text should accept them, and the text it must leave
// in its argument.
TEST(PageStoreText, StoredBytesAreReadOnlyWhereTheEncodingIsCertain) {
  struct Case {
    const char* what;
    std::string bytes;
    bool read;
    std::string text;  // when read
  };
  const std::vector<Case> cases = {
      {"UTF-8", "{\"n\":\"M\xc3\xbcller \xf0\x9f\x9a\x80\"}", true, "{\"n\":\"M\xc3\xbcller \xf0\x9f\x9a\x80\"}"},
      {"UTF-8 with a byte-order mark", "\xef\xbb\xbf{}", true, "{}"},
      {"UTF-16LE with a pair", std::string("\xff\xfe{\0\x3d\xd8\x80\xde}\0", 10), true, "{\xf0\x9f\x9a\x80}"},
      {"UTF-16BE", std::string("\xfe\xff\0{\0\xfc\0}", 8), true, "{\xc3\xbc}"},
      {"empty", "", true, ""},
      {"Latin-1", "{\"n\":\"M\xfcller\"}", false, ""},
      {"CESU-8 surrogates", "\xed\xa0\xbd\xed\xb8\x80", false, ""},
      {"an overlong slash", "\xc0\xaf", false, ""},
      {"cut in a character", "M\xc3", false, ""},
      {"UTF-16 with a byte left over", std::string("\xff\xfe{\0}", 5), false, ""},
      {"UTF-16 with a lone surrogate", std::string("\xff\xfe\x3d\xd8{\0", 6), false, ""},
  };
  for (const Case& c : cases) {
    // to_stored_text rewrites its argument in place, so each case works on a copy and keeps its
    // own bytes for the message and the comparison.
    std::string bytes = c.bytes;
    EXPECT_EQ(to_stored_text(bytes), c.read) << c.what;
    // Accepted bytes must become the expected UTF-8, with any byte-order mark dropped and UTF-16
    // converted; refused bytes must come back unchanged.
    EXPECT_EQ(bytes, c.read ? c.text : c.bytes) << c.what << ": refused bytes stay as they were";
  }
}

TEST(PageStoreText, ALoneSurrogateIsKeptWholeAndWrittenAsItsEscape) {
  // A lone high surrogate, a proper pair and a lone low surrogate, so all three ways a unit can
  // stand are covered.
  const std::vector<std::uint16_t> units = {'M', 0xd800, 'x', 0xd83d, 0xde80, 0xdc00};
  const std::string wtf8 = wtf8_from_units(units.data(), units.size());
  // The pair joins into one four-byte sequence, while each lone surrogate is encoded by itself in
  // three bytes instead of being dropped or replaced.
  EXPECT_EQ(wtf8, "M\xed\xa0\x80x\xf0\x9f\x9a\x80\xed\xb0\x80");
  std::string ascii;
  ASSERT_TRUE(append_ascii_json(wtf8, ascii));
  EXPECT_EQ(ascii, "M\\ud800x\\ud83d\\ude80\\udc00");
  // ascii_json_size must predict the exact output length: 1 + 6 + 1 + 6 + 6 + 6 = 26 characters
  // here.
  EXPECT_EQ(ascii_json_size(wtf8), ascii.size());
}
