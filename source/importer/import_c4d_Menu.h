// The plug-in's sub-menu "Kelvo" in the host's Pipeline menu.
#pragma once
#include "host/host.h"

// Puts the sub-menu into the Pipeline menu of the main menu resource, once.
void BuildPluginMenu();
// The sub-menu entry of the main menu whose title is title, nullptr when none.
host::Value* FindMenuByTitle(const host::String& title);
// Adds the sub-menu to menu after its "IDM_PLUGINS" entry or the host's insertion point, unless
// the menu already holds it.
void InsertPluginMenu(host::Container* menu);
// Inserts the sub-menu into menu right after the entry after.
void AddPluginSubmenu(host::Container* menu, const host::Value* after);
