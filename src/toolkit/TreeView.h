// The tree view of the main window, bound to the outline. The view shows the
// one outline (TTreeNodes) through TOutlineModel and holds no copy of it:
// expanded flags and the selection live in the outline and are mirrored both
// ways.
#pragma once

#include <QIcon>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outline/TreeNodes.h"
#include "toolkit/TextCodec.h"

class TOutlineModel;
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
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

  // --- Text codec: node bytes are shown decoded and edits encoded back ---
  TTextEncoding Encoding() const noexcept;
  void SetEncoding(TTextEncoding encoding);

  // --- In-place label editing ---
  bool IsEditing() const;
  void EditText(TTreeNode* node);  // opens the editor on node
  // Closes an open editor; with acceptText the typed text is taken.
  void EndEdit(bool acceptText);

  // --- Node pictures, asked each time a node is drawn ---
  std::function<void(TTreeView* sender, TTreeNode* node)> OnGetImageIndex;
  std::function<void(TTreeView* sender, TTreeNode* node)> OnGetSelectedIndex;
  void SetImages(std::vector<QIcon> images);  // ImageList2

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

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
