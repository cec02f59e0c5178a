// The move and view commands in the main window: run through their actions
// as a key or a menu runs them, on small outlines written as indented text,
// with the dialogs answered as a user would answer them.
#include <QAbstractItemModel>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <functional>

#include "OutlineShape.h"
#include "VisibleWalk.h"
#include "dialogs/SelNode.h"
#include "main/MoveRules.h"
#include "main/frmMain.h"
#include "toolkit/ListBox.h"
#include "toolkit/TreeView.h"

using OutlineShape::At;
using OutlineShape::Build;
using OutlineShape::Shape;

namespace {

// Answers the next modal window that opens; it is handed over once visible.
class TModalAnswer {
 public:
  explicit TModalAnswer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible()) return;
      m_timer.stop();
      m_answered = true;
      m_answer(modal);
    });
    m_timer.start();
  }
  bool Answered() const { return m_answered; }

 private:
  std::function<void(QWidget*)> m_answer;
  QTimer m_timer;
  bool m_answered = false;
};

// An answer for the node dialog of a level down: keeps the texts of its
// lines in lines, chooses line and presses OK. Any other window is closed.
std::function<void(QWidget*)> ChooseInNodeDialog(int line, QStringList& lines) {
  return [line, &lines](QWidget* modal) {
    auto* dialog = qobject_cast<TdlgSelectNode*>(modal);
    if (dialog == nullptr) {
      modal->close();
      return;
    }
    for (int i = 0; i < dialog->lboxNodes->Count(); ++i) lines << dialog->lboxNodes->ItemText(i);
    dialog->lboxNodes->SetItemIndex(line);
    dialog->Button1->click();
  };
}

// Records the override cursor each time a node opens or closes.
class TCursorWatch : public TTreeObserver {
 public:
  QList<int> shapes;
  void ExpandedChanged(TTreeNode*) override {
    const QCursor* cursor = QApplication::overrideCursor();
    shapes << (cursor != nullptr ? int(cursor->shape()) : -1);
  }
  void NodeAboutToBeInserted(TTreeNode*, int) override {}
  void NodeInserted(TTreeNode*) override {}
  void NodeAboutToBeRemoved(TTreeNode*) override {}
  void NodeRemoved(TTreeNode*, int) override {}
  void NodeAboutToBeMoved(TTreeNode*, TTreeNode*, int) override {}
  void NodeMoved(TTreeNode*) override {}
  void TextChanged(TTreeNode*) override {}
  void SelectionChanged(TTreeNode*, TTreeNode*) override {}
  void AboutToBeCleared() override {}
  void Cleared() override {}
  void UpdateBegun() override {}
  void UpdateEnded() override {}
};

}  // namespace

class MoveCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void rules_data();
  void rules();
  void moves_data();
  void moves();
  void levelDownListsTheStartOfALongLabel();
  void levelDownCancelled_data();
  void levelDownCancelled();
  void expandAndCollapseFully();
  void pictures();
  void font();
  void fontKeys();
  void fontEnterIsOk();
  void fontDialogOpensOnTheTreesFont();
  void fontFaceKeepsTheStyle_data();
  void fontFaceKeepsTheStyle();
  void fontDialogOpensOnTheLabelColour_data();
  void fontDialogOpensOnTheLabelColour();
  void background();

 private:
  TTreeNodes& Items() { return m_window->TreeView->Items(); }
  TTreeNode* Select(int index) {
    TTreeNode* node = At(Items(), index);
    if (node != nullptr) node->SetSelected(true);
    return node;
  }
  TAction* Action(const QString& name) { return m_window->findChild<TAction*>(name); }

  TfrmMain* m_window = nullptr;
};

