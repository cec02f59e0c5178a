#include "dialogs/SelNode.h"

#include <QMoveEvent>
#include <QPushButton>
#include <QShowEvent>

#include "outline/TreeNodes.h"
#include "toolkit/Action.h"
#include "toolkit/DesignFont.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextCodec.h"
#include "toolkit/WindowPlacement.h"

namespace {

// The form's layout: the window outside, then each control's left, top,
// width and height inside it.
constexpr QRect kWindow{192, 107, 401, 233};
constexpr QRect kList{4, 6, 383, 155};
constexpr QRect kButton1{116, 172, 75, 23};
constexpr QRect kButton2{202, 172, 75, 23};
constexpr int kItemHeight = 13;

}  // namespace

TdlgSelectNode::TdlgSelectNode(QWidget* owner, TDecode decode)
    : QDialog(owner), m_decode(std::move(decode)) {
  setObjectName(QStringLiteral("dlgSelectNode"));
  setWindowTitle(QStringLiteral("Выбор узла нижнего уровня"));
  // An ordinary sizeable window with system menu, minimize and maximize boxes.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // Where the program may place its windows the form stands where it was
  // laid out; elsewhere the compositor puts it over its owner.
  if (ProgramPlacesWindows()) move(kWindow.topLeft());
  resize(kWindow.size());
  setFont(DesignFont());

  lboxNodes = new TListBox(this);
  lboxNodes->setObjectName(QStringLiteral("lboxNodes"));
  lboxNodes->setGeometry(kList);
  // The window's title says what the list is for; the list itself has no
  // label on the form.
  lboxNodes->setAccessibleName(QStringLiteral("Узлы"));
  lboxNodes->SetItemHeight(kItemHeight);
  // A line's text is made when the line is shown, from its node's bytes.
  lboxNodes->OnGetText = [this](int line) {
    const std::string_view bytes = m_nodes[static_cast<std::size_t>(line)]->Text();
    return m_decode ? m_decode(bytes) : DecodeLabel(bytes, TTextEncoding::Utf8);
  };

  Button1 = new QPushButton(this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(kButton1);
  Button1->setDefault(true);

  Button2 = new QPushButton(QStringLiteral("Отмена"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(kButton2);

  setTabOrder(lboxNodes, Button1);
  setTabOrder(Button1, Button2);

  Action1 = new TAction(this, QStringLiteral("Action1"));
  Action1->SetCaption(QStringLiteral("ОК"));
  Action1->OnUpdate = [this](QObject* sender) { Action1Update(sender); };
  ActionList1.push_back(Action1);

  // Button1 takes its caption and enabled state from Action1.
  Button1->setText(Action1->Caption());
  Button1->setEnabled(Action1->Enabled());
  connect(Action1, &TAction::EnabledChanged, Button1, &QPushButton::setEnabled);
  connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // The rule follows the chosen line at once rather than at the next idle pass,
  // so Enter never finds OK enabled without a chosen line.
  connect(lboxNodes, &TListBox::SelectionChanged, Action1, [this] { Action1->Update(); });
  Action1->Update();
}

TdlgSelectNode::~TdlgSelectNode() = default;

void TdlgSelectNode::Action1Update(QObject*) {
  Action1->SetEnabled(lboxNodes->Count() > 0 && ChosenNode() != nullptr);
}

void TdlgSelectNode::AddNode(TTreeNode* node) { AddNodes({node}); }

void TdlgSelectNode::AddNodes(const std::vector<TTreeNode*>& nodes) {
  m_nodes.insert(m_nodes.end(), nodes.begin(), nodes.end());
  lboxNodes->AddLines(static_cast<int>(nodes.size()));
}

TTreeNode* TdlgSelectNode::NodeAt(int line) const {
  if (line < 0 || line >= static_cast<int>(m_nodes.size())) return nullptr;
  return m_nodes[static_cast<std::size_t>(line)];
}

TTreeNode* TdlgSelectNode::ChosenNode() const {
  return NodeAt(lboxNodes->ItemIndex());
}

void TdlgSelectNode::reject() { done(mrCancel); }

void TdlgSelectNode::showEvent(QShowEvent* event) {
  if (!m_placed) {
    m_placed = true;
    // No line is current either, so the first arrow key chooses the first
    // line instead of the one after it.
    lboxNodes->SetItemIndex(-1);
  }
  QDialog::showEvent(event);
  FitFrame();
  Action1->Update();
}

void TdlgSelectNode::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  FitFrame();
}

// A frame that the program draws itself, as Qt does under Wayland, is there
// as soon as the window is on screen, and nothing moves the window then.
bool TdlgSelectNode::event(QEvent* event) {
  const bool handled = QDialog::event(event);
  if (event->type() == QEvent::ShowToParent) FitFrame();
  return handled;
}

// The form's place and size are the outer ones. Qt puts the frame's corner
// where the window was moved to; the frame's size is known only once the
// window manager has framed the window, which moves it, or once a frame of
// the program's own is drawn around it: then the frame is taken off the
// client area.
void TdlgSelectNode::FitFrame() {
  if (m_sized || !isVisible()) return;
  const QSize frame = frameGeometry().size() - size();
  if (frame.width() <= 0 && frame.height() <= 0) return;
  m_sized = true;
  resize(kWindow.size() - frame);
}
