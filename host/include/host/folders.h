// Folders the host names for plug-ins.
#pragma once
#include "host/filename.h"
#include "host/types.h"

namespace host {

// The per-user folder in which plug-ins may keep files of their own between runs (temporary
// files among them). The stand-in host uses $XDG_CACHE_HOME/kelvo-standin, else
// $HOME/.cache/kelvo-standin, else kelvo-standin in the system's temporary folder.
constexpr Int32 HOSTFOLDER_USERDATA = 9;
// The user's preferences folder. The stand-in host makes it fresh for each run (and each test),
// private to its user (mode 0700), and removes it again when the run ends.
constexpr Int32 HOSTFOLDER_PREFS = 1;

// The folder of the id; empty for an id the host does not know (or a preferences folder it cannot
// make). The folder need not exist yet.
FileName GetHostFolder(Int32 id);

}  // namespace host
