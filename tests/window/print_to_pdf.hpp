// Printing from the real window to a PDF file, as a user does through GTK's
// print dialog with the file printer.
#pragma once
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>

namespace quorva::testing {

struct PrintedPdf {
  std::filesystem::path file;  // empty when printing failed
  std::string failure;
};

// Runs `start` (which makes the page print, e.g. clicks a print button) and
// answers the print dialog so that the frame that asked prints, on A4 paper,
// to `pdf`. Waits until the file is written.
PrintedPdf print_to_pdf(WebKitWebView* view, const std::filesystem::path& pdf, const std::function<void()>& start);

// Runs `start` and answers the print dialog as a user who takes the file it
// suggests: the file printer, its output file unchanged. Waits until that
// file is written.
PrintedPdf print_to_suggested_file(WebKitWebView* view, const std::function<void()>& start);

}  // namespace quorva::testing
