#include "shell/download_names.hpp"

namespace quorva::shell {
namespace {

// Longer than this, the text after the last dot is part of the name, not a file type.
constexpr std::size_t max_extension_bytes = 32;
// Names tried before giving up: the folder is then not one to save into.
constexpr int max_attempts = 10000;

// The longest prefix of `text` within `limit` bytes that does not split a UTF-8 character.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace

std::string safe_file_name(std::string_view offered, std::string_view fallback) {
  std::string name;
  for (char c : offered) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) continue;
    name += c;
  }
  // Leading dots would hide the file or climb out of the folder.
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.empty()) name = fallback;
  return name;
}

std::string fit_file_name(std::string_view stem, std::string_view suffix, std::string_view ext, std::size_t limit) {
  const std::size_t kept = suffix.size() + ext.size();
  std::string name(utf8_prefix(stem, limit > kept ? limit - kept : 0));
  // A cut can leave trailing blanks or dots ("Rechnung ." reads badly).
  if (name.size() < stem.size())
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  if (name.empty()) name = std::string(utf8_prefix("download", limit > kept ? limit - kept : 0));
  return name + std::string(suffix) + std::string(ext);
}

std::string printed_file_name(std::string_view title) {
  std::string_view what = title.substr(0, title.find(" \u00b7 "));
  while (!what.empty() && (what.front() == ' ' || what.front() == '\t')) what.remove_prefix(1);
  while (!what.empty() && (what.back() == ' ' || what.back() == '\t')) what.remove_suffix(1);
  return safe_file_name(what, "Ausdruck") + ".pdf";
}

Result<std::filesystem::path> unique_download_path(const std::filesystem::path& folder, std::string_view offered,
                                                   const PathTaken& taken, std::size_t limit) {
  const std::string name = safe_file_name(offered);
  // "rechnungen.csv" -> "rechnungen (1).csv"; a name without extension gets the number at its end.
  const auto dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot != 0 && name.size() - dot <= max_extension_bytes;
  const std::string stem = has_ext ? name.substr(0, dot) : name;
  const std::string ext = has_ext ? name.substr(dot) : "";
  try {
    for (int n = 0; n <= max_attempts; ++n) {
      const std::string suffix = n == 0 ? "" : " (" + std::to_string(n) + ")";
      const std::filesystem::path candidate = folder / fit_file_name(stem, suffix, ext, limit);
      if (!taken(candidate)) return candidate;
    }
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
  return make_error("no free file name for " + name + " in " + folder.string());
}

}  // namespace quorva::shell
