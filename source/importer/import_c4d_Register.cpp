/*
 * Loads command icons from the plug-in's res folder, checks each command's help and name strings,
 * registers the command, and gives the menu state of commands that act on the selection. The
 * header's RegisterCommandRow runs LoadCommandStrings and then RegisterCommand, so a command is
 * registered only when both strings are non-empty.
 */
#include "import_c4d_Register.h"

#include "import_c4d_Plugin.h"
#include "velmar_Console.h"

cResBitmap::cResBitmap(const host::String& leaf) {
  bitmap_ = host::Bitmap::Alloc();
  // Get answers nullptr unless Init reported OK, yet a bitmap that was allocated but failed to
  // load is still freed by the destructor.
  if (bitmap_ != nullptr) loaded_ = bitmap_->Init(GetResourceFile(leaf), -1) == host::IMAGERESULT::OK;
}

cResBitmap::~cResBitmap() {
  if (bitmap_ != nullptr) host::Bitmap::Free(bitmap_);
}

bool LoadCommandStrings(const CommandRow& row, host::String& name, host::String& help) {
  // The help string is checked before the name, so when both are empty only the help symbol is
  // printed.
  help = host::GetResString(row.helpId);
  if (help.IsEmpty()) {
    ConsolePrint("Kelvo failed to load str: %s", row.helpSymbol);
    return false;
  }
  name = host::GetResString(row.nameId);
  if (name.IsEmpty()) {
    ConsolePrint("Kelvo failed to load str: %s", row.nameSymbol);
    return false;
  }
  return true;
}

bool RegisterCommand(const CommandRow& row, const host::String& name, const host::String& help,
                     host::CommandData* data) {
  if (data == nullptr) return false;
  if (row.icon == nullptr) return host::RegisterCommandPlugin(row.id, name, COMMAND_INFO, nullptr, help, data);
  // A missing icon file leaves the command without an icon; the registration goes on.
  const cResBitmap icon(row.icon);
  // icon is destroyed at the end of this scope, after the registration call has returned.
  return host::RegisterCommandPlugin(row.id, name, COMMAND_INFO, icon.Get(), help, data);
}

host::Int32 SelectionMenuState(host::Document* doc) {
  if (doc == nullptr) return 0;
  host::AtomArray* selection = host::AtomArray::Alloc();
  if (selection == nullptr) return 0;
  doc->GetActiveObjects(*selection, host::GETACTIVEOBJECTFLAGS::CHILDREN);
  const bool any = selection->GetCount() > 0;
  host::AtomArray::Free(selection);
  // The array is freed before the answer is given; a failed allocation reads as disabled.
  return any ? host::CMD_ENABLED : 0;
}
