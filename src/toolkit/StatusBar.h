// The main window's status bar: two panels of text with a lowered bevel, the
// first of fixed width and the last stretching to the size grip. A left
// click anywhere on it is reported as Click.
#pragma once

#include <QStatusBar>
#include <array>

class QLabel;

class TStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr int PanelCount = 2;
  static constexpr int Panel0Width = 350;
  static constexpr int BarHeight = 19;

  explicit TStatusBar(QWidget* parent = nullptr);

  QString PanelText(int index) const;
  // Setting the text a panel already shows changes nothing.
  void SetPanelText(int index, const QString& text);
  QLabel* Panel(int index) const;

 signals:
  void Click();

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::array<QLabel*, PanelCount> m_panels{};
  bool m_pressed = false;
};
