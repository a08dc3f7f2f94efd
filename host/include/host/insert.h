// Top-level insertion as the application's commands make it, with the host's two insertion
// flags. The stand-in host inserts the object as the document's first object and records the
// flags; it gives them no further meaning.
#pragma once
#include <string>
#include <vector>

#include "host/document.h"

namespace host {

// Inserts object as the first top-level object of doc; false without either.
bool InsertTopLevel(Document* doc, Object* object, bool flag1, bool flag2);

}  // namespace host
