// The tree view's branch area: dotted connecting lines between siblings and
// from each node to its parent's line, and a boxed plus or minus on every
// node with children, at the root level too. A row costs the levels between
// it and the left edge of the view, not its whole depth.
#include <QPainter>
#include <vector>

#include "toolkit/TreeView.h"

namespace {

const QColor kLineColor(128, 128, 128);

}  // namespace

// rect is the row's part left of its label; level is node's.
void TTreeView::DrawBranches(QPainter* painter, const QRect& rect, const TTreeNode* node,
                             int level) const {
  const int indent = indentation();
  const int top = rect.top();
  const int bottom = rect.bottom();
  const int cy = top + rect.height() / 2;
  // Dots sit on every other pixel of the whole content, so that they line up
  // from row to row whatever the row height and the scroll position.
  const int xOffset = horizontalOffset();
  const int yOffset = verticalOffset();
  std::vector<QPoint> dots;
  auto vertical = [&](int x, int y0, int y1) {
    for (int y = y0 + ((y0 + yOffset) & 1); y <= y1; y += 2) dots.emplace_back(x, y);
  };
  auto horizontal = [&](int x0, int x1, int y) {
    for (int x = x0 + ((x0 + xOffset) & 1); x <= x1; x += 2) dots.emplace_back(x, y);
  };
  auto centre = [&](int depth) { return rect.left() + depth * indent + indent / 2; };

  // The lines of the ancestors that have siblings still to come, those that
  // fall inside the view: a row deep down has a line place for every level
  // above it, and the view's width shows a few of them.
  int depth = level - 1;
  const TTreeNode* up = node->GetParent();
  if (indent > 0) {
    const int width = viewport()->width();
    for (; up && centre(depth) >= width; up = up->GetParent()) --depth;
  }
  for (; up && (indent <= 0 || centre(depth) >= 0); up = up->GetParent(), --depth)
    if (up->getNextSibling()) vertical(centre(depth), top, bottom);

  // The node's own joint.
  const int cx = centre(level);
  const bool firstOfAll = !node->GetParent() && !node->getPrevSibling();
  if (!firstOfAll) vertical(cx, top, cy);
  if (node->getNextSibling()) vertical(cx, cy, bottom);
  horizontal(cx, rect.left() + (level + 1) * indent - 1, cy);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setPen(kLineColor);
  painter->drawPoints(dots.data(), static_cast<int>(dots.size()));
  if (node->GetChildren()) {
    const QRect box(cx - 4, cy - 4, 8, 8);  // 9 x 9 pixels with its frame
    painter->fillRect(box, palette().color(QPalette::Base));
    painter->drawRect(box);
    painter->setPen(palette().color(QPalette::Text));
    painter->drawLine(cx - 2, cy, cx + 2, cy);
    if (!node->GetExpanded()) painter->drawLine(cx, cy - 2, cx, cy + 2);
  }
  painter->restore();
}
