/* Linked into every program of the ThreadSanitizer build (scripts/sanitize.sh
 * --thread). QProcess starts its child with clone(); the clone interceptor of
 * clang 14's ThreadSanitizer aborts on it ("CHECK failed: ... thr->slot") whenever
 * the process has threads, so no test that starts a program could run. This strong
 * definition takes the place of the sanitizer's weak one and goes straight to the C
 * library: the child only replaces itself with the program it starts. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*clone_function)(int (*)(void*), void*, int, void*, ...);

int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list ap;
  va_start(ap, arg);
  pid_t* parent_tid = va_arg(ap, pid_t*);
  void* tls = va_arg(ap, void*);
  pid_t* child_tid = va_arg(ap, pid_t*);
  va_end(ap);
  static clone_function real;
  if (!real) real = (clone_function)dlsym(RTLD_NEXT, "clone");
  if (!real) {
    errno = ENOSYS;
    return -1;
  }
  return real(fn, stack, flags, arg, parent_tid, tls, child_tid);
}
