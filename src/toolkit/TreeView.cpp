#include "toolkit/TreeView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTimer>

#include "outline/OutlineFile.h"
#include "toolkit/LabelSearch.h"
#include "toolkit/OutlineRows.h"
#include "toolkit/TreeViewAccessible.h"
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
  std::unique_ptr<TOutlineRowsModel> model;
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
  int indentation = 19;
  // Measured when first needed after a change of font or style.
  mutable int rowHeight = 0;
  // The label column, measured over the rows in sight before the next paint.
  mutable int labelWidth = 0;
  mutable bool layoutPending = true;
  QTimer layoutTimer;
  // Type-ahead: the text typed so far and the time of its last key.
  QString keyboardInput;
  QElapsedTimer keyboardInputTime;
};

TTreeView::TTreeView(QWidget* parent) : QAbstractItemView(parent), d(std::make_unique<Private>()) {
  treeview_accessible::InstallFactory();
  d->model = std::make_unique<TOutlineRowsModel>(d->nodes);
  d->delegate = new TTreeViewDelegate(this);
  setItemDelegate(d->delegate);
  setModel(d->model.get());

  auto* style = new TTreeViewStyle;
  style->setParent(this);
  setStyle(style);
  setTextElideMode(Qt::ElideNone);  // labels stay whole; the view scrolls
  setIconSize(QSize(16, 16));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);  // one column: the label
  setEditTriggers(QAbstractItemView::NoEditTriggers);    // editing starts in EditText only
  setContextMenuPolicy(Qt::PreventContextMenu);          // the menu opens on release
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setAutoScroll(false);  // a drag does not select, so it does not scroll either

  d->layoutTimer.setSingleShot(true);
  d->layoutTimer.setInterval(0);
  connect(&d->layoutTimer, &QTimer::timeout, this, [this] { DoLayout(); });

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

  connect(d->model.get(), &TOutlineRowsModel::NodeSelectionChanged, this,
          [this](TTreeNode*, TTreeNode* current) { OnTreeSelectionChanged(current); });
  // After Qt's own handlers, the selection model's reset among them: the
  // view's current index and selection come from the outline afresh.
  connect(d->model.get(), &QAbstractItemModel::modelReset, this, &TTreeView::SyncFromTree);
  connect(d->model.get(), &QAbstractItemModel::rowsRemoved, this, &TTreeView::OnRowsChanged);
  connect(d->model.get(), &QAbstractItemModel::rowsMoved, this, &TTreeView::OnRowsChanged);
}

TTreeView::~TTreeView() {
  // The view lets go of the model before the model and the outline go.
  setModel(nullptr);
}

// --- The outline ----------------------------------------------------------

TTreeNodes& TTreeView::Items() noexcept { return d->nodes; }
TOutlineRowsModel* TTreeView::OutlineModel() const noexcept { return d->model.get(); }
TTreeNode* TTreeView::GetSelection() const noexcept { return d->nodes.GetSelection(); }

TTreeNode* TTreeView::NodeAt(const QModelIndex& index) const { return d->model->NodeAt(index); }

QModelIndex TTreeView::IndexOf(const TTreeNode* node) const { return d->model->IndexOf(node); }

void TTreeView::LoadFromFile(const std::string& path, TFileStamp* stamp) {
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
    ::LoadFromFile(
        d->nodes, path,
        [this](std::string_view bytes) {
          const TTextEncoding encoding = DetectFileEncoding(bytes);
          d->loading = true;
          d->model->BeginReplace();
          d->loadReplacedOutline = true;
          SetEncoding(encoding);
        },
        stamp);
  } catch (...) {
    endReplace();
    throw;
  }
  endReplace();
}

bool TTreeView::LoadReplacedOutline() const noexcept { return d->loadReplacedOutline; }

void TTreeView::SaveToFile(const std::string& path, TFileStamp* stamp) const {
  ::SaveToFile(d->nodes, path, stamp);
}

// --- Text codec -----------------------------------------------------------

TTextEncoding TTreeView::Encoding() const noexcept { return d->model->Encoding(); }

void TTreeView::SetEncoding(TTextEncoding encoding) { d->model->SetEncoding(encoding); }

