// The printout of an outline: a title, an empty line, then one line per
// printed node indented by five spaces per level, written to the printer
// text device in the tree view's font.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <string_view>
#include <vector>

class TPrintSurface;
class TPrinterTextDevice;
class TTreeNode;
class TTreeNodes;

// count copies of c; empty for a count of 0 or less.
QString RepeatChar(QChar c, int count);

// The options of the print dialog.
struct TPrintOptions {
  bool FromSelected = false;  // else from the roots
  bool AllBranches = false;   // else as expanded
  bool PrintCollapsedNodes = true;
};

// Node texts are bytes; this turns them into the text to print.
using TNodeTextDecoder = std::function<QString(std::string_view)>;

// The font the printout uses for the tree view's font: the same typeface,
// style and colour, the size rounded to whole points, and the pixel height
// worked out anew for a device of dpiY dots per inch.
QFont PrinterFont(const QFont& viewFont, int dpiY);

// The open printout of one print command: its options and its device.
class TPrintout {
 public:
  // between, when given, is called after every line written.
  TPrintout(TPrinterTextDevice& device, const TPrintOptions& options, TNodeTextDecoder decode,
            std::function<void()> between = {});

  // The node's own line alone, whatever the options say.
  void PrintLine(const TTreeNode* node);
  // The node and its subtree by the options.
  void PrintNode(const TTreeNode* node);

 private:
  void WriteNodeLine(const TTreeNode* node, int level);

  TPrinterTextDevice& m_device;
  TPrintOptions m_options;
  TNodeTextDecoder m_decode;
  std::function<void()> m_between;
  QString m_line;
  struct TPending {
    const TTreeNode* node;
    int level;
  };
  std::vector<TPending> m_pending;
};

// Everything after the job has started: the font, the title line, the empty
// line, the nodes by the options, and the close of the device. selected may
// be null; from the selected node, nothing is then printed below the empty
// line. between, when given, is called after every line (to keep the
// windows painted during a long printout).
void PrintOutline(TTreeNodes& nodes, TTreeNode* selected, const QString& title,
                  const TPrintOptions& options, TPrintSurface& surface, const QFont& viewFont,
                  const QColor& fontColor, const TNodeTextDecoder& decode,
                  const std::function<void()>& between = {});
