#include "core/grid/grid_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

uint32_t ReadU32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void WriteU32(char* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

std::string PackParts(const std::string_view data, std::span<const uint32_t> ends) {
  const size_t head = sizeof(uint32_t) * (1 + ends.size());
  std::string out(head + data.size(), '\0');
  char* p = out.data();
  WriteU32(p, static_cast<uint32_t>(ends.size()));
  if (!ends.empty()) std::memcpy(p + sizeof(uint32_t), ends.data(), ends.size() * sizeof(uint32_t));
  if (!data.empty()) std::memcpy(p + head, data.data(), data.size());
  return out;
}

}  // namespace

std::string GridRows::Pack(std::span<const std::string_view> cells) {
  size_t total = 0;
  for (const auto& c : cells) total += c.size();
  const size_t head = sizeof(uint32_t) * (1 + cells.size());
  std::string out(head + total, '\0');
  char* p = out.data();
  WriteU32(p, static_cast<uint32_t>(cells.size()));
  char* d = p + head;
  uint32_t end = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!cells[i].empty()) std::memcpy(d + end, cells[i].data(), cells[i].size());
    end += static_cast<uint32_t>(cells[i].size());
    WriteU32(p + sizeof(uint32_t) * (1 + i), end);
  }
  return out;
}

size_t GridRows::CellCount(size_t row) const {
  const std::string& r = rows_[row];
  return r.size() < sizeof(uint32_t) ? 0 : ReadU32(r.data());
}

std::string_view GridRows::CellOf(const std::string& packed, size_t field) {
  if (packed.size() < sizeof(uint32_t)) return {};
  const char* p = packed.data();
  const uint32_t n = ReadU32(p);
  if (field >= n) return {};
  const size_t head = sizeof(uint32_t) * (1 + static_cast<size_t>(n));
  const uint32_t begin = field == 0 ? 0 : ReadU32(p + sizeof(uint32_t) * field);
  const uint32_t end = ReadU32(p + sizeof(uint32_t) * (1 + field));
  return std::string_view(p + head + begin, end - begin);
}

void GridRowBuilder::AddNumber(double v) {
  AppendNumberText(data_, v);
  ends_.push_back(static_cast<uint32_t>(data_.size()));
}

std::string GridRowBuilder::Finish() const { return PackParts(data_, ends_); }

void AppendNumberText(std::string& out, double v) {
  if (!std::isfinite(v) || v == 0) {
    out.push_back('0');
    return;
  }
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.15g", v);
  if (std::memchr(buf, 'e', static_cast<size_t>(n)) == nullptr) {
    out.append(buf, static_cast<size_t>(n));
    return;
  }
  // Spell the exponent form out in full, keeping 15 significant digits.
  const int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  const int decimals = std::clamp(14 - exp10, 0, 340);
  n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string_view s(buf, static_cast<size_t>(n));
  if (s.find('.') != std::string_view::npos) {
    while (s.ends_with('0')) s.remove_suffix(1);
    if (s.ends_with('.')) s.remove_suffix(1);
  }
  out.append(s);
}

double CellNumber(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  // from_chars would take "inf" and "nan"; a cell must start like a number.
  const char first = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
  if (!(first >= '0' && first <= '9') && first != '.') return 0;
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return 0;
  return v;
}

std::string FormatSum(double v) {
  if (!std::isfinite(v)) return "0.00";
  const bool negative = v < 0;
  const double a = std::fabs(v);
  std::string digits;
  if (a >= 1e15) {
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%.2f", a);
    digits.assign(buf, static_cast<size_t>(n));
  } else if (a < 0.001) {
    digits = "0.00";
  } else {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.15g", a);  // no exponent in this range
    const std::string_view s(buf, static_cast<size_t>(n));
    const size_t dot = s.find('.');
    std::string intPart(s.substr(0, dot));
    std::string frac = dot == std::string_view::npos ? std::string() : std::string(s.substr(dot + 1));
    const bool up = frac.size() > 2 && frac[2] >= '5';
    frac.resize(2, '0');
    std::string all = intPart + frac;
    if (up) {
      size_t i = all.size();
      while (i > 0) {
        --i;
        if (all[i] == '9') {
          all[i] = '0';
          if (i == 0) all.insert(all.begin(), '1');
        } else {
          ++all[i];
          break;
        }
      }
    }
    digits = all.substr(0, all.size() - 2) + "." + all.substr(all.size() - 2);
  }
  if (negative && digits != "0.00") digits.insert(digits.begin(), '-');
  return digits;
}
