#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "proxy/json_text.hpp"
#include "proxy/reply.hpp"

namespace quorva::proxy {
namespace {

TEST(ReplyJson, CompactWithKeysInOrder) {
  ProxyReply reply;
  reply.status = 404;
  reply.headers.emplace("content-type", "text/plain");
  reply.body = "A";
  EXPECT_EQ(write_reply_json(reply),
            R"({"status":404,"headers":{"content-type":"text/plain"},"body":"QQ=="})");

  ProxyReply empty;
  empty.status = 204;
  EXPECT_EQ(write_reply_json(empty), R"({"status":204,"headers":{},"body":""})");
}

TEST(ReplyJson, HeaderTextsAreEscapedAndReadBackUnchanged) {
  ProxyReply reply;
  reply.status = 200;
  reply.headers.emplace("x-quote", R"(say "hi" \ back)");
  reply.headers.emplace("x-tab", "a\tb");
  reply.headers.emplace("x-two", "2");
  reply.body = std::string("\0\x01\xff", 3);
  const auto parsed = nlohmann::json::parse(write_reply_json(reply));
  EXPECT_EQ(parsed["status"], 200);
  EXPECT_EQ(parsed["headers"]["x-quote"], R"(say "hi" \ back)");
  EXPECT_EQ(parsed["headers"]["x-tab"], "a\tb");
  EXPECT_EQ(parsed["headers"].size(), 3u);
  EXPECT_EQ(parsed["body"], "AAH/");
}

TEST(JsonText, ControlCharactersBecomeEscapes) {
  std::string out;
  append_json_string(out, std::string("a\nb\x01\x1f", 5));
  EXPECT_EQ(out, R"("a\nb\u0001\u001f")");
}

}  // namespace
}  // namespace quorva::proxy
