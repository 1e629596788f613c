// Charts for the lobby's 80 x 25 screen, drawn with the PC's block characters: a running figure
// (the house result over rolls, games or sessions) as columns rising from a zero line, and counts
// against their expectation as horizontal bars. They only turn numbers into coloured rows of
// text; the figures come from the statistics module and the drawing from the page kit.
#pragma once

#include <string>
#include <vector>

#include "lobby/page.h"

namespace felt {

using ChartRow = PageRow;

// `values` (one per roll, game or session, in order) as `height` rows of `width` columns plus a
// 9-column scale on the left (the highest figure, 0, the lowest). Each column stands for an even
// share of the values and shows the last of them, so a running total ends on its final figure.
// Half blocks (220, 223) give two steps per row; above the zero line in light green (the house
// won), below it in light red. An empty series gives blank rows.
std::vector<ChartRow> running_chart(const std::vector<double>& values, int width, int height);

// One bar per category: `observed[i]` against `expected[i]`, `width` columns for the largest of
// them. Full blocks (219) up to the smaller of the two; light shade (176) from an observed count
// short of its expectation up to it; yellow blocks for what lies beyond the expectation. Each row
// starts with `labels[i]` right-aligned in 4 columns.
std::vector<ChartRow> histogram_rows(const std::vector<std::string>& labels,
                                     const std::vector<double>& observed,
                                     const std::vector<double>& expected, int width);

// A figure for a chart's scale: whole numbers grouped by thousands, shortened with k or M when
// it would not fit `width` columns ("-12,345", "1.2M").
std::string scale_label(double v, int width);

}  // namespace felt
