// Invoice actions in the program's own engine (WebKitGTK, hardware
// acceleration off as in the program), for one or more builds of the page
// served over HTTP (bench/invoices/run.sh serves today's and a baseline).
//
//   invoice_actions_bench time   NAME=URL... [--sizes 0,2000,5000] [--reps 7] [--script FILE] [--only ACTION,...]
//   invoice_actions_bench memory URL --invoices N --actions K --state-out FILE
//   invoice_actions_bench memory URL --state-in FILE
//   (memory: --settle SECONDS of idle before reading, default 5)
//
// time: the median milliseconds of each everyday action (or of those named by --only, e.g. the long book's of
// long-book.sh) per book size and page.
// --script: the page side (default actions.js beside this file; the jobs view's
// is bench/jobs/view-actions.js, its sizes the number of jobs).
// memory: total PSS, its private part and its private dirty part (this process and the web view's processes) after K
// actions on a book of N invoices, or at a fresh start holding FILE's state: once the page has been idle, then once
// more after a garbage collection (six numbers); each process's share goes to standard error.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/gtk/test_access.hpp"
#include "support/read_file.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using quorva::shell::gtk::evaluate;
using quorva::testing::read_file;
using quorva::shell::gtk::spin_until;

namespace {

json run(WebKitWebView* view, const std::string& body) {
  auto result = evaluate(view, body, std::chrono::minutes(10));
  if (!result) throw std::runtime_error("page script failed: " + result.error());
  return json::parse(result.value());
}

// One window of 1440 x 900 with a web view of its own storage.
struct Page {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;

  explicit Page(const std::string& url) {
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_web_extensions_directory(context, BENCH_WEB_EXTENSIONS_DIR);
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_unref(context);
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, url.c_str());
    wait_loaded();
  }
  ~Page() { gtk_widget_destroy(window); }

  void wait_loaded() {
    const bool ok = spin_until(
        [&] {
          auto r = evaluate(view,
                            "return !window.__benchOld && document.readyState === 'complete' &&"
                            " typeof render === 'function';",
                            std::chrono::seconds(2));
          return r && r.value() == "true";
        },
        std::chrono::seconds(60));
    if (!ok) throw std::runtime_error("the page did not load");
  }

  // Starts the page again from a state holding `invoices` (a JS expression).
  // A book larger than local storage holds (in the program it lives in a
  // file) is put into the page's state after the start instead.
  void start_with(const std::string& invoices_expr, const std::string& actions_js) {
    run(view, actions_js + "; const put = (invoices) => localStorage.setItem('quorva-dashboard.v1',"
                  " JSON.stringify({invoices, sounds: false})); sessionStorage.removeItem('benchLater');"
                  "try { put(" + invoices_expr + "); } catch (e) { put([]); sessionStorage.setItem('benchLater', '1'); }"
                  " window.__benchOld = 1; return true;");
    webkit_web_view_reload(view);
    wait_loaded();
    run(view, actions_js +
                  "; if (sessionStorage.getItem('benchLater')) S.invoices = checkedInvoices(" + invoices_expr + ");"
                  " document.getElementById('welcome')?.remove(); location.hash = '#rechnungen';"
                  "await new Promise(r => requestAnimationFrame(() => setTimeout(r, 0))); render(); return true;");
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Memory in KiB of `pid` and every process below it: PSS, the private part
// alone (what no other process shares; steadier on a machine where other
// programs map the same libraries), and the private dirty part (what the
// processes wrote: no library page another program happens to use or not).
struct TreeMemory {
  long pss = 0;
  long priv = 0;
  long dirty = 0;
};

TreeMemory tree_memory_kib(pid_t root) {
  std::map<pid_t, pid_t> parent;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream stat(read_file(entry.path() / "stat"));
    std::string text = stat.str();
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    parent[std::stoi(name)] = ppid;
  }
  TreeMemory total;
  for (const auto& [pid, _] : parent) {
    for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
      if (p != root) continue;
      const std::string dir = "/proc/" + std::to_string(pid);
      std::istringstream rollup(read_file(dir + "/smaps_rollup"));
      TreeMemory own;
      for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Pss:", 0) == 0) own.pss += std::stol(line.substr(4));
        else if (line.rfind("Private_Clean:", 0) == 0) own.priv += std::stol(line.substr(14));
        else if (line.rfind("Private_Dirty:", 0) == 0) {
          own.priv += std::stol(line.substr(14));
          own.dirty += std::stol(line.substr(14));
        }
      // Each process on its own, for finding where memory went.
      std::string comm = read_file(dir + "/comm");
      if (!comm.empty() && comm.back() == '\n') comm.pop_back();
      std::fprintf(stderr, "%-20s PSS %8ld  private %8ld  private dirty %8ld KiB\n", comm.c_str(), own.pss, own.priv,
                   own.dirty);
      total.pss += own.pss;
      total.priv += own.priv;
      total.dirty += own.dirty;
      break;
    }
  }
  return total;
}

std::vector<std::string> parse_names(const std::string& text) {
  std::vector<std::string> names;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) names.push_back(part);
  return names;
}

