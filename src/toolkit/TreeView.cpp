#include "toolkit/TreeView.h"

#include <QApplication>
#include <QHeaderView>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTimer>

#include "outline/OutlineFile.h"
#include "toolkit/OutlineModel.h"
#include "toolkit/TreeViewDelegate.h"

namespace {

// The selected node shows its label highlighted, not its picture or the
// branch lines beside it.
class TTreeViewStyle : public QProxyStyle {
 public:
  // Over the application's style, not the desktop's default.
  TTreeViewStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ItemView_ShowDecorationSelected) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// A node picture drawn the same whether its node is selected or not.
class TUntintedIconEngine : public QIconEngine {
 public:
  explicit TUntintedIconEngine(QIcon icon) : m_icon(std::move(icon)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    m_icon.paint(painter, rect, Qt::AlignCenter, Plain(mode), state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return m_icon.pixmap(size, Plain(mode), state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return m_icon.pixmap(size, scale, Plain(mode), state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return m_icon.actualSize(size, Plain(mode), state);
  }
  QIconEngine* clone() const override { return new TUntintedIconEngine(m_icon); }

 private:
  static QIcon::Mode Plain(QIcon::Mode mode) {
    return mode == QIcon::Selected ? QIcon::Normal : mode;
  }
  QIcon m_icon;
};

}  // namespace

struct TTreeView::Private {
  TTreeNodes nodes;  // outlives the model, which observes it
  std::unique_ptr<TOutlineModel> model;
  TTreeViewDelegate* delegate = nullptr;
  std::vector<QIcon> images;
  QPointer<QMenu> popupMenu;
  QPointer<QLineEdit> editor;  // the open in-place editor
  // A click on the label of the selected node opens the editor once the
  // double-click time has passed without a second click.
  bool labelPressed = false;
  QPersistentModelIndex labelIndex;
  QTimer editTimer;
  bool inFocusIn = false;
  bool loading = false;  // the outline is being replaced from a file
  bool loadReplacedOutline = false;
};

TTreeView::TTreeView(QWidget* parent) : QTreeView(parent), d(std::make_unique<Private>()) {
  d->model = std::make_unique<TOutlineModel>(d->nodes);
  d->delegate = new TTreeViewDelegate(this);
  setItemDelegate(d->delegate);
  setModel(d->model.get());

  auto* style = new TTreeViewStyle;
  style->setParent(this);
  setStyle(style);
  setHeaderHidden(true);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // The label column is as wide as the rows in sight need, measured again
  // whenever other rows come into sight: measuring rows out of sight would
  // cost a text layout per row at every change of a large outline.
  header()->setResizeContentsPrecision(0);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TTreeView::FitLabelColumn);
  setTextElideMode(Qt::ElideNone);  // labels stay whole; the view scrolls
  setUniformRowHeights(true);
  setIndentation(19);
  setRootIsDecorated(true);
  setAnimated(false);
  setIconSize(QSize(16, 16));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);  // one column: the label
  setEditTriggers(QAbstractItemView::NoEditTriggers);    // editing starts in EditText only
  setContextMenuPolicy(Qt::PreventContextMenu);          // the menu opens on release

  d->model->Decoration = [this](TTreeNode* node) -> QIcon {
    if (OnGetImageIndex) OnGetImageIndex(this, node);
    if (OnGetSelectedIndex) OnGetSelectedIndex(this, node);
    const int image = node->GetSelected() ? node->SelectedIndex() : node->ImageIndex();
    if (image < 0 || static_cast<std::size_t>(image) >= d->images.size()) return {};
    return d->images[static_cast<std::size_t>(image)];
  };

  d->delegate->CanTake = [this](const QString& text) {
    return EncodeText(text, Encoding()).has_value();
  };
  d->delegate->NotTaken = [this](const QString& text) {
    QMetaObject::invokeMethod(
        this, [this, text] { emit TextNotEncodable(text); }, Qt::QueuedConnection);
  };
  d->delegate->IsCommandKey = [this](QKeyEvent* event) {
    return IsCommandKey && IsCommandKey(event);
  };
  d->delegate->EditorOpened = [this](QLineEdit* editor) { EditorOpened(editor); };
  d->delegate->EditorClosed = [this](QWidget* editor) { EditorClosed(editor); };

  d->editTimer.setSingleShot(true);
  connect(&d->editTimer, &QTimer::timeout, this, [this] {
    TTreeNode* node = NodeAt(d->labelIndex);
    if (node && node->GetSelected() && !IsEditing()) EditText(node);
  });

