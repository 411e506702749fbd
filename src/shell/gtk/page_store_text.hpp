// The text forms of the page's state store: the stored file's bytes read as
// text, the page's strings as bytes, and the ASCII form of JSON it writes.
// Plain C++, no toolkit types.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorva::page_store {

// JSON text as plain ASCII: every character beyond it becomes a \u escape,
// which stands for the same character (JSON's own syntax is all ASCII, so
// such characters occur only inside strings). Appends to `out`; false when
// `utf8` is neither UTF-8 nor its generalised form that carries lone
// surrogates (see wtf8_from_units), which are escaped as they are.
bool append_ascii_json(std::string_view utf8, std::string& out);

// The length of append_ascii_json's text: a character of two or three bytes
// takes one escape, one of four a pair. One cheap pass, so the file's room is
// known before the copy is made.
std::size_t ascii_json_size(std::string_view utf8);

// UTF-16 code units as UTF-8, a lone surrogate written as the three bytes
// UTF-8 would give its number: nothing of the text is lost.
std::string wtf8_from_units(const std::uint16_t* units, std::size_t count);

// Makes the stored file's bytes UTF-8 text in place, when their encoding is
// certain: UTF-8 (a byte-order mark dropped) or UTF-16 with a byte-order
// mark. False, the bytes untouched, for anything else (Latin-1, surrogates
// written as UTF-8, broken bytes).
bool to_stored_text(std::string& bytes);

}  // namespace quorva::page_store
