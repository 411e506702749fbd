#include "table_writer.hpp"

#include <cstdio>

namespace {

// A C++ string literal for arbitrary bytes (octal escapes never run on).
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", b);
      out += escape;
    }
  }
  return out + "\"";
}

std::string view(std::string_view text) {
  return "std::string_view{" + literal(text) + ", " + std::to_string(text.size()) + "}";
}

std::string hex64(std::uint64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%016llxULL", static_cast<unsigned long long>(v));
  return buffer;
}

}  // namespace

std::string table_source(const TableSource& table) {
  const std::string blob = table.blob.string();
  if (blob.find_first_of("\"\\\n") != std::string::npos) return {};
  // One spare byte keeps the symbol non-empty for an empty folder.
  const std::string symbol_size = std::to_string(table.blob_size + 1);

  std::string s;
  s += "// Generated from the front-end folder by quorva-asset-table-gen; do not edit.\n";
  s += "#include \"assets/embedded_assets.hpp\"\n\n";
  s += "// The brotli streams of all files, one blob in read-only data.\n";
  s += "__asm__(\n";
  s += "    \".pushsection .rodata.quorva_asset_blob,\\\"a\\\",@progbits\\n\"\n";
  s += "    \".balign 16\\n\"\n";
  s += "    \".globl quorva_asset_blob\\n\"\n";
  s += "    \".hidden quorva_asset_blob\\n\"\n";
  s += "    \".type quorva_asset_blob, @object\\n\"\n";
  s += "    \"quorva_asset_blob:\\n\"\n";
  s += "    \".incbin \\\"" + blob + "\\\"\\n\"\n";
  s += "    \".byte 0\\n\"\n";
  s += "    \".size quorva_asset_blob, " + symbol_size + "\\n\"\n";
  s += "    \".popsection\\n\");\n\n";
  s += "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char quorva_asset_blob[" +
       symbol_size + "];\n\n";
  s += "namespace quorva::assets {\nnamespace {\n\n";

  if (!table.files.empty()) {
    s += "constinit const AssetEntry entries[] = {\n";
    for (const TableFile& f : table.files) {
      s += "    {" + view(f.path) + ", {quorva_asset_blob + " + std::to_string(f.blob_offset) +
           ", " + std::to_string(f.compressed_size) + "}},\n";
    }
    s += "};\n\n";
    s += "constinit const Displacement displacements[] = {\n";
    for (const auto& d : table.displacements)
      s += "    {" + std::to_string(d.d1) + "u, " + std::to_string(d.d2) + "u},\n";
    s += "};\n\n";
  }
  if (!table.script_hashes.empty()) {
    s += "constinit const ScriptHash global_script_hashes[] = {\n";
    for (const auto& h : table.script_hashes)
      s += "    {ScriptHashKind::script, " + view(h) + "},\n";
    s += "};\n\n";
  }
  s += "}  // namespace\n\n";
  s += "FrontendAssets embedded_frontend_assets() {\n";
  s += "  return FrontendAssets{\n";
  s += "      {" + hex64(table.hash_key) + ", " +
       (table.files.empty() ? std::string("{}, {}") : std::string("displacements, entries")) + "},\n";
  s += "      " + std::string(table.script_hashes.empty() ? "{}" : "global_script_hashes") + ",\n";
  s += "      {" + hex64(table.hash_key) + ", {}, {}},  // no page has hashes of its own\n";
  s += "  };\n}\n\n}  // namespace quorva::assets\n";
  return s;
}
