// The host's file dialog, answered by the scripted user.
#pragma once
#include <string>
#include <vector>

#include "host/filename.h"
#include "host/types.h"

namespace host {

enum class FILESELECTTYPE : Int32 { ANYTHING = 0, IMAGES = 1, SCENES = 2 };
enum class FILESELECT : Int32 { LOAD = 0, SAVE = 1, DIRECTORY = 2 };

// Shows the file dialog; true with the chosen file in name, false when the user closed it
// without choosing one. An empty forcedSuffix forces none.
bool FileSelect(FileName& name, FILESELECTTYPE type, FILESELECT mode, const String& title,
                const String& forcedSuffix = String());

}  // namespace host
