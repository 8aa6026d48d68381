// Races planted on purpose for the thread mode: one of each kind a thread of ours can
// run into, whatever Qt does around it. Each must be reported however the thread
// mode's suppressions are written; the handoff must not be, as it is ordered by Qt's
// event queue, whose lock the sanitizer cannot see, and only the program's
// suppressions (scripts/tsan.supp) leave it out.
//
//   tsan_planted plain|queued|direct|copied|handed|handoff
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace planted {

int counter = 0;  // raised from two threads without a lock: the planted race

// f on two threads of ours at once.
template <class F>
int OnTwoThreads(F f) {
  std::thread a(f), b(f);
  a.join();
  b.join();
  return 0;
}

// Two threads of ours, nothing of Qt's between them.
int Plain() {
  return OnTwoThreads([] { ++counter; });
}

// A function queued to the main thread raises the counter there while the thread that
// queued it raises it too.
int Queued(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QObject inbox;
  std::thread sender([&inbox] {
    QMetaObject::invokeMethod(
        &inbox,
        [] {
          ++counter;
          QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    ++counter;
  });
  const int rc = QCoreApplication::exec();
  sender.join();
  return rc;
}

// A function run at once (Qt::DirectConnection) on each of two threads: it runs inside
// Qt's invokeMethod, on the calling thread, as any code of ours would.
int Direct() {
  QObject target;
  return OnTwoThreads([&target] { QMetaObject::invokeMethod(&target, [] { ++counter; }, Qt::DirectConnection); });
}

// One thread of ours writes a buffer while another copies it into a QByteArray: the
// copy is Qt's memcpy on our memory, which the sanitizer checks only when Qt's calls
// of the C library are not left out.
char buffer[256];

int Copied() {
  std::thread writer([] {
    for (size_t i = 0; i < sizeof buffer; ++i) buffer[i] = char(i);
  });
  std::thread reader([] {
    const QByteArray copy(buffer, sizeof buffer);
    if (copy.size() != sizeof buffer) std::abort();
  });
  writer.join();
  reader.join();
  return 0;
}

// A block one thread of ours allocates and hands to another through a relaxed atomic,
// which orders nothing: the other thread fills it with only the allocation before it,
// so the report names nothing but the allocation on the first thread's side.
int Handed() {
  std::atomic<int*> handed{nullptr};
  std::thread maker([&handed] { handed.store(new int[16], std::memory_order_relaxed); });
  std::thread filler([&handed] {
    int* block = nullptr;
    while (!(block = handed.load(std::memory_order_relaxed))) std::this_thread::yield();
    for (int i = 0; i < 16; ++i) block[i] = i;
  });
  maker.join();
  filler.join();
  delete[] handed.load();
  return 0;
}

// What the program does (the background integrity check posting its answer): the
// answer built on a worker thread, captured by value, queued to the main thread and
// read there. The main thread takes it once a semaphore of Qt's says it was posted,
// without reading the event loop's wake-up first: nothing the sanitizer can see orders
// the two threads, as when an event loop that is busy finds a posted event before it
// reads its wake-up. Only the suppressions of Qt's handoff keep it clean.
int Handoff(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QObject inbox;
  QSemaphore posted;
  int seen = 0;
  std::thread worker([&inbox, &seen, &posted] {
    struct Answer {
      int state;
      long long rows;
    } answer{3, 4};
    QMetaObject::invokeMethod(
        &inbox, [answer, &seen] { seen = answer.state + int(answer.rows); }, Qt::QueuedConnection);
    posted.release();
  });
  posted.acquire();
  QCoreApplication::sendPostedEvents();
  worker.join();
  return seen == 7 ? 0 : 1;
}

}  // namespace planted

int main(int argc, char** argv) {
  const char* kind = argc > 1 ? argv[1] : "";
  if (!std::strcmp(kind, "plain")) return planted::Plain();
  if (!std::strcmp(kind, "queued")) return planted::Queued(argc, argv);
  if (!std::strcmp(kind, "direct")) return planted::Direct();
  if (!std::strcmp(kind, "copied")) return planted::Copied();
  if (!std::strcmp(kind, "handed")) return planted::Handed();
  if (!std::strcmp(kind, "handoff")) return planted::Handoff(argc, argv);
  std::fprintf(stderr, "usage: tsan_planted plain|queued|direct|copied|handed|handoff\n");
  return 2;
}
