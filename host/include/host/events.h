// The host's event traffic: core events delivered by the main loop, plug-in messages broadcast to
// every module, the host's own commands by id, and the stop of its background threads.
#pragma once
#include <functional>
#include <vector>

#include "host/entry.h"
#include "host/types.h"

namespace host {

// Core events: queued from any thread, delivered by the main loop to every message plug-in with
// a container that holds the two arguments under the keys 1 and 2.
void SpecialEventAdd(Int32 id, Int64 p1 = 0, Int64 p2 = 0);

// The modules whose entry function receives the plug-in messages that the host broadcasts.
void AddModuleEntry(EntryFn entry);
void RemoveModuleEntry(EntryFn entry);
// Sends the message to every module (entry action ENTRY_MESSAGE) in the order they were added;
// true when one of them handled it.
bool BroadcastPluginMessage(Int32 id, void* data = nullptr);

// The host's own command 12148: frames the scene in the active view.
constexpr Int32 HOSTCOMMAND_FRAME_SCENE = 12148;
// Runs one of the host's own commands; true for a command the host has.
bool CallHostCommand(Int32 id);

// Stops the editor redraw, the render and every other background thread before a plug-in
// changes the scene.
void StopBackgroundThreads(bool editor, bool render, bool other);

// One turn of the main loop (main thread only): runs the main-thread jobs, then delivers the
// core events queued so far. True when anything ran.
bool ProcessEvents();
// Turns the main loop until done answers true (true) or the seconds pass (false).
bool RunMainLoopUntil(const std::function<bool()>& done, double seconds);

}  // namespace host
