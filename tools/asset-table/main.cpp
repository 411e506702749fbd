// quorva-asset-table-gen <front-end folder> <out .cpp> <out blob>
// Compresses every file of the folder with brotli, lays the paths out in a
// perfect-hash table and writes the C++ source that embeds the result.
// The output depends only on the folder's contents: builds are reproducible.
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assets/perfect_hash.hpp"
#include "inline_scripts.hpp"
#include "table_writer.hpp"

namespace fs = std::filesystem;

namespace {

// Hash keys are drawn from this seed, so the same files give the same table.
constexpr std::uint64_t hash_key_seed = 0x51756f7276610001ULL;

// `content` holds the raw bytes. `compressed` stays empty until `compress_all` fills it.
struct SourceFile {
  std::string path;  // "/assets/logo.png"
  std::string content;
  std::string compressed;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "quorva-asset-table-gen: %s\n", message.c_str());
  std::exit(1);
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) fail("cannot write " + file.string());
}

std::vector<SourceFile> collect(const fs::path& root) {
  std::vector<SourceFile> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    // Paths get a leading '/' and forward slashes whatever the platform.
    files.push_back({"/" + fs::relative(item.path(), root).generic_string(), read_file(item.path()), {}});
  }
  // Directory iteration order is unspecified, so sorting by path keeps the output the same from
  // run to run.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

std::string compress(const std::string& content) {
  // The buffer starts at brotli's worst-case size and is shrunk to the actual size afterwards.
  std::string out(BrotliEncoderMaxCompressedSize(content.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                             content.size(), reinterpret_cast<const uint8_t*>(content.data()),
                             &size, reinterpret_cast<uint8_t*>(out.data())))
    fail("brotli compression failed");
  out.resize(size);
  return out;
}

// Quality 11 is slow; the files are independent, so spread them over cores.
void compress_all(std::vector<SourceFile>& files) {
  // Each worker takes the next unclaimed index from the shared counter, so every file is
  // compressed exactly once.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next++) < files.size();) files[i].compressed = compress(files[i].content);
  };
  // `hardware_concurrency` may report 0, so the count is clamped to between 1 and 16 threads.
  const unsigned count = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  std::vector<std::jthread> workers;
  // `jthread` joins when the vector is destroyed, so the function returns only after every file is
  // compressed.
  for (unsigned i = 0; i < count; ++i) workers.emplace_back(work);
}

std::vector<std::string> script_hashes(const std::vector<SourceFile>& files) {
  std::vector<std::string> hashes;
  // A script repeated across pages yields one hash. The list keeps first-seen order, following the
  // sorted paths.
  std::set<std::string> seen;
  for (const SourceFile& f : files) {
    if (!f.path.ends_with(".html")) continue;
    for (const std::string_view script : inline_scripts(f.content)) {
      std::string hash = csp_sha256(script);
      if (seen.insert(hash).second) hashes.push_back(std::move(hash));
    }
  }
  return hashes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: quorva-asset-table-gen <folder> <out.cpp> <out.bin>");
  // The blob path is made absolute because the generated source names it in `.incbin`, where a
  // relative path would depend on where that source is assembled.
  const fs::path root = argv[1], out_cpp = argv[2], out_blob = fs::absolute(argv[3]);
  if (!fs::is_directory(root)) fail("not a folder: " + root.string());

  std::vector<SourceFile> files = collect(root);
  compress_all(files);

  std::vector<std::string> keys;
  for (const SourceFile& f : files) keys.push_back(f.path);
  const auto layout = quorva::assets::build_perfect_hash(keys, hash_key_seed);
  if (!layout) fail("no perfect hash found for the file paths");

  std::vector<const SourceFile*> by_slot(files.size());
  // `index_of_key[i]` is the table slot of the i-th sorted path. The files are reordered into slot
  // order before their offsets are assigned.
  for (std::size_t i = 0; i < files.size(); ++i) by_slot[layout->index_of_key[i]] = &files[i];

  TableSource table{layout->hash_key, layout->displacements, {}, script_hashes(files), out_blob, 0};
  std::string blob;
  for (const SourceFile* f : by_slot) {
    // Each file's offset is the blob length before its stream is appended, so the streams lie back
    // to back with no padding.
    table.files.push_back({f->path, blob.size(), f->compressed.size()});
    blob += f->compressed;
  }
  table.blob_size = blob.size();

  const std::string source = table_source(table);
  // The source is checked before anything is written, so a failure leaves neither output file
  // behind.
  if (source.empty()) fail("the blob path cannot be named in assembly: " + out_blob.string());
  write_file(out_blob, blob);
  write_file(out_cpp, source);
  return 0;
}
