// The block-character charts; see text_charts.h.
#include "lobby/text_charts.h"

#include <algorithm>
#include <cmath>

#include "console/text_codes.h"
#include "lobby/figure_text.h"

namespace felt {
namespace {

// Turns series of numbers into rows of coloured text, cell by cell. Both charts first scale their
// figures to whole steps, half rows for the running chart and columns for the histogram, then walk
// each row from left to right choosing a block character and colour per cell. Cells go through
// put, which merges equal-coloured neighbours into runs. Nothing is kept between calls.
constexpr char kFull = '\xDB', kLowerHalf = '\xDC', kUpperHalf = '\xDF', kLightShade = '\xB0';
constexpr char kAxis = '\xB3', kAxisMark = '\xB4', kZeroLine = '\xC4';
constexpr int kScaleWidth = 9;  // 8 for the figure, then the axis

constexpr int kLabel = color::kGreen, kUp = color::kLightGreen, kDown = color::kLightRed,
              kBar = color::kLightCyan, kShort = color::kWhite, kBeyond = color::kYellow,
              kZero = color::kGrey;

// Adds `c` in `colour` to the row, joining the run before when it has the same colour.
void put(ChartRow& row, int colour, char c) {
  if (row.empty() || row.back().colour != colour) row.push_back({colour, ""});
  row.back().text += c;
}

void put(ChartRow& row, int colour, const std::string& text) {
  for (char c : text) put(row, colour, c);
}

}  // namespace

std::string scale_label(double v, int width) {
  std::string text = count_text(std::llround(v));
  if (static_cast<int>(text.size()) <= width) return text;
  text = decimal_text(v / 1e3, 1) + "k";
  if (static_cast<int>(text.size()) <= width) return text;
  return decimal_text(v / 1e6, 1) + "M";
}

std::vector<ChartRow> running_chart(const std::vector<double>& values, int width, int height) {
  // Sized before the checks, so an empty series still returns `height` rows, each without any
  // runs.
  std::vector<ChartRow> rows(static_cast<std::size_t>(height));
  if (values.empty() || width <= 0 || height <= 0) return rows;
  const auto [least, most] = std::minmax_element(values.begin(), values.end());
  // Zero is forced into the range, so the zero line is on the chart even when the values run from
  // 50 to 80.
  const double lo = std::min(0.0, *least);
  double hi = std::max(0.0, *most);
  // A series of zeros has no span, and level would divide zero by zero; a top of 1 puts the line
  // at level 0.
  if (hi == lo) hi = lo + 1;
  const int levels = 2 * height;  // two half blocks a row
  const auto level = [&](double v) {
    return static_cast<int>(std::lround((v - lo) / (hi - lo) * levels));
  };
  const int zero = level(0);
  // With no value above zero the line's level is 2 * height, one row past the top: for height 10,
  // 20 / 2 = 10 is brought back to 9.
  const int zero_row = std::min(zero / 2, height - 1);  // counted from the bottom
  std::vector<int> column_level(static_cast<std::size_t>(width));
  const long long n = static_cast<long long>(values.size());
  for (int c = 0; c < width; ++c) {
    // The last value of the column's share; with fewer values than columns each spans several.
    const long long index = ((c + 1) * n - 1) / width;
    // With 100 values in 40 columns, the first column shows index 99 / 40 = 2 and the last 3999 /
    // 40 = 99.
    column_level[static_cast<std::size_t>(c)] = level(values[static_cast<std::size_t>(index)]);
  }
  for (int r = 0; r < height; ++r) {
    const int from_bottom = height - 1 - r;
    ChartRow& row = rows[static_cast<std::size_t>(r)];
    std::string label;
    if (r == 0) label = scale_label(hi, kScaleWidth - 1);
    if (from_bottom == zero_row) label = "0";
    // The order of these tests settles clashes: "0" replaces the highest figure on the top row,
    // and the lowest never replaces "0" on the bottom row.
    if (r == height - 1 && zero_row != 0) label = scale_label(lo, kScaleWidth - 1);
    put(row, kLabel, std::string(static_cast<std::size_t>(kScaleWidth - 1) - label.size(), ' ') + label);
    put(row, kLabel, label.empty() ? kAxis : kAxisMark);
    for (int c = 0; c < width; ++c) {
      const int v = column_level[static_cast<std::size_t>(c)];
      const int low = std::min(zero, v), high = std::max(zero, v);
      // Half h lies between levels h and h + 1. With zero at 5 and v at 8, halves 5 to 7 fill: row
      // 2 from the bottom gets its upper half, row 3 both.
      const auto filled = [&](int half) { return half >= low && half < high; };
      const bool lower = filled(2 * from_bottom), upper = filled(2 * from_bottom + 1);
      const int colour = v > zero ? kUp : kDown;
      if (lower && upper) {
        put(row, colour, kFull);
      } else if (lower) {
        put(row, colour, kLowerHalf);
      } else if (upper) {
        put(row, colour, kUpperHalf);
      } else if (from_bottom == zero_row) {
        put(row, kZero, kZeroLine);
      } else {
        put(row, kZero, ' ');
      }
    }
  }
  return rows;
}

std::vector<ChartRow> histogram_rows(const std::vector<std::string>& labels,
                                     const std::vector<double>& observed,
                                     const std::vector<double>& expected, int width) {
  double largest = 0;
  for (double v : observed) largest = std::max(largest, v);
  for (double v : expected) largest = std::max(largest, v);
  // One scale for both series keeps bars comparable; when nothing is above zero it is 0, avoiding
  // the division.
  const double scale = largest > 0 ? width / largest : 0;
  std::vector<ChartRow> rows;
  for (std::size_t i = 0; i < labels.size() && i < observed.size() && i < expected.size(); ++i) {
    ChartRow row;
    // Cutting to 4 keeps the padding count below from wrapping.
    const std::string label = labels[i].substr(0, 4);
    put(row, kLabel, std::string(4 - label.size(), ' ') + label + " ");
    const int seen = static_cast<int>(std::lround(observed[i] * scale));
    const int due = static_cast<int>(std::lround(expected[i] * scale));
    for (int c = 0; c < std::max(seen, due); ++c) {
      if (c < std::min(seen, due)) {
        put(row, kBar, kFull);
      } else if (c < due) {
        put(row, kShort, kLightShade);
      } else {
        put(row, kBeyond, kFull);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace felt