// --- Expanded flags and selection -----------------------------------------

int TTreeView::indentation() const noexcept { return d->indentation; }

void TTreeView::setIndentation(int pixels) {
  d->indentation = pixels;
  ScheduleLayout();
}

bool TTreeView::isExpanded(const QModelIndex& index) const {
  const TTreeNode* node = NodeAt(index);
  return node && node->GetExpanded() && node->GetChildren();
}

void TTreeView::expand(const QModelIndex& index) {
  if (TTreeNode* node = NodeAt(index)) node->Expand(false);
}

void TTreeView::collapse(const QModelIndex& index) {
  TTreeNode* node = NodeAt(index);
  if (!node || !isExpanded(index)) return;
  // The selection does not stay hidden inside a branch the user closes.
  TTreeNode* selected = d->nodes.GetSelection();
  const bool hidesSelection = selected && selected->HasAsParent(node);
  node->Collapse(false);
  if (hidesSelection) node->SetSelected(true);
}

void TTreeView::OnTreeSelectionChanged(TTreeNode* current) {
  const QModelIndex index = ShowAsCurrent(current);
  if (index.isValid()) scrollTo(index);
}

// Qt's current index follows the outline's selection through every change
// of the rows: a selected node that went out of sight leaves none.
void TTreeView::SyncCurrent() {
  if (!d->model->IsChanging()) ShowAsCurrent(d->nodes.GetSelection());
}

QModelIndex TTreeView::ShowAsCurrent(TTreeNode* node) {
  QItemSelectionModel* selection = selectionModel();
  const QModelIndex index = IndexOf(node);
  if (!index.isValid()) {
    if (currentIndex().isValid() || selection->hasSelection()) selection->clear();
    return {};
  }
  if (currentIndex() != index || !selection->isSelected(index))
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  return index;
}

void TTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  d->editTimer.stop();
  TTreeNode* node = NodeAt(current);
  // During a change of the outline the outline decides the selection.
  if (!node || !current.isValid() || d->model->IsChanging() || d->inFocusIn) return;
  if (!selectionModel()->isSelected(current))
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
  if (!node->GetSelected()) node->SetSelected(true);
  // A screen reader follows the selected node.
  if (hasFocus()) treeview_accessible::NotifyFocus(this, current);
  treeview_accessible::NotifySelected(this, current);
}

QItemSelectionModel::SelectionFlags TTreeView::selectionCommand(const QModelIndex& index,
                                                                const QEvent* event) const {
  // One node is always selected once chosen: no Ctrl+click deselecting, no
  // clearing by a click on the empty area.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  if (event && event->type() == QEvent::MouseButtonRelease) return QItemSelectionModel::NoUpdate;
  return QItemSelectionModel::ClearAndSelect;
}

// Called after every rebuild of the rows.
void TTreeView::SyncFromTree() {
  d->rowHeight = 0;
  UpdateScrollRanges();
  ScheduleLayout();
  if (d->loading) return;
  if (TTreeNode* selected = d->nodes.GetSelection()) OnTreeSelectionChanged(selected);
}

void TTreeView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  OnRowsChanged();
}

void TTreeView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  // Qt would make the row after the removed ones current; the outline
  // decides where the selection goes, once the rows are gone.
  const int current = currentIndex().row();
  if (currentIndex().isValid() && current >= start && current <= end) selectionModel()->clear();
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void TTreeView::OnRowsChanged() {
  UpdateScrollRanges();
  ScheduleLayout();
  viewport()->update();
  SyncCurrent();
}

void TTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles) {
  QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
  if (roles.isEmpty() || roles.contains(Qt::DisplayRole)) ScheduleLayout();
  viewport()->update();
}

// --- Rows and their places ------------------------------------------------

int TTreeView::RowHeight() const {
  if (d->rowHeight > 0) return d->rowHeight;
  if (model() != d->model.get()) return 1;  // being destroyed
  // Every row is as tall as a row with a picture and a line of text in the
  // view's font, as the style measures it; whether the outline has rows yet
  // does not come into it.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
  option.text = QStringLiteral("Ay");
  option.decorationSize = iconSize();
  const int height =
      std::max({style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height(),
                option.fontMetrics.height(), iconSize().height()});
  d->rowHeight = std::max(height, 1);
  return d->rowHeight;
}

