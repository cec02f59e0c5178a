// The tree view of the main window, bound to the outline. The view shows the
// one outline (TTreeNodes) through TOutlineRowsModel, the outline's visible
// rows, and holds no copy of it: expanded flags and the selection live in the
// outline. Only the rows in sight are laid out, measured and drawn, whatever
// the outline's size; nothing is kept per row. The user selects with a left
// click or the arrow keys (gaining the focus selects nothing; a right click
// or a drag does not select), and closing a branch that hides the selected
// node selects the branch. A click on the label of the selected node opens
// the editor once the double-click time has passed without a second click.
#pragma once

#include <QAbstractItemView>
#include <QIcon>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outline/FileStamp.h"
#include "outline/TreeNodes.h"
#include "toolkit/TextCodec.h"

class TOutlineRowsModel;
class QKeyEvent;
class QLineEdit;
class QMenu;

class TTreeView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit TTreeView(QWidget* parent = nullptr);
  ~TTreeView() override;

  // --- The outline ---
  TTreeNodes& Items() noexcept;
  TOutlineRowsModel* OutlineModel() const noexcept;
  TTreeNode* GetSelection() const noexcept;
  // The outline file operations of the view: replace the outline from a file
  // or write it out (errors as EOutlineError, with the user's messages).
  // LoadFromFile also picks the encoding, DetectEncoding of the file's text
  // (its bytes up to a NUL): UTF-8 when all of it is valid UTF-8, else
  // Windows-1251 (also for the nodes read before a load fails).
  // The stamp, when given, is set as the outline file's reader and writer
  // set it: to the file as read, or as the save left it.
  void LoadFromFile(const std::string& path, TFileStamp* stamp = nullptr);
  void SaveToFile(const std::string& path, TFileStamp* stamp = nullptr) const;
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

  // The view's node for an index and back. A node inside a collapsed
  // branch has no row: its index is not valid but still names the node.
  TTreeNode* NodeAt(const QModelIndex& index) const;
  QModelIndex IndexOf(const TTreeNode* node) const;

  // --- The tree's look and its branches ---
  int indentation() const noexcept;
  void setIndentation(int pixels);
  bool rootIsDecorated() const noexcept { return true; }
  bool uniformRowHeights() const noexcept { return true; }
  // Whether the index's node shows its children.
  bool isExpanded(const QModelIndex& index) const;
  // As the user's click on the button: collapsing a branch that hides the
  // selected node selects the branch.
  void expand(const QModelIndex& index);
  void collapse(const QModelIndex& index);
  // The label column: as wide as the rows in sight need.
  int columnWidth(int column) const;

  // --- QAbstractItemView ---
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  // Type-ahead: Qt's own search, key for key (the typed text gathered while
  // the keys come within QApplication::keyboardInputInterval, a new text or
  // a repeated key searched from the row below the current one, round to
  // the top, case ignored), but over the outline's bytes instead of every
  // row's decoded label (FindLabel).
  void keyboardSearch(const QString& search) override;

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
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;

 private:
  // --- Rows and their places ---
  int RowHeight() const;
  int FirstRow() const;     // the top row in sight
  int RowsInSight() const;  // rows that fit whole
  // The label's x in content coordinates, for the index of a node.
  int LabelLeft(const QModelIndex& index) const;
  // The node whose expand button's cell holds pos, if it has children.
  TTreeNode* ButtonAt(const QPoint& pos) const;
  void DrawBranches(QPainter* painter, const QRect& rect, const TTreeNode* node, int level) const;
  // Layout of what depends on the rows in sight (the label column), done
  // before the next paint.
  void ScheduleLayout();
  void DoLayout() const;
  void UpdateScrollRanges();
  void OnTreeSelectionChanged(TTreeNode* current);
  void OnRowsChanged();
  void SyncCurrent();
  // Makes node's row Qt's current and selected one, or leaves none when node
  // has no row; its index.
  QModelIndex ShowAsCurrent(TTreeNode* node);
  void SyncFromTree();
  void ShowPopupMenu(const QPoint& globalPos);
  void EditorOpened(QLineEdit* editor);
  void EditorClosed(QWidget* editor);

  struct Private;
  std::unique_ptr<Private> d;
};
