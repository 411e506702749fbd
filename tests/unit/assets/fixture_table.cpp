/*
 * Builds an in-memory asset table from plain files. Each path gets a slot from a perfect hash and
 * each content is brotli-compressed into that slot, where an optional tamper hook may change it.
 * assets() hands out a view whose entries point into this object's own strings.
 */
#include "fixture_table.hpp"

#include <brotli/encode.h>

#include <stdexcept>

namespace quorva::assets::testing {

std::string brotli_compress(const std::string& content) {
  // Sized to brotli's worst case plus slack; size goes in as the buffer length, comes back as the
  // bytes written, and the string is cut to it.
  std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             content.size(), reinterpret_cast<const uint8_t*>(content.data()),
                             &size, reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

FixtureTable::FixtureTable(std::vector<FixtureFile> files,
                           std::function<void(const std::string&, std::string&)> tamper) {
  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.path);
  const auto layout = build_perfect_hash(keys, 42);
  if (!layout) throw std::runtime_error("no perfect hash for the fixture");
  hash_key_ = layout->hash_key;
  displacements_ = layout->displacements;

  paths_.resize(files.size());
  streams_.resize(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // index_of_key maps the i-th input file to its hash slot, so paths and streams end up in slot
    // order.
    const std::size_t slot = layout->index_of_key[i];
    paths_[slot] = files[i].path;
    streams_[slot] = brotli_compress(files[i].content);
    if (tamper) tamper(files[i].path, streams_[slot]);
  }
  // Entries are made only after every stream is final, because each span points into a stream's
  // bytes; copying is deleted so those pointers keep referring to this object.
  for (std::size_t i = 0; i < paths_.size(); ++i)
    entries_.push_back({paths_[i], {reinterpret_cast<const std::uint8_t*>(streams_[i].data()),
                                    streams_[i].size()}});
}

FrontendAssets FixtureTable::assets() const {
  // Only the first part carries entries; the others are left empty, so a fixture has no script
  // hashes.
  return {{hash_key_, displacements_, entries_}, {}, {hash_key_, {}, {}}};
}

}  // namespace quorva::assets::testing
