// The main window with an empty folder for its files, shared by the tests of
// the file commands: opening files as a user would, and what the window
// shows of the document.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "FilesTestSupport.h"
#include "main/frmMain.h"
#include "toolkit/TreeView.h"

inline const QString kUnnamed = QStringLiteral("БезИмени.txt");

// The save prompt as the message box seam records it.
inline QString Prompt(const QString& name) {
  return QStringLiteral("confirm: Файл %1 был изменен. Сохранить?").arg(name);
}

class TDocumentFixture : public QObject {
 protected:
  void SetUp() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = std::make_unique<TfrmMain>();
    TMessageBoxSeam::Clear();
  }
  void TearDown() {
    m_window.reset();
    m_dir.reset();
    TMessageBoxSeam::Clear();
  }

  TTreeNodes& Items() { return m_window->TreeView->Items(); }
  QString Path(const QString& name) const { return m_dir->filePath(name); }
  QString Caption(const QString& name) const { return QStringLiteral("Karmola-[%1]").arg(name); }
  // Opens a file in an unmodified document.
  void Open(const QString& path) {
    TFileDialogAnswers dialogs({path});
    const TCommandRun run = RunCommand(m_window->actFileOpen);
    QCOMPARE(run.boxes, QStringList());
    QCOMPARE(m_window->FFileName, path);
  }
  // Writes `bytes` to `name` and opens it.
  QString OpenNew(const QString& name, const QByteArray& bytes) {
    const QString path = Path(name);
    WriteBytes(path, bytes);
    Open(path);
    return path;
  }
  void Modify() { QVERIFY(RunCommand(m_window->actNewNode).executed); }
  // A node's label as the tree view shows it.
  QString Shown(TTreeNode* node) const {
    return m_window->TreeView->model()->data(m_window->TreeView->IndexOf(node)).toString();
  }

  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<TfrmMain> m_window;
};
