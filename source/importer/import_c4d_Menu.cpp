/*
 * Builds the plug-in's sub-menu inside the host's editor menu resource. BuildPluginMenu uses
 * FindMenuByTitle to find the main-menu entry whose title is "IDS_EDITOR_PIPELINE" and hands its
 * container to InsertPluginMenu. InsertPluginMenu first uses HoldsPluginMenu to skip menus that
 * already carry the sub-menu. Otherwise it anchors the new sub-menu after the "IDM_PLUGINS"
 * command, or after the entry the host's plug-in menu search returns. AddPluginSubmenu assembles
 * the title, the optional icon, four commands and two separators, then inserts the result and
 * refreshes the host's menus. The menu resource itself is the only state, which is why the
 * duplicate check reads it back.
 */
#include "import_c4d_Menu.h"

#include "import_c4d_Ids.h"
#include "import_c4d_Register.h"
#include "velmar_Console.h"

namespace {

// The same text is written as the sub-menu's title and searched for by HoldsPluginMenu, so both
// uses must keep it identical.
constexpr const char* kMenuTitle = "Kelvo";
constexpr host::Int32 kLogoSize = 50;
constexpr host::Int32 kSeparator = 1;

bool SameText(const host::String& a, const host::String& b) { return a.Compare(b) == 0; }

// The title entry of a sub-menu container (kind 4).
host::String SubmenuTitle(const host::Container& submenu) {
  for (host::Int32 i = 0; i < submenu.GetCount(); ++i) {
    // The first SUBTITLE entry wins; a container without one yields an empty String.
    if (submenu.GetIndexId(i) == host::MENURESOURCE::SUBTITLE) return submenu.GetIndexData(i)->GetString();
  }
  return host::String();
}

// The sub-menu is there when the menu carries its title, or when it holds the sub-menu that an
// earlier build inserted: that one sits right after "IDM_PLUGINS", so without this check every
// rebuild of the host's menus would add another copy.
bool HoldsPluginMenu(const host::Container& menu) {
  for (host::Int32 i = 0; i < menu.GetCount(); ++i) {
    const host::Int32 kind = menu.GetIndexId(i);
    const host::Value* value = menu.GetIndexData(i);
    if (kind == host::MENURESOURCE::SUBTITLE && SameText(value->GetString(), kMenuTitle)) return true;
    if (kind == host::MENURESOURCE::SUBMENU_INSERTED && value->GetContainer() != nullptr &&
        SameText(SubmenuTitle(*value->GetContainer()), kMenuTitle)) {
      return true;
    }
  }
  return false;
}

host::String CommandEntry(host::Int32 id) { return host::String("PLUGIN_CMD_") + host::String::FromInt(id); }

}  // namespace

void BuildPluginMenu() {
  host::Value* pipeline = FindMenuByTitle("IDS_EDITOR_PIPELINE");
  if (pipeline != nullptr) InsertPluginMenu(pipeline->GetContainer());
}

// Only the top-level SUBMENU entries of "M_EDITOR" are searched, and the first whose title matches
// is returned; a missing resource also gives nullptr.
host::Value* FindMenuByTitle(const host::String& title) {
  host::Container* mainMenu = host::GetMenuResource("M_EDITOR");
  if (mainMenu == nullptr) return nullptr;
  for (host::Int32 i = 0; i < mainMenu->GetCount(); ++i) {
    if (mainMenu->GetIndexId(i) != host::MENURESOURCE::SUBMENU) continue;
    host::Value* entry = mainMenu->GetIndexData(i);
    const host::Container* submenu = entry->GetContainer();
    if (submenu != nullptr && SameText(SubmenuTitle(*submenu), title)) return entry;
  }
  return nullptr;
}

void InsertPluginMenu(host::Container* menu) {
  if (menu == nullptr || HoldsPluginMenu(*menu)) return;
  for (host::Int32 i = 0; i < menu->GetCount(); ++i) {
    const host::Value* entry = menu->GetIndexData(i);
    if (menu->GetIndexId(i) == host::MENURESOURCE::COMMAND && SameText(entry->GetString(), "IDM_PLUGINS")) {
      AddPluginSubmenu(menu, entry);
      return;
    }
  }
  // Used when the menu has no "IDM_PLUGINS" command; if this search also finds nothing,
  // AddPluginSubmenu adds nothing.
  AddPluginSubmenu(menu, host::SearchPluginMenuResource("IDS_EDITOR_PIPELINE"));
}

void AddPluginSubmenu(host::Container* menu, const host::Value* after) {
  if (menu == nullptr || after == nullptr) return;
  host::Container submenu;
  submenu.InsData(host::MENURESOURCE::SUBTITLE, host::String(kMenuTitle));
  {
    // The bitmap lives only in this block. The icon id goes into the sub-menu only when
    // registration succeeds, so a missing image leaves a title without an icon.
    const cResBitmap logo("Kelvo_logo.tif");
    if (logo.Get() == nullptr) {
      ConsolePrint("Kelvo failed to load image: %s", "Kelvo_logo.tif");
    } else if (host::RegisterIcon(ID_ICON_MENU, logo.Get(), 0, 0, kLogoSize, kLogoSize, host::ICONFLAG::COPY)) {
      submenu.InsData(host::MENURESOURCE::SUBTITLE_ICONID, ID_ICON_MENU);
    }
  }
  submenu.InsData(host::MENURESOURCE::COMMAND, CommandEntry(ID_LOADER_COMMAND));
  submenu.InsData(host::MENURESOURCE::SEPARATOR, kSeparator);
  submenu.InsData(host::MENURESOURCE::COMMAND, CommandEntry(ID_SORTER));
  submenu.InsData(host::MENURESOURCE::COMMAND, CommandEntry(ID_CLEANER));
  submenu.InsData(host::MENURESOURCE::SEPARATOR, kSeparator);
  submenu.InsData(host::MENURESOURCE::COMMAND, CommandEntry(ID_UPDATER));
  // This entry kind is what HoldsPluginMenu recognises on a later build.
  menu->InsDataAfter(host::MENURESOURCE::SUBMENU_INSERTED, submenu, after);
  ConsolePrint("! Kelvo use enhanced menus");
  ConsolePrint("! -------------------------------------");
  // Without this the host would keep showing its menus as they were before the insertion.
  host::UpdateMenus();
}
