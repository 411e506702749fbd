#include "shell/download_names.hpp"

namespace quorva::shell {

std::string safe_file_name(std::string_view offered) {
  std::string name;
  for (char c : offered) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) continue;
    name += c;
  }
  // Leading dots would hide the file or climb out of the folder.
  while (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.empty()) name = "download";
  return name;
}

std::filesystem::path unique_download_path(const std::filesystem::path& folder, std::string_view offered,
                                           const std::function<bool(const std::filesystem::path&)>& exists) {
  const std::string name = safe_file_name(offered);
  std::filesystem::path candidate = folder / name;
  if (!exists(candidate)) return candidate;

  // "rechnungen.csv" -> "rechnungen (1).csv"; a name without extension gets the number at its end.
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  for (int n = 1;; ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace quorva::shell