void MoveCommandsTest::init() {
  m_window = new TfrmMain;
  m_window->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void MoveCommandsTest::cleanup() {
  m_window->FModified = false;  // no save prompt on the way out
  delete m_window;
  m_window = nullptr;
}

void MoveCommandsTest::rules_data() {
  QTest::addColumn<QString>("outline");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QString>("enabled");  // Up, Down, Left, Right, Expand, Collapse

  QTest::newRow("nothing selected") << "A\nB" << -1 << "------";
  QTest::newRow("first of two") << "A\nB" << 0 << "-D-R--";
  QTest::newRow("last of two") << "A\nB" << 1 << "U--R--";
  QTest::newRow("only child") << "P\n\tA" << 1 << "--LR--";
  QTest::newRow("collapsed parent") << "P\n\tA" << 0 << "---REC";
  QTest::newRow("expanded parent") << "+P\n\tA" << 0 << "---REC";
}

void MoveCommandsTest::rules() {
  QFETCH(QString, outline);
  QFETCH(int, selected);
  QFETCH(QString, enabled);
  Build(Items(), outline);
  Select(selected);
  QString actual;
  const char* names[] = {"actNodeUp",    "actNodeDown", "actNodeLeft",
                         "actNodeRight", "actExpand",   "actCollapse"};
  const char marks[] = "UDLREC";
  for (int i = 0; i < 6; ++i) {
    TAction* action = Action(QString::fromLatin1(names[i]));
    QVERIFY2(action != nullptr, names[i]);
    action->Update();
    actual += action->Enabled() ? QChar::fromLatin1(marks[i]) : QLatin1Char('-');
  }
  QCOMPARE(actual, enabled);
}

void MoveCommandsTest::moves_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("line");  // the dialog's line chosen for a level down
  QTest::addColumn<QString>("after");

  QTest::newRow("up among children")
      << "+P\n\tA\n\t+B\n\t\tB1" << 2 << "actNodeUp" << -1 << "+P\n\tB\n\t\tB1\n\tA";
  QTest::newRow("down among roots")
      << "+A\n\tA1\nB\nC" << 0 << "actNodeDown" << -1 << "B\nA\n\tA1\nC";
  QTest::newRow("down to the end") << "A\nB\nC" << 1 << "actNodeDown" << -1 << "A\nC\nB";
  QTest::newRow("left to the last root")
      << "+P\n\t+A\n\t\tA1\n\tX\nQ" << 1 << "actNodeLeft" << -1 << "+P\n\tX\nQ\nA\n\tA1";
  QTest::newRow("left of an only child") << "+P\n\tA" << 1 << "actNodeLeft" << -1 << "P\nA";
  QTest::newRow("right under the second equal text")
      << "X\n+N\n\tN1\nX" << 1 << "actNodeRight" << 1 << "X\n+X\n\tN\n\t\tN1";
  QTest::newRow("right among children")
      << "+P\n\tA\n\t\tA1\n\tB" << 3 << "actNodeRight" << 0 << "+P\n\t+A\n\t\tA1\n\t\tB";
}

void MoveCommandsTest::moves() {
  QFETCH(QString, before);
  QFETCH(int, selected);
  QFETCH(QString, action);
  QFETCH(int, line);
  QFETCH(QString, after);
  Build(Items(), before);
  TTreeNode* node = Select(selected);
  TTreeView* view = m_window->TreeView;
  QAbstractItemModel* model = view->model();
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);

  // A level down lists the node's siblings without the node.
  QStringList siblings;
  for (TTreeNode* sibling : MoveRules::LowerLevelCandidates(Items(), node))
    siblings << QString::fromStdString(std::string(sibling->Text()));
  QStringList lines;
  TModalAnswer answer(ChooseInNodeDialog(line, lines));
  QVERIFY(Action(action)->Execute());
  QCOMPARE(answer.Answered(), line >= 0);
  if (line >= 0) QCOMPARE(lines, siblings);

  QCOMPARE(Shape(Items()), after);
  QVERIFY(m_window->FModified);
  QCOMPARE(view->GetSelection(), node);
  // The view followed the move row by row, not with a reset, and its rows
  // are the outline's visible nodes.
  QCOMPARE(reset.count(), 0);
  std::vector<TTreeNode*> rows;
  for (int row = 0; row < model->rowCount(); ++row)
    rows.push_back(view->NodeAt(model->index(row, 0)));
  QVERIFY(rows == VisibleWalk::Rows(Items()));
  const QModelIndex index = view->IndexOf(node);
  QCOMPARE(view->NodeAt(index), node);
  QCOMPARE(view->currentIndex(), index);
  QVERIFY(!view->isExpanded(index));
  if (node->GetParent() != nullptr) QVERIFY(view->isExpanded(view->IndexOf(node->GetParent())));
  QApplication::processEvents();
  QVERIFY(view->viewport()->rect().intersects(view->visualRect(index)));
}

