// Shared steps of the plug-in's registrations: bitmaps of the "res" folder and the command
// registration with its string checks. Plug-in objects are allocated without exceptions, so a
// failed allocation reads as nullptr.
#pragma once
#include <new>

#include "host/host.h"
#include "kelvo_symbols.h"

// A bitmap loaded from <plug-in folder>/res/<leaf>, freed with the holder.
class cResBitmap {
 public:
  explicit cResBitmap(const host::String& leaf);
  ~cResBitmap();
  cResBitmap(const cResBitmap&) = delete;
  cResBitmap& operator=(const cResBitmap&) = delete;

  // The loaded bitmap, nullptr when the file is missing or unreadable.
  host::Bitmap* Get() const { return loaded_ ? bitmap_ : nullptr; }

 private:
  host::Bitmap* bitmap_ = nullptr;
  bool loaded_ = false;
};

// A string id with its symbol, for the two fields of a row that name one string.
#define RES_STRING(symbol) symbol, #symbol

// What differs between the command registrations.
struct CommandRow {
  host::Int32 id;
  host::Int32 nameId;
  const char* nameSymbol;  // resource symbol named in the failure line
  host::Int32 helpId;
  const char* helpSymbol;
  const char* icon;        // file of the "res" folder, nullptr for none
};

constexpr host::Int32 COMMAND_INFO = 0x20000000;

// Loads the help text, then the name; an empty one prints its line and fails.
bool LoadCommandStrings(const CommandRow& row, host::String& name, host::String& help);
// Registers data (nullptr after a failed allocation fails) with the row's icon, when it loads.
bool RegisterCommand(const CommandRow& row, const host::String& name, const host::String& help,
                     host::CommandData* data);

template <typename T>
bool RegisterCommandRow(const CommandRow& row) {
  host::String name;
  host::String help;
  if (!LoadCommandStrings(row, name, help)) return false;
  return RegisterCommand(row, name, help, new (std::nothrow) T());
}

// The host's allocation callback for a node data class.
template <typename T>
host::NodeData* AllocNodeData() {
  return new (std::nothrow) T();
}

// The menu state of a command that works on the selected objects: enabled when the document has
// any selected object (at any depth), else 0.
host::Int32 SelectionMenuState(host::Document* doc);
