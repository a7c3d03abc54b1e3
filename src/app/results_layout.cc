#include "app/results_layout.h"

#include <algorithm>

namespace qm {

ResultsLayout LayOutResults(int width, int height) {
  const int dx = std::max(0, width - kResultsFirstWidth);
  const int dy = std::max(0, height - kResultsFirstHeight);
  ResultsLayout layout;
  layout.status = {16, 8, 576 + dx, 24};
  layout.list = {16, 40, 584 + dx, 248 + dy};
  layout.exit = {16, 304 + dy, 120, 24};
  // The bar fills the room between "退出" and "返回", 16 pixels from each.
  layout.progress = {152, 304 + dy, 216 + dx, 24};
  layout.back = {384 + dx, 304 + dy, 80, 24};
  layout.clean = {480 + dx, 304 + dy, 120, 24};
  return layout;
}

std::vector<int> SpreadColumns(const std::vector<int>& first, const std::vector<int>& wanted,
                               const std::vector<int>& order, int extra) {
  std::vector<int> widths = first;
  if (extra <= 0 || order.empty()) return widths;
  for (int column : order) {
    const int missing = std::max(0, wanted[column] - widths[column]);
    const int given = std::min(extra, missing);
    widths[column] += given;
    extra -= given;
  }
  widths[order.front()] += extra;
  return widths;
}

}  // namespace qm
