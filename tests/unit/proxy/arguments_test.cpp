/*
 * Tests read_proxy_request and is_backend_url. read_proxy_request reads the lh_fetch arguments
 * url, method, body and headers from an IPC payload, and on failure names the first failing key in
 * an "invalid args" text. is_backend_url admits only addresses that begin with the backend origin
 * followed by a slash. The cases show the read order: url is checked for presence, type and NUL
 * before method is looked at, body before headers, and the address is judged only by the guard.
 */
#include "proxy/arguments.hpp"

#include <gtest/gtest.h>

#include "build_settings.hpp"
#include "proxy/backend_guard.hpp"

namespace quorva::proxy {
namespace {

using nlohmann::json;

// Success maps to "<ok>", so a payload that is wrongly accepted shows up as a mismatch against the
// expected error text.
std::string error_of(Payload payload) {
  auto r = read_proxy_request(payload);
  return r ? std::string("<ok>") : r.error();
}

const std::string kOrigin(quorva::settings::backend_origin);

TEST(ProxyArguments, ErrorsNameTheFirstFailingKey) {
  const std::string prefix = "invalid args `";
  // Payloads that are not objects (array, string, number) and a key spelled "URL" all read as a
  // missing url. The type errors quote the offending value and name what was expected: a string
  // for url, method, body and each header value, and a map for headers.
  const std::pair<json, std::string> cases[] = {
      {json::object(), "invalid args `url` for command `lh_fetch`: command lh_fetch missing required key url"},
      {json::array({1, 2}), "invalid args `url` for command `lh_fetch`: command lh_fetch missing required key url"},
      {json("text"), "invalid args `url` for command `lh_fetch`: command lh_fetch missing required key url"},
      {json(5), "invalid args `url` for command `lh_fetch`: command lh_fetch missing required key url"},
      {json{{"URL", "x"}, {"method", "GET"}},
       "invalid args `url` for command `lh_fetch`: command lh_fetch missing required key url"},
      {json{{"url", nullptr}}, "invalid args `url` for command `lh_fetch`: invalid type: null, expected a string"},
      {json{{"url", 1}}, "invalid args `url` for command `lh_fetch`: invalid type: integer `1`, expected a string"},
      // a foreign URL is not looked at before all four arguments are read
      {json{{"url", "https://example.org/"}},
       "invalid args `method` for command `lh_fetch`: command lh_fetch missing required key method"},
      {json{{"url", std::string("https://x/\0a", 11)}, {"method", "GET"}},
       "invalid args `url` for command `lh_fetch`: the address must be a text without NUL"},
      {json{{"url", "u"}, {"method", true}},
       "invalid args `method` for command `lh_fetch`: invalid type: boolean `true`, expected a string"},
      {json{{"url", "u"}, {"method", "GET"}, {"body", 5}},
       "invalid args `body` for command `lh_fetch`: invalid type: integer `5`, expected a string"},
      {json{{"url", "u"}, {"method", "GET"}, {"body", 1.5}},
       "invalid args `body` for command `lh_fetch`: invalid type: floating point `1.5`, expected a string"},
      {json{{"url", "u"}, {"method", "GET"}, {"headers", 3}},
       "invalid args `headers` for command `lh_fetch`: invalid type: integer `3`, expected a map"},
      {json{{"url", "u"}, {"method", "GET"}, {"headers", json::array()}},
       "invalid args `headers` for command `lh_fetch`: invalid type: sequence, expected a map"},
      {json{{"url", "u"}, {"method", "GET"}, {"headers", "a: b"}},
       "invalid args `headers` for command `lh_fetch`: invalid type: string \"a: b\", expected a map"},
      {json{{"url", "u"}, {"method", "GET"}, {"headers", {{"a", "1"}, {"b", 2}}}},
       "invalid args `headers` for command `lh_fetch`: invalid type: integer `2`, expected a string"},
  };
  for (const auto& [payload, text] : cases) EXPECT_EQ(error_of(payload), text) << payload.dump();

  // A byte payload fails at url, the first key, with its own text about the bytes payload.
  EXPECT_EQ(error_of(std::vector<std::uint8_t>{1, 2}),
            "invalid args `url` for command `lh_fetch`: command lh_fetch expected a value for key url but the IPC "
            "call used a bytes payload");
}

// An absent key and an explicit JSON null both leave body and headers empty.
TEST(ProxyArguments, OptionalArgumentsAbsentOrNullMeanNone) {
  for (const json& payload : {json{{"url", "u"}, {"method", "GET"}},
                              json{{"url", "u"}, {"method", "GET"}, {"body", nullptr}, {"headers", nullptr}}}) {
    Payload p = payload;
    auto r = read_proxy_request(p);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r.value().body);
    EXPECT_FALSE(r.value().headers);
  }
}

// Nothing is normalised. The method keeps its lower case, an empty body stays an empty string
// rather than none, header names keep their case, and the extra key raises no error.
TEST(ProxyArguments, ValuesAreTakenVerbatimAndUnknownKeysIgnored) {
  Payload p = json{{"url", kOrigin + "/api/jobs?t=1"}, {"method", "post"}, {"body", ""},
                   {"headers", {{"X-A", "1"}, {"accept", ""}}}, {"extra", 1}};
  auto r = read_proxy_request(p);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r.value().url, kOrigin + "/api/jobs?t=1");
  EXPECT_EQ(r.value().method, "post");
  EXPECT_EQ(r.value().body, "");
  ASSERT_TRUE(r.value().headers);
  EXPECT_EQ(r.value().headers->size(), 2u);
  EXPECT_EQ(r.value().headers->at("X-A"), "1");
}

TEST(BackendGuard, OnlyTheBackendOriginFollowedBySlash) {
  std::string upper_host = kOrigin;
  for (std::size_t i = 8; i < upper_host.size(); ++i) upper_host[i] = static_cast<char>(std::toupper(upper_host[i]));
  const std::string http = "http://" + kOrigin.substr(8);
  // Only the origin followed by "/" passes. The bare origin, an explicit :443, a longer host, an
  // upper-case scheme or host and plain http are all refused, so the comparison is exact and
  // case-sensitive.
  const std::pair<std::string, bool> cases[] = {
      {kOrigin + "/", true},
      {kOrigin + "/api/news", true},
      {kOrigin, false},
      {kOrigin + ":443/", false},
      {kOrigin + ".evil.example/", false},
      {"HTTPS://" + kOrigin.substr(8) + "/", false},
      {upper_host + "/", false},
      {http + "/", false},
      {"https://example.org/", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(is_backend_url(url), allowed) << url;
}

}  // namespace
}  // namespace quorva::proxy
