// What a screen reader finds in each window of the program, walked over the
// accessible objects as a reader walks them: every control it can reach is
// named (a label that shows no text now is at least described), and the
// labels that describe a field are its label over the bridge.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "ShellTestSupport.h"
#include "dialogs/AbtBox.h"
#include "dialogs/PrnDlg.h"
#include "dialogs/SelNode.h"
#include "main/frmMain.h"
#include "outline/TreeNodes.h"
#include "toolkit/MessageBoxes.h"
#include "toolkit/TreeView.h"

namespace {

using TCheck = std::function<void(QWidget* window)>;

// The roles of what a reader reads out by name: controls, their items, and
// the bars and windows around them. Frames, panels and fillers only hold
// others, and so does a group without a title, such as a row of buttons (a
// titled group is named by its title: see the print dialog's row).
const QList<QAccessible::Role> kNamedRoles{
    QAccessible::Button,       QAccessible::CheckBox,  QAccessible::RadioButton,
    QAccessible::EditableText, QAccessible::List,      QAccessible::ListItem,
    QAccessible::StaticText,   QAccessible::Graphic,   QAccessible::MenuItem,
    QAccessible::MenuBar,      QAccessible::PopupMenu, QAccessible::ToolBar,
    QAccessible::StatusBar,    QAccessible::Tree,      QAccessible::TreeItem,
    QAccessible::Cell,         QAccessible::ComboBox,  QAccessible::Dialog,
    QAccessible::AlertMessage, QAccessible::Window,
};

QString Where(const QAccessibleInterface* iface) {
  const char* role = QMetaEnum::fromType<QAccessible::Role>().valueToKey(iface->role());
  const QObject* object = iface->object();
  return QString::fromLatin1(role ? role : "?") + u' ' +
         (object ? object->objectName() : QString());
}

bool IsNamed(const QAccessibleInterface* iface) {
  if (!iface->text(QAccessible::Name).trimmed().isEmpty()) return true;
  return iface->role() == QAccessible::StaticText &&
         !iface->text(QAccessible::Description).trimmed().isEmpty();
}

// What a reader reaches in window: the objects it walks to from the window,
// and the one the focus is on, which a reader is told about (the in-place
// editor lies over the tree, not among its items).
std::vector<QAccessibleInterface*> Reached(QWidget* window) {
  std::vector<QAccessibleInterface*> reached;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
    reached.push_back(iface);
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* child = iface->child(i);
      if (child != nullptr && !child->state().invisible) walk(child);
    }
  };
  walk(QAccessible::queryAccessibleInterface(window));
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus->window() == window) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(focus);
    if (std::find(reached.begin(), reached.end(), iface) == reached.end()) reached.push_back(iface);
  }
  return reached;
}

QString Unnamed(QWidget* window) {
  QStringList unnamed;
  for (QAccessibleInterface* iface : Reached(window))
    if (kNamedRoles.contains(iface->role()) && !IsNamed(iface)) unnamed << Where(iface);
  return unnamed.join(QStringLiteral("; "));
}

QString Names(QWidget* window, QAccessible::Role role) {
  QStringList names;
  for (QAccessibleInterface* iface : Reached(window))
    if (iface->role() == role) names << iface->text(QAccessible::Name);
  return names.join(QStringLiteral(" | "));
}

// Runs check on a message box while it is open, then closes it as Esc does.
void WhileBoxOpen(const std::function<void()>& open, const TCheck& check) {
  bool checked = false;
  QTimer::singleShot(0, qApp, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box != nullptr);
    check(box);
    checked = true;
    box->escapeButton()->click();
  });
  open();
  QVERIFY(checked);
}

}  // namespace

class AccessibleNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { TMessageBoxSeam::Clear(); }
  void everyControlIsNamed_data();
  void everyControlIsNamed();
  void titleLabelNamesThePrintField();
};