// The dialog's list, like the tree, shows a long label by its start.
void MoveCommandsTest::levelDownListsTheStartOfALongLabel() {
  Build(Items(), "A\nB");
  const std::string label(3'000'000, 'w');
  Items().GetFirstNode()->SetText(label);
  Select(1);
  QStringList lines;
  TModalAnswer answer(ChooseInNodeDialog(0, lines));
  QVERIFY(Action("actNodeRight")->Execute());
  QCOMPARE(lines, QStringList{DecodeLabel(label, TTextEncoding::Utf8)});
  QCOMPARE(Shape(Items()), QStringLiteral("+") + QString::fromStdString(label) + "\n\tB");
}

void MoveCommandsTest::levelDownCancelled_data() {
  QTest::addColumn<QString>("outline");
  QTest::addColumn<int>("selected");
  QTest::addColumn<QString>("how");  // Escape, Button2, close

  QTest::newRow("only root, Button2") << "A" << 0 << "Button2";
  QTest::newRow("only child, Escape") << "+P\n\tA" << 1 << "Escape";
  QTest::newRow("line chosen, Escape") << "A\nB\nC" << 1 << "Escape";
  QTest::newRow("line chosen, close box") << "A\nB\nC" << 1 << "close";
}

void MoveCommandsTest::levelDownCancelled() {
  QFETCH(QString, outline);
  QFETCH(int, selected);
  QFETCH(QString, how);
  Build(Items(), outline);
  Select(selected);
  bool okEnabled = true;
  TModalAnswer answer([&](QWidget* modal) {
    auto* dialog = qobject_cast<TdlgSelectNode*>(modal);
    QVERIFY(dialog != nullptr);
    okEnabled = dialog->Button1->isEnabled();
    if (dialog->lboxNodes->Count() > 0) dialog->lboxNodes->SetItemIndex(0);
    if (how == QLatin1String("Escape"))
      QTest::keyClick(dialog->lboxNodes, Qt::Key_Escape);
    else if (how == QLatin1String("Button2"))
      dialog->Button2->click();
    else
      dialog->close();
  });
  QVERIFY(Action(QStringLiteral("actNodeRight"))->Execute());
  QVERIFY(answer.Answered());
  QVERIFY(!okEnabled);  // nothing chosen when it opens
  QCOMPARE(Shape(Items()), outline);
  QVERIFY(!m_window->FModified);
  // The dialog was freed with the command.
  QCOMPARE(m_window->findChildren<TdlgSelectNode*>().size(), 0);
}

void MoveCommandsTest::expandAndCollapseFully() {
  Build(Items(), "A\n\tB\n\t\tC\n\t\t\tD\n\t\tC2\n\tE\nF\n\tF1");
  TTreeNode* a = Select(0);
  a->Collapse(false);
  TTreeView* view = m_window->TreeView;
  TCursorWatch watch;
  Items().AddObserver(&watch);

  QVERIFY(Action(QStringLiteral("actExpand"))->Execute());
  QCOMPARE(Shape(Items()), QStringLiteral("+A\n\t+B\n\t\t+C\n\t\t\tD\n\t\tC2\n\tE\nF\n\tF1"));
  for (TTreeNode* node = a; node != Items().GetNodeFromIndex(6); node = node->GetNext())
    QCOMPARE(view->isExpanded(view->IndexOf(node)), node->GetChildren());
  QVERIFY(!watch.shapes.isEmpty());
  QCOMPARE(watch.shapes, QList<int>(watch.shapes.size(), int(Qt::WaitCursor)));
  QCOMPARE(QApplication::overrideCursor(), nullptr);

  watch.shapes.clear();
  QVERIFY(Action(QStringLiteral("actCollapse"))->Execute());
  QCOMPARE(Shape(Items()), QStringLiteral("A\n\tB\n\t\tC\n\t\t\tD\n\t\tC2\n\tE\nF\n\tF1"));
  QCOMPARE(watch.shapes, QList<int>(3, int(Qt::WaitCursor)));
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QCOMPARE(view->GetSelection(), a);
  QVERIFY(!view->isExpanded(view->IndexOf(a)));
  // One level open again: the child shows closed.
  a->Expand(false);
  view->OnGetImageIndex(view, a->GetItem(0));
  QCOMPARE(a->GetItem(0)->ImageIndex(), 1);
  Items().RemoveObserver(&watch);
  QVERIFY(!m_window->FModified);
}