int TTreeView::FirstRow() const { return verticalScrollBar()->value(); }

int TTreeView::RowsInSight() const { return std::max(1, viewport()->height() / RowHeight()); }

int TTreeView::LabelLeft(const QModelIndex& index) const {
  return (d->model->LevelOf(index) + 1) * d->indentation;
}

int TTreeView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int TTreeView::verticalOffset() const { return FirstRow() * RowHeight(); }

bool TTreeView::isIndexHidden(const QModelIndex&) const { return false; }

QRect TTreeView::visualRect(const QModelIndex& index) const {
  const TTreeNode* node = NodeAt(index);
  if (!node || !index.isValid()) return {};
  DoLayout();
  const int height = RowHeight();
  const int left = LabelLeft(index);
  const int width = std::max(d->labelWidth - left, 1);
  return QRect(left - horizontalOffset(), (index.row() - FirstRow()) * height, width, height);
}

QModelIndex TTreeView::indexAt(const QPoint& point) const {
  if (point.y() < 0) return {};
  const int row = FirstRow() + point.y() / RowHeight();
  if (row >= d->model->rowCount()) return {};
  DoLayout();
  const int x = point.x() + horizontalOffset();
  if (x < 0 || x >= std::max(d->labelWidth, 1)) return {};
  return d->model->index(row);
}

TTreeNode* TTreeView::ButtonAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  TTreeNode* node = NodeAt(index);
  if (!node || !node->GetChildren()) return nullptr;
  const int x = pos.x() + horizontalOffset();
  const int left = LabelLeft(index);
  return x >= left - d->indentation && x < left ? node : nullptr;
}

void TTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != d->model.get()) return;
  UpdateScrollRanges();
  const int row = index.row();
  const int first = FirstRow();
  const int fit = RowsInSight();
  int top = first;
  switch (hint) {
    case PositionAtTop:
      top = row;
      break;
    case PositionAtBottom:
      top = row - fit + 1;
      break;
    case PositionAtCenter:
      top = row - fit / 2;
      break;
    case EnsureVisible:
      if (row < first)
        top = row;
      else if (row >= first + fit)
        top = row - fit + 1;
      break;
  }
  verticalScrollBar()->setValue(top);

  // Sideways, the view stays where it is while the node's picture and the
  // start of its label (its first twenty letters, or all of a shorter one)
  // are in sight. Otherwise it scrolls by the least that brings them in;
  // scrolling back to the left, it brings in the node's button too, and
  // the picture always stays in sight.
  DoLayout();
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  const QRect label = d->delegate->LabelRect(option, index);
  QScrollBar* bar = horizontalScrollBar();
  const int offset = bar->value();
  const int pictureLeft = LabelLeft(index);
  const int startWidth = std::min(label.width(), 20 * option.fontMetrics.averageCharWidth());
  const int startRight = label.left() + offset + startWidth;
  const int viewWidth = viewport()->width();
  if (pictureLeft < offset)
    bar->setValue(std::max(0, pictureLeft - d->indentation));
  else if (startRight > offset + viewWidth)
    bar->setValue(std::min(pictureLeft, startRight - viewWidth));
}

QModelIndex TTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = d->model->rowCount();
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  TTreeNode* node = NodeAt(current);
  if (!current.isValid() || !node) return d->model->index(0);
  const int row = current.row();
  const bool descend =
      style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr, this);
  QScrollBar* sideways = horizontalScrollBar();
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      return d->model->index(std::max(row - 1, 0));
    case MoveDown:
    case MoveNext:
      return d->model->index(std::min(row + 1, rows - 1));
    case MoveHome:
      return d->model->index(0);
    case MoveEnd:
      return d->model->index(rows - 1);
    case MovePageUp:
      return d->model->index(std::max(row - RowsInSight(), 0));
    case MovePageDown:
      return d->model->index(std::min(row + RowsInSight(), rows - 1));
    case MoveLeft:
      if (node->GetChildren() && node->GetExpanded()) {
        collapse(current);
        return currentIndex();
      }
      if (descend && node->GetParent()) return IndexOf(node->GetParent());
      sideways->setValue(sideways->value() - sideways->singleStep());
      return current;
    case MoveRight:
      if (node->GetChildren() && !node->GetExpanded()) {
        node->Expand(false);
        return currentIndex();
      }
      if (descend && node->GetChildren()) return d->model->index(row + 1);
      sideways->setValue(sideways->value() + sideways->singleStep());
      return current;
  }
  return current;
}

