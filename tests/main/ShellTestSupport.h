// What the tests of the main window's shell share: a shown main window,
// a real event loop to spin (QTest::qWait does not let the dispatcher
// announce that it is about to block), and logs of the update handlers.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <memory>

#include "main/frmMain.h"
#include "toolkit/Action.h"

namespace shell_test {

inline void SpinEventLoop(int ms = 40) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A menu written as one line: items as "caption\tshortcut", "-" for a
// separator, each followed by "*" when it shows an image.
inline QString MenuText(const QMenu* menu) {
  QStringList items;
  for (const QAction* item : menu->actions())
    items << (item->isSeparator()
                  ? QStringLiteral("-")
                  : item->text() + (item->icon().isNull() ? QString() : QStringLiteral("*")));
  return items.join(u'|');
}

inline TAction* Action(TfrmMain& w, const QString& name) {
  for (TAction* a : w.ActionList1)
    if (a->Name() == name) return a;
  return nullptr;
}

// Logs the name of every action whose update handler runs.
inline void LogUpdates(TfrmMain& w, QStringList& log) {
  for (TAction* a : w.ActionList1) {
    if (!a->OnUpdate) continue;
    a->OnUpdate = [a, real = a->OnUpdate, &log](QObject* sender) {
      log << a->Name();
      real(sender);
    };
  }
}

inline const QStringList kIdleOrder{"actStatus",     "actFileNew",  "actFileOpen",   "actFileSave",
                                    "actFilePrint",  "actNewNode",  "actNewSubnode", "actRename",
                                    "actDeleteNode", "actExpand",   "actCollapse",   "actNodeUp",
                                    "actNodeDown",   "actNodeLeft", "actNodeRight"};

// The names of the updates, keeping those that have an update handler.
inline QStringList WithUpdateHandler(TfrmMain& w, const QStringList& names) {
  QStringList kept;
  for (const QString& n : names)
    if (Action(w, n)->OnUpdate) kept << n;
  return kept;
}

struct TWindow {
  std::unique_ptr<TfrmMain> w;
  TWindow() : w(std::make_unique<TfrmMain>()) {
    frmMain = w.get();
    w->show();
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w.get());
  }
  ~TWindow() {
    w->FModified = false;  // leave without a save prompt
  }
  TfrmMain* operator->() const { return w.get(); }
  TfrmMain& operator*() const { return *w; }
};

}  // namespace shell_test
