// Files dragged in from the desktop. The web view alone shows the page only
// their file: addresses (an empty file list), and would open a file dropped
// outside the page's drop zones in place of the page. This takes over drops
// of local files: it reads them and hands them to the page as File objects
// in a drop event at the drop point.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace quorva::shell::gtk {

// What one drop may bring into the page, all files together.
inline constexpr std::size_t file_drop_limit = 64 * 1024 * 1024;

struct DroppedFile {
  std::string name;  // base name, UTF-8
  std::string mime;  // by the name, as a browser guesses it; may be empty
  std::int64_t modified_ms = 0;
  std::vector<std::uint8_t> bytes;
};

// The regular local files among `uris`, in order, read whole while their sizes
// together stay within `limit`. Anything else (other schemes, remote hosts,
// folders, devices, pipes, unreadable or too large files) is left out.
std::vector<DroppedFile> read_dropped_files(const std::vector<std::string>& uris, std::size_t limit);

// Reads the local files among `uris` off the main thread and then hands them
// to the page in `view` as a drop at (x, y), in widget pixels.
void hand_files_to_page(WebKitWebView* view, std::vector<std::string> uris, int x, int y);

// Takes over drops of local files on `view`.
void accept_file_drops(WebKitWebView* view);

}  // namespace quorva::shell::gtk
