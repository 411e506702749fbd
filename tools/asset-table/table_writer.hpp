// Writes the generated C++ source of the asset table.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/perfect_hash.hpp"

struct TableFile {
  std::string path;        // "/index.html"
  std::size_t blob_offset;  // where its brotli stream starts in the blob
  std::size_t compressed_size;
};

struct TableSource {
  std::uint64_t hash_key;
  std::vector<quorva::assets::Displacement> displacements;
  std::vector<TableFile> files;  // in table (slot) order
  std::vector<std::string> script_hashes;
  std::filesystem::path blob;  // embedded with .incbin
  std::size_t blob_size;
};

// The .cpp text; fails (empty) when the blob path cannot be named in assembly.
std::string table_source(const TableSource& table);
