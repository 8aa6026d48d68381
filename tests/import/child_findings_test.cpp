// Which of the .xls child's sanitizer reports are the file's (a fault of FreeXL, which
// the child exists to contain) and which fail the program: reports as the address
// sanitizer writes them, with FreeXL's frames as an uninstrumented library shows them.
#include <gtest/gtest.h>

#include <QByteArray>

#include "core/import/child_stream.h"

namespace {

// Hand-built AddressSanitizer reports go to childstream::FindingIsTheLibrarys together with the
// FreeXL marker, and the test checks which reports it counts as the file's. AsanReport wraps a
// faulting-access stack and a memory description in the sanitizer's header and summary.
// ThroughFreeXl puts an interceptor frame above frames inside libfreexl. The allocation stacks
// decide whose heap block was hit. Each case pairs a report with its expected verdict, and every
// report is checked again with no library named, where the verdict must be false. The marker is
// the text that FreeXL's frames carry in their module path, as in libfreexl.so.1+0x4e10.
constexpr char kFreeXl[] = "libfreexl.";

// The lines of a report's stacks.
constexpr char kInFreeXl[] =
    "    #1 0x7f3a1c2b5e10  (/lib/x86_64-linux-gnu/libfreexl.so.1+0x4e10)\n"
    "    #2 0x7f3a1c2b61a4 in freexl_open (/lib/x86_64-linux-gnu/libfreexl.so.1+0x51a4)\n"
    "    #3 0x55d0c0a1b2c3 in void ParseXlsWith<Sink>(char const*, Sink&&) /work/core/import/xls_reader.cpp:67\n"
    "    #4 0x55d0c0a1c001 in main /work/tests/asan_planted/planted_overflow.cpp:22\n";
// Allocation stack of a block our reader owns. The strdup interceptor is entered straight from
// ParseXls, with no FreeXL frame anywhere, so the cases built on it expect false even when FreeXL
// made the access.
constexpr char kOursAllocated[] =
    "    #0 0x7f3a1d0b5a4b in __interceptor_strdup ../../../../src/libsanitizer/asan/asan_interceptors.cpp:439\n"
    "    #1 0x55d0c0a1b28f in void ParseXls<Sink>(char const*, char const*, Sink&&) "
    "/work/core/import/xls_reader.cpp:159\n";
// Allocation stack of a block FreeXL owns. Malloc is called from an unsymbolized libfreexl frame,
// which shows only a module offset, on the way down from freexl_open.
constexpr char kFreeXlAllocated[] =
    "    #0 0x7f3a1d0d2a37 in __interceptor_malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69\n"
    "    #1 0x7f3a1c2b3a10  (/lib/x86_64-linux-gnu/libfreexl.so.1+0x2a10)\n"
    "    #2 0x7f3a1c2b61a4 in freexl_open (/lib/x86_64-linux-gnu/libfreexl.so.1+0x51a4)\n"
    "    #3 0x55d0c0a1b2c3 in void ParseXlsWith<Sink>(char const*, Sink&&) /work/core/import/xls_reader.cpp:67\n";

// Assembles the report in the order the sanitizer writes it: separator, ERROR line naming kind,
// the READ line, the access stack, a blank line, the memory description, then SUMMARY and
// ABORTING. The pid, the addresses and the read size are fixed, so only kind, access and memory
// tell the cases apart. Memory is appended as given, so each fragment brings its own trailing
// newline, or is empty as in the SEGV cases.
QByteArray AsanReport(const char* kind, const char* access, const QByteArray& memory) {
  return QByteArray("=================================================================\n"
                    "==4242==ERROR: AddressSanitizer: ") +
         kind +
         " on address 0x602000000050 at pc 0x7f3a1d0a1a2d bp 0x7ffd0b3f0f30 sp 0x7ffd0b3f06d8\n"
         "READ of size 12 at 0x602000000050 thread T0\n" +
         access + "\n" + memory + "SUMMARY: AddressSanitizer: " + kind + " in freexl_open\n==4242==ABORTING\n";
}

// Puts the given frame #0 (an interceptor) above frames #1 to #4 of kInFreeXl. The access is then
// made from an unsymbolized libfreexl frame, beneath which sit freexl_open and our ParseXlsWith.
QByteArray ThroughFreeXl(const char* first) { return QByteArray(first) + kInFreeXl; }

// The expected verdict is true only when FreeXL makes the access and the memory is FreeXL's or
// belongs to no block. A fault in our code, or on memory our code allocated, declared or defined,
// expects false even when FreeXL made the access.
TEST(ChildFindings, OnlyAFaultOfFreeXlOnItsOwnMemoryIsTheFiles) {
  const QByteArray byMemcpy =
      ThroughFreeXl("    #0 0x7f3a1d0a1a2c in __interceptor_memcpy ../../../../src/libsanitizer/sanitizer_common/"
             "sanitizer_common_interceptors.inc:827\n");
  // Differs from byMemcpy only in the interceptor at frame #0. Its single case, a freed block of
  // ours, expects false like the memcpy cases on our memory.
  const QByteArray byFopen =
      ThroughFreeXl("    #0 0x7f3a1d0a1a2c in __interceptor_fopen64 ../../../../src/libsanitizer/sanitizer_common/"
             "sanitizer_common_interceptors.inc:6183\n");
  // An access just past a 16-byte block, ending in the header after which each case appends an
  // allocation stack. That appended stack alone decides whose block it is.
  const QByteArray heapBlock = "0x602000000050 is located 0 bytes to the right of 16-byte region "
                               "[0x602000000040,0x602000000050)\nallocated by thread T0 here:\n";
  // A block freed by our ParseXls, with the 'previously allocated' header left open for the
  // allocation stack the case appends.
  const QByteArray freedBlock =
      QByteArray("0x602000000050 is located 0 bytes inside of 12-byte region [0x602000000050,0x60200000005c)\n"
                 "freed by thread T0 here:\n"
                 "    #0 0x7f3a1d0d2517 in __interceptor_free ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:52\n"
                 "    #1 0x55d0c0a1b2a0 in void ParseXls<Sink>(char const*, char const*, Sink&&) "
                 "/work/core/import/xls_reader.cpp:160\n\n") +
      "previously allocated by thread T0 here:\n";
  // The same freed block, but free was called from inside libfreexl, so both the release and the
  // allocation are FreeXL's.
  const QByteArray freedFreeXlBlock =
      QByteArray("0x602000000050 is located 0 bytes inside of 12-byte region [0x602000000050,0x60200000005c)\n"
                 "freed by thread T0 here:\n"
                 "    #0 0x7f3a1d0d2517 in __interceptor_free ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:52\n"
                 "    #1 0x7f3a1c2b4b00  (/lib/x86_64-linux-gnu/libfreexl.so.1+0x3b00)\n\n") +
      "previously allocated by thread T0 here:\n";
  // A stack-object description whose single frame line is the argument, so the same shape can name
  // a FreeXL frame.
  auto inFrame = [](const char* frame) {
    return QByteArray("Address 0x7ffd0b3f1040 is located in stack of thread T0 at offset 64 in frame\n") + frame +
           "\n  This frame has 1 object(s):\n    [32, 48) 'name'\n";
  };
  // name labels failures through SCOPED_TRACE. theFiles is the verdict expected when the FreeXL
  // marker is passed.
  struct Case {
    const char* name;
    QByteArray report;
    bool theFiles;
  } cases[] = {
      {"FreeXL overruns a block of its own", AsanReport("heap-buffer-overflow", byMemcpy, heapBlock + kFreeXlAllocated),
       true},
      {"FreeXL reads a block of its own it freed", AsanReport("heap-use-after-free", byMemcpy,
                                                           freedFreeXlBlock + kFreeXlAllocated),
       true},
      {"FreeXL overruns a frame of its own",
       AsanReport("stack-buffer-overflow", byMemcpy,
              inFrame("    #0 0x7f3a1c2b5a00  (/lib/x86_64-linux-gnu/libfreexl.so.1+0x4a00)")),
       true},
      {"FreeXL at an address in no block", AsanReport("SEGV", byMemcpy, ""), true},
      // The sanitizer knows no frame of FreeXL's and names ours above it; the read
      // came up from beneath into its first bytes (a damaged workbook's text).
      {"FreeXL reads from a frame of its own up into ours",
       AsanReport("stack-buffer-underflow", byMemcpy,
              "Address 0x7ffd2c1cd480 is located in stack of thread T0 at offset 0 in frame\n"
              "    #0 0x560e2f12c46f in ParseXlsWith<Sink> ../core/import/xls_reader.cpp:65\n\n"
              "  This frame has 2 object(s):\n"
              "    [32, 33) '<unknown>' <== Memory access at offset 0 partially underflows this variable\n"
              "    [48, 56) 'book' (line 67) <== Memory access at offset 0 partially underflows this variable\n"),
       true},
      {"FreeXL reads a freed block of ours", AsanReport("heap-use-after-free", byFopen, freedBlock + kOursAllocated),
       false},
      {"FreeXL overruns a block of ours", AsanReport("heap-buffer-overflow", byMemcpy, heapBlock + kOursAllocated),
       false},
      {"FreeXL overruns a variable of ours",
       AsanReport("stack-buffer-overflow", byMemcpy,
              "Address 0x7ffd0b3f1040 is located in stack of thread T0 at offset 48 in frame\n"
              "    #0 0x55d0c0a1b100 in void ParseXls<Sink>(char const*, char const*, Sink&&) "
              "/work/core/import/xls_reader.cpp:150\n\n"
              "  This frame has 1 object(s):\n"
              "    [32, 48) 'name' (line 152) <== Memory access at offset 48 overflows this variable\n"),
       false},
      {"FreeXL overruns a global of ours",
       AsanReport("global-buffer-overflow", byMemcpy,
              "0x55d0c0c3a0f0 is located 0 bytes to the right of global variable 'kNames' defined in "
              "'/work/core/import/xls_reader.cpp:40:12' (0x55d0c0c3a0e0) of size 16\n"),
       false},
      {"our code overruns a block of FreeXL's",
       AsanReport("heap-buffer-overflow",
              "    #0 0x55d0c0a1b2c3 in void ParseXlsWith<Sink>(char const*, Sink&&) "
              "/work/core/import/xls_reader.cpp:90\n",
              heapBlock + kFreeXlAllocated),
       false},
      {"our code at an address in no block",
       AsanReport("SEGV",
              "    #0 0x55d0c0a1b2c3 in void ParseXlsWith<Sink>(char const*, Sink&&) "
              "/work/core/import/xls_reader.cpp:90\n" + QByteArray(kInFreeXl),
              ""),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(childstream::FindingIsTheLibrarys(c.report, kFreeXl), c.theFiles) << c.report.constData();
    // With a null marker no frame can be matched as the library's, so even the file's own findings
    // must come back false.
    EXPECT_FALSE(childstream::FindingIsTheLibrarys(c.report, nullptr)) << "no library: every finding fails";
  }
}

}  // namespace
