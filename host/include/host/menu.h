// The host's menu resources: containers whose entries carry a kind (the entry id) and a value.
#pragma once
#include "host/container.h"

namespace host {

namespace MENURESOURCE {
constexpr Int32 SUBMENU = 1;
constexpr Int32 SEPARATOR = 2;
constexpr Int32 COMMAND = 3;
constexpr Int32 SUBTITLE = 4;
constexpr Int32 SUBMENU_INSERTED = 5;
constexpr Int32 SUBTITLE_ICONID = 7;
}  // namespace MENURESOURCE

// The menu resource by name ("M_EDITOR"), nullptr when none.
Container* GetMenuResource(const String& name);
// The entry after which plug-ins insert into the menu that the identifier names, nullptr when none.
Value* SearchPluginMenuResource(const String& identifier);
// Asks the host to rebuild its menus (recorded for tests).
void UpdateMenus();

}  // namespace host
