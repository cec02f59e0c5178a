/*
 * Writes an outline to a printer as indented lines of text. PrintOutline sets the surface's font
 * first, writes the title and an empty line, then hands nodes to a TPrintout, which sends each
 * line through the device; the device is closed last. The starting points are the root nodes, or
 * the selected node's own line followed by its children's subtrees.
 */
#include "print/Printout.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "outline/TreeNodes.h"
#include "print/PrintSurface.h"
#include "print/PrinterTextDevice.h"

QString RepeatChar(QChar c, int count) { return count > 0 ? QString(count, c) : QString(); }

QFont PrinterFont(const QFont& viewFont, int dpiY) {
  double points = viewFont.pointSizeF();
  if (points <= 0) {
    // A font sized in pixels: its points at the screen's resolution.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double screenDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    points = viewFont.pixelSize() * 72.0 / screenDpi;
  }
  const int wholePoints = static_cast<int>(std::lround(points));
  QFont font(viewFont);
  font.setPointSize(wholePoints > 0 ? wholePoints : 1);
  // Comes after setPointSize because in Qt the size set last wins, so the result is sized in
  // pixels: 10 points at 600 dpi give 83.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(wholePoints * dpiY / 72.0))));
  return font;
}

TPrintout::TPrintout(TPrinterTextDevice& device, const TPrintOptions& options,
                     TNodeTextDecoder decode, std::function<void()> between)
    : m_device(device),
      m_options(options),
      m_decode(std::move(decode)),
      m_between(std::move(between)) {}

void TPrintout::PrintLine(const TTreeNode* node) { WriteNodeLine(node, node->GetLevel()); }

void TPrintout::WriteNodeLine(const TTreeNode* node, int level) {
  m_line = RepeatChar(u' ', 5 * level);
  m_line += m_decode(node->Text());
  m_device.WriteLine(m_line);
  if (m_between) m_between();
}

// Pre-order with a stack of its own, so that a deep outline cannot exhaust
// the call stack; levels are carried along rather than climbed for.
void TPrintout::PrintNode(const TTreeNode* node) {
  m_pending.clear();
  m_pending.push_back({node, node->GetLevel()});
  while (!m_pending.empty()) {
    const auto [n, level] = m_pending.back();
    m_pending.pop_back();
    const bool openBranch = n->GetChildren() && n->GetExpanded();
    // A leaf is never an open branch, so with PrintCollapsedNodes off leaves are skipped along
    // with collapsed nodes. A skipped node can still have its children visited when AllBranches is
    // set.
    if (m_options.PrintCollapsedNodes || openBranch) WriteNodeLine(n, level);
    if (n->GetChildren() && (n->GetExpanded() || m_options.AllBranches)) {
      // Pushed last to first, so the first child is popped next and its subtree is finished before
      // its sibling's turn.
      for (int i = n->GetCount() - 1; i >= 0; --i) m_pending.push_back({n->GetItem(i), level + 1});
    }
  }
}

void PrintOutline(TTreeNodes& nodes, TTreeNode* selected, const QString& title,
                  const TPrintOptions& options, TPrintSurface& surface, const QFont& viewFont,
                  const QColor& fontColor, const TNodeTextDecoder& decode,
                  const std::function<void()>& between) {
  TPrinterTextDevice device(surface);
  surface.SetFont(PrinterFont(viewFont, surface.LogicalDpiY()), fontColor);
  device.WriteLine(title);
  device.WriteLine(QString());
  TPrintout printout(device, options, decode, between);
  if (!options.FromSelected) {
    const int count = nodes.GetCount();
    for (int i = 0; i < count; ++i) {
      TTreeNode* node = nodes.GetNodeFromIndex(i);
      // Nodes with a parent are passed over: PrintNode reaches them in its own walk, and starting
      // from them here would print them twice.
      if (!node->GetParent()) printout.PrintNode(node);  // level 0
    }
  } else if (selected) {
    printout.PrintLine(selected);
    for (int i = 0; i < selected->GetCount(); ++i) printout.PrintNode(selected->GetItem(i));
  }
  device.Close();
}
