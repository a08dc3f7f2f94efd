// The host's hand-over of web addresses to the system's web browser.
#pragma once
#include "host/string.h"
#include "host/types.h"

namespace host {

// Asks the system to show the address in the web browser. The stand-in host records the request
// and never starts a browser; false for an empty address.
bool OpenHtml(const String& url);

}  // namespace host
