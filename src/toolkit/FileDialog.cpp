#include "toolkit/FileDialog.h"

#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "toolkit/FileListColumns.h"

namespace {

QLineEdit* NameField(const QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

}  // namespace

TFileDialog::TFileDialog(QWidget* owner, AcceptMode mode) : QFileDialog(owner) {
  setAcceptMode(mode);
  setFileMode(QFileDialog::AnyFile);
  auto* columns = new TFileListColumns(this);
  setProxyModel(columns);
  setIconProvider(columns->Types());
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
