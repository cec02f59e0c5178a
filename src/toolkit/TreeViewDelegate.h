// Draws the tree view's nodes and runs its in-place label editor.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

class QKeyEvent;
class QLineEdit;

class TTreeViewDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TTreeViewDelegate(QObject* parent = nullptr);

  // Whether the editor's text can be taken (every character encodable).
  std::function<bool(const QString& text)> CanTake;
  // Told when the typed text could not be taken; the node kept its label.
  std::function<void(const QString& text)> NotTaken;
  // Keys that the editor must leave to the window's command shortcuts.
  std::function<bool(QKeyEvent* event)> IsCommandKey;
  // The editor was created / has been closed.
  std::function<void(QLineEdit* editor)> EditorOpened;
  std::function<void(QWidget* editor)> EditorClosed;

  // Where the node's label text is drawn, in view coordinates.
  QRect LabelRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  // Where the label's cell is, as far as the view shows it: the editor of
  // a label wider than the view ends at the view's right edge and scrolls
  // its text itself, so that the caret and the typed text stay in sight.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
};
