// The front end compiled into the executable: a read-only perfect-hash table
// of brotli-compressed files, keyed by their absolute path ("/index.html").
// Everything here refers to static data; nothing is copied or decompressed
// until a file is asked for, and nothing is cached.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/perfect_hash.hpp"

namespace quorva::assets {

struct AssetEntry {
  std::string_view path;               // "/" + place under the front-end folder
  std::span<const std::uint8_t> bytes;  // brotli stream
};

enum class ScriptHashKind { script, style };

// A content-security-policy source expression: "'sha256-" + base64 + "'".
struct ScriptHash {
  ScriptHashKind kind;
  std::string_view text;
};

struct PageScriptHashes {
  std::string_view path;  // an HTML file of the table
  std::span<const ScriptHash> hashes;
};

// Small and cheap to move: three views onto static data.
struct FrontendAssets {
  PerfectHashMap<AssetEntry> assets;
  std::span<const ScriptHash> global_script_hashes;
  PerfectHashMap<PageScriptHashes> page_script_hashes;
};

// The operations the shell reaches the table through, in slot order.
void asset_setup(const FrontendAssets& assets);
std::optional<std::vector<std::uint8_t>> asset_get(const FrontendAssets& assets,
                                                   std::string_view key);
std::span<const AssetEntry> asset_list(const FrontendAssets& assets);
std::vector<ScriptHash> asset_script_hashes(const FrontendAssets& assets,
                                            std::string_view html_path);

struct AssetProvider {
  void (*asset_setup)(const FrontendAssets&);
  std::optional<std::vector<std::uint8_t>> (*asset_get)(const FrontendAssets&, std::string_view);
  std::span<const AssetEntry> (*asset_list)(const FrontendAssets&);
  std::vector<ScriptHash> (*asset_script_hashes)(const FrontendAssets&, std::string_view);
};

inline constexpr AssetProvider asset_provider{asset_setup, asset_get, asset_list,
                                              asset_script_hashes};

// The table entry stored under key, or null (for callers that want the
// compressed bytes or the entry's index).
const AssetEntry* asset_find(const FrontendAssets& assets, std::string_view key);

// A whole brotli stream decompressed; nothing when the stream is damaged or
// ends early.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace quorva::assets
