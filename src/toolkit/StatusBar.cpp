#include "toolkit/StatusBar.h"

#include <QLabel>
#include <QMouseEvent>

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("StatusBar1"));
  setSizeGripEnabled(true);
  setFixedHeight(BarHeight);
  setAccessibleName(QStringLiteral("Строка состояния"));
  for (int i = 0; i < PanelCount; ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panel->setTextFormat(Qt::PlainText);
    m_panels[static_cast<std::size_t>(i)] = panel;
  }
  // A reader reads a panel's text as its name; the description tells the
  // panels apart.
  m_panels[0]->setAccessibleDescription(QStringLiteral("Подсказка"));
  m_panels[1]->setAccessibleDescription(QStringLiteral("Состояние документа"));
  m_panels[0]->setFixedWidth(Panel0Width);
  addWidget(m_panels[0]);
  addWidget(m_panels[1], 1);  // the last panel takes the rest of the bar
}

QLabel* TStatusBar::Panel(int index) const { return m_panels.at(static_cast<std::size_t>(index)); }

QString TStatusBar::PanelText(int index) const { return Panel(index)->text(); }

void TStatusBar::SetPanelText(int index, const QString& text) {
  QLabel* panel = Panel(index);
  if (panel->text() != text) panel->setText(text);
}

bool TStatusBar::event(QEvent* event) {
  // Panel 0 is the program's hint line; Qt's own status tips stay out of it.
  if (event->type() == QEvent::StatusTip) return true;
  return QStatusBar::event(event);
}

void TStatusBar::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  QStatusBar::mousePressEvent(event);
}

void TStatusBar::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = m_pressed && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  m_pressed = false;
  QStatusBar::mouseReleaseEvent(event);
  if (click) emit Click();
}
