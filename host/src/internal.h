// Pieces of the host that reset separately; test::Reset calls them all.
#pragma once
#include <cstddef>

#include "host/types.h"

namespace host {
class Container;
}

namespace host::internal {

void ResetMemory();     // memory.cpp: failure injection, report count, kept large mappings
// memory.cpp: the block fitted to its first size bytes, which stay; it may move (the address
// comes back), a heap block that loses a quarter or less stays as it is, and where memory fails it
// stays as it was, still valid for those bytes.
void* MemShrink(void* block, std::size_t size);
void ResetUi();         // ui.cpp: console, status bar, pointer, timer, message boxes, keys, events, version type
void ResetWorld();      // world.cpp: world plug-in containers
void ResetResources();  // resource.cpp: string tables, descriptions, blanked strings
void ResetIcons();      // bitmap.cpp: icon registry and refusals
void ResetPlugins();    // plugin.cpp: registrations and refusals
void ResetMenus();      // menu.cpp: menu resources and update count
void ResetDocuments();  // document.cpp: documents the host keeps
void ResetThreads();    // thread.cpp: main-thread jobs (dropped unrun)
// events.cpp: takes the pending core events of the id out of the queue; how many there were.
Int32 TakePendingCoreEvents(Int32 id);
void ResetEvents();     // events.cpp: core events, module entries, plug-in messages, host commands
void ResetUndo();       // undo.cpp: undo groups and entries
void ResetViews();      // view.cpp: views, view lock, redraws
void ResetNodeMessages();  // message.cpp: node messages
void ResetFileDialogs();   // filedialog.cpp: scripted choices and shown dialogs
void ResetInserts();       // insert.cpp: top-level insertions
void ResetDialogs();       // dialog.cpp: scripted answers and shown modal dialogs
void ResetFiles();         // file.cpp: a refused next open
void ResetModeling();      // modeling.cpp: modelling-command log and failures
void ResetLights();        // light.cpp: the parameters of a new light
void ResetSystem();        // system.cpp: browser requests
void ResetFolders();       // folders.cpp: host folders a test named; the preferences folder the host made is removed
const Container& NewLightParameters();  // light.cpp: what a new light starts with

}  // namespace host::internal
