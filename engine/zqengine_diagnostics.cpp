// The engine's diagnostic lines: one line on standard output each, beginning
// "*** ". They report internal inconsistencies the engine survives.
#include "zqengine_internal.h"

#include <atomic>
#include <cstdio>

void _engine_diagnostic(const char* line) {
  if (line == nullptr) return;
  std::puts(line);
}

void _engine_internal_error(const char* code) {
  // A fixed buffer: no allocation for a one-line message.
  char line[64];
  std::snprintf(line, sizeof line, "*** zqengine: internal error %s", code != nullptr ? code : "");
  std::puts(line);
}

// Counted events. Rendering paths only increment; the lines are printed by
// _diag_flush outside rendering. Static atomics are zero before any code runs.
namespace {

std::atomic<uint32_t> pending_events[ZQDIAG_COUNT];
std::atomic<uint64_t> total_events[ZQDIAG_COUNT];

const char* const event_lines[ZQDIAG_COUNT] = {
    "*** zqengine: internal error DS00",
    "*** zqengine: internal error SA00",
    "*** zqengine: internal error RH00",
    "*** zqengine: internal error RH01",
    "*** zqengine: internal error RH02",
    "*** lpi-alpha-1: caution: collinear or degenerate case",
    "*** ACHTUNG: NaN ATTACK *** KCATTA NaN :GNUTHCA ***",
};

bool known_event(zqengine_diagnostic event) { return event >= 0 && event < ZQDIAG_COUNT; }

}  // namespace

void _diag_count(zqengine_diagnostic event) {
  if (!known_event(event)) return;
  pending_events[event].fetch_add(1, std::memory_order_relaxed);
  total_events[event].fetch_add(1, std::memory_order_relaxed);
}

int32_t _diag_flush() {
  int32_t printed = 0;
  for (int event = 0; event < ZQDIAG_COUNT; ++event) {
    if (pending_events[event].exchange(0, std::memory_order_relaxed) == 0) continue;
    std::puts(event_lines[event]);
    ++printed;
  }
  if (printed > 0) std::fflush(stdout);
  return printed;
}

uint64_t _diag_total(zqengine_diagnostic event) {
  return known_event(event) ? total_events[event].load(std::memory_order_relaxed) : 0;
}

const char* _diag_text(zqengine_diagnostic event) { return known_event(event) ? event_lines[event] : nullptr; }
