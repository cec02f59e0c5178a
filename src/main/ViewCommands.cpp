// View commands: full expand and collapse, node pictures, font, background.
// None of them touches the outline's content or the modified flag, and
// nothing they set outlives the run.
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <cstdlib>
#include <limits>

#include "main/MoveRules.h"
#include "main/frmMain.h"
#include "toolkit/TreeView.h"

namespace {

// The hourglass for the whole of a run, back to the default cursor however
// the run ends.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The label colours the font dialog offers, as a system font dialog does.
struct TNamedColour {
  QRgb rgb;
  const char16_t* name;
};
constexpr std::array<TNamedColour, 16> kFontColours{{
    {0x000000, u"Черный"},
    {0x800000, u"Бордовый"},
    {0x008000, u"Зеленый"},
    {0x808000, u"Оливковый"},
    {0x000080, u"Темно-синий"},
    {0x800080, u"Фиолетовый"},
    {0x008080, u"Сине-зеленый"},
    {0x808080, u"Серый"},
    {0xc0c0c0, u"Серебристый"},
    {0xff0000, u"Красный"},
    {0x00ff00, u"Лайм"},
    {0xffff00, u"Желтый"},
    {0x0000ff, u"Синий"},
    {0xff00ff, u"Фуксия"},
    {0x00ffff, u"Голубой"},
    {0xffffff, u"Белый"},
}};

QIcon Swatch(const QColor& colour) {
  QPixmap pixmap(16, 12);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

// The style a face offers under the name it gives STYLE: the same name, or
// Italic for Oblique, Regular for Normal, and the other way round; empty
// when it has none of them.
QString SameStyle(const QString& style, const QStringList& styles) {
  if (styles.contains(style)) return style;
  auto plain = [](QString name) {
    return name.replace(QStringLiteral("Oblique"), QStringLiteral("Italic"))
        .replace(QStringLiteral("Normal"), QStringLiteral("Regular"));
  };
  for (const QString& offered : styles)
    if (plain(offered) == plain(style)) return offered;
  return {};
}

// The face's regular style among its styles: the one it is drawn in when
// no style is asked for, else the upright one nearest to normal weight.
QString RegularStyle(const QString& face, const QStringList& styles) {
  const QString plain = QFontInfo(QFont(face)).styleName();
  if (styles.contains(plain)) return plain;
  QString regular;
  int best = std::numeric_limits<int>::max();
  for (const QString& style : styles) {
    const int distance = (QFontDatabase::italic(face, style) ? 1000 : 0) +
                         std::abs(QFontDatabase::weight(face, style) - QFont::Normal);
    if (distance < best) {
      best = distance;
      regular = style;
    }
  }
  return regular;
}

// The font part of the chooser below: Qt's font dialog embedded as a
// widget. It never closes itself (its lists take Enter as its own OK, and it
// would stay hidden in every later opening): it hands its answer to the
// window around it.
class TFontPart : public QFontDialog {
 public:
  explicit TFontPart(QDialog* window) : QFontDialog(window), m_window(window) {}

 protected:
  void done(int result) override {
    if (result == QDialog::Accepted)
      m_window->accept();
    else
      m_window->reject();
  }

  // Enter in the part's fields goes on to the window around it, to press
  // its default button: as a dialog, the part would look for one among its
  // own buttons, which are hidden, and drop the key.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->ignore();
      return;
    }
    QFontDialog::keyPressEvent(event);
  }

 private:
  QDialog* m_window;
};

