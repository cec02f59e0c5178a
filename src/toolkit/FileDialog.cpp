#include "toolkit/FileDialog.h"

#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>
#include <initializer_list>

#include "toolkit/FileListColumns.h"
#include "toolkit/WindowPlacement.h"

namespace {

QLineEdit* NameField(const QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QTreeView* DetailView(const QFileDialog& dialog) {
  return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
}

// The room a name column is given by default: some thirty characters.
constexpr int kNameCharacters = 30;

// The width a cell of view needs to show text whole.
int CellWidth(const QAbstractItemView& view, const QString& text) {
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.fontMetrics = view.fontMetrics();
  option.features = QStyleOptionViewItem::HasDisplay;
  option.text = text;
  return view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width();
}

// The widest of texts in a cell of view.
int WidestCell(const QAbstractItemView& view, std::initializer_list<QString> texts) {
  int widest = 0;
  for (const QString& text : texts) widest = std::max(widest, CellWidth(view, text));
  return widest;
}

}  // namespace

TFileDialog::TFileDialog(QWidget* owner, AcceptMode mode) : QFileDialog(owner) {
  setAcceptMode(mode);
  setFileMode(QFileDialog::AnyFile);
  auto* columns = new TFileListColumns(this);
  setProxyModel(columns);
  setIconProvider(columns->Types());
  // Size, type and date take the width their texts need, the name the rest.
  if (QTreeView* view = DetailView(*this)) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(TFileListColumns::kNameColumn, QHeaderView::Stretch);
    for (const int column : {TFileListColumns::kSizeColumn, TFileListColumns::kTypeColumn,
                             TFileListColumns::kDateColumn})
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
  // The name field's completion goes on over Qt's file model itself: only
  // over that one does the completer show its list again once a folder has
  // been read, so that a name typed before the folder was read still gets
  // its list.
  if (QLineEdit* field = NameField(*this); field != nullptr && field->completer() != nullptr)
    field->completer()->setModel(columns->sourceModel());
}

bool TFileDialog::Execute() {
  m_fileName.clear();
  return exec() == QDialog::Accepted && !m_fileName.isEmpty();
}

void TFileDialog::SetFileName(const QString& name) {
  // Qt's dialog keeps the last name in its field; selectFile() ignores an
  // empty one.
  if (QLineEdit* field = NameField(*this)) field->clear();
  if (!name.isEmpty()) selectFile(name);
}

QString TFileDialog::TypedPath(const QString& folder, const QString& typed,
                               const QString& defaultSuffix) {
  if (typed.isEmpty()) return {};
  const QDir base(folder);
  QString path = typed;
  const bool home = typed == u'~' || typed.startsWith(QStringLiteral("~/"));
  if (home && !QFileInfo::exists(base.filePath(typed))) path = QDir::homePath() + typed.mid(1);
  path = base.absoluteFilePath(path);
  const QFileInfo info(path);
  const QString name = info.fileName();
  if (!defaultSuffix.isEmpty() && !name.isEmpty() && !name.contains(u'.') && !info.isDir())
    path += u'.' + defaultSuffix;
  return path;
}

void TFileDialog::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    if (!m_widened) {
      m_widened = true;
      WidenForTheDetailView();
    }
    // Qt would centre the dialog over its owner with the frame it knows at
    // the time: none at the first showing, the window manager's at the next,
    // so that the second showing stood lower and to the right by the frame's
    // title bar and border.
    CentreOnScreen(this);
  }
  QFileDialog::showEvent(event);
}

// The detail view is to show a name of some thirty characters beside the
// widest size, type and date its files of text and folders have, without
// scrolling sideways; the dialog grows by what it lacks, up to the width of
// the screen. Qt's own size was made for shorter, English texts.
void TFileDialog::WidenForTheDetailView() {
  QTreeView* view = DetailView(*this);
  if (view == nullptr) return;
  const QHeaderView* header = view->header();
  const QLocale locale;
  const QDateTime someDate(QDate(2000, 12, 28), QTime(20, 28));
  const int size =
      WidestCell(*view, {FileSizeText(1023), FileSizeText(qint64(1023) << 10),
                         FileSizeText(qint64(1023) << 20), FileSizeText(qint64(1023) << 30)});
  const int type = WidestCell(
      *view, {TFileTypes::FolderType(),
              TFileTypes::FileType(QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain")),
                                   QStringLiteral("txt"))});
  const int date = CellWidth(*view, locale.toString(someDate, QLocale::ShortFormat));
  const int wanted = view->fontMetrics().averageCharWidth() * kNameCharacters +
                     std::max(size, header->sectionSizeHint(TFileListColumns::kSizeColumn)) +
                     std::max(type, header->sectionSizeHint(TFileListColumns::kTypeColumn)) +
                     std::max(date, header->sectionSizeHint(TFileListColumns::kDateColumn)) +
                     view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth();
  const int lacking = wanted - view->width();
  if (lacking <= 0) return;
  int widest = width() + lacking;
  if (const QScreen* shown = screen())
    widest = std::min(widest, shown->availableGeometry().width());
  resize(std::max(width(), widest), height());
}

void TFileDialog::accept() {
  QLineEdit* field = NameField(*this);
  if (field == nullptr || !field->isVisible()) {
    // The desktop's own dialog: it names its file itself.
    QFileDialog::accept();
    m_fileName = result() == QDialog::Accepted ? selectedFiles().value(0) : QString();
    return;
  }
  const QString path = TypedPath(directory().absolutePath(), field->text(), defaultSuffix());
  if (path.isEmpty()) return;  // nothing named yet: the dialog stays
  if (QFileInfo(path).isDir()) {
    // A folder is opened in the dialog, as Qt's own accept does.
    setDirectory(path);
    field->clear();
    return;
  }
  m_fileName = path;
  QDialog::accept();
}
