#include "toolkit/TreeViewDelegate.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QValidator>
#include <limits>

namespace {

// A label is one line: a line break that comes in with pasted or dropped
// text becomes a space, as the editor could not show it and the outline file
// would read it back as two nodes.
class TOneLineValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    for (int i = 0; i < input.size(); ++i) {
      if (input[i] != '\r' && input[i] != '\n') continue;
      if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
        input.remove(i + 1, 1);
        if (pos > i + 1) --pos;
      }
      input[i] = ' ';
    }
    return Acceptable;
  }
};

}  // namespace

TTreeViewDelegate::TTreeViewDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect TTreeViewDelegate::LabelRect(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  QRect label = textRect;
  label.setWidth(
      std::min(textRect.width(), opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin));
  return label;
}

QWidget* TTreeViewDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const {
  auto* editor = new QLineEdit(parent);
  // Labels have no length limit; the line editor's default would cut them.
  editor->setMaxLength(std::numeric_limits<int>::max());
  editor->setValidator(new TOneLineValidator(editor));
  // A reader says what is being edited, then the text itself.
  editor->setAccessibleName(QStringLiteral("Текст узла"));
  if (EditorOpened) EditorOpened(editor);
  return editor;
}

void TTreeViewDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    // Set once, when the editor opens; later resets of the model data must
    // not overwrite what the user is typing.
    if (line->property("karmolaLoaded").toBool()) return;
    line->setProperty("karmolaLoaded", true);
    line->setText(index.data(Qt::EditRole).toString());
    line->selectAll();
  }
}

void TTreeViewDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line || !index.isValid()) return;
  const QString text = line->text();
  if (!model->setData(index, text, Qt::EditRole) && NotTaken) NotTaken(text);
}

void TTreeViewDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  QStyledItemDelegate::updateEditorGeometry(editor, option, index);
  const QWidget* view = editor->parentWidget();
  if (view == nullptr) return;
  QRect rect = editor->geometry();
  if (rect.right() >= view->width() && rect.left() < view->width()) {
    rect.setRight(view->width() - 1);
    editor->setGeometry(rect);
  }
}

void TTreeViewDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (EditorClosed) EditorClosed(editor);
  QStyledItemDelegate::destroyEditor(editor, index);
}

bool TTreeViewDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* line = qobject_cast<QLineEdit*>(object);
  if (!line) return QStyledItemDelegate::eventFilter(object, event);
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Left unaccepted, the key goes to the window's shortcuts first.
      if (IsCommandKey && IsCommandKey(static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return true;
      }
      break;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Tab would end the edit and open one on the next row.
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return true;
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && CanTake && !CanTake(line->text())) {
        // The editor stays open with the text as typed.
        QApplication::beep();
        if (NotTaken) NotTaken(line->text());
        return true;
      }
      break;
    }
    case QEvent::FocusOut:
      // Text that cannot be taken is not lost with the focus either. The
      // user is told when the focus went to another control; not when a
      // menu or another window (the message box itself) took it.
      if (CanTake && !CanTake(line->text())) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && NotTaken)
          NotTaken(line->text());
        return false;
      }
      break;
    case QEvent::Hide:
      if (line->isHidden() && EditorClosed) EditorClosed(line);
      break;
    default:
      break;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}
