#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Rows of a list as UTF-8 text. Each row is one allocation: a small header of cell
// end offsets followed by the cells' bytes, so a five-year bill list (100,000 rows of
// twenty fields) costs one heap block per row and no object per cell.
class GridRows {
 public:
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  void clear() { rows_.clear(); }
  void reserve(size_t n) { rows_.reserve(n); }

  // Cell text of a row; a field past the row's last cell reads as empty text.
  std::string_view Cell(size_t row, size_t field) const { return CellOf(rows_[row], field); }
  size_t CellCount(size_t row) const;

  void Append(std::span<const std::string_view> cells) { rows_.push_back(Pack(cells)); }
  void Append(std::initializer_list<std::string_view> cells) {
    Append(std::span<const std::string_view>(cells.begin(), cells.size()));
  }
  void Replace(size_t row, std::span<const std::string_view> cells) { rows_[row] = Pack(cells); }
  void Erase(size_t row) { rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row)); }
  void AppendPacked(std::string packed) { rows_.push_back(std::move(packed)); }

  static std::string Pack(std::span<const std::string_view> cells);

 private:
  static std::string_view CellOf(const std::string& packed, size_t field);
  std::vector<std::string> rows_;
};

// Collects the cells of one row without allocating per cell, then packs them into
// one string. Reused from row to row, so its buffers stop growing after the first rows.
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
  std::string Finish() const;

 private:
  std::string data_;
  std::vector<uint32_t> ends_;
};

// A cell read as a number for the footer sums: optional blanks and sign around a
// plain decimal number; anything else (empty, words, "inf", "1e999") counts 0.
double CellNumber(std::string_view text);

// A sum as the footer shows it, "#0.00": two decimals, "." point, halves away from
// zero on the number's 15-digit decimal form (what the user sees, not the binary
// fraction), never "-0.00".
std::string FormatSum(double v);

// Appends v with up to 15 significant digits, no exponent, "." point.
void AppendNumberText(std::string& out, double v);
