// Recorders and switches of the scene model for tests: modelling commands, layer roots and plain
// tag plug-ins. host::test::Reset clears them.
#pragma once
#include <vector>

#include "host/container.h"
#include "host/document.h"
#include "host/modeling.h"

namespace host::test {

// One SendModelingCommand call as the host saw it.
struct ModelingCommandRecord {
  Int32 command = 0;
  Document* doc = nullptr;
  std::vector<Link> objects;  // read as nullptr once an object is gone
  bool hasSettings = false;
  Container settings;  // a copy of the settings container (empty without one)
  MODELINGCOMMANDMODE mode = MODELINGCOMMANDMODE::ALL;
  MODELINGCOMMANDFLAGS flags = MODELINGCOMMANDFLAGS::NONE;
  bool succeeded = false;
};
const std::vector<ModelingCommandRecord>& ModelingCommands();
void ClearModelingCommands();

// After skip successful calls of the command, the next count calls fail (and change nothing).
void FailModelingCommand(Int32 command, Int64 skip = 0, Int64 count = 1);

// Takes the document's layer root away (its layers are freed): GetLayerObjectRoot gives nullptr.
void RemoveLayerRoot(Document* doc);

// Registers a tag plug-in whose data object does nothing, so that Tag::Alloc(id) works, as it does
// for a tag plug-in of the host that lies outside the plug-in (the grass tag Tgrass).
bool RegisterPlainTag(Int32 id, const String& name);

}  // namespace host::test
