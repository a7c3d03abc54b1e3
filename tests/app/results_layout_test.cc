/*
 * Tests the layout arithmetic of the results window, which needs no window to run. At the first
 * size, and at a smaller one, every control keeps fixed bounds. A larger size gives all its extra
 * room to the list and the status label, while the buttons keep their margins to the right and
 * bottom edges without overlapping. SpreadColumns hands extra width to the columns in a given
 * order until each reaches its wanted width.
 */
#include "app/results_layout.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

std::vector<Bounds> Controls(const ResultsLayout& layout) {
  return {layout.status, layout.list, layout.exit, layout.progress, layout.back, layout.clean};
}

// Tests half-open rectangles, so controls whose edges only touch do not count as overlapping.
bool Overlap(const Bounds& a, const Bounds& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(ResultsLayoutTest, FirstSizeKeepsEveryControlWhereItWas) {
  // 100×100 is below the first size, yet it gives the same bounds.
  for (const auto& size : {std::pair{kResultsFirstWidth, kResultsFirstHeight}, std::pair{100, 100}}) {
    const ResultsLayout layout = LayOutResults(size.first, size.second);
    EXPECT_EQ(layout.status, (Bounds{16, 8, 576, 24}));
    EXPECT_EQ(layout.list, (Bounds{16, 40, 584, 248}));
    EXPECT_EQ(layout.exit, (Bounds{16, 304, 120, 24}));
    EXPECT_EQ(layout.clean, (Bounds{480, 304, 120, 24}));
    EXPECT_EQ(layout.progress.x, 152);
    EXPECT_EQ(layout.progress.y, 304);
  }
}

TEST(ResultsLayoutTest, ExtraRoomGoesToTheListAndTheButtonsFollowTheEdges) {
  for (const auto& size : {std::pair{kResultsFirstWidth, kResultsFirstHeight}, std::pair{615, 344},
                           std::pair{1920, 1050}, std::pair{700, kResultsFirstHeight}}) {
    SCOPED_TRACE(::testing::PrintToString(size));
    // The clean button's right edge of 600 and bottom edge of 328, plus the margins of 14 and 15,
    // make the first size 614×343; so 615×344 gives dx = dy = 1.
    const int dx = size.first - kResultsFirstWidth;
    const int dy = size.second - kResultsFirstHeight;
    const ResultsLayout layout = LayOutResults(size.first, size.second);
    EXPECT_EQ(layout.list, (Bounds{16, 40, 584 + dx, 248 + dy}));
    EXPECT_EQ(layout.status.width, 576 + dx);
    // The same margins to the right and bottom edges as at first.
    EXPECT_EQ(layout.clean.x + layout.clean.width, size.first - 14);
    EXPECT_EQ(layout.clean.y + layout.clean.height, size.second - 15);
    for (const Bounds& button : {layout.exit, layout.progress, layout.back}) {
      EXPECT_EQ(button.y, layout.clean.y);
    }
    // Back and progress are packed leftward from clean with 16-pixel gaps.
    EXPECT_EQ(layout.back.x + layout.back.width + 16, layout.clean.x);
    EXPECT_EQ(layout.progress.x + layout.progress.width + 16, layout.back.x);
    const std::vector<Bounds> controls = Controls(layout);
    for (size_t i = 0; i < controls.size(); ++i) {
      EXPECT_GT(controls[i].width, 0);
      for (size_t j = i + 1; j < controls.size(); ++j) EXPECT_FALSE(Overlap(controls[i], controls[j])) << i << "," << j;
    }
  }
}

// For extra 700: the path column needs 900 − 350 = 550 and gets it; the 150 left goes to the type
// column, giving 300. For extra 1000, path takes 550 and type takes 250, and the 200 left goes
// back to path, giving 1100. Columns never shrink below their first width.
TEST(ResultsLayoutTest, ColumnsTakeTheExtraWidthInOrderUntilTheirTextFits) {
  const std::vector<int> first = {150, 80, 350};
  const std::vector<int> order = {2, 0};  // the path column first, then the type column
  const struct {
    std::vector<int> wanted;
    int extra;
    std::vector<int> widths;
  } cases[] = {
      {{400, 80, 900}, 0, {150, 80, 350}},
      {{400, 80, 900}, -50, {150, 80, 350}},
      {{400, 80, 900}, 300, {150, 80, 650}},     // the paths do not fit yet
      {{400, 80, 900}, 700, {300, 80, 900}},     // paths fit; the type column takes the rest
      {{400, 80, 900}, 1000, {400, 80, 1100}},  // both fit; the rest goes to the paths
      {{100, 60, 200}, 100, {150, 80, 450}},     // everything fits already
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpreadColumns(first, c.wanted, order, c.extra), c.widths) << c.extra;
  }
}

}  // namespace
}  // namespace qm
