/*
 * Registers one tag type from a table row, with its name string and, when the row names an icon
 * file, the icon bitmap.
 */
#include "import_c4d_TagRegister.h"

#include "import_c4d_Register.h"

bool RegisterTagRow(const TagRow& row, host::NodeAllocFn alloc) {
  const host::String name = host::GetResString(row.nameId);
  // An empty name stops the registration before any host call.
  if (name.IsEmpty()) return false;
  if (row.icon == nullptr) {
    return host::RegisterTagPlugin(row.id, name, row.info, alloc, host::String(row.description), nullptr, 0);
  }
  const cResBitmap icon(row.icon);
  return host::RegisterTagPlugin(row.id, name, row.info, alloc, host::String(row.description), icon.Get(), 0);
}
