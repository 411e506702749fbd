/*
 * Converts between the byte forms the page's state store meets and the text it keeps. A shared
 * decoder reads one UTF-8 sequence, either strictly (is_utf8, through which to_stored_text accepts
 * a file) or laxly (append_ascii_json, which must also carry the lone surrogates that
 * wtf8_from_units writes). append_utf8 is the one encoder, used both for UTF-16 file bytes and for
 * the page's code units. ascii_json_size predicts from lead bytes alone how much append_ascii_json
 * will append.
 */
#include "shell/gtk/page_store_text.hpp"

#include <cstring>
#include <optional>

namespace quorva::page_store {
namespace {

// The number that the UTF-8 sequence at `p` stands for, and its length; a
// length of 0 when the bytes there are no sequence. `strict` refuses
// surrogates and overlong forms, as UTF-8 itself does.
struct Decoded {
  unsigned cp = 0;
  int length = 0;
};

Decoded decode_one(const unsigned char* p, const unsigned char* end, bool strict) {
  if (*p < 0x80) return {*p, 1};
  // The lead byte gives the count of continuation bytes: 0xc0–0xdf gives 1, 0xe0–0xef 2, 0xf0–0xf7
  // 3; a stray continuation byte (0x80–0xbf) or 0xf8 and above gives -1, so no sequence.
  const int extra = *p >= 0xf8 ? -1 : *p >= 0xf0 ? 3 : *p >= 0xe0 ? 2 : *p >= 0xc0 ? 1 : -1;
  // All extra+1 bytes must lie before `end`; a truncated sequence decodes as nothing.
  if (extra < 0 || end - p <= extra) return {};
  // The lead byte keeps 0x3f >> extra of its bits: 5 for two bytes, 4 for three, 3 for four. C3 A9
  // gives (0x03 << 6) | 0x29 = 0xe9.
  unsigned cp = *p & (0x3f >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xc0) != 0x80) return {};
    cp = (cp << 6) | (p[i] & 0x3f);
  }
  if (strict) {
    // The least number each length may carry: C0 80 decodes to 0, below 0x80, so it is refused as
    // overlong.
    static constexpr unsigned least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) return {};
  }
  return {cp, extra + 1};
}

void append_utf8(unsigned cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

bool is_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    // The state is written as ASCII: skip such runs a word at a time.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      // Any byte with its top bit set stops the word loop; decode_one then goes on from the first
      // byte of that word.
      if (word & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    const int n = decode_one(p, end, true).length;
    if (n == 0) return false;
    p += n;
  }
  return true;
}

// UTF-16 in the given byte order as UTF-8; none when a surrogate is unpaired
// or a byte is left over.
std::optional<std::string> from_utf16(std::string_view bytes, bool big_endian) {
  if (bytes.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(bytes.size());
  const auto unit_at = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    unsigned cp = unit_at(i);
    // A low surrogate with no high one before it.
    if (cp >= 0xdc00 && cp < 0xe000) return std::nullopt;
    if (cp >= 0xd800 && cp < 0xdc00) {
      // A high surrogate needs a whole second unit, bytes i+2 and i+3, after it.
      if (i + 3 >= bytes.size()) return std::nullopt;
      const unsigned low = unit_at(i + 2);
      if (low < 0xdc00 || low >= 0xe000) return std::nullopt;
      // D83D followed by DE00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600.
      cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
      i += 2;
    }
    append_utf8(cp, out);
  }
  return out;
}

}  // namespace

bool append_ascii_json(std::string_view utf8, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  const auto escape = [&](unsigned unit) {
    const char e[6] = {'\\', 'u', hex[(unit >> 12) & 15], hex[(unit >> 8) & 15], hex[(unit >> 4) & 15], hex[unit & 15]};
    out.append(e, 6);
  };
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && *p < 0x80) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) break;
    const Decoded d = decode_one(p, end, false);
    if (d.length == 0) return false;
    p += d.length;
    if (d.cp < 0x10000) {
      escape(d.cp);
    } else {
      const unsigned cp = d.cp - 0x10000;
      escape(0xd800 + (cp >> 10));
      escape(0xdc00 + (cp & 0x3ff));
    }
  }
  return true;
}

std::size_t ascii_json_size(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    // Counts lead bytes only, continuation bytes adding nothing: a two- or three-byte lead stands
    // for one six-character escape, a four-byte lead for two.
    n += b < 0x80 ? 1 : b >= 0xf0 ? 12 : b >= 0xc0 ? 6 : 0;
  }
  return n;
}

std::string wtf8_from_units(const std::uint16_t* units, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned cp = units[i];
    // Only a high unit directly followed by a low one is joined; any other surrogate goes to
    // append_utf8 alone, as three bytes.
    if (cp >= 0xd800 && cp < 0xdc00 && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000) {
      cp = 0x10000 + ((cp - 0xd800) << 10) + (units[i + 1] - 0xdc00u);
      ++i;
    }
    append_utf8(cp, out);
  }
  return out;
}

bool to_stored_text(std::string& bytes) {
  const std::string_view view(bytes);
  // FF FE marks little-endian UTF-16, FE FF big-endian; the mark itself is skipped, not converted.
  const bool little = view.starts_with("\xff\xfe");
  if (little || view.starts_with("\xfe\xff")) {
    auto text = from_utf16(view.substr(2), !little);
    // When conversion fails, `bytes` keep their content.
    if (text) bytes = std::move(*text);
    return text.has_value();
  }
  // Strict check: the lone surrogates that the lax JSON path accepts are refused here.
  if (!is_utf8(view)) return false;
  if (view.starts_with("\xef\xbb\xbf")) bytes.erase(0, 3);
  return true;
}

}  // namespace quorva::page_store
