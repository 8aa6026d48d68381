#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class GridRowBuilder;

// Rows of a list as UTF-8 text, packed into large shared blocks: each row is a small
// header of cell end offsets followed by the cells' bytes. A five-year bill list
// (100,000 rows of twenty fields) thus costs a few dozen allocations, not one object
// per cell or per row. A replaced row is written anew and its old bytes are reclaimed
// when enough of them pile up.
class GridRows {
 public:
  GridRows() = default;
  GridRows(GridRows&&) noexcept = default;
  GridRows& operator=(GridRows&&) noexcept = default;
  GridRows(const GridRows&) = delete;
  GridRows& operator=(const GridRows&) = delete;

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  void clear();
  void reserve(size_t n) { rows_.reserve(n); }

  // Cell text of a row; a field past the row's last cell reads as empty text.
  std::string_view Cell(size_t row, size_t field) const;
  size_t CellCount(size_t row) const;

  void Append(std::span<const std::string_view> cells);
  void Append(std::initializer_list<std::string_view> cells) {
    Append(std::span<const std::string_view>(cells.begin(), cells.size()));
  }
  void Append(const GridRowBuilder& row);
  void Replace(size_t row, std::span<const std::string_view> cells);
  void Erase(size_t row);

 public:
  struct BlockFree {
    size_t mapped = 0;  // length of a block mapped from the system; 0: from operator new
    void operator()(char* p) const;
  };

 private:
  struct Ref {
    const char* data;
    uint32_t size;
  };
  char* Allocate(size_t n);
  Ref Store(std::span<const std::string_view> cells);
  void CompactIfWasteful();

  std::vector<Ref> rows_;
  std::vector<std::unique_ptr<char[], BlockFree>> blocks_;
  char* free_ = nullptr;
  size_t left_ = 0;
  size_t used_ = 0;    // bytes handed out
  size_t wasted_ = 0;  // bytes of replaced or erased rows
};

// Collects the cells of one row without allocating per cell. Reused from row to row,
// so its buffers stop growing after the first rows.
class GridRowBuilder {
 public:
  void Begin() {
    data_.clear();
    ends_.clear();
  }
  void Add(std::string_view cell) {
    data_.append(cell);
    ends_.push_back(static_cast<uint32_t>(data_.size()));
  }
  // A number as the program shows it: up to 15 significant digits, no exponent.
  void AddNumber(double v);

 private:
  friend class GridRows;
  std::string data_;
  std::vector<uint32_t> ends_;
};

// Appends v exactly as FormatNumber writes it (up to 15 significant digits, no
// exponent, "." point), without its detours for the common money-sized values.
void AppendNumberText(std::string& out, double v);
