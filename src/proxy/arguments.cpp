/*
 * Reads the lh_fetch call's arguments from the page's payload into a ProxyRequest, checking url,
 * method, body and headers in that order and stopping at the first failure. Strings are moved out
 * of the JSON, so the payload holds moved-from values afterwards. Error texts name the key and
 * command and describe what was found instead, in the JSON reader's wording.
 */
#include "proxy/arguments.hpp"

#include <algorithm>

namespace quorva::proxy {
namespace {

using nlohmann::json;

// Example: key "url" with reason "r" gives "invalid args `url` for command `<kCommandName>`: r".
Error argument_error(std::string_view key, std::string_view reason) {
  return make_error("invalid args `" + std::string(key) + "` for command `" + kCommandName + "`: " +
                    std::string(reason));
}

// How the JSON reader names a value of the wrong kind.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    // Example: the number 5 gives "integer `5`"; the text a gives "string \"a\"", because dump()
    // writes it with its quotes.
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "unknown value";
  }
}

std::string wrong_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

bool is_bytes(const Payload& payload) { return std::holds_alternative<std::vector<std::uint8_t>>(payload); }

// A binary payload has no keys, so every argument read fails with this text naming the key asked
// for.
Error bytes_payload_error(const char* key) {
  return argument_error(key, std::string("command ") + kCommandName + " expected a value for key " + key +
                                 " but the IPC call used a bytes payload");
}

// The value under `key`, or nullptr when the payload is no object or lacks the key.
json* lookup(json& payload, const char* key) {
  if (!payload.is_object()) return nullptr;
  auto it = payload.find(key);
  return it == payload.end() ? nullptr : &*it;
}

// A missing key and a wrong type are distinct errors; null counts as a wrong type here, whereas
// optional_text takes null as absent.
Result<std::string> required_text(Payload& payload, const char* key) {
  if (is_bytes(payload)) return bytes_payload_error(key);
  json* value = lookup(std::get<json>(payload), key);
  if (value == nullptr) {
    return argument_error(key, std::string("command ") + kCommandName + " missing required key " + key);
  }
  if (!value->is_string()) return argument_error(key, wrong_type(*value, "a string"));
  // Moves the string out of the payload rather than copying it.
  return std::move(value->get_ref<std::string&>());
}

Result<std::optional<std::string>> optional_text(Payload& payload, const char* key) {
  if (is_bytes(payload)) return bytes_payload_error(key);
  json* value = lookup(std::get<json>(payload), key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return argument_error(key, wrong_type(*value, "a string"));
  return std::optional<std::string>(std::move(value->get_ref<std::string&>()));
}

Result<std::optional<TextMap>> optional_headers(Payload& payload) {
  constexpr const char* key = "headers";
  if (is_bytes(payload)) return bytes_payload_error(key);
  json* value = lookup(std::get<json>(payload), key);
  if (value == nullptr || value->is_null()) return std::optional<TextMap>();
  // Must be an object whose values are all strings; the first non-string value fails the whole
  // map.
  if (!value->is_object()) return argument_error(key, wrong_type(*value, "a map"));
  TextMap headers;
  // The up-front reservation is bounded by kMaxPresizedHeaders however many keys arrive; further
  // entries still go in as the map grows.
  headers.reserve(std::min(value->size(), kMaxPresizedHeaders));
  for (auto& entry : value->items()) {
    json& text = entry.value();
    if (!text.is_string()) return argument_error(key, wrong_type(text, "a string"));
    // JSON object keys are already unique, so insert_or_assign only ever inserts here.
    headers.insert_or_assign(entry.key(), std::move(text.get_ref<std::string&>()));
  }
  return std::optional<TextMap>(std::move(headers));
}

}  // namespace

Result<ProxyRequest> read_proxy_request(Payload& payload) {
  auto url = required_text(payload, "url");
  if (!url) return make_error(url.error());
  // libcurl reads the address as a C string: a NUL would silently cut it short.
  if (url.value().find('\0') != std::string::npos)
    return argument_error("url", "the address must be a text without NUL");
  auto method = required_text(payload, "method");
  if (!method) return make_error(method.error());
  auto body = optional_text(payload, "body");
  if (!body) return make_error(body.error());
  auto headers = optional_headers(payload);
  if (!headers) return make_error(headers.error());
  // std::move(r).value() picks the rvalue overload, so each value is moved out of its Result
  // instead of copied.
  return ProxyRequest{std::move(url).value(), std::move(method).value(), std::move(body).value(),
                      std::move(headers).value()};
}

}  // namespace quorva::proxy
