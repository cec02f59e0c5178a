/*
 * Lays out the print dialog from fixed rectangles, wires its buttons and turns the state of its
 * controls into print options. The constructor does nearly all the work: it creates the controls,
 * sets the defaults, chains the tab order and installs the default printer set-up call. The dialog
 * ends through done() with mrOk or mrCancel, whichever way it is closed, and Options() reads the
 * controls at the moment it is called. The title is not part of those options and stays in Edit1.
 */
#include "dialogs/PrnDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "print/Printers.h"
#include "toolkit/Application.h"
#include "toolkit/DesignFont.h"
#include "toolkit/WindowPlacement.h"

namespace {

// The form's client area, then each control's left, top, width and height;
// the radio buttons inside their group boxes.
constexpr QSize kClient{430, 198};
constexpr QRect kLabel1{8, 10, 54, 13};
constexpr QRect kEdit1{70, 7, 349, 21};
constexpr QRect kButton1{137, 166, 75, 23};
constexpr QRect kButton2{219, 166, 75, 23};
constexpr QRect kGroupBox1{8, 42, 201, 73};
constexpr QRect kGroupBox2{220, 42, 201, 73};
// Relative to the group box, so both boxes share the two radio rectangles: in GroupBox2 at (220,
// 42) this one lands at (228, 64) on the form.
constexpr QRect kUpperRadio{8, 22, 182, 17};
constexpr QRect kLowerRadio{8, 46, 184, 17};
constexpr QRect kCheckBox{18, 126, 190, 17};
constexpr QRect kButton3{222, 124, 197, 23};

// T needs a constructor taking text and parent, in that order. The parent owns the new control, so
// nobody deletes it by hand.
template <class T>
T* Make(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  T* control = new T(text, parent);
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(geometry);
  return control;
}

}  // namespace

TdlgPrint::TdlgPrint(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("dlgPrint"));
  setWindowTitle(QStringLiteral("Печать дерева"));
  // A fixed dialog border: a title with the close box, no resizing.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClient);
  setFont(DesignFont());

  Label1 = Make<QLabel>(this, "Label1", QStringLiteral("Заголовок"), kLabel1);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(kEdit1);
  Label1->setBuddy(Edit1);  // a reader names the field by its label
  Button1 = Make<QPushButton>(this, "Button1", QStringLiteral("ОК"), kButton1);
  Button1->setDefault(true);
  Button2 = Make<QPushButton>(this, "Button2", QStringLiteral("Отмена"), kButton2);

  GroupBox1 = Make<QGroupBox>(this, "GroupBox1", QStringLiteral("Печать дерева"), kGroupBox1);
  rbtnFromRoot = Make<QRadioButton>(GroupBox1, "rbtnFromRoot", QStringLiteral("Начиная от корня"),
                                    kUpperRadio);
  RadioButton2 = Make<QRadioButton>(GroupBox1, "RadioButton2",
                                    QStringLiteral("Начиная от выделенного узла"), kLowerRadio);
  // Radio buttons exclude each other only among siblings, which is why each pair has its own group
  // box as parent and its own default.
  rbtnFromRoot->setChecked(true);

  GroupBox2 = Make<QGroupBox>(this, "GroupBox2", QStringLiteral("Рекурсия"), kGroupBox2);
  rbtnAsOpen =
      Make<QRadioButton>(GroupBox2, "rbtnAsOpen", QStringLiteral("Как раскрыто"), kUpperRadio);
  RadioButton4 = Make<QRadioButton>(GroupBox2, "RadioButton4",
                                    QStringLiteral("С раскрытием всех ветвей"), kLowerRadio);
  rbtnAsOpen->setChecked(true);

  chkbPrintCollapsedNodes = Make<QCheckBox>(this, "chkbPrintCollapsedNodes",
                                            QStringLiteral("Печатать свернутые узлы"), kCheckBox);
  chkbPrintCollapsedNodes->setChecked(true);
  Button3 = Make<QPushButton>(this, "Button3", QStringLiteral("Параметры принтера..."), kButton3);

  // The two closing buttons come right after the title and before the choices, unlike their place
  // on the form. New controls must be added here to get a defined place in the chain.
  QWidget* const order[] = {Edit1,        Button1,    Button2,      rbtnFromRoot,
                            RadioButton2, rbtnAsOpen, RadioButton4, chkbPrintCollapsedNodes,
                            Button3};
  // Links neighbours in pairs: nine controls take eight calls, the last joining order[7] to
  // order[8].
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  Edit1->setFocus();

  PrinterSetupDialog = [](QWidget* parent) { TPrinters::RunSetupDialog(parent); };

  connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // This button leaves the dialog open. PrinterSetupDialog is looked up at the click, so a
  // function assigned after construction is the one that runs, and an empty one makes the click do
  // nothing.
  connect(Button3, &QPushButton::clicked, this,
          [this] { TApplication::Guarded([this] { Button3Click(Button3); }); });
}

TdlgPrint::~TdlgPrint() = default;

void TdlgPrint::Button3Click(QObject*) {
  if (PrinterSetupDialog) PrinterSetupDialog(this);
}

// Reading the second button of each pair is enough, since the first one being checked means false.
// Untouched controls give FromSelected and AllBranches false and PrintCollapsedNodes true.
TPrintOptions TdlgPrint::Options() const {
  TPrintOptions options;
  options.FromSelected = RadioButton2->isChecked();
  options.AllBranches = RadioButton4->isChecked();
  options.PrintCollapsedNodes = chkbPrintCollapsedNodes->isChecked();
  return options;
}

// The base class would end with QDialog::Rejected, which is 0; callers get 2 here, the same as
// from Button2.
void TdlgPrint::reject() { done(mrCancel); }

void TdlgPrint::showEvent(QShowEvent* event) {
  // Placed at the first showing only, so a later one keeps the spot the user dragged the dialog
  // to.
  if (!m_placed) {
    m_placed = true;
    // Centred on the screen, frame included.
    CentreOnScreen(this);
  }
  QDialog::showEvent(event);
  // Each showing starts in the title field, wherever the focus was left before.
  Edit1->setFocus();
}
