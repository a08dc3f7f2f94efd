// World plug-in containers: kept by the host from one run to the next in its preferences file.
#pragma once
#include "host/container.h"

namespace host {

// The container the host keeps for a plug-in id, or nullptr when there is none.
Container* GetWorldPluginData(Int32 id);
// Stores a copy of the container for the plug-in id.
bool SetWorldPluginData(Int32 id, const Container& data);

// Preferences file of the host program (JSON). Loading a missing file gives empty preferences;
// saving writes a temporary file and renames it over the old one.
bool LoadPreferences(const FileName& path);
bool SavePreferences(const FileName& path);

}  // namespace host