void MoveCommandsTest::pictures() {
  Build(Items(), "P\n\tA\nQ\n\tQ1");
  TTreeView* view = m_window->TreeView;
  QVERIFY(view->OnGetImageIndex && view->OnGetSelectedIndex);
  auto pictures = [&](TTreeNode* node) {
    node->SetImageIndex(-1);
    node->SetSelectedIndex(-1);
    view->OnGetImageIndex(view, node);
    view->OnGetSelectedIndex(view, node);
    return QPair<int, int>(node->ImageIndex(), node->SelectedIndex());
  };
  TTreeNode* p = Items().GetNodeFromIndex(0);
  TTreeNode* a = Items().GetNodeFromIndex(1);
  TTreeNode* q = Items().GetNodeFromIndex(2);
  QCOMPARE(pictures(a), qMakePair(0, 0));
  QCOMPARE(pictures(p), qMakePair(1, 1));
  p->SetSelected(true);
  p->Expand(false);
  QCOMPARE(pictures(p), qMakePair(2, 2));  // the same when selected
  // Moved away: a leaf again.
  a->SetSelected(true);
  QVERIFY(Action(QStringLiteral("actNodeLeft"))->Execute());
  QCOMPARE(pictures(p), qMakePair(0, 0));
  // The last child deleted: a leaf, and Expand fully is off while it is selected.
  q->Expand(false);
  q->GetItem(0)->Delete();
  q->SetSelected(true);
  QCOMPARE(pictures(q), qMakePair(0, 0));
  TAction* expand = Action(QStringLiteral("actExpand"));
  expand->Update();
  QVERIFY(!expand->Enabled());
}

void MoveCommandsTest::font() {
  Build(Items(), "A\nB");
  TTreeView* view = m_window->TreeView;
  // An installed typeface, so that the dialog can show it as it is.
  QFont before(QStringLiteral("DejaVu Sans"), 11);
  before.setItalic(true);
  view->setFont(before);
  QFont shown;
  QFont wanted(QStringLiteral("DejaVu Serif"), 17);
  wanted.setBold(true);
  wanted.setUnderline(true);
  wanted.setStrikeOut(true);
  {
    TModalAnswer answer([&](QWidget* modal) {
      auto* fonts = modal->findChild<QFontDialog*>();
      auto* colours = modal->findChild<QComboBox*>(QStringLiteral("FontColour"));
      QVERIFY(fonts != nullptr && colours != nullptr);
      shown = fonts->currentFont();
      fonts->setCurrentFont(wanted);
      colours->setCurrentIndex(colours->findText(QStringLiteral("Красный")));
      QMetaObject::invokeMethod(modal, "accept");
    });
    QVERIFY(Action(QStringLiteral("actFont"))->Execute());
    QVERIFY(answer.Answered());
  }
  QCOMPARE(shown.family(), before.family());
  QCOMPARE(shown.pointSize(), before.pointSize());
  QVERIFY(shown.italic());
  QCOMPARE(view->font().family(), wanted.family());
  QCOMPARE(view->font().pointSize(), 17);
  QVERIFY(view->font().bold() && view->font().underline() && view->font().strikeOut());
  QCOMPARE(view->FontColor(), QColor(Qt::red));
  QVERIFY(!m_window->FModified);

  // Cancel changes nothing.
  {
    TModalAnswer answer([&](QWidget* modal) {
      modal->findChild<QFontDialog*>()->setCurrentFont(before);
      modal->findChild<QComboBox*>(QStringLiteral("FontColour"))->setCurrentIndex(0);
      QMetaObject::invokeMethod(modal, "reject");
    });
    QVERIFY(Action(QStringLiteral("actFont"))->Execute());
  }
  QCOMPARE(view->font().pointSize(), 17);
  QCOMPARE(view->FontColor(), QColor(Qt::red));
}

