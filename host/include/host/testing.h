// The scripted user and the recorders: how tests (and the host program) drive the host and
// read what a plug-in did to it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/string.h"
#include "host/types.h"

namespace host::test {

// Back to a fresh host: no registrations, documents, resources, world containers, menus,
// recordings or scripted answers; timer 0; host kind CINEMA4D. Call before each test.
void Reset();

// Console.
const std::vector<std::string>& ConsoleLines();
void ClearConsole();
// Called for every console line as it is written (the host program echoes it).
void SetConsoleEcho(std::function<void(const std::string&)> echo);

// Status bar: every call in order ("text:...", "bar:33", "clear", "netclear").
const std::vector<std::string>& StatusLog();
const std::string& StatusText();  // current text
Int32 StatusBar();                // current percentage, -1 when cleared
void SetStatusEcho(std::function<void(const std::string&)> echo);

// Mouse pointer: every pointer set, in order.
const std::vector<Int32>& MousePointerLog();

// Timer.
void SetTimer(Int32 milliseconds);
void AdvanceTimer(Int32 milliseconds);
// Every reading of the timer advances it by this much afterwards (0: it stands still).
void SetTimerStep(Int32 milliseconds);
void UseRealTimer(bool on);  // the host program uses the clock

// Message boxes: answers are taken in order; without a scripted answer the box answers
// OK for OK boxes and NO for questions. Every box is recorded.
struct MessageBoxRecord {
  std::string text;
  Int32 flags;
  Int32 answer;
};
void QueueMessageAnswer(Int32 answer);
const std::vector<MessageBoxRecord>& MessageBoxes();

// Keyboard: keys queued here are reported one per GetInputEvent call, then no event.
void PressKey(Int32 key);

// Events posted with EventAdd.
const std::vector<Int32>& Events();

// Host kind.
void SetVersionType(VERSIONTYPE type);

// Registrations with one of these ids are refused.
void RefuseRegistration(Int32 id);

// Allocations: the next count allocations after skip successful ones fail.
void FailAllocations(Int64 skip, Int64 count = 1);
Int64 OutOfMemoryReports();

// Resources: a blanked string reads as empty.
void BlankString(Int32 id);

// Files: the next open of a named file fails and leaves error (NONE: a failure for which the
// host names no error).
void FailNextFileOpen(FILEERROR error);
// Files: writes fail once this many more bytes have been written (the part that fits is written
// first, as on a full disk); -1 lifts the limit.
void FailFileWritesAfter(Int64 bytes);

// Icon registrations refused for this id.
void RefuseIcon(Int32 id);

// Menus: the main menu resource "M_EDITOR" with a Pipeline sub-menu titled "IDS_EDITOR_PIPELINE".
// withPluginsEntry adds its "IDM_PLUGINS" command entry; withInsertionPoint makes the host's own
// plug-in insertion point exist; withPipeline false leaves the Pipeline menu out.
void SetUpMainMenu(bool withPipeline = true, bool withPluginsEntry = true, bool withInsertionPoint = true);
Int32 MenuUpdates();

// Description building: adding parameters fails from the count-th call on (-1: never).
void FailDescriptionSetParameter(Int32 fromCall);

}  // namespace host::test
