// The print dialog: the title of the printout, where it starts, how far it
// descends, whether collapsed nodes get a line, and the way to the printer
// set-up dialog. Made anew for every print command, with the defaults of its
// design.
#pragma once

#include <QDialog>
#include <functional>

#include "print/Printout.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShowEvent;

class TdlgPrint : public QDialog {
  Q_OBJECT

 public:
  // The modal results of the two buttons.
  static constexpr int mrOk = 1;
  static constexpr int mrCancel = 2;

  explicit TdlgPrint(QWidget* owner);
  ~TdlgPrint() override;

  // --- Components, the label first, then in tab order ---
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;  // "ОК", the default button
  QPushButton* Button2 = nullptr;  // "Отмена", the cancel button
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* rbtnFromRoot = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QRadioButton* rbtnAsOpen = nullptr;
  QRadioButton* RadioButton4 = nullptr;
  QCheckBox* chkbPrintCollapsedNodes = nullptr;
  QPushButton* Button3 = nullptr;
  // The printer set-up dialog over this one; the printers' own by default.
  std::function<void(QWidget* parent)> PrinterSetupDialog;

  // Opens the printer set-up dialog; its result is not used.
  void Button3Click(QObject* Sender);

  // The choices as the controls show them.
  TPrintOptions Options() const;

  // Esc and the close box end the dialog as Button2 does.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool m_placed = false;
};