// Enter and Esc typed in the font fields answer the whole window, and the
// font fields are there again the next time it opens.
void MoveCommandsTest::fontKeys() {
  Build(Items(), "A");
  TTreeView* view = m_window->TreeView;
  view->setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
  // Types size 23 into the font part and ends with key.
  auto typeSizeThen = [&](Qt::Key key) {
    TModalAnswer answer([&](QWidget* modal) {
      auto* fonts = modal->findChild<QFontDialog*>();
      QVERIFY(fonts && fonts->isVisible());
      auto* sizeField = fonts->findChildren<QLineEdit*>().value(2);
      QVERIFY(sizeField);
      sizeField->setFocus();
      sizeField->selectAll();
      QTest::keyClicks(sizeField, QStringLiteral("23"));
      QTest::keyClick(sizeField, key);
    });
    QVERIFY(Action(QStringLiteral("actFont"))->Execute());
    QVERIFY(answer.Answered());
  };
  for (int round = 0; round < 2; ++round) {
    typeSizeThen(Qt::Key_Escape);
    QCOMPARE(view->font().pointSize(), 11);
  }
  typeSizeThen(Qt::Key_Return);
  QCOMPARE(view->font().pointSize(), 23);
  QVERIFY(!m_window->FModified);
}

// OK is the window's default button beside the font part's own hidden
// ones: Enter in the colour list, outside the font part, presses it, and a
// Cancel that had the focus, and the mark with it, gives the mark back.
void MoveCommandsTest::fontEnterIsOk() {
  Build(Items(), "A");
  TTreeView* view = m_window->TreeView;
  QStringList defaults;  // the window's visible default buttons at each step
  bool stayedOpen = false;
  TModalAnswer answer([&](QWidget* modal) {
    auto shownDefaults = [modal] {
      QStringList names;
      for (QPushButton* button : modal->findChildren<QPushButton*>())
        if (button->isVisible() && button->isDefault()) names << button->text();
      return names.join(u',');
    };
    QPushButton* cancel = nullptr;
    for (QPushButton* button : modal->findChildren<QPushButton*>())
      if (button->isVisible() && button->text() == QStringLiteral("Отмена")) cancel = button;
    auto* colours = modal->findChild<QComboBox*>(QStringLiteral("FontColour"));
    QVERIFY(cancel != nullptr && colours != nullptr);
    // The focus moves only in the active window; the window handle can
    // count as active while the main window still has the keyboard.
    modal->activateWindow();
    QVERIFY(QTest::qWaitFor([modal] { return modal->isActiveWindow(); }));
    defaults << shownDefaults();
    cancel->setFocus(Qt::TabFocusReason);
    defaults << shownDefaults();
    colours->setFocus(Qt::TabFocusReason);
    colours->setCurrentIndex(colours->findText(QStringLiteral("Синий")));
    defaults << shownDefaults();
    QTest::keyClick(colours, Qt::Key_Return);
    if (modal->isVisible()) {
      stayedOpen = true;
      QMetaObject::invokeMethod(modal, "reject");
    }
  });
  QVERIFY(Action(QStringLiteral("actFont"))->Execute());
  QVERIFY(answer.Answered());
  QCOMPARE(defaults,
           QStringList({QStringLiteral("ОК"), QStringLiteral("Отмена"), QStringLiteral("ОК")}));
  QVERIFY2(!stayedOpen, "Enter in the colour list left the window open");
  QCOMPARE(view->FontColor(), QColor(Qt::blue));
}

