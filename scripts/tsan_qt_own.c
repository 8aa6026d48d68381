/* Linked into every program of the ThreadSanitizer build (scripts/sanitize.sh
 * --thread). Qt's libraries are not instrumented and Qt's locks (futexes of its own)
 * are invisible to the sanitizer, so work Qt hands between its own threads (its
 * thread pool scaling a picture, its network and event threads) is reported as races
 * inside Qt, often in functions without a symbol, which no suppression can name.
 * Such a report is dropped here, and only such a one: every access in it is made by
 * Qt's code (the memory function's caller lies in a Qt library), and one of its
 * threads is one Qt started. A race with an access of ours, including Qt's copy of
 * our memory made for a thread of ours while another thread of ours writes it, or
 * one between threads of ours alone, is reported as before. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdbool.h>
#include <stddef.h>
#include <string.h>

void* __tsan_get_current_report(void);
int __tsan_get_report_data(void* report, const char** description, int* count, int* stack_count,
                           int* mop_count, int* loc_count, int* mutex_count, int* thread_count,
                           int* unique_tid_count, void** sleep_trace, size_t trace_size);
int __tsan_get_report_mop(void* report, size_t idx, int* tid, void** addr, int* size, int* write,
                          int* atomic, void** trace, size_t trace_size);
int __tsan_get_report_thread(void* report, size_t idx, int* tid, unsigned long long* os_id,
                             int* running, const char** name, int* parent_tid, void** trace,
                             size_t trace_size);

enum { kFrames = 8 };

/* Qt's libraries, and those Qt runs its event loops, window system and bus on (glib's
 * main loop wakes a thread through an eventfd of its own; Qt's X event reader thread
 * takes events from libxcb, which the main thread then frees; D-Bus). Each of these
 * keeps its own state; the program hands none of them memory to share between
 * threads. */
static bool InQt(void* pc) {
  static const char* const kLibraries[] = {"libQt6", "libglib-2.0.so", "libxcb", "libdbus-1.so"};
  Dl_info info;
  if (!pc || !dladdr(pc, &info) || !info.dli_fname) return false;
  const char* base = strrchr(info.dli_fname, '/');
  base = base ? base + 1 : info.dli_fname;
  for (size_t i = 0; i < sizeof kLibraries / sizeof kLibraries[0]; ++i)
    if (strncmp(base, kLibraries[i], strlen(kLibraries[i])) == 0) return true;
  return false;
}

/* trace[0] is where the access was made (a memory function, Qt itself being
 * uninstrumented), trace[1] the code that called it. */
static bool MadeByQt(void* const* trace) { return trace[0] && !InQt(trace[0]) && InQt(trace[1]); }

static bool QtsOwn(void* report) {
  const char* description = NULL;
  int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
  void* sleep[kFrames] = {0};
  if (!__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locs, &mutexes, &threads,
                              &tids, sleep, kFrames))
    return false;
  if (!description || strcmp(description, "data-race") != 0 || mops < 2) return false;
  for (int i = 0; i < mops; ++i) {
    int tid = 0, size = 0, write = 0, atomic = 0;
    void* addr = NULL;
    void* trace[kFrames] = {0};
    if (!__tsan_get_report_mop(report, (size_t)i, &tid, &addr, &size, &write, &atomic, trace, kFrames) ||
        !MadeByQt(trace))
      return false;
  }
  for (int i = 0; i < threads; ++i) {
    int tid = 0, running = 0, parent = 0;
    unsigned long long os_id = 0;
    const char* name = NULL;
    void* trace[kFrames] = {0};
    if (__tsan_get_report_thread(report, (size_t)i, &tid, &os_id, &running, &name, &parent, trace, kFrames) &&
        MadeByQt(trace))
      return true;
  }
  return false;
}

/* The sanitizer's own hook, called for every report before it is printed; true drops
 * it. Declared here by its C++ name, which the runtime defines weakly. */
bool TsanOnReport(const void* report, bool suppressed) __asm__("_ZN6__tsan8OnReportEPKNS_10ReportDescEb");
bool TsanOnReport(const void* report, bool suppressed) {
  (void)report;
  if (suppressed) return true;
  void* current = __tsan_get_current_report();
  return current && QtsOwn(current);
}
