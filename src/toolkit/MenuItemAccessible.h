// What assistive technology sees of a menu item bound to an action. Qt's own
// menu item reads its name from the item's text, which here holds the
// shortcut after a tab ("Открыть\tCtrl+O") so that the menu right-aligns it;
// a reader would speak the tab and the shortcut as part of the name. Ours
// names the item by its caption, gives the shortcut as its key binding and
// the action's hint as its description; everything else is as Qt's.
#pragma once

namespace menuitem_accessible {

// Makes Qt build our interface for every menu item bound to an action; done
// once, by the first menu filled with actions.
void InstallFactory();

}  // namespace menuitem_accessible
