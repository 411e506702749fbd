// A large statement imported in the program's own window and engine: the
// longest stretch without a frame while it runs, and how long it takes.
//
//   import_window_bench [--rows N] [--invoices N] [--reps N]   (defaults 50000 50000 3)
//
// Each round starts from the same stored book (tests/support/state-book.js:
// N invoices over many years, about one in ten open) without bookings, shows
// the settings view with the statement boxes, and imports a German bank's
// statement of --rows rows (bench/import/window-import.js) through the
// Kontoauszug box's import. The frames are the page's animation frames.
// Run it on a private display with fresh data folders: bench/import/window.sh.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/read_file.hpp"
#include "window/window_fixture.hpp"

using nlohmann::json;
using namespace quorva::testing;
namespace fs = std::filesystem;

int main(int argc, char** argv) try {
  int rows = 50000, invoices = 50000, reps = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--rows") rows = std::atoi(argv[i + 1]);
    else if (arg == "--invoices") invoices = std::atoi(argv[i + 1]);
    else if (arg == "--reps") reps = std::atoi(argv[i + 1]);
  }
  gtk_init(nullptr, nullptr);
  const char* source = std::getenv("QUORVA_SOURCE_DIR");
  const fs::path repo = source ? source : QUORVA_SOURCE_DIR_DEFAULT;
  const std::string scripts = read_file(repo / "tests/support/state-book.js") + "\n" +
                              read_file(repo / "bench/import/window-import.js") + "\n";

  RunningApp app = start_app();
  std::vector<double> ms, longest;
  for (int rep = 0; rep < reps; ++rep) {
    const json r = eval(app, scripts + "S = stateFrom(__stateBook.state(" + std::to_string(invoices) + ", 0));"
                        "if (!save()) throw new Error('save failed');"
                        "document.getElementById('welcome')?.remove(); location.hash = '#einstellungen';"
                        "const text = __importBench.statement(" + std::to_string(rows) + ");"
                        "return await __importBench.run(text);");
    if (r.is_null()) throw std::runtime_error("the import did not end");
    std::fprintf(stderr, "round %d: %s\n", rep + 1, r.dump().c_str());
    ms.push_back(r["ms"].get<double>());
    longest.push_back(r["longest"].get<double>());
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("%d rows over %d invoices, %d rounds (median, worst)\n", rows, invoices, reps);
  std::printf("  import                  %9.0f ms %9.0f ms\n", median(ms), *std::max_element(ms.begin(), ms.end()));
  std::printf("  longest without a frame %9.0f ms %9.0f ms\n", median(longest),
              *std::max_element(longest.begin(), longest.end()));
  close_like_the_user(app);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "import_window_bench: %s\n", e.what());
  return 1;
}
