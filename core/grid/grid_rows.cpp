#include "core/grid/grid_rows.h"

#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

uint32_t ReadU32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void WriteU32(char* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

constexpr size_t kBlock = 4 << 20;
constexpr size_t kFirstBlock = 16 << 10;
constexpr size_t kHugePage = 2 << 20;

}  // namespace

void GridRows::BlockFree::operator()(char* p) const {
#if defined(__linux__)
  if (mapped) {
    ::munmap(p, mapped);
    return;
  }
#endif
  ::operator delete[](p);
}

namespace {

// Large blocks are mapped from the system, not taken from malloc, and go back to it
// when the list is replaced. From malloc they would not: once the first list's blocks
// are freed, glibc raises its mmap threshold above their size and serves the next
// list's blocks from the heap, where freed blocks stay resident between other
// allocations. Every repeated search of a long list then left megabytes behind.
// The blocks also sit on huge-page boundaries and ask for huge pages: a long list
// then costs a handful of page faults instead of one per 4 KB.
std::unique_ptr<char[], GridRows::BlockFree> NewBlock(size_t size) {
#if defined(__linux__)
  if (size >= kHugePage) {
    const size_t len = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    char* base = static_cast<char*>(raw);
    char* p = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
    const size_t head = size_t(p - base);
    if (head) ::munmap(base, head);
    if (kHugePage - head) ::munmap(p + len, kHugePage - head);
#if defined(MADV_HUGEPAGE)
    ::madvise(p, len, MADV_HUGEPAGE);
#endif
    return {p, GridRows::BlockFree{len}};
  }
#endif
  return {static_cast<char*>(::operator new[](size)), GridRows::BlockFree{0}};
}
constexpr size_t kHead = sizeof(uint32_t);

}  // namespace

void GridRows::clear() {
  rows_.clear();
  blocks_.clear();
  free_ = nullptr;
  left_ = used_ = wasted_ = 0;
}

char* GridRows::Allocate(size_t n) {
  if (n > left_) {
    // Small lists stay small; long ones grow to blocks of a megabyte.
    const size_t size = std::max(n, std::clamp(used_, kFirstBlock, kBlock));
    blocks_.push_back(NewBlock(size));
    free_ = blocks_.back().get();
    left_ = size;
  }
  char* p = free_;
  free_ += n;
  left_ -= n;
  used_ += n;
  return p;
}

GridRows::Ref GridRows::Store(std::span<const std::string_view> cells) {
  size_t total = kHead * (1 + cells.size());
  for (const auto& c : cells) total += c.size();
  char* p = Allocate(total);
  WriteU32(p, static_cast<uint32_t>(cells.size()));
  char* d = p + kHead * (1 + cells.size());
  uint32_t end = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i].empty()) std::memcpy(d + end, cells[i].data(), cells[i].size());
    end += static_cast<uint32_t>(cells[i].size());
    WriteU32(p + kHead * (1 + i), end);
  }
  return {p, static_cast<uint32_t>(total)};
}

void GridRows::Append(std::span<const std::string_view> cells) { rows_.push_back(Store(cells)); }

void GridRows::Append(const GridRowBuilder& row) {
  const size_t n = row.ends_.size();
  const size_t head = kHead * (1 + n);
  const size_t total = head + row.data_.size();
  char* p = Allocate(total);
  WriteU32(p, static_cast<uint32_t>(n));
  if (n) std::memcpy(p + kHead, row.ends_.data(), n * kHead);
  if (!row.data_.empty()) std::memcpy(p + head, row.data_.data(), row.data_.size());
  rows_.push_back({p, static_cast<uint32_t>(total)});
}

void GridRows::Replace(size_t row, std::span<const std::string_view> cells) {
  // The cells may point into the row being replaced: store the new one first.
  const Ref fresh = Store(cells);
  wasted_ += rows_[row].size;
  rows_[row] = fresh;
  CompactIfWasteful();
}

void GridRows::Erase(size_t row) {
  wasted_ += rows_[row].size;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  CompactIfWasteful();
}

void GridRows::CompactIfWasteful() {
  if (wasted_ < kBlock || wasted_ * 2 < used_) return;
  GridRows fresh;
  fresh.rows_.reserve(rows_.size());
  for (const Ref& r : rows_) {
    char* p = fresh.Allocate(r.size);
    std::memcpy(p, r.data, r.size);
    fresh.rows_.push_back({p, r.size});
  }
  *this = std::move(fresh);
}

size_t GridRows::CellCount(size_t row) const { return ReadU32(rows_[row].data); }

std::string_view GridRows::Cell(size_t row, size_t field) const {
  const char* p = rows_[row].data;
  const uint32_t n = ReadU32(p);
  if (field >= n) return {};
  const size_t head = kHead * (1 + static_cast<size_t>(n));
  const uint32_t begin = field == 0 ? 0 : ReadU32(p + kHead * field);
  const uint32_t end = ReadU32(p + kHead * (1 + field));
  return std::string_view(p + head + begin, end - begin);
}

void GridRowBuilder::AddNumber(double v) {
  AppendNumberText(data_, v);
  ends_.push_back(static_cast<uint32_t>(data_.size()));
}

void AppendNumberText(std::string& out, double v) {
  if (!std::isfinite(v) || v == 0) {
    out.push_back('0');
    return;
  }
  char buf[400];
  const double a = std::fabs(v);
  if (a >= 1e-4 && a < 1e15) {
    // Fast path: in this range "%.15g" has no exponent, and when the shortest exact
    // form has at most 15 significant digits it is what "%.15g" prints.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    int digits = 0;
    bool leading = true;
    for (const char* p = buf; p != r.ptr; ++p) {
      if (*p < '0' || *p > '9') continue;
      if (leading && *p == '0') continue;
      leading = false;
      ++digits;
    }
    if (digits <= 15) {
      out.append(buf, r.ptr);
      return;
    }
  }
  // Everything else as the program's one number writer spells it.
  out.append(FormatNumber(v).toStdString());
}

