/*
 * Backs a list view with a model that stores just a line count and asks the box's OnGetText for a
 * text whenever one is needed. AddLines raises the count through the model, which tells the view
 * about the new rows, and ItemText reads through the same model. The chosen line is kept in the
 * view's selection model: ItemIndex and SetItemIndex read and write it there, and its signal is
 * passed on as SelectionChanged.
 */
#include "toolkit/ListBox.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>

class TListBox::TLines : public QAbstractListModel {
 public:
  explicit TLines(TListBox& box) : QAbstractListModel(&box), m_box(box) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : m_count;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= m_count) return {};
    switch (role) {
      case Qt::DisplayRole:
        // Calling an unset std::function would throw, so a box without OnGetText shows blank
        // lines.
        return m_box.OnGetText ? m_box.OnGetText(index.row()) : QString();
      case Qt::SizeHintRole:
        return QSize(0, m_box.m_itemHeight);
      default:
        return {};
    }
  }

  void Add(int count) {
    if (count <= 0) return;
    // Qt wants the last row inclusive: adding 2 lines to 3 announces rows 3 to 4. A count of 0
    // would give an inverted range, hence the early return.
    beginInsertRows({}, m_count, m_count + count - 1);
    m_count += count;
    endInsertRows();
  }

  void HeightChanged() {
    if (m_count > 0) emit dataChanged(index(0), index(m_count - 1), {Qt::SizeHintRole});
  }

 private:
  TListBox& m_box;
  int m_count = 0;
};

TListBox::TListBox(QWidget* parent) : QListView(parent), m_lines(new TLines(*this)) {
  setModel(m_lines);
  // One line's size stands for all: the view measures one line, not each.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Must follow setModel, which creates the selection model listened to here.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { emit SelectionChanged(); });
}

TListBox::~TListBox() = default;

int TListBox::Count() const { return m_lines->rowCount(); }

void TListBox::AddLines(int count) { m_lines->Add(count); }

QString TListBox::ItemText(int line) const {
  return m_lines->index(line).data(Qt::DisplayRole).toString();
}

void TListBox::SetItemHeight(int height) {
  if (height == m_itemHeight) return;
  m_itemHeight = height;
  m_lines->HeightChanged();
}

int TListBox::ItemIndex() const {
  const QModelIndexList chosen = selectionModel()->selectedIndexes();
  return chosen.isEmpty() ? -1 : chosen.front().row();
}

void TListBox::SetItemIndex(int line) {
  // A line outside 0 to Count() - 1 gives an invalid index, so one past the end clears the choice
  // just as -1 does.
  const QModelIndex index = m_lines->index(line);
  if (!index.isValid()) {
    // Through the view, so that gaining the focus later does not make the
    // first line current either.
    setCurrentIndex(QModelIndex());
    clearSelection();
    return;
  }
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}