std::vector<int> parse_sizes(const std::string& text) {
  std::vector<int> sizes;
  for (const auto& part : parse_names(text)) sizes.push_back(std::stoi(part));
  return sizes;
}

int time_mode(const std::vector<std::pair<std::string, std::string>>& pages, const std::vector<int>& sizes, int reps,
              const std::vector<std::string>& only, const std::string& actions_js) {
  // results[page][action][size] = median ms
  std::map<std::string, std::map<std::string, std::map<int, double>>> results;
  std::vector<std::string> names;
  for (const auto& [name, url] : pages) {
    for (int size : sizes) {
      Page page(url);
      page.start_with("__invoiceBench.book(" + std::to_string(size) + ")", actions_js);
      names = only.empty() ? run(page.view, "return __invoiceBench.names;").get<std::vector<std::string>>() : only;
      for (const auto& action : names) {
        std::vector<double> samples;
        for (int i = 0; i < reps; ++i)
          samples.push_back(run(page.view, "return await __invoiceBench.run(" + json(action).dump() + ");").get<double>());
        results[name][action][size] = median(samples);
        std::fprintf(stderr, "%s %d %s %.1f ms\n", name.c_str(), size, action.c_str(), median(samples));
      }
    }
  }
  std::printf("median ms per action (reps %d); in brackets: times the smallest book\n", reps);
  std::printf("%-14s %-10s", "action", "page");
  for (int size : sizes) std::printf(" %16d", size);
  std::printf("\n");
  for (const auto& action : names) {
    for (const auto& [name, _] : pages) {
      std::printf("%-14s %-10s", action.c_str(), name.c_str());
      const double base = results[name][action][sizes.front()];
      for (int size : sizes) {
        const double ms = results[name][action][size];
        std::printf(" %8.1f (%4.1fx)", ms, base > 0 ? ms / base : 0);
      }
      std::printf("\n");
    }
  }
  return 0;
}

int memory_mode(const std::string& url, int invoices, int actions, int settle_s, const std::string& state_in,
                const std::string& state_out, const std::string& actions_js) {
  Page page(url);
  if (!state_in.empty()) {
    page.start_with(read_file(state_in), actions_js);
  } else {
    page.start_with("__invoiceBench.book(" + std::to_string(invoices) + ")", actions_js);
    run(page.view, "return await __invoiceBench.churn(" + std::to_string(actions) + ");");
    std::ofstream(state_out) << run(page.view, "return JSON.stringify(S.invoices);").get<std::string>();
  }
  // Let the engine collect what is no longer reachable (its collector runs
  // on its own timers once the page is idle), then read the memory; then once
  // more after asking for a collection, for what the page itself keeps.
  const std::string settle = "await new Promise(r => setTimeout(r, " + std::to_string(settle_s * 1000) + ")); return true;";
  run(page.view, settle);
  const TreeMemory idle = tree_memory_kib(getpid());
  // A collection has run once an object only a weak reference points to is gone.
  run(page.view,
      "const gone = new WeakRef({}); await null;"
      "for (let i = 0; i < 600 && gone.deref(); i++) { __benchCollect(); await new Promise(r => setTimeout(r, 100)); }"
      "if (gone.deref()) throw new Error('the engine did not collect'); " + settle);
  const TreeMemory collected = tree_memory_kib(getpid());
  std::printf("%ld %ld %ld %ld %ld %ld\n", idle.pss, idle.priv, idle.dirty, collected.pss, collected.priv, collected.dirty);
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 3) {
    std::cerr << "usage: see the head of invoice_actions_bench.cpp\n";
    return 2;
  }
  gtk_init(nullptr, nullptr);
  const fs::path here = fs::path(__FILE__).parent_path();
  fs::path script = here / "actions.js";
  const std::string mode = argv[1];
  std::vector<std::pair<std::string, std::string>> pages;
  std::vector<int> sizes = {10, 2000, 5000};
  int reps = 7, invoices = 500, actions = 500, settle_s = 5;
  std::string state_in, state_out = "state.json", url;
  std::vector<std::string> only;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : throw std::runtime_error(arg + " needs a value"); };
    if (arg == "--sizes") sizes = parse_sizes(next());
    else if (arg == "--reps") reps = std::stoi(next());
    else if (arg == "--invoices") invoices = std::stoi(next());
    else if (arg == "--settle") settle_s = std::stoi(next());
    else if (arg == "--actions") actions = std::stoi(next());
    else if (arg == "--state-in") state_in = next();
    else if (arg == "--state-out") state_out = next();
    else if (arg == "--script") script = next();
    else if (arg == "--only") only = parse_names(next());
    else if (const auto eq = arg.find('='); eq != std::string::npos) pages.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    else url = arg;
  }
  const std::string actions_js = read_file(script);
  if (actions_js.empty()) throw std::runtime_error("no page script at " + script.string());
  if (mode == "time") return time_mode(pages, sizes, reps, only, actions_js);
  if (mode == "memory") return memory_mode(url, invoices, actions, settle_s, state_in, state_out, actions_js);
  std::cerr << "unknown mode " << mode << "\n";
  return 2;
} catch (const std::exception& e) {
  std::cerr << "invoice_actions_bench: " << e.what() << "\n";
  return 1;
}
