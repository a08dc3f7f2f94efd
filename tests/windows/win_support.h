// What the Windows loader needs of the plug-in around it, for the Windows test program: the
// console (recorded here) and the plug-in folder (set by the tests).
#pragma once
#include <string>
#include <vector>

#include "host/filename.h"

namespace winsupport {

void SetPluginFolder(const host::FileName& folder);
const std::vector<std::string>& ConsoleLines();
void ClearConsole();

}  // namespace winsupport
