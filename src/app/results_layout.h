// Where the results window's controls go at any size, free of any window
// toolkit. At the first size every control sits where it always has; a larger
// window gives its extra width and height to the list, stretches the label and
// the progress bar along with it, and keeps the buttons on the bottom row with
// "返回" and "清理所有垃圾" at the right edge. The list's columns share the
// list's extra width, the path column first.
#pragma once

#include <vector>

namespace qm {

struct Bounds {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Bounds&) const = default;
};

// The client area of the results window at its first size (and its smallest:
// below it the controls would overlap).
inline constexpr int kResultsFirstWidth = 614;
inline constexpr int kResultsFirstHeight = 343;

struct ResultsLayout {
  Bounds status;
  Bounds list;
  Bounds exit;
  Bounds progress;
  Bounds back;
  Bounds clean;
};

// The controls of a client area of `width` × `height`; a size below the first
// one counts as the first.
ResultsLayout LayOutResults(int width, int height);

// The widths of the list's columns when the list is `extra` pixels wider than
// at first. `first` and `wanted` give each column's first width and the width
// its widest text needs; `order` names the columns that take extra room, most
// eager first: each grows until its text fits, and whatever is left goes to
// the first of them. A list no wider than at first keeps the first widths.
std::vector<int> SpreadColumns(const std::vector<int>& first, const std::vector<int>& wanted,
                               const std::vector<int>& order, int extra);

}  // namespace qm