void AccessibleNamesTest::everyControlIsNamed_data() {
  QTest::addColumn<QString>("window");
  // The roles whose names are listed, and the names a reader must find.
  QTest::addColumn<int>("role");
  QTest::addColumn<QStringList>("names");
  QTest::newRow("main window, a node edited in place")
      << "main" << int(QAccessible::EditableText) << QStringList{"Текст узла"};
  QTest::newRow("main window, its tool buttons") << "main" << int(QAccessible::Button)
                                                 << QStringList{"Новый",
                                                                "Открыть",
                                                                "Сохранить",
                                                                "Печать",
                                                                "Новый узел",
                                                                "Новый подузел",
                                                                "Переименовать",
                                                                "Удалить",
                                                                "Раскрыть узел полностью",
                                                                "Свернуть узел полностью",
                                                                "Вверх",
                                                                "Вниз",
                                                                "На уровень вверх",
                                                                "На уровень вниз"};
  QTest::newRow("lower-level node dialog")
      << "selnode" << int(QAccessible::ListItem) << QStringList{"Дом", "Работа"};
  QTest::newRow("print dialog") << "print" << int(QAccessible::RadioButton)
                                << QStringList{"Начиная от корня", "Начиная от выделенного узла",
                                               "Как раскрыто", "С раскрытием всех ветвей"};
  QTest::newRow("print dialog, its groups")
      << "print" << int(QAccessible::Grouping) << QStringList{"Печать дерева", "Рекурсия"};
  QTest::newRow("About box") << "about" << int(QAccessible::Graphic)
                             << QStringList{"Значок Karmola"};
  QTest::newRow("confirmation box")
      << "confirm" << int(QAccessible::Button) << QStringList{"Да", "Нет", "Отмена"};
  QTest::newRow("notice box") << "notice" << int(QAccessible::StaticText)
                              << QStringList{"Файл сохранен."};
  QTest::newRow("error box") << "error" << int(QAccessible::Graphic) << QStringList{"Ошибка"};
}

void AccessibleNamesTest::everyControlIsNamed() {
  QFETCH(QString, window);
  QFETCH(int, role);
  QFETCH(QStringList, names);
  bool checked = false;
  const TCheck check = [&](QWidget* shown) {
    QCOMPARE(Unnamed(shown), QString());
    QCOMPARE(Names(shown, static_cast<QAccessible::Role>(role)), names.join(QStringLiteral(" | ")));
    checked = true;
  };
  if (window == u"main") {
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.actNewNode->Execute();
    w.actRename->Execute();
    shell_test::SpinEventLoop();
    QVERIFY(w.TreeView->IsEditing());
    check(&w);
  } else if (window == u"selnode") {
    TTreeNodes outline;
    TdlgSelectNode dialog(nullptr);
    dialog.AddNodes({outline.AddChild(nullptr, "Дом"), outline.AddChild(nullptr, "Работа")});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    check(&dialog);
  } else if (window == u"print") {
    TdlgPrint dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    check(&dialog);
  } else if (window == u"about") {
    TdlgAbout dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    check(&dialog);
  } else if (window == u"confirm") {
    WhileBoxOpen([] { ConfirmationBox(QStringLiteral("Удалить этот раздел?")); }, check);
  } else if (window == u"notice") {
    WhileBoxOpen([] { ShowMessage(QStringLiteral("Файл сохранен.")); }, check);
  } else if (window == u"error") {
    WhileBoxOpen([] { ShowErrorBox(QStringLiteral("Файл не найден")); }, check);
  }
  QVERIFY(checked);
}

// The field of the print dialog is read by the label before it, which Qt
// reports as the field's label.
void AccessibleNamesTest::titleLabelNamesThePrintField() {
  TdlgPrint dialog(nullptr);
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dialog.Edit1);
  QVERIFY(field != nullptr);
  QCOMPARE(field->role(), QAccessible::EditableText);
  QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Заголовок"));
  const auto labels = field->relations(QAccessible::Label);
  QCOMPARE(labels.size(), 1);
  QCOMPARE(labels.first().first->object(), dialog.Label1);
}

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