  connect(d->model.get(), &TOutlineModel::NodeExpandedChanged, this,
          &TTreeView::OnTreeExpandedChanged);
  connect(d->model.get(), &TOutlineModel::NodeSelectionChanged, this,
          [this](TTreeNode*, TTreeNode* current) { OnTreeSelectionChanged(current); });
  connect(d->model.get(), &QAbstractItemModel::modelReset, this, &TTreeView::SyncFromTree);
  connect(this, &QTreeView::expanded, this,
          [this](const QModelIndex& index) { OnViewExpanded(index, true); });
  connect(this, &QTreeView::collapsed, this,
          [this](const QModelIndex& index) { OnViewExpanded(index, false); });
}

TTreeView::~TTreeView() {
  // The view lets go of the model before the model and the outline go.
  setModel(nullptr);
}

// --- The outline ----------------------------------------------------------

TTreeNodes& TTreeView::Items() noexcept { return d->nodes; }
TOutlineModel* TTreeView::OutlineModel() const noexcept { return d->model.get(); }
TTreeNode* TTreeView::GetSelection() const noexcept { return d->nodes.GetSelection(); }

TTreeNode* TTreeView::NodeAt(const QModelIndex& index) const {
  return index.model() == d->model.get() ? d->model->NodeAt(index) : nullptr;
}

QModelIndex TTreeView::IndexOf(const TTreeNode* node) const { return d->model->IndexOf(node); }

void TTreeView::LoadFromFile(const std::string& path) {
  EndEdit(false);
  d->loadReplacedOutline = false;
  // Once the file is read, and only then, the view rebuilds once around the
  // reader replacing the outline; a file that cannot be read changes
  // nothing. The codec is the file's, chosen from its bytes as read. The
  // reader makes every node collapsed and selects none, so the rebuild has
  // no expanded flags or selection to show.
  auto endReplace = [this] {
    if (!d->loadReplacedOutline) return;
    d->model->EndReplace();
    d->loading = false;
  };
  try {
    ::LoadFromFile(d->nodes, path, [this](std::string_view bytes) {
      const TTextEncoding encoding = DetectFileEncoding(bytes);
      d->loading = true;
      d->model->BeginReplace();
      d->loadReplacedOutline = true;
      SetEncoding(encoding);
    });
  } catch (...) {
    endReplace();
    throw;
  }
  endReplace();
}

bool TTreeView::LoadReplacedOutline() const noexcept { return d->loadReplacedOutline; }

void TTreeView::SaveToFile(const std::string& path) const { ::SaveToFile(d->nodes, path); }

// --- Text codec -----------------------------------------------------------

TTextEncoding TTreeView::Encoding() const noexcept { return d->model->Encoding(); }

void TTreeView::SetEncoding(TTextEncoding encoding) { d->model->SetEncoding(encoding); }

// --- Expanded flags and selection, mirrored both ways ---------------------

void TTreeView::OnTreeExpandedChanged(TTreeNode* node) {
  const QModelIndex index = IndexOf(node);
  if (isExpanded(index) == node->GetExpanded()) return;  // the view's own change
  // With a layout pending, expand and collapse only record the flag, so a
  // whole branch changing costs one layout instead of one per node.
  scheduleDelayedItemsLayout();
  if (node->GetExpanded())
    expand(index);
  else
    collapse(index);
}

void TTreeView::OnViewExpanded(const QModelIndex& index, bool expanded) {
  TTreeNode* node = NodeAt(index);
  if (!node || node->GetExpanded() == expanded) return;  // the outline's own change
  if (expanded) {
    node->Expand(false);
    return;
  }
  node->Collapse(false);
  // The selection does not stay hidden inside a branch the user closes.
  TTreeNode* selected = d->nodes.GetSelection();
  if (selected && selected->HasAsParent(node)) node->SetSelected(true);
}

void TTreeView::OnTreeSelectionChanged(TTreeNode* current) {
  QItemSelectionModel* selection = selectionModel();
  if (!current) {
    if (currentIndex().isValid() || selection->hasSelection()) selection->clear();
    return;
  }
  const QModelIndex index = IndexOf(current);
  if (currentIndex() != index || !selection->isSelected(index))
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
}

void TTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  d->editTimer.stop();
  TTreeNode* node = NodeAt(current);
  // During a change of the outline the outline decides the selection.
  if (!node || d->model->IsChanging() || d->inFocusIn) return;
  if (!selectionModel()->isSelected(current))
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
  if (!node->GetSelected()) node->SetSelected(true);
}

QItemSelectionModel::SelectionFlags TTreeView::selectionCommand(const QModelIndex& index,
                                                                const QEvent* event) const {
  // One node is always selected once chosen: no Ctrl+click deselecting, no
  // clearing by a click on the empty area.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  if (event && event->type() == QEvent::MouseButtonRelease) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect;
}

// Called after every rebuild of the model: the view's flags come from the
// outline afresh.
void TTreeView::SyncFromTree() {
  scheduleDelayedItemsLayout();
  if (d->loading) return;
  for (TTreeNode* node = d->nodes.GetFirstNode(); node; node = node->GetNext())
    if (node->GetExpanded() && node->GetChildren()) expand(IndexOf(node));
  if (TTreeNode* selected = d->nodes.GetSelection()) OnTreeSelectionChanged(selected);
}