// Qt's font dialog has no colour: this window holds it, without its own
// buttons, with a colour choice under it and one OK / Cancel row for both.
class TFontChooser : public QDialog {
 public:
  explicit TFontChooser(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FontChooser"));
    setWindowTitle(QStringLiteral("Шрифт"));
    fonts = new TFontPart(this);
    fonts->setObjectName(QStringLiteral("FontDialog"));
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    fonts->setSizeGripEnabled(false);
    // Qt's font dialog lists its faces, styles and sizes in three list
    // views of its own, in that order. When the face changes it looks for
    // the last style by name among the new face's styles and, not finding
    // it, takes the first one listed, whatever it is (DejaVu Serif lists
    // "Condensed Italic" first): the style is settled again after it.
    const auto lists = fonts->findChildren<QListView*>(QString(), Qt::FindDirectChildrenOnly);
    faceList = lists.value(0);
    styleList = lists.value(1);
    if (faceList != nullptr && styleList != nullptr) {
      connect(faceList->selectionModel(), &QItemSelectionModel::currentChanged, this,
              &TFontChooser::FaceChanged);
      connect(styleList->selectionModel(), &QItemSelectionModel::currentChanged, this,
              &TFontChooser::StyleChanged);
    }
    colours = new QComboBox(this);
    colours->setObjectName(QStringLiteral("FontColour"));
    // The font part's sample shows the colour too: Qt's dialog has none to
    // draw it in. The sample field is the one Qt gives this name.
    sample = fonts->findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
    connect(colours, &QComboBox::currentIndexChanged, this, &TFontChooser::ShowColour);
    auto* colourLabel = new QLabel(QStringLiteral("&Цвет:"), this);
    colourLabel->setBuddy(colours);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // The font part's hidden OK and Cancel are buttons of this window too,
    // and its OK took the default mark when the part was made as a dialog
    // of its own. Left with it, the button row does not make our OK the
    // default (the window has one already), Enter outside the font part
    // finds no visible default to press, and a focused Cancel, once it lets
    // go of the mark, hands it to whichever button took it first. OK made
    // the default here takes the mark from the hidden one and is the button
    // the window gives it back to.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(colours, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts);
    layout->addLayout(colourRow);
    layout->addWidget(buttons);
  }

  // Opens on the face, size and style the font is drawn in (a font may ask
  // for a face that is not installed, and the dialog would show something
  // else), and on its colour; a colour outside the named ones is offered
  // first, by its value.
  void SetChoice(const QFont& font, const QColor& colour) {
    const QFontInfo drawn(font);
    QFont face(drawn.family());
    face.setPointSizeF(drawn.pointSizeF());
    face.setWeight(static_cast<QFont::Weight>(drawn.weight()));
    face.setItalic(drawn.italic());
    face.setStyleName(drawn.styleName());  // the face's own name for it, as the style list shows it
    face.setUnderline(font.underline());
    face.setStrikeOut(font.strikeOut());
    fonts->setCurrentFont(face);
    // The font's style as it was asked for (a face may draw it under
    // another of its names), else as it is drawn, else the face's regular.
    SettleStyle({font.styleName(), drawn.styleName()});
    shown = fonts->currentFont();
    colours->clear();
    int current = -1;
    for (const TNamedColour& named : kFontColours) {
      const QColor c = QColor::fromRgb(named.rgb);
      if (c.rgb() == colour.rgb()) current = colours->count();
      colours->addItem(Swatch(c), QString::fromUtf16(named.name), c);
    }
    if (current < 0) {
      colours->insertItem(0, Swatch(colour), colour.name(), colour);
      current = 0;
    }
    colours->setCurrentIndex(current);
  }

  // Whether the user changed the font part since it opened.
  bool FontChanged() const { return fonts->currentFont() != shown; }
  QFont ChosenFont() const { return fonts->currentFont(); }
  QColor ChosenColour() const { return colours->currentData().value<QColor>(); }

  QFontDialog* fonts = nullptr;
  QComboBox* colours = nullptr;
  QFont shown;  // the font part's font as it opened

 private:
  // The sample in the colour chosen; the list is empty only while it is
  // filled again.
  void ShowColour(int index) {
    if (index < 0 || sample == nullptr) return;
    QPalette palette = sample->palette();
    palette.setColor(QPalette::Text, ChosenColour());
    sample->setPalette(palette);
  }

