// The host's menu resources and the plug-in insertion points in them.
#include "host/menu.h"

#include <map>
#include <memory>
#include <string>

#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

// The command entry that marks where the host puts plug-in menus into a sub-menu of the main menu.
constexpr const char* kInsertionMarker = "IDM_PLUGIN_INSERTION";
// The name under which SetUpMainMenu stores the main menu and under which SearchPluginMenuResource
// looks for it.
constexpr const char* kMainMenu = "M_EDITOR";

// Resources are owned through unique_ptr, so a pointer from GetMenuResource stays valid until its
// entry is replaced or ResetMenus runs.
struct Menus {
  std::map<std::string, std::unique_ptr<Container>> resources;
  Int32 updates = 0;
};
Menus g_menus;

// The title goes in first, then the entries in the given order, with a null entry becoming a
// separator: {"A", nullptr, "B"} gives COMMAND A, SEPARATOR, COMMAND B.
Container SubMenu(const char* title, std::initializer_list<const char*> commands) {
  Container menu;
  menu.InsData(MENURESOURCE::SUBTITLE, Value(title));
  for (const char* command : commands) {
    if (command == nullptr) {
      menu.InsData(MENURESOURCE::SEPARATOR, Value(Int32{1}));
    } else {
      menu.InsData(MENURESOURCE::COMMAND, Value(command));
    }
  }
  return menu;
}

// Only direct SUBMENU entries are checked, in order; the first whose title matches is returned,
// and nested sub-menus are not searched.
Container* FindSubMenu(Container& menu, const String& title) {
  for (Int32 i = 0; i < menu.GetCount(); ++i) {
    if (menu.GetIndexId(i) != MENURESOURCE::SUBMENU) continue;
    Container* sub = menu.GetIndexData(i)->GetContainer();
    if (sub != nullptr && sub->GetString(MENURESOURCE::SUBTITLE) == title) return sub;
  }
  return nullptr;
}

}  // namespace

Container* GetMenuResource(const String& name) {
  // The key is the name's UTF-8 text; an unknown name gives null.
  const auto it = g_menus.resources.find(name.Utf8());
  return it == g_menus.resources.end() ? nullptr : it->second.get();
}

// This returns the marker's own entry inside the matching sub-menu; it is null when the main menu,
// the sub-menu titled identifier or the marker is missing.
Value* SearchPluginMenuResource(const String& identifier) {
  Container* main = GetMenuResource(kMainMenu);
  if (main == nullptr) return nullptr;
  Container* sub = FindSubMenu(*main, identifier);
  if (sub == nullptr) return nullptr;
  for (Int32 i = 0; i < sub->GetCount(); ++i) {
    Value* entry = sub->GetIndexData(i);
    if (sub->GetIndexId(i) == MENURESOURCE::COMMAND && entry->GetString() == String(kInsertionMarker)) return entry;
  }
  return nullptr;
}

void UpdateMenus() { ++g_menus.updates; }

namespace internal {
// This drops every resource and zeroes the update count.
void ResetMenus() { g_menus = Menus(); }
}  // namespace internal

namespace test {

// withPluginsEntry and withInsertionPoint matter only when withPipeline is set; the marker, when
// present, is the pipeline sub-menu's last entry.
void SetUpMainMenu(bool withPipeline, bool withPluginsEntry, bool withInsertionPoint) {
  auto main = std::make_unique<Container>();
  main->InsData(MENURESOURCE::SUBMENU,
                SubMenu("IDS_EDITOR_FILE", {"IDM_FILE_NEW", "IDM_FILE_OPEN", nullptr, "IDM_FILE_CLOSE"}));
  main->InsData(MENURESOURCE::SUBMENU, SubMenu("IDS_EDITOR_EDIT", {"IDM_EDIT_UNDO", "IDM_EDIT_REDO"}));
  if (withPipeline) {
    Container pipeline = SubMenu("IDS_EDITOR_PIPELINE", {});
    if (withPluginsEntry) pipeline.InsData(MENURESOURCE::COMMAND, Value("IDM_PLUGINS"));
    pipeline.InsData(MENURESOURCE::SEPARATOR, Value(Int32{1}));
    pipeline.InsData(MENURESOURCE::COMMAND, Value("IDM_PIPELINE_EXCHANGE"));
    if (withInsertionPoint) pipeline.InsData(MENURESOURCE::COMMAND, Value(kInsertionMarker));
    main->InsData(MENURESOURCE::SUBMENU, pipeline);
  }
  main->InsData(MENURESOURCE::SUBMENU, SubMenu("IDS_EDITOR_WINDOW", {"IDM_WINDOW_CONSOLE"}));
  // Assigning frees any previous main menu.
  g_menus.resources[kMainMenu] = std::move(main);
}

Int32 MenuUpdates() { return g_menus.updates; }

}  // namespace test

}  // namespace host