// --- In-place label editing -----------------------------------------------

bool TTreeView::IsEditing() const { return d->editor && !d->editor->isHidden(); }

bool TTreeView::CanEditText(const TTreeNode* node) noexcept {
  return node && node->Text().size() <= kMaxEditedLabelBytes;
}

void TTreeView::EditText(TTreeNode* node) {
  if (!node) return;
  if (IsEditing()) EndEdit(true);
  if (!CanEditText(node)) {
    QApplication::beep();
    return;
  }
  if (!node->GetSelected()) node->SetSelected(true);
  const QModelIndex index = IndexOf(node);
  scrollTo(index);
  QAbstractItemView::edit(index);
  if (IsEditing()) emit EditingStarted();
}

void TTreeView::EndEdit(bool acceptText) {
  if (!d->editor) return;
  QWidget* editor = d->editor;
  if (acceptText) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  } else {
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  }
}

void TTreeView::EditorOpened(QLineEdit* editor) { d->editor = editor; }

void TTreeView::EditorClosed(QWidget* editor) {
  if (!d->editor || d->editor != editor) return;
  d->editor = nullptr;
  emit EditingEnded();
}

// --- Node pictures --------------------------------------------------------

void TTreeView::SetImages(std::vector<QIcon> images) {
  d->images.clear();
  for (QIcon& icon : images) d->images.emplace_back(new TUntintedIconEngine(std::move(icon)));
  viewport()->update();
}

// --- Context menu ---------------------------------------------------------

void TTreeView::SetPopupMenu(QMenu* menu) { d->popupMenu = menu; }
QMenu* TTreeView::PopupMenu() const noexcept { return d->popupMenu; }

void TTreeView::ShowPopupMenu(const QPoint& globalPos) {
  if (d->popupMenu) d->popupMenu->popup(globalPos);
}

// --- Mouse and keys -------------------------------------------------------

void TTreeView::mousePressEvent(QMouseEvent* event) {
  d->editTimer.stop();
  d->labelPressed = false;
  if (event->button() == Qt::RightButton) {
    // A right click does not select; the menu opens when the button is let go.
    setFocus(Qt::MouseFocusReason);
    event->accept();
    return;
  }
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
      index.isValid() && index == currentIndex() && selectionModel()->isSelected(index) &&
      !IsEditing()) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (d->delegate->LabelRect(option, index).contains(pos)) {
      d->labelPressed = true;
      d->labelIndex = index;
    }
  }
  QTreeView::mousePressEvent(event);
}

void TTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    ShowPopupMenu(event->globalPosition().toPoint());
    return;
  }
  QTreeView::mouseReleaseEvent(event);
  if (d->labelPressed && event->button() == Qt::LeftButton &&
      indexAt(event->position().toPoint()) == d->labelIndex)
    d->editTimer.start(QApplication::doubleClickInterval());
  d->labelPressed = false;
}

void TTreeView::mouseMoveEvent(QMouseEvent* event) {
  // Dragging with a button held does not carry the selection along.
  if (event->buttons() & (Qt::LeftButton | Qt::RightButton)) {
    event->accept();
    return;
  }
  QTreeView::mouseMoveEvent(event);
}

void TTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  d->editTimer.stop();
  d->labelPressed = false;
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeView::mouseDoubleClickEvent(event);
}

void TTreeView::keyPressEvent(QKeyEvent* event) {
  const bool menuKey = event->key() == Qt::Key_Menu ||
                       (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
  if (menuKey && d->popupMenu) {
    const QRect rect = visualRect(currentIndex());
    const QPoint at = rect.isValid() ? rect.bottomLeft() : viewport()->rect().center();
    ShowPopupMenu(viewport()->mapToGlobal(at));
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TTreeView::focusInEvent(QFocusEvent* event) {
  // Qt's view makes the first row current when it gains the focus with none;
  // here gaining the focus selects nothing. The first arrow key does.
  d->inFocusIn = true;
  QTreeView::focusInEvent(event);
  d->inFocusIn = false;
  if (!d->nodes.GetSelection() && currentIndex().isValid()) selectionModel()->clearCurrentIndex();
}

// --- View settings --------------------------------------------------------

QColor TTreeView::BackgroundColor() const { return palette().color(QPalette::Base); }

void TTreeView::SetBackgroundColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, color);
  setPalette(p);
}

QColor TTreeView::FontColor() const { return palette().color(QPalette::Text); }

void TTreeView::SetFontColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Text, color);
  setPalette(p);
}

// --- The label column -----------------------------------------------------

void TTreeView::FitLabelColumn() { header()->resizeSections(QHeaderView::ResizeToContents); }
