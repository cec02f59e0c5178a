// Which platforms let the program place its windows: Qt's Wayland plugin,
// under whichever of its names it runs, does not.
#include <QtTest>

#include "toolkit/WindowPlacement.h"

class WindowPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void platforms_data();
  void platforms();
};

void WindowPlacementTest::platforms_data() {
  QTest::addColumn<QString>("platform");
  QTest::addColumn<bool>("places");
  QTest::newRow("X") << "xcb" << true;
  QTest::newRow("no screen") << "offscreen" << true;
  QTest::newRow("Wayland") << "wayland" << false;
  QTest::newRow("Wayland with EGL") << "wayland-egl" << false;
  QTest::newRow("Wayland on Broadcom") << "wayland-brcm" << false;
}

void WindowPlacementTest::platforms() {
  QFETCH(QString, platform);
  QFETCH(bool, places);
  QCOMPARE(PlatformPlacesWindows(platform), places);
}

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
