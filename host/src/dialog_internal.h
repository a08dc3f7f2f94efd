// The dialog resources of the plug-ins' "res" folders, read by InitResources (resource.cpp).
#pragma once
#include <filesystem>
#include <vector>

#include "host/dialog.h"

namespace host::internal {

// Reads every res/dialogs/*.json below the folder into out; false when one is malformed or two
// share an id. A missing folder holds no dialogs.
bool ReadDialogResources(const std::filesystem::path& folder, std::vector<DialogResource>& out);
// Keeps the dialogs read (a dialog id read again replaces the earlier one).
void KeepDialogResources(std::vector<DialogResource>&& dialogs);
void ResetDialogResources();

}  // namespace host::internal
