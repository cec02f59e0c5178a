// SIGTERM, SIGINT and SIGHUP run the window's close query as the close box
// does: once per signal, after any open dialog has closed and after long
// work (a printout) is done, and a signal that arrives while the query asks
// is answered by that query.
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "toolkit/Application.h"
#include "toolkit/TerminationSignals.h"

namespace {

// A window whose close query is counted and refused, as after "Отмена";
// while it runs, `during` may act.
class TQueriedWindow : public QWidget {
 public:
  int queries = 0;
  std::function<void()> during;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++queries;
    if (during) during();
    event->ignore();
  }
};

}  // namespace

class TerminationSignalsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void eachSignalRunsTheCloseQuery_data();
  void eachSignalRunsTheCloseQuery();
  void aSignalWaitsForTheOpenDialog();
  void aSignalDuringTheQueryIsAnsweredByIt();
  void aSignalWaitsForLongWork();

 private:
  TQueriedWindow m_window;
};

void TerminationSignalsTest::initTestCase() {
  m_window.show();
  CloseOnTerminationSignals(&m_window);
}

void TerminationSignalsTest::eachSignalRunsTheCloseQuery_data() {
  QTest::addColumn<int>("signal");
  QTest::newRow("SIGTERM") << SIGTERM;
  QTest::newRow("SIGINT") << SIGINT;
  QTest::newRow("SIGHUP") << SIGHUP;
}

void TerminationSignalsTest::eachSignalRunsTheCloseQuery() {
  QFETCH(int, signal);
  m_window.queries = 0;
  QCOMPARE(raise(signal), 0);  // the process goes on
  QTRY_COMPARE(m_window.queries, 1);
  QTest::qWait(50);
  QCOMPARE(m_window.queries, 1);
}

void TerminationSignalsTest::aSignalWaitsForTheOpenDialog() {
  m_window.queries = 0;
  QDialog dialog(&m_window);
  int queriesWhileOpen = -1;
  QTimer::singleShot(0, &dialog, [&] {
    raise(SIGTERM);
    QTest::qWait(100);
    queriesWhileOpen = m_window.queries;
    dialog.reject();
  });
  dialog.exec();
  QCOMPARE(queriesWhileOpen, 0);
  QTRY_COMPARE(m_window.queries, 1);
}

void TerminationSignalsTest::aSignalDuringTheQueryIsAnsweredByIt() {
  m_window.queries = 0;
  m_window.during = [] {
    raise(SIGTERM);
    QTest::qWait(50);
  };
  raise(SIGTERM);
  QTRY_COMPARE(m_window.queries, 1);
  m_window.during = nullptr;
  QTest::qWait(100);
  QCOMPARE(m_window.queries, 1);
}

// Long work that keeps the windows served (as a printout does) does not
// let the close query run inside it; the query runs once the work is done.
void TerminationSignalsTest::aSignalWaitsForLongWork() {
  m_window.queries = 0;
  int queriesDuringWork = -1;
  {
    const TApplication::TBusy busy;
    QCOMPARE(raise(SIGTERM), 0);
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < 300) TApplication::KeepPainted();
    queriesDuringWork = m_window.queries;
  }
  QCOMPARE(queriesDuringWork, 0);
  QTRY_COMPARE(m_window.queries, 1);
  QTest::qWait(50);
  QCOMPARE(m_window.queries, 1);
}

QTEST_MAIN(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