void TTreeView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const QModelIndex index = indexAt(rect.topLeft());
  if (index.isValid()) selectionModel()->select(index, command);
}

QRegion TTreeView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QModelIndex& index : selection.indexes()) region += visualRect(index);
  return region;
}

// --- Layout ---------------------------------------------------------------

void TTreeView::ScheduleLayout() {
  d->layoutPending = true;
  d->layoutTimer.start();
}

void TTreeView::UpdateScrollRanges() {
  const int rows = d->model->rowCount();
  const int fit = RowsInSight();
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(1);
  bar->setPageStep(fit);
  bar->setRange(0, std::max(0, rows - fit));
}

// Measures the rows in sight: the label column as wide as the widest of
// them needs. Only these rows are ever measured, so a change of a large
// outline costs what the screen shows.
void TTreeView::DoLayout() const {
  if (!d->layoutPending) return;
  d->layoutPending = false;
  auto* self = const_cast<TTreeView*>(this);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int rows = d->model->rowCount();
  const int first = FirstRow();
  const int last = std::min(rows, first + RowsInSight() + 1);
  int width = 0;
  for (int row = first; row < last; ++row) {
    const QModelIndex index = d->model->index(row);
    const TTreeNode* node = NodeAt(index);
    if (!node) continue;
    width = std::max(width, LabelLeft(index) + itemDelegate()->sizeHint(option, index).width());
  }
  d->labelWidth = width;
  QScrollBar* bar = horizontalScrollBar();
  const int viewWidth = viewport()->width();
  bar->setSingleStep(std::max(1, option.fontMetrics.averageCharWidth() * 2));
  bar->setPageStep(viewWidth);
  bar->setRange(0, std::max(0, width - viewWidth));
  self->updateEditorGeometries();
}

void TTreeView::updateGeometries() {
  UpdateScrollRanges();
  ScheduleLayout();
  QAbstractItemView::updateGeometries();
}

int TTreeView::columnWidth(int column) const {
  if (column != 0) return 0;
  DoLayout();
  return d->labelWidth;
}

void TTreeView::resizeEvent(QResizeEvent* event) {
  QAbstractItemView::resizeEvent(event);
  UpdateScrollRanges();
  ScheduleLayout();
}

void TTreeView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    d->rowHeight = 0;
    UpdateScrollRanges();
    ScheduleLayout();
    // Rows of another height, labels of another width: the selected node
    // is brought back into sight once the view has taken them in.
    QMetaObject::invokeMethod(
        this,
        [this] {
          const QModelIndex selected = IndexOf(d->nodes.GetSelection());
          if (selected.isValid()) scrollTo(selected);
        },
        Qt::QueuedConnection);
  }
  QAbstractItemView::changeEvent(event);
}

void TTreeView::scrollContentsBy(int, int) {
  // Other rows in sight: the label column is measured again.
  ScheduleLayout();
  updateEditorGeometries();
  viewport()->update();
}

