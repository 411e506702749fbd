/*
 * Decompresses embedded front-end files and exposes the table operations the shell uses.
 * brotli_decompress streams one brotli stream through a fixed stack window. asset_get finds an
 * entry by perfect-hash lookup and decompresses it anew on each call, and asset_script_hashes
 * merges global and per-page script hashes.
 */
#include "assets/frontend_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "common/fatal.hpp"

namespace quorva::assets {
namespace {

// Input and output are streamed through windows of this size.
constexpr std::size_t window_size = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  // A decoder that cannot be created ends the program rather than returning nothing, so an empty
  // result always means a bad stream.
  if (!decoder) fatal("out of memory: brotli decoder");

  std::vector<std::uint8_t> out;
  // Only an initial capacity; output longer than the input grows the vector as needed.
  out.reserve(stream.size());
  std::uint8_t window[window_size];

  std::size_t fed = 0;
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = 0;
  for (;;) {
    // Input is handed over up to 4096 bytes at a time, and only after the decoder has consumed all
    // of the previous piece.
    if (available_in == 0 && fed < stream.size()) {
      next_in = stream.data() + fed;
      available_in = std::min(window_size, stream.size() - fed);
      fed += available_in;
    }
    std::uint8_t* next_out = window;
    std::size_t available_out = window_size;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Output written in this pass is appended before the result is examined, so the final pass's
    // bytes are kept on success.
    out.insert(out.end(), window, next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // A request for more input after the whole stream was fed means the stream is truncated.
        if (fed == stream.size()) return std::nullopt;  // stream ends early
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

// Needs no setup, since the table is static data.
void asset_setup(const FrontendAssets&) {}

const AssetEntry* asset_find(const FrontendAssets& assets, std::string_view key) {
  return perfect_hash_find(assets.assets, key);
}

std::optional<std::vector<std::uint8_t>> asset_get(const FrontendAssets& assets,
                                                   std::string_view key) {
  const AssetEntry* entry = asset_find(assets, key);
  if (!entry) return std::nullopt;
  return brotli_decompress(entry->bytes);
}

std::span<const AssetEntry> asset_list(const FrontendAssets& assets) {
  return assets.assets.entries;
}

std::vector<ScriptHash> asset_script_hashes(const FrontendAssets& assets,
                                            std::string_view html_path) {
  // Global hashes come first, then those of the page, found by exact match of html_path against
  // the page table's paths.
  std::vector<ScriptHash> hashes(assets.global_script_hashes.begin(),
                                 assets.global_script_hashes.end());
  if (const PageScriptHashes* page = perfect_hash_find(assets.page_script_hashes, html_path))
    hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  return hashes;
}

}  // namespace quorva::assets
