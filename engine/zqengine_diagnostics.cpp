// The engine's diagnostic lines: one line on standard output each, beginning
// "*** ". They report internal inconsistencies the engine survives.
#include "zqengine_internal.h"

#include <cstdio>

void _engine_diagnostic(const char* line) {
  if (line == nullptr) return;
  std::puts(line);
}

void _engine_internal_error(const char* code) {
  // A fixed buffer: diagnostics may come from rendering calls, which allocate nothing.
  char line[64];
  std::snprintf(line, sizeof line, "*** zqengine: internal error %s", code != nullptr ? code : "");
  std::puts(line);
}