void TTreeView::paintEvent(QPaintEvent* event) {
  DoLayout();
  QPainter painter(viewport());
  const int rows = d->model->rowCount();
  const int height = RowHeight();
  const int first = FirstRow();
  const QRect area = event->rect();
  const int from = first + std::max(0, area.top()) / height;
  const int to = std::min(rows, first + area.bottom() / height + 1);
  const QModelIndex current = currentIndex();
  QItemSelectionModel* selection = selectionModel();
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  base.showDecorationSelected =
      style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
  base.viewItemPosition = QStyleOptionViewItem::OnlyOne;
  for (int row = from; row < to; ++row) {
    const QModelIndex index = d->model->index(row);
    const TTreeNode* node = NodeAt(index);
    if (!node) continue;
    QStyleOptionViewItem option = base;
    option.rect = visualRect(index);
    if (selection->isSelected(index)) option.state |= QStyle::State_Selected;
    if (hasFocus() && index == current) option.state |= QStyle::State_HasFocus;
    option.palette.setCurrentColorGroup(isEnabled() ? QPalette::Normal : QPalette::Disabled);
    const int level = d->model->LevelOf(index);
    DrawBranches(
        &painter,
        QRect(-horizontalOffset(), option.rect.top(), (level + 1) * d->indentation, height), node,
        level);
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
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
  if (event->button() == Qt::LeftButton) {
    // The expand button opens or closes its node without selecting it.
    if (TTreeNode* node = ButtonAt(pos)) {
      setFocus(Qt::MouseFocusReason);
      const QModelIndex index = IndexOf(node);
      if (isExpanded(index))
        collapse(index);
      else
        expand(index);
      event->accept();
      return;
    }
  }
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
  QAbstractItemView::mousePressEvent(event);
}

void TTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    ShowPopupMenu(event->globalPosition().toPoint());
    return;
  }
  QAbstractItemView::mouseReleaseEvent(event);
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
  QAbstractItemView::mouseMoveEvent(event);
}

void TTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  d->editTimer.stop();
  d->labelPressed = false;
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  const QPoint pos = event->position().toPoint();
  // On the button a double click is two clicks.
  if (event->button() != Qt::LeftButton || ButtonAt(pos)) {
    mousePressEvent(event);
    return;
  }
  const QPersistentModelIndex index = indexAt(pos);
  if (!index.isValid()) return;
  emit doubleClicked(index);
  // A double click on a node opens or closes it.
  if (!index.isValid()) return;
  if (isExpanded(index))
    collapse(index);
  else
    expand(index);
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
  // The keypad's plus and minus open and close the current node, its star
  // opens its whole branch.
  const QModelIndex current = currentIndex();
  if (TTreeNode* node = current.isValid() ? NodeAt(current) : nullptr) {
    switch (event->key()) {
      case Qt::Key_Asterisk:
        node->Expand(true);
        break;
      case Qt::Key_Plus:
        expand(current);
        break;
      case Qt::Key_Minus:
        collapse(current);
        break;
      default:
        break;
    }
  }
  QAbstractItemView::keyPressEvent(event);
}

void TTreeView::keyboardSearch(const QString& search) {
  if (d->model->rowCount() == 0) return;
  const QModelIndex current = currentIndex();
  int row = current.isValid() ? current.row() : 0;
  bool skipRow = false;
  const bool timed = d->keyboardInputTime.isValid();
  qint64 elapsed = 0;
  if (timed)
    elapsed = d->keyboardInputTime.restart();
  else
    d->keyboardInputTime.start();
  if (search.isEmpty() || !timed || elapsed > QApplication::keyboardInputInterval()) {
    d->keyboardInput = search;
    skipRow = current.isValid();  // a new search starts below the current row
  } else {
    d->keyboardInput += search;
  }
  // The same key again and again ("aaa") searches from below the current
  // row, for the whole text typed.
  if (d->keyboardInput.size() > 1 &&
      d->keyboardInput.count(d->keyboardInput.back()) == d->keyboardInput.size())
    skipRow = true;
  if (skipRow) row = row < d->model->rowCount() - 1 ? row + 1 : 0;
  TTreeNode* from = NodeAt(d->model->index(row));
  if (TTreeNode* found = FindLabel(d->nodes, from, d->keyboardInput, Encoding()))
    setCurrentIndex(IndexOf(found));
}

void TTreeView::focusInEvent(QFocusEvent* event) {
  // Qt's view makes the first row current when it gains the focus with none;
  // here gaining the focus selects nothing. The first arrow key does.
  d->inFocusIn = true;
  QAbstractItemView::focusInEvent(event);
  d->inFocusIn = false;
  if (!d->nodes.GetSelection() && currentIndex().isValid()) selectionModel()->clearCurrentIndex();
  // The reader's focus goes on to the selected node, after Qt has told it
  // that the view itself has the focus, which it does once this returns.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (hasFocus()) treeview_accessible::NotifyFocus(this, currentIndex());
      },
      Qt::QueuedConnection);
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
