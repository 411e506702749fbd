// Where a download lands: the offered name in the download folder, never
// over an existing file.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorva::shell {

// A file name safe to create in a folder: path separators and control
// characters removed, "." and ".." and empty names replaced.
std::string safe_file_name(std::string_view offered);

// `folder/name`, or `folder/stem (1).ext`, `(2)`, ... — the first that does not exist.
std::filesystem::path unique_download_path(
    const std::filesystem::path& folder, std::string_view offered,
    const std::function<bool(const std::filesystem::path&)>& exists =
        [](const std::filesystem::path& p) { return std::filesystem::exists(p); });

}  // namespace quorva::shell
