/*
 * Ties actions to the widgets and menu items that show them. State flows from the action through
 * its EnabledChanged and TextChanged signals; clicks and menu choices flow back through
 * InvokeAction. Enabled state is refreshed in two ways: UpdateBoundActions walks the list that
 * BindControl fills, while a menu updates its own actions just before it opens. An action's hint
 * feeds the tooltip and accessible description of its tool button, and the application's hint
 * while its menu item is hovered.
 */
#include "toolkit/ActionLink.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QToolTip>
#include <utility>

#include "toolkit/Action.h"
#include "toolkit/Application.h"
#include "toolkit/MenuItemAccessible.h"

namespace {

constexpr char kActionProperty[] = "karmolaAction";
constexpr char kHintProperty[] = "karmolaHint";
constexpr int kTooltipShowMs = 2500;

// Weak on both sides: a QPointer turns null when its object is destroyed, so a binding keeps
// nothing alive and needs no explicit unbinding.
struct TBinding {
  QPointer<QWidget> control;
  QPointer<TAction> action;
};

std::vector<TBinding>& Bindings() {
  static std::vector<TBinding> bindings;
  return bindings;
}

// While a modal window is active only that window passes, so UpdateBoundActions leaves out the
// windows it blocks.
bool IsUsableWindow(const QWidget* window) {
  if (!window->isVisible() || !window->isEnabled()) return false;
  const QWidget* modal = QApplication::activeModalWidget();
  return modal == nullptr || modal == window;
}

QIcon ImageOf(const TAction& action, const TImageList& images) {
  if (action.ImageIndex < 0 || static_cast<std::size_t>(action.ImageIndex) >= images.size())
    return {};
  return images[static_cast<std::size_t>(action.ImageIndex)];
}

// Shows a bound control's tooltip the way the program wants it: its own text,
// for a fixed time, and none at all for a control without a hint.
class TTooltipFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true ends a tooltip event here, before the widget's own handling; other events pass
  // through untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    const TAction* action = control ? BoundAction(control) : nullptr;
    const QString text = action ? TooltipText(*action) : QString();
    const auto* help = static_cast<QHelpEvent*>(event);
    if (text.isEmpty()) {
      // Nothing shown: ignored, so that Qt does not count a tooltip as up
      // and show the next control's at once instead of after its delay.
      QToolTip::hideText();
      event->ignore();
    } else {
      // Gone after its time, or as soon as the pointer leaves the control.
      QToolTip::showText(help->globalPos(), text, control, control->rect(), kTooltipShowMs);
    }
    return true;
  }
};

// Tells a reader that object has a new name and description: Qt 6.4's
// setters of a widget's accessible name and description do not.
void TellNameChanged(QObject* object) {
  for (const QAccessible::Event change :
       {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
    QAccessibleEvent event(object, change);
    QAccessible::updateAccessibility(&event);
  }
}

TTooltipFilter* TooltipFilter() {
  static auto* filter = new TTooltipFilter(qApp);
  return filter;
}

}  // namespace

void BindControl(QWidget* control, TAction* action) {
  // Stored as a plain QObject pointer, the type BoundAction reads back; both sides must name the
  // same type.
  control->setProperty(kActionProperty, QVariant::fromValue<QObject*>(action));
  // EnabledChanged reports only later changes, so the present state is copied first.
  control->setEnabled(action->Enabled());
  QObject::connect(action, &TAction::EnabledChanged, control, &QWidget::setEnabled);
  Bindings().push_back({control, action});
}

TAction* BoundAction(const QWidget* control) {
  return qobject_cast<TAction*>(control->property(kActionProperty).value<QObject*>());
}

void UpdateBoundActions() {
  // A handler may open windows or bind controls; walk a copy.
  const std::vector<TBinding> bindings = Bindings();
  for (const TBinding& b : bindings) {
    // An earlier handler in this walk may have destroyed either object; the copied QPointers show
    // it.
    if (!b.control || !b.action) continue;
    // The control's own enabled state is not asked: a disabled control has to be updated too, or
    // its handler could not enable it again from here.
    if (!IsUsableWindow(b.control->window()) || !b.control->isVisible()) continue;
    TAction* action = b.action;
    TApplication::Guarded([action] { action->Update(); });
  }
  // Dead pairs are removed from the live list, after the walk, so bindings added by handlers
  // meanwhile are kept.
  std::erase_if(Bindings(), [](const TBinding& b) { return !b.control || !b.action; });
}

void SetControlHint(QWidget* control, const QString& hint) {
  control->setProperty(kHintProperty, hint);
}