  // A face chosen in the face list keeps the style when it has it, else it
  // takes its regular one. Runs after Qt's dialog has filled the style list
  // for the face. When the face list was filled anew (the font part set to
  // a font, or the faces of another writing system listed), there was no
  // face before, and the style is the one Qt's dialog chose with it.
  void FaceChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!current.isValid()) return;
    if (previous.isValid()) {
      SettleStyle({style});
    } else {
      face = current.data().toString();
      style = Text(styleList);
    }
  }

  // The style the user has, as a face chosen later should keep it; the
  // style list also changes for a face chosen, before FaceChanged runs.
  void StyleChanged(const QModelIndex& current) {
    if (current.isValid() && Text(faceList) == face) style = current.data().toString();
  }

  // Chooses the first of WANTED that the current face offers, else its
  // regular style, in the style list as a user does.
  void SettleStyle(const QStringList& wanted) {
    if (faceList == nullptr || styleList == nullptr) return;
    face = Text(faceList);
    QStringList styles;
    for (int row = 0; row < styleList->model()->rowCount(); ++row)
      styles << styleList->model()->index(row, 0).data().toString();
    QString chosen;
    for (const QString& name : wanted) {
      if (!name.isEmpty()) chosen = SameStyle(name, styles);
      if (!chosen.isEmpty()) break;
    }
    if (chosen.isEmpty()) chosen = RegularStyle(face, styles);
    style = chosen;
    const int row = static_cast<int>(styles.indexOf(chosen));
    if (row >= 0 && row != styleList->currentIndex().row())
      styleList->setCurrentIndex(styleList->model()->index(row, 0));
  }

  static QString Text(const QListView* list) { return list->currentIndex().data().toString(); }

  QLineEdit* sample = nullptr;
  QListView* faceList = nullptr;
  QListView* styleList = nullptr;
  QString face;   // the face in the face list, as the style was settled for it
  QString style;  // the style the user has
};

// The colour dialog's custom colours as last confirmed with OK in this run;
// they start as Qt's blank ones, whatever an earlier run left in Qt's store.
std::array<QRgb, 16>& RunCustomColours() {
  static std::array<QRgb, 16> colours = [] {
    std::array<QRgb, 16> blank;
    blank.fill(qRgb(255, 255, 255));
    return blank;
  }();
  return colours;
}

void OfferCustomColours() {
  const auto& colours = RunCustomColours();
  for (int i = 0; i < QColorDialog::customCount() && i < int(colours.size()); ++i)
    QColorDialog::setCustomColor(i, QColor::fromRgb(colours[std::size_t(i)]));
}

void KeepCustomColours() {
  auto& colours = RunCustomColours();
  for (int i = 0; i < QColorDialog::customCount() && i < int(colours.size()); ++i)
    colours[std::size_t(i)] = QColorDialog::customColor(i).rgb();
}

}  // namespace

void TfrmMain::actExpandUpdate(QObject*) {
  const bool enabled = MoveRules::CanExpandFully(TreeView->GetSelection());
  actExpand->SetEnabled(enabled);
  actCollapse->SetEnabled(enabled);
}

void TfrmMain::actExpandExecute(QObject*) {
  TWaitCursor wait;
  TreeView->GetSelection()->Expand(true);
}

void TfrmMain::actCollapseExecute(QObject*) {
  TWaitCursor wait;
  TreeView->GetSelection()->Collapse(true);
}

void TfrmMain::actFontExecute(QObject*) {
  // The component is the font dialog inside its chooser window, made the
  // first time and kept by this window for the run.
  auto* chooser =
      FontDialog != nullptr ? dynamic_cast<TFontChooser*>(FontDialog->parentWidget()) : nullptr;
  if (chooser == nullptr) {
    chooser = new TFontChooser(this);
    FontDialog = chooser->fonts;
  }
  const QColor colour = TreeView->FontColor();
  chooser->SetChoice(TreeView->font(), colour);
  if (chooser->exec() != QDialog::Accepted) return;
  // OK without a change leaves the tree's font as it is, not as the
  // dialog would name it.
  if (chooser->FontChanged()) TreeView->setFont(chooser->ChosenFont());
  if (chooser->ChosenColour().rgb() != colour.rgb())
    TreeView->SetFontColor(chooser->ChosenColour());
}

void TfrmMain::actBackgroundExecute(QObject*) {
  if (ColorDialog == nullptr) {
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
  }
  OfferCustomColours();
  // A system colour goes in as its present value.
  ColorDialog->setCurrentColor(TreeView->BackgroundColor().toRgb());
  if (ColorDialog->exec() != QDialog::Accepted) {
    OfferCustomColours();  // what was defined in a cancelled dialog is dropped
    return;
  }
  KeepCustomColours();
  TreeView->SetBackgroundColor(ColorDialog->selectedColor());
}

void TfrmMain::TreeViewGetImageIndex(TTreeView*, TTreeNode* Node) {
  Node->SetImageIndex(MoveRules::NodePicture(Node));
}

void TfrmMain::TreeViewGetSelectedIndex(TTreeView*, TTreeNode* Node) {
  Node->SetSelectedIndex(MoveRules::NodePicture(Node));
}