// The tree starts in a font that asks for a face this machine may lack: the
// dialog shows the face it is drawn in, OK without a change keeps the font
// as it is, and Enter in the face list is the window's OK and leaves the
// font part in its place for the next opening.
void MoveCommandsTest::fontDialogOpensOnTheTreesFont() {
  // Qt's own texts in Russian, as the program runs: they name the styles.
  QTranslator qtTexts;
  QVERIFY(qtTexts.load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  QApplication::installTranslator(&qtTexts);
  Build(Items(), "A");
  TTreeView* view = m_window->TreeView;
  const QFont before = view->font();
  const QString drawnFace = QFontInfo(before).family();
  QString shownFace;
  QString shownStyle;
  auto enterInFaceList = [&](const QString& pickFace) {
    shownFace.clear();
    bool partShown = false;
    bool stayedOpen = false;
    TModalAnswer answer([&](QWidget* modal) {
      auto* fonts = modal->findChild<QFontDialog*>();
      QVERIFY(fonts != nullptr);
      partShown = fonts->isVisible();
      shownFace = fonts->currentFont().family();
      shownStyle = fonts->currentFont().styleName();
      if (!pickFace.isEmpty()) {
        QFont picked = fonts->currentFont();
        picked.setFamily(pickFace);
        fonts->setCurrentFont(picked);
      }
      auto* faces = fonts->findChildren<QListView*>().value(0);
      QVERIFY(faces != nullptr);
      faces->setFocus();
      QTest::keyClick(faces, Qt::Key_Return);
      if (modal->isVisible()) {
        stayedOpen = true;
        QMetaObject::invokeMethod(modal, "reject");
      }
    });
    QVERIFY(Action(QStringLiteral("actFont"))->Execute());
    QVERIFY(answer.Answered());
    QVERIFY2(partShown, "the font part is hidden");
    QVERIFY2(!stayedOpen, "Enter in the face list left the window open");
  };
  enterInFaceList({});
  QCOMPARE(shownFace, drawnFace);
  QCOMPARE(shownStyle, QFontInfo(before).styleName());
  QCOMPARE(view->font(), before);
  QVERIFY(!m_window->FModified);
  enterInFaceList(QStringLiteral("DejaVu Serif"));
  QCOMPARE(shownFace, drawnFace);
  QCOMPARE(view->font().family(), QStringLiteral("DejaVu Serif"));
  QCOMPARE(QFontInfo(view->font()).pixelSize(), QFontInfo(before).pixelSize());
  enterInFaceList({});
  QCOMPARE(shownFace, QStringLiteral("DejaVu Serif"));
}

// The window opens on the tree's face and style; a face then clicked in
// the face list keeps the style when it offers it (under its own name for
// it: DejaVu Serif's Italic is DejaVu Sans's Oblique), else takes its
// regular style, not the first one it lists. Most rows need the faces of
// fonts-dejavu-extra, whose styles come in no particular order; a row whose
// face or style is missing is skipped.
void MoveCommandsTest::fontFaceKeepsTheStyle_data() {
  QTest::addColumn<QString>("face");
  QTest::addColumn<QString>("style");
  QTest::addColumn<QString>("clicked");
  QTest::addColumn<QString>("kept");
  QTest::newRow("bold kept") << "DejaVu Sans"
                             << "Bold"
                             << "DejaVu Serif"
                             << "Bold";
  QTest::newRow("oblique as italic") << "DejaVu Sans"
                                     << "Oblique"
                                     << "DejaVu Serif"
                                     << "Italic";
  QTest::newRow("no extra light") << "DejaVu Sans"
                                  << "ExtraLight"
                                  << "DejaVu Serif"
                                  << "Book";
  QTest::newRow("no condensed") << "DejaVu Serif"
                                << "Condensed Italic"
                                << "DejaVu Sans Mono"
                                << "Book";
  // The file of this face names its regular style "Condensed" first.
  QTest::newRow("opens on book") << "DejaVu Sans Condensed"
                                 << "Book"
                                 << "DejaVu Serif"
                                 << "Book";
}

void MoveCommandsTest::fontFaceKeepsTheStyle() {
  QFETCH(QString, face);
  QFETCH(QString, style);
  QFETCH(QString, clicked);
  QFETCH(QString, kept);
  for (const QString& name : {face, clicked})
    if (!QFontDatabase::hasFamily(name))
      QSKIP(qPrintable(name + QStringLiteral(" is not installed")));
  if (!QFontDatabase::styles(face).contains(style))
    QSKIP(qPrintable(face + QStringLiteral(" has no ") + style));
  Build(Items(), "A");
  m_window->TreeView->setFont(QFontDatabase::font(face, style, 11));
  QString opened;
  QString shownFace;
  QString shownStyle;
  TModalAnswer answer([&](QWidget* modal) {
    const auto lists = modal->findChild<QFontDialog*>()->findChildren<QListView*>(
        QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(lists.size(), 3);
    QListView* faces = lists[0];
    QListView* styles = lists[1];
    opened = styles->currentIndex().data().toString();
    const QModelIndexList found = faces->model()->match(
        faces->model()->index(0, 0), Qt::DisplayRole, clicked, 1, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    faces->scrollTo(found[0]);
    QTest::mouseClick(faces->viewport(), Qt::LeftButton, {}, faces->visualRect(found[0]).center());
    shownFace = faces->currentIndex().data().toString();
    shownStyle = styles->currentIndex().data().toString();
    QMetaObject::invokeMethod(modal, "reject");
  });
  QVERIFY(Action(QStringLiteral("actFont"))->Execute());
  QVERIFY(answer.Answered());
  QCOMPARE(opened, style);
  QCOMPARE(shownFace, clicked);
  QCOMPARE(shownStyle, kept);
}

// The colour list opens on the labels' colour: a named one by its name
// (also after it was chosen in the dialog itself), one without a name as an
// entry of its own, first, showing its value, never as a named one close to
// it. The sample is drawn in it, and in the colour chosen. OK without a
// change keeps both the colour and the font exactly.
void MoveCommandsTest::fontDialogOpensOnTheLabelColour_data() {
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<bool>("chosenInDialog");  // else set on the tree view
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("at");       // its place in the list
  QTest::addColumn<int>("entries");  // the 16 named ones, and one of its own
  QTest::newRow("red, chosen before") << QColor(Qt::red) << true << "Красный" << 9 << 16;
  QTest::newRow("teal, set") << QColor(0x00, 0x80, 0x80) << false << "Сине-зеленый" << 6 << 16;
  QTest::newRow("black, set") << QColor(Qt::black) << false << "Черный" << 0 << 16;
  QTest::newRow("no name") << QColor(0x12, 0x34, 0x56) << false << "#123456" << 0 << 17;
  QTest::newRow("next to red") << QColor(0xfe, 0x00, 0x00) << false << "#fe0000" << 0 << 17;
  QTest::newRow("next to white") << QColor(0xff, 0xff, 0xfe) << false << "#fffffe" << 0 << 17;
}

void MoveCommandsTest::fontDialogOpensOnTheLabelColour() {
  QFETCH(QColor, colour);
  QFETCH(bool, chosenInDialog);
  QFETCH(QString, shown);
  QFETCH(int, at);
  QFETCH(int, entries);
  Build(Items(), "A");
  TTreeView* view = m_window->TreeView;
  const QFont font(QStringLiteral("DejaVu Serif"), 13);
  view->setFont(font);
  // First opened on another colour without a name: the window is kept for
  // the run and must not offer that one again.
  view->SetFontColor(QColor(0x65, 0x43, 0x21));
  // Opens the font window, hands its parts to answer and presses OK.
  auto open = [&](const std::function<void(QFontDialog*, QComboBox*)>& answer) {
    bool found = false;
    TModalAnswer modal([&](QWidget* window) {
      auto* fonts = window->findChild<QFontDialog*>();
      auto* colours = window->findChild<QComboBox*>(QStringLiteral("FontColour"));
      found = fonts != nullptr && colours != nullptr;
      if (found) answer(fonts, colours);
      QMetaObject::invokeMethod(window, "accept");
    });
    QVERIFY(Action(QStringLiteral("actFont"))->Execute());
    QVERIFY(modal.Answered());
    QVERIFY(found);
  };
  // The colour the font part's sample text is drawn in.
  auto sampleColour = [](QFontDialog* fonts) {
    auto* sample = fonts->findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
    return sample != nullptr ? sample->palette().color(QPalette::Text) : QColor();
  };
  open([](QFontDialog*, QComboBox*) {});
  if (chosenInDialog) {
    QString chosen;
    QColor sampleBefore;
    QColor sampleChosen;
    open([&](QFontDialog* fonts, QComboBox* colours) {
      sampleBefore = sampleColour(fonts);
      colours->setCurrentIndex(colours->findData(colour));
      chosen = colours->currentText();
      sampleChosen = sampleColour(fonts);
    });
    QCOMPARE(chosen, shown);
    QCOMPARE(sampleBefore.rgb(), QColor(0x65, 0x43, 0x21).rgb());
    QCOMPARE(sampleChosen.rgb(), colour.rgb());
  } else {
    view->SetFontColor(colour);
  }
  if (QTest::currentTestFailed()) return;
  QCOMPARE(view->FontColor(), colour);

  QFont offeredFont;
  QString offeredName;
  QColor offeredColour;
  QColor offeredSample;
  QColor swatch;
  int count = 0;
  int index = -1;
  QStringList named;
  open([&](QFontDialog* fonts, QComboBox* colours) {
    offeredFont = fonts->currentFont();
    offeredName = colours->currentText();
    offeredColour = colours->currentData().value<QColor>();
    offeredSample = sampleColour(fonts);
    index = colours->currentIndex();
    count = colours->count();
    if (index >= 0) {
      const QImage image = colours->itemIcon(index).pixmap(QSize(16, 12)).toImage();
      swatch = image.pixelColor(image.width() / 2, image.height() / 2);
    }
    for (int i = 0; i < colours->count(); ++i)
      if (i != index) named << colours->itemText(i);
  });
  if (QTest::currentTestFailed()) return;
  QCOMPARE(offeredName, shown);
  QCOMPARE(offeredColour.rgba(), colour.rgba());
  QCOMPARE(swatch.rgb(), colour.rgb());
  QCOMPARE(offeredSample.rgb(), colour.rgb());
  QCOMPARE(count, entries);
  QCOMPARE(index, at);
  QVERIFY2(!named.join(u',').contains(u'#'), qPrintable(named.join(u',')));
  QCOMPARE(offeredFont.family(), font.family());
  QCOMPARE(offeredFont.pointSize(), font.pointSize());
  // OK without a change.
  QCOMPARE(view->FontColor(), colour);
  QCOMPARE(view->font(), font);
  QVERIFY(!m_window->FModified);
}

void MoveCommandsTest::background() {
  QString lines;
  for (int i = 0; i < 60; ++i)
    lines +=
        QStringLiteral("node %1 with a long text, long enough to need the whole width\n").arg(i);
  Build(Items(), lines);
  TTreeView* view = m_window->TreeView;
  TTreeNode* selected = Select(40);
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  TTreeNode* top = view->NodeAt(view->indexAt(QPoint(2, 2)));
  QVERIFY(top != nullptr);
  const QColor before = view->BackgroundColor();

  auto run = [&](const QColor& pick, int custom, const QColor& customColour, bool ok) {
    QColor shown;
    TModalAnswer answer([&](QWidget* modal) {
      auto* dialog = qobject_cast<QColorDialog*>(modal);
      QVERIFY(dialog != nullptr);
      shown = dialog->currentColor();
      QColorDialog::setCustomColor(custom, customColour);
      dialog->setCurrentColor(pick);
      QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject");
    });
    if (!Action(QStringLiteral("actBackground"))->Execute()) return QColor();
    return shown;
  };

  QCOMPARE(run(QColor(0x20, 0x80, 0x40), 0, QColor(0x11, 0x22, 0x33), true).rgb(), before.rgb());
  QCOMPARE(view->BackgroundColor(), QColor(0x20, 0x80, 0x40));
  QCOMPARE(view->GetSelection(), selected);
  QCOMPARE(view->NodeAt(view->indexAt(QPoint(2, 2))), top);
  QCOMPARE(Items().GetCount(), 60);
  QVERIFY(!m_window->FModified);

  // Cancelled: the background stays and the custom colour defined in it is
  // dropped; the one kept with OK is offered again.
  QCOMPARE(run(Qt::yellow, 1, QColor(0x44, 0x55, 0x66), false), QColor(0x20, 0x80, 0x40));
  QCOMPARE(view->BackgroundColor(), QColor(0x20, 0x80, 0x40));
  QColor offered0, offered1;
  {
    TModalAnswer answer([&](QWidget* modal) {
      offered0 = QColorDialog::customColor(0);
      offered1 = QColorDialog::customColor(1);
      QMetaObject::invokeMethod(modal, "reject");
    });
    QVERIFY(Action(QStringLiteral("actBackground"))->Execute());
  }
  QCOMPARE(offered0, QColor(0x11, 0x22, 0x33));
  QVERIFY(offered1 != QColor(0x44, 0x55, 0x66));
}

QTEST_MAIN(MoveCommandsTest)
#include "MoveCommandsTest.moc"