QString ControlHint(const QWidget* control) {
  // The nearest hint wins, from the control up to and including its window; the window's own
  // parent is not asked.
  for (const QWidget* w = control; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
    const QString hint = w->property(kHintProperty).toString();
    if (!hint.isEmpty()) return hint;
  }
  return {};
}

QString TooltipText(const TAction& action) {
  if (action.Hint().isEmpty()) return {};
  const QString shortCut = action.ShortCutText();
  if (shortCut.isEmpty()) return action.Hint();
  // Both texts go in by one arg call, so a percent sign with a digit inside the hint is not taken
  // for a place marker. The hint "Save" with Ctrl+S gives "Save (Ctrl+S)".
  return QStringLiteral("%1 (%2)").arg(action.Hint(), shortCut);
}

void FillMenu(QMenu* menu, const std::vector<TAction*>& items, const TImageList& images) {
  menuitem_accessible::InstallFactory();
  for (TAction* action : items) {
    if (action == nullptr) {
      menu->addSeparator();
      continue;
    }
    QAction* item = menu->addAction(ImageOf(*action, images), QString());
    const auto followText = [item, action] {
      QString text = action->Caption();
      const QString shortCut = action->ShortCutText();
      if (!shortCut.isEmpty()) text += u'\t' + shortCut;  // the menu right-aligns it
      item->setText(text);
    };
    followText();
    // With item as the context object the connection ends when the item is destroyed, which
    // matters because the lambda holds a bare pointer to it.
    QObject::connect(action, &TAction::TextChanged, item, [item, followText] {
      followText();
      TellNameChanged(item);  // the item's name and description are the action's
    });
    item->setObjectName(action->Name());
    item->setData(QVariant::fromValue<QObject*>(action));
    item->setEnabled(action->Enabled());
    QObject::connect(action, &TAction::EnabledChanged, item, &QAction::setEnabled);
    QObject::connect(item, &QAction::triggered, action, [action] { InvokeAction(action); });
    QObject::connect(item, &QAction::hovered, action,
                     [action] { TApplication::SetHint(action->Hint()); });
  }
  // Menu items are not in the binding list, so their actions are updated here instead; MenuActions
  // skips separators, which carry no action.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { UpdateMenuActions(menu); });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [] { TApplication::SetHint({}); });
}

std::vector<TAction*> MenuActions(const QMenu* menu) {
  std::vector<TAction*> actions;
  for (const QAction* item : menu->actions())
    if (TAction* action = MenuItemAction(item)) actions.push_back(action);
  return actions;
}

TAction* MenuItemAction(const QAction* item) {
  return qobject_cast<TAction*>(item->data().value<QObject*>());
}

void UpdateMenuActions(const QMenu* menu) {
  for (TAction* action : MenuActions(menu)) TApplication::Guarded([action] { action->Update(); });
}

QToolButton* NewToolButton(QWidget* parent, TAction* action, const TImageList& images) {
  auto* button = new QToolButton(parent);
  button->setObjectName(action->Name() + QStringLiteral("Button"));
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Without focus of its own, a clicked button leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(ImageOf(*action, images));
  const auto followText = [button, action] {
    SetControlHint(button, action->Hint());
    button->setAccessibleName(ToolButtonName(*action));
    button->setAccessibleDescription(action->Hint());
  };
  followText();
  QObject::connect(action, &TAction::TextChanged, button, [button, followText] {
    followText();
    TellNameChanged(button);
  });
  button->installEventFilter(TooltipFilter());
  BindControl(button, action);
  QObject::connect(button, &QToolButton::clicked, action, [action] { InvokeAction(action); });
  return button;
}

void InvokeAction(TAction* action) {
  TApplication::Guarded([action] { action->Execute(); });
}

QString CaptionWithoutMnemonic(const QString& caption) {
  QString text;
  text.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // "&Save && Exit" becomes "Save & Exit"; a lone "&" at the very end is dropped.
    if (caption[i] == u'&') {
      ++i;  // the "&" goes; the letter after it stays, a second "&" too
      if (i == caption.size()) break;
    }
    text += caption[i];
  }
  return text;
}

QString MenuItemName(const TAction& action) { return CaptionWithoutMnemonic(action.Caption()); }

QString ToolButtonName(const TAction& action) {
  // The caption "&Open..." gives "Open": the mnemonic mark goes first, then one trailing ellipsis
  // in either spelling.
  QString name = MenuItemName(action);
  if (name.endsWith(QStringLiteral("...")))
    name.chop(3);
  else if (name.endsWith(QChar(0x2026)))
    name.chop(1);  // the ellipsis character
  return name;
}
