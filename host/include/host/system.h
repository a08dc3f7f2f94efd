// The host's own folders and its hand-over of web addresses to the system's web browser.
#pragma once
#include "host/filename.h"
#include "host/string.h"
#include "host/types.h"

namespace host {

// Folder ids of GetHostFolder.
constexpr Int32 HOSTFOLDER_PREFS = 1;  // the user's preferences folder: writable, one per user

// The host folder of the id; empty for an id the host does not know or a folder it cannot make.
// The stand-in host makes its preferences folder fresh for each run (and each test), private to
// its user, and removes it again when the run ends.
FileName GetHostFolder(Int32 id);

// Asks the system to show the address in the web browser. The stand-in host records the request
// and never starts a browser; false for an empty address.
bool OpenHtml(const String& url);

}  // namespace host
