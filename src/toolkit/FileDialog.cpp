#include "toolkit/FileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QCompleter>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>

namespace {

// The file list's Size and Date Modified columns written in the default
// locale, the program's Russian one, like the rest of the dialog. Qt's file
// model writes them in the system locale, the one LANG and LC_* name, which
// the program does not change (the read-me's opener gets the user's own).
class TLocaleFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files != nullptr && role == Qt::DisplayRole) {
      const QModelIndex file = mapToSource(index);
      // A folder's size stays Qt's: none.
      if (index.column() == kSizeColumn && !files->isDir(file))
        return QLocale().formattedDataSize(files->size(file));
      if (index.column() == kDateColumn)
        return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  // QFileSystemModel's columns: name, size, type, date modified.
  static constexpr int kSizeColumn = 1;
  static constexpr int kDateColumn = 3;
};

QLineEdit* NameField(const QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

}  // namespace

TFileDialog::TFileDialog(QWidget* owner, AcceptMode mode) : QFileDialog(owner) {
  setAcceptMode(mode);
  setFileMode(QFileDialog::AnyFile);
  auto* columns = new TLocaleFileColumns(this);
  setProxyModel(columns);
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
  if (home && !QFileInfo::exists(base.filePath(typed)))
    path = QDir::homePath() + typed.mid(1);
  path = base.absoluteFilePath(path);
  const QFileInfo info(path);
  const QString name = info.fileName();
  if (!defaultSuffix.isEmpty() && !name.isEmpty() && !name.contains(u'.') && !info.isDir())
    path += u'.' + defaultSuffix;
  return path;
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
