// What start-up sets for Qt's standard dialogs: they keep no settings. A
// QtProject.conf that another Qt program left in the user's configuration
// folder (its file dialog's folders, view and history, its colour dialog's
// custom colours) is not read into the dialogs and stays byte for byte as it
// was; nothing else appears beside it; and no warning is printed.
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "toolkit/Application.h"
#include "toolkit/FileDialog.h"

class ApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void qtDialogsNeitherReadNorWriteQtSettings();

 private:
  QTemporaryDir m_config;
  QTemporaryDir m_elsewhere;
};

void ApplicationTest::initTestCase() {
  QVERIFY(m_config.isValid());
  QVERIFY(m_elsewhere.isValid());
  // Qt reads the variable when the first settings object is made.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void ApplicationTest::qtDialogsNeitherReadNorWriteQtSettings() {
  QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
  const QString confPath = m_config.filePath(QStringLiteral("QtProject.conf"));
  const QUrl elsewhere = QUrl::fromLocalFile(m_elsewhere.path());
  const QColor red(0xff, 0, 0);
  {
    // The other program's file, as Qt writes it.
    QSettings other(QSettings::UserScope, QStringLiteral("QtProject"));
    QCOMPARE(other.fileName(), confPath);
    other.setValue("FileDialog/lastVisited", elsewhere.toString());
    other.setValue("FileDialog/history", QStringList{elsewhere.toString()});
    other.setValue("FileDialog/shortcuts", QStringList{elsewhere.toString()});
    other.setValue("FileDialog/viewMode", QStringLiteral("List"));
    other.setValue("FileDialog/qtVersion", QStringLiteral(QT_VERSION_STR));
    other.setValue("Qt/customColors/0", red.rgb());
  }
  QFile conf(confPath);
  QVERIFY(conf.open(QIODevice::ReadOnly));
  const QByteArray before = conf.readAll();
  conf.close();
  QVERIFY(before.contains("lastVisited"));

  TApplication::KeepNoSettings();
  {
    TFileDialog dialog(nullptr, QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Qt's own view, not the other program's.
    QCOMPARE(dialog.viewMode(), QFileDialog::Detail);
    // What the dialog would keep: another folder visited, another view.
    dialog.setDirectory(QDir::tempPath());
    dialog.setViewMode(QFileDialog::List);
  }
  {
    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    QVERIFY(QColorDialog::customColor(0).rgb() != red.rgb());
    QColorDialog::setCustomColor(1, Qt::blue);
  }
  // Within the run the custom colour stays.
  QCOMPARE(QColorDialog::customColor(1), QColor(Qt::blue));

  QVERIFY(conf.open(QIODevice::ReadOnly));
  QCOMPARE(conf.readAll(), before);
  QCOMPARE(QDir(m_config.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList{QStringLiteral("QtProject.conf")});
}

QTEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
