/*
 * Prints a report naming the calling thread, source position and message, then aborts the process.
 */
#include "common/fatal.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

namespace quorva {

void fatal(std::string_view message, const char* file, int line) {
  char name[32] = "<unnamed>";
  pthread_getname_np(pthread_self(), name, sizeof name);
  // "%.*s" prints exactly message.size() bytes, because a string_view need not end in NUL.
  std::fprintf(stderr, "thread '%s' panicked at %s:%d:\n%.*s\n", name, file, line,
               static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace quorva
