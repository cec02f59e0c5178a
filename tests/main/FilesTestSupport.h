// What the tests of the file and editing commands share: answering Qt's own
// file dialogs as a user would, running a command as the event loop does
// (errors to the error box), and the outline written as indented text.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtTest>
#include <initializer_list>
#include <string>

#include "outline/OutlineFile.h"
#include "outline/TreeNodes.h"
#include "toolkit/Action.h"
#include "toolkit/Application.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MessageBoxes.h"

// Answers the file dialogs that open, in order: types each path of
// `answers` into the name field and accepts, or cancels for an empty one (and
// for any dialog beyond the answers). Records each dialog as it came up:
// "open@N" or "save@N", N being the number of message boxes shown before it,
// so a test sees the order of dialogs and questions. A message box that shows
// up for real (a question the program should not ask, such as "replace the
// file?") is recorded and closed, so a test fails instead of hanging. Of
// several alive at once, the newest answers.
class TFileDialogAnswers {
 public:
  explicit TFileDialogAnswers(QStringList answers)
      : m_answers(std::move(answers)), m_outer(Current()) {
    Current() = this;
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (Current() == this) Poll();
    });
    m_timer.start();
  }
  ~TFileDialogAnswers() { Current() = m_outer; }
  TFileDialogAnswers(const TFileDialogAnswers&) = delete;
  TFileDialogAnswers& operator=(const TFileDialogAnswers&) = delete;

  QStringList Seen() const { return m_seen; }
  QStringList ShownNames() const { return m_shownNames; }  // the name field's text
  QStringList ShownFolders() const { return m_shownFolders; }
  QStringList UnexpectedBoxes() const { return m_unexpected; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      m_unexpected.append(box->text());
      box->done(QMessageBox::Cancel);
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog || !dialog->isVisible()) return;
    const bool open = dialog->acceptMode() == QFileDialog::AcceptOpen;
    m_seen.append(QStringLiteral("%1@%2")
                      .arg(open ? QStringLiteral("open") : QStringLiteral("save"))
                      .arg(TMessageBoxSeam::Shown().size()));
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    m_shownNames.append(edit ? edit->text() : QStringLiteral("<no name field>"));
    m_shownFolders.append(dialog->directory().absolutePath());
    const QString path = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    if (path.isEmpty() || !edit) {
      dialog->reject();
      return;
    }
    // Typed into the name field as a user does, with the focus in it.
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog)) qWarning("the file dialog did not become active");
    edit->setFocus();
    edit->selectAll();
    for (const QChar c : path)
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QMetaObject::invokeMethod(dialog, "accept");
  }

  static TFileDialogAnswers*& Current() {
    static TFileDialogAnswers* current = nullptr;
    return current;
  }

  QStringList m_answers;
  TFileDialogAnswers* m_outer;
  QTimer m_timer;
  QStringList m_seen;
  QStringList m_shownNames;
  QStringList m_shownFolders;
  QStringList m_unexpected;
};

// Runs the action as a key or menu would, with the error boundary of the
// event loop, answering the boxes it shows from `answers` in order (an error
// box takes one answer too). Returns "kind: text" of each box shown; answers
// left over mean boxes that never came.
struct TCommandRun {
  bool executed = false;
  QStringList boxes;
  int unusedAnswers = 0;
};

inline TCommandRun RunCommand(TAction* action, std::initializer_list<int> answers = {}) {
  TMessageBoxSeam::Clear();
  for (int answer : answers) TMessageBoxSeam::SetNextAnswer(answer);
  // A box beyond the answers would block the test: answer it as an error.
  for (int i = 0; i < 4; ++i) TMessageBoxSeam::SetNextAnswer(-1);
  TCommandRun run;
  TApplication::Guarded([&] { run.executed = action->Execute(); });
  run.boxes = TMessageBoxSeam::Shown();
  run.unusedAnswers = TMessageBoxSeam::PendingAnswers() - 4;
  TMessageBoxSeam::Clear();
  return run;
}

// The outline as indented text: one line per node, a tab per level, "\n"
// after each; node bytes shown as they are.
inline std::string OutlineText(TTreeNodes& nodes) {
  std::string text;
  for (TTreeNode* node = nodes.GetFirstNode(); node; node = node->GetNext()) {
    text.append(static_cast<std::size_t>(node->GetLevel()), '\t');
    text.append(node->Text());
    text.push_back('\n');
  }
  return text;
}

inline void SetOutline(TTreeNodes& nodes, const std::string& text) { LoadFromBytes(nodes, text); }

// The node at a pre-order position, or none for -1.
inline TTreeNode* NodeAt(TTreeNodes& nodes, int index) {
  return index < 0 ? nullptr : nodes.GetNodeFromIndex(index);
}

// The pre-order position of the selected node, -1 for none.
inline int SelectedIndex(TTreeNodes& nodes) {
  int index = 0;
  for (TTreeNode* node = nodes.GetFirstNode(); node; node = node->GetNext(), ++index)
    if (node == nodes.GetSelection()) return index;
  return -1;
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return file.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}
