// Starts a program and reports, from outside, when the dashboard page shows on
// the X screen, by polling the screen's pixels:
//  - first_paint_ms: the page's first frame, the welcome overlay, whose
//    background is a purple-tinted gradient (#2a2233 at 50% / 40%). Neither
//    the window's background, the start document's (#181818) nor a blank
//    white view has that tint.
//  - content_ms: the dashboard itself once the overlay has gone, i.e. text in
//    the sidebar (a few bright pixels on the dark page; a white view does not count).
// Each is printed as it is seen ("first_paint_ms 812.3 pid 1234", or
// "timeout"); then the probe waits for the program to end and ends with its status.
// Usage: paint_probe [--tint-at X,Y] [--text-in X,Y,W,H] [--poll-ms MS]
//                    [--timeout SECONDS] [--trace] -- COMMAND [ARGS...]
// The defaults fit a maximized window on a 1920x1080 screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

struct Rect {
  int x, y, w, h;
};

struct Rgb {
  unsigned r, g, b;
};

double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

int shift_of(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Calls f(Rgb) for every pixel of a grabbed rectangle.
template <typename F>
bool for_each_pixel(Display* display, Window root, Rect r, F f) {
  XImage* img = XGetImage(display, root, r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
  if (!img) return false;
  const int rs = shift_of(img->red_mask), gs = shift_of(img->green_mask), bs = shift_of(img->blue_mask);
  const bool fast = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
  for (int y = 0; y < img->height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(img->data + y * img->bytes_per_line);
    for (int x = 0; x < img->width; ++x) {
      const unsigned long p = fast ? row[x] : XGetPixel(img, x, y);
      f(Rgb{static_cast<unsigned>((p >> rs) & 0xff), static_cast<unsigned>((p >> gs) & 0xff),
            static_cast<unsigned>((p >> bs) & 0xff)});
    }
  }
  XDestroyImage(img);
  return true;
}

// The mean of a 9x9 patch is clearly purple: blue well above green and red.
bool tinted(Display* display, Window root, int x, int y, bool trace, double t) {
  long r = 0, g = 0, b = 0;
  if (!for_each_pixel(display, root, Rect{x - 4, y - 4, 9, 9}, [&](Rgb p) {
        r += p.r;
        g += p.g;
        b += p.b;
      }))
    return false;
  r /= 81, g /= 81, b /= 81;
  if (trace) std::fprintf(stderr, "%.1f tint %ld,%ld,%ld\n", t, r, g, b);
  return b >= g + 10 && b >= r + 5;
}

// Text-like: at least 150 pixels with every channel >= 160, but no more than 5%.
bool text_shows(Display* display, Window root, Rect area, bool trace, double t) {
  long bright = 0;
  if (!for_each_pixel(display, root, area, [&](Rgb p) {
        if (p.r >= 160 && p.g >= 160 && p.b >= 160) ++bright;
      }))
    return false;
  if (trace) std::fprintf(stderr, "%.1f text %ld\n", t, bright);
  return bright >= 150 && bright <= static_cast<long>(area.w) * area.h / 20;
}

void report(const char* name, const char* value, pid_t pid) {
  std::printf("%s %s pid %d\n", name, value, pid);
  std::fflush(stdout);
}

void report_ms(const char* name, double ms, pid_t pid) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ms);
  report(name, text, pid);
}

}  // namespace

int main(int argc, char** argv) {
  int tint_x = 960, tint_y = 440;        // 50% across, 40% down the page below the title bar
  Rect sidebar{0, 24, 230, 800};         // the sidebar's badge and entries
  double timeout_s = 30;
  useconds_t poll_us = 2000;
  bool trace = false;
  int i = 1;
  for (; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    } else if (std::strcmp(argv[i], "--tint-at") == 0 && has_value) {
      if (std::sscanf(argv[++i], "%d,%d", &tint_x, &tint_y) != 2) return 2;
    } else if (std::strcmp(argv[i], "--text-in") == 0 && has_value) {
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &sidebar.x, &sidebar.y, &sidebar.w, &sidebar.h) != 4) return 2;
    } else if (std::strcmp(argv[i], "--poll-ms") == 0 && has_value) {
      poll_us = static_cast<useconds_t>(std::atof(argv[++i]) * 1000);
    } else if (std::strcmp(argv[i], "--timeout") == 0 && has_value) {
      timeout_s = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--trace") == 0) {
      trace = true;  // every poll's reading on standard error
    } else {
      i = argc;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr,
                 "usage: %s [--tint-at X,Y] [--text-in X,Y,W,H] [--poll-ms MS] [--timeout S] [--trace] "
                 "-- COMMAND [ARGS...]\n",
                 argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "paint_probe: no X display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);

  const double start = now_ms();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[i], nullptr, nullptr, argv + i, environ) != 0) {
    std::perror("paint_probe: spawn");
    return 2;
  }

  bool painted = false, content = false;
  int status = 0;
  bool ended = false;
  while (!content) {
    const double t = now_ms() - start;
    if (t > timeout_s * 1000) {
      if (!painted) report("first_paint_ms", "timeout", pid);
      report("content_ms", "timeout", pid);
      break;
    }
    if (!painted && tinted(display, root, tint_x, tint_y, trace, t)) {
      painted = true;
      report_ms("first_paint_ms", now_ms() - start, pid);
    }
    if (painted && text_shows(display, root, sidebar, trace, t)) {
      content = true;
      report_ms("content_ms", now_ms() - start, pid);
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      if (!painted) report("first_paint_ms", "exited", pid);
      report("content_ms", "exited", pid);
      break;
    }
    usleep(poll_us);
  }
  XCloseDisplay(display);

  if (!ended) waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
