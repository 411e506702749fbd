// Content-security-policy hashes of the inline scripts of an HTML document.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The text of every <script> element without a src attribute, in order.
std::vector<std::string_view> inline_scripts(std::string_view html);

// "'sha256-" + base64 of the SHA-256 digest of text + "'".
std::string csp_sha256(std::string_view text);
