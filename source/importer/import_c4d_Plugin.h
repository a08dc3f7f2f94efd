// What the plug-in keeps from its start: the plug-in folder, files in it and in its "res" folder.
#pragma once
#include "host/host.h"

// The folder the host passed at start-up (empty before).
const host::FileName& GetPluginFolder();
// <plug-in folder>/<leaf>
host::FileName GetPluginFile(const host::String& leaf);
// <plug-in folder>/res/<leaf>
host::FileName GetResourceFile(const host::String& leaf);

// The maker's web address: in the start banner and as the shown text of the update dialog's link.
inline constexpr const char* kMakerAddress = "https://www.kelvo-plugins.example";
