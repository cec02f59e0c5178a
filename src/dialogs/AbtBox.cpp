/*
 * Builds a small dialog of fixed size from pixel coordinates and narrows the ways to close it. The
 * constructor makes every control as a Qt child, so the dialog frees them all. Afterwards only two
 * events need handling here: a key press that would cancel the dialog, and the showing that places
 * it.
 */
#include "dialogs/AbtBox.h"

#include <qdrawutil.h>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

#include "resources/Images.h"
#include "toolkit/WindowPlacement.h"

// Set and cleared by the command that runs the box, not by the class itself.
TdlgAbout* dlgAbout = nullptr;

namespace {

// A panel with two one-pixel bevels: the outer one lowered, the inner one
// raised.
class BevelPanel : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect outer = rect();
    qDrawShadePanel(&painter, outer, palette(), /*sunken=*/true, 1);
    // One pixel in on each side: a 281 by 73 panel gets its raised bevel as 279 by 71 at (1, 1).
    qDrawShadePanel(&painter, outer.adjusted(1, 1, -1, -1), palette(), /*sunken=*/false, 1);
  }
};

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  return label;
}

}  // namespace

// CustomizeWindowHint drops the default title bar buttons, so just the hints listed here apply.
TdlgAbout::TdlgAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("dlgAbout"));
  setWindowTitle(QStringLiteral("О программе"));
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
  // A size in pixels, not points, keeps the text in step with the pixel geometry below at any
  // screen resolution.
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(298, 123);

  Panel1 = new BevelPanel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 281, 73);

  Image1 = new QLabel(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(16, 18, 32, 32);
  Image1->setAccessibleName(QStringLiteral("Значок Karmola"));
  // At a device pixel ratio of 2 this yields 64 by 64 pixels that still fill the 32 by 32 label.
  Image1->setPixmap(QIcon(MainIconFile()).pixmap(QSize(32, 32), devicePixelRatioF()));

  ProductName = makeLabel(Panel1, QStringLiteral("Karmola, версия 1.0"), QRect(72, 14, 177, 13));
  ProductName->setObjectName(QStringLiteral("ProductName"));
  MakerLine = makeLabel(Panel1, QStringLiteral("© Команда Karmola"), QRect(94, 42, 132, 13));
  MakerLine->setObjectName(QStringLiteral("MakerLine"));

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(111, 92, 75, 23);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });
  OKButton->setFocus();
}

void TdlgAbout::keyPressEvent(QKeyEvent* event) {
  // Without a cancel button Esc has nothing to press.
  if (event->matches(QKeySequence::Cancel)) {
    // Returning before the base class sees the key matters: QDialog would answer it with reject().
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Spontaneous show events come from the window system, for instance on restoring a minimized
// window, and must not move the box.
void TdlgAbout::showEvent(QShowEvent* event) {
  // Centred on the screen, not over the owner as Qt would place a dialog.
  if (!event->spontaneous()) CentreOnScreen(this);
  QDialog::showEvent(event);
}
