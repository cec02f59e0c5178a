// The tree view of the main window, bound to the outline. The view shows the
// one outline (TTreeNodes) through TOutlineModel and holds no copy of it:
// expanded flags and the selection live in the outline and are mirrored both
// ways. The user selects with a left click or the arrow keys (gaining the
// focus selects nothing; a right click or a drag does not select), and
// closing a branch that hides the selected node selects the branch. A click
// on the label of the selected node opens the editor once the double-click
// time has passed without a second click.
#pragma once

#include <QIcon>
#include <QTreeView>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outline/TreeNodes.h"
#include "toolkit/TextCodec.h"

class TOutlineModel;
class QKeyEvent;
class QLineEdit;
class QMenu;

class TTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit TTreeView(QWidget* parent = nullptr);
  ~TTreeView() override;

  // --- The outline ---
  TTreeNodes& Items() noexcept;
  TOutlineModel* OutlineModel() const noexcept;
  TTreeNode* GetSelection() const noexcept;
  // The outline file operations of the view: replace the outline from a file
  // or write it out (errors as EOutlineError, with the user's messages).
  // LoadFromFile also picks the encoding, DetectEncoding of the file's text
  // (its bytes up to a NUL): UTF-8 when all of it is valid UTF-8, else
  // Windows-1251 (also for the nodes read before a load fails).
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  // Whether the last LoadFromFile got as far as replacing the outline: when
  // it then failed, the outline holds the part of the file read before the
  // error.
  bool LoadReplacedOutline() const noexcept;

  // --- Text codec: node bytes are shown decoded and edits encoded back ---
  TTextEncoding Encoding() const noexcept;
  void SetEncoding(TTextEncoding encoding);

  // --- In-place label editing ---
  // Enter, or the editor losing the focus, takes the typed text exactly; Esc
  // discards it. A text with a character that the encoding cannot represent
  // is never taken in part: Enter leaves the editor open with the text as
  // typed (and beeps), losing the focus leaves it open too, and any other
  // end with the text taken (another node made current, EndEdit(true))
  // keeps the node's old label. Each refusal emits TextNotEncodable, queued.
  // A label is one line: a line break pasted into the editor becomes a space.
  bool IsEditing() const;
  // A line editor lays its whole text out, which for a text of many
  // megabytes takes seconds and gigabytes: a label longer than this is not
  // opened for editing in place.
  static constexpr std::size_t kMaxEditedLabelBytes = std::size_t{1} << 20;
  static bool CanEditText(const TTreeNode* node) noexcept;
  // Selects node and opens the editor on it; only beeps for a node that
  // CanEditText refuses.
  void EditText(TTreeNode* node);
  // Closes an open editor; with acceptText the typed text is taken.
  void EndEdit(bool acceptText);
  // Asked for every key the open editor would claim for itself (its
  // shortcut override): true leaves the key to the window's shortcuts.
  std::function<bool(QKeyEvent* event)> IsCommandKey;

  // --- Node pictures, asked each time a node is drawn ---
  std::function<void(TTreeView* sender, TTreeNode* node)> OnGetImageIndex;
  std::function<void(TTreeView* sender, TTreeNode* node)> OnGetSelectedIndex;
  // ImageList2. A node shows images[ImageIndex()], or images[SelectedIndex()]
  // while it is the selected node, as the handlers above left them.
  void SetImages(std::vector<QIcon> images);

  // --- Context menu, opened on right-button release; the selection stays ---
  void SetPopupMenu(QMenu* menu);
  QMenu* PopupMenu() const noexcept;

  // --- View settings ---
  QColor BackgroundColor() const;
  void SetBackgroundColor(const QColor& color);
  // Font and label colour; the colour is also QPalette::Text.
  QColor FontColor() const;
  void SetFontColor(const QColor& color);

  // The view's node for an index and back.
  TTreeNode* NodeAt(const QModelIndex& index) const;
  QModelIndex IndexOf(const TTreeNode* node) const;

 signals:
  void EditingStarted();
  void EditingEnded();
  // The typed text was not taken: text has a character with no byte in the
  // document's encoding (or, rarely, the outline had no room left for it).
  void TextNotEncodable(const QString& text);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  void FitLabelColumn();  // the label column as wide as the rows in sight need
  void OnTreeExpandedChanged(TTreeNode* node);
  void OnTreeSelectionChanged(TTreeNode* current);
  void OnViewExpanded(const QModelIndex& index, bool expanded);
  void SyncFromTree();
  void ShowPopupMenu(const QPoint& globalPos);
  void EditorOpened(QLineEdit* editor);
  void EditorClosed(QWidget* editor);

  struct Private;
  std::unique_ptr<Private> d;
};
