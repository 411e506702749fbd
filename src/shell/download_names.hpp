// Where a download lands: the offered name in the download folder, never
// over an existing file, never longer than the file system takes.
#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace quorva::shell {

// The longest file name (in bytes) the usual Linux file systems take.
inline constexpr std::size_t max_file_name_bytes = 255;

// A file name safe to create in a folder: path separators and control
// characters removed, "." and ".." and empty names replaced by `fallback`.
std::string safe_file_name(std::string_view offered, std::string_view fallback = "download");

// `stem` + `suffix` + `ext` within `limit` bytes: the stem is cut at a
// character boundary (UTF-8), the suffix and the extension are kept.
std::string fit_file_name(std::string_view stem, std::string_view suffix, std::string_view ext,
                          std::size_t limit = max_file_name_bytes);

// The PDF a printed document is saved as, named after its title: the part
// before " · " (this program titles its documents "<what> · <company>"),
// made safe; "Ausdruck.pdf" for a document without a title.
std::string printed_file_name(std::string_view title);

// Whether a path is taken; may throw std::filesystem::filesystem_error.
using PathTaken = std::function<bool(const std::filesystem::path&)>;

// `folder/name`, or `folder/stem (1).ext`, `(2)`, ... — the first that is not
// taken, each within `limit` bytes. An error when the check fails (a file
// system error) or no free name is found.
Result<std::filesystem::path> unique_download_path(
    const std::filesystem::path& folder, std::string_view offered,
    const PathTaken& taken = [](const std::filesystem::path& p) { return std::filesystem::exists(p); },
    std::size_t limit = max_file_name_bytes);

}  // namespace quorva::shell
