// JSON string writing for the reply, without a JSON library's object in between.
#pragma once
#include <string>
#include <string_view>

namespace quorva::proxy {

// Appends `text` as a quoted JSON string. Bytes from 0x80 up are copied as they
// are: callers pass UTF-8.
void append_json_string(std::string& out, std::string_view text);

}  // namespace quorva::proxy
