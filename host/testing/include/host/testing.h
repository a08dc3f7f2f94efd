// The scripted user and the recorders: how tests (and the host program) drive the host and
// read what a plug-in did to it. Not on the plug-in's include path: only the tests, fuzz targets,
// benchmarks, examples and the host program see it.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/container.h"
#include "host/dialog.h"
#include "host/document.h"
#include "host/filedialog.h"
#include "host/string.h"
#include "host/types.h"
#include "host/undo.h"

namespace host::test {

// Back to a fresh host: no registrations, documents, resources, world containers, menus,
// recordings or scripted answers; timer 0; host kind CINEMA4D; recording on. Call before each test.
void Reset();

// The records that exist only to be read by tests (modelling commands with their settings, node
// messages, events and core events added) are kept while recording is on. A program that reads none of them
// and runs large imports (the host program, the benchmarks) turns it off: a real host keeps no
// such records, and a million objects would leave millions of them. The commands, messages and
// events themselves work as before.
void SetRecording(bool on);
bool Recording();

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
// The largest block asked for (granted or not) since the last reset.
Int64 LargestAllocation();
// The allocator's policy in words, for the benchmarks to print (KELVO_HOST_MEMORY=plain chooses
// the plain one; sanitizer builds always use it).
const char* MemoryPolicy();

// Resources: a blanked string reads as empty.
void BlankString(Int32 id);

// Files: the next open of a named file fails and leaves error (NONE: a failure for which the
// host names no error).
void FailNextFileOpen(FILEERROR error);
// Files: writes fail once this many more bytes have been written (the part that fits is written
// first, as on a full disk); -1 lifts the limit.
void FailFileWritesAfter(Int64 bytes);
// Files: the next file opened for reading reads nothing past this many bytes, as a file cut short
// after it was opened (its length stays what it was); -1 lifts it.
void CutNextFileReadAt(Int64 bytes);

// Folders: the host folder of the id (folders.h) becomes folder; an empty folder restores the
// host's own choice.
void SetHostFolder(Int32 id, const FileName& folder);
// Folders: the host has no folder of the id; it answers an empty name until the next reset or
// SetHostFolder.
void RemoveHostFolder(Int32 id);

// Icon registrations refused for this id.
void RefuseIcon(Int32 id);

// Menus: the main menu resource "M_EDITOR" with a Pipeline sub-menu titled "IDS_EDITOR_PIPELINE".
// withPluginsEntry adds its "IDM_PLUGINS" command entry; withInsertionPoint makes the host's own
// plug-in insertion point exist; withPipeline false leaves the Pipeline menu out.
void SetUpMainMenu(bool withPipeline = true, bool withPluginsEntry = true, bool withInsertionPoint = true);
Int32 MenuUpdates();

// Description building: adding parameters fails from the count-th call on (-1: never).
void FailDescriptionSetParameter(Int32 fromCall);

// Modal dialogs (host/dialog.h).

// How the scripted user answers the next modal dialog: uses each gadget in order, then presses
// the button. A use sets the gadget as the user would (GeDialog::UserUse: a check box takes a
// bool, a number field a number, an angle field degrees, a text or file-name field a text, a
// popup, drop-down, radio group or list view the id or the text of an entry, radio or row; a radio
// is chosen by true; a button is pressed by an empty Value) and is reported to the dialog. A use of a
// missing or disabled gadget, or a value that does not fit, does nothing and is recorded as
// refused. Without a queued answer the user presses OK.
struct DialogAnswer {
  std::vector<std::pair<Int32, Value>> values;
  Int32 button = DIALOG_OK;
};
void QueueDialogAnswer(const DialogAnswer& answer);
// Drops the answers not taken yet.
void ClearDialogAnswers();

// A gadget as the user saw it.
struct GadgetState {
  Int32 id = 0;
  GADGET kind = GADGET::GROUP;
  std::string text;
  Value value;
  bool enabled = true;  // with its groups
  bool hasRange = false;
  double min = 0.0, max = 0.0, step = 0.0;
  Int32 format = FORMAT_FLOAT;
  std::vector<std::pair<Int32, std::string>> children;
  std::vector<DrawRecord> displayList;  // user areas: the last paint
  std::vector<std::pair<Int32, std::string>> rows;  // list views: row id, column texts joined by " | "
  Int32 selectedRow = -1;
};

struct DialogRecord {
  std::string title;
  bool opened = false;  // layout and gadgets succeeded
  bool result = false;
  std::vector<GadgetState> atOpen;   // after the dialog filled its gadgets
  std::vector<GadgetState> atClose;  // when it closed
  std::vector<std::string> refused;  // the user's uses that did nothing, why
};
const std::vector<DialogRecord>& Dialogs();
// The gadget of a recorded state by id, nullptr when none.
const GadgetState* FindState(const std::vector<GadgetState>& states, Int32 id);

// Files that a plug-in asked the system to open (host::ExecuteFile), in order.
const std::vector<std::string>& ExecutedFiles();

// File dialogs (host/filedialog.h).

// The scripted user's next choice in a file dialog; an empty name closes the dialog without one.
// Without a queued choice the user closes the dialog.
void QueueFileChoice(const FileName& name);

struct FileDialogRecord {
  std::string title;
  FILESELECTTYPE type;
  FILESELECT mode;
  std::string forcedSuffix;
  std::string chosen;  // empty when none
};
const std::vector<FileDialogRecord>& FileDialogs();

// Core events, plug-in messages, host commands, background threads (host/events.h).

struct CoreEventRecord {
  Int32 id;
  Int64 p1;
  Int64 p2;
};
const std::vector<CoreEventRecord>& CoreEvents();  // every core event added, in order
Int32 PendingCoreEvents();
const std::vector<Int32>& PluginMessages();  // every broadcast, in order
const std::vector<Int32>& HostCommands();    // every host command called, in order
// Every stop of the background threads: bit 1 editor, 2 render, 4 other.
const std::vector<Int32>& StopThreadCalls();

// Views (host/view.h).

// Every view answers the view test with locked.
void LockViews(bool locked);
// Documents prepared for view access, one entry per call.
Int32 PrepareViewCalls();
struct RedrawRecord {
  Int32 flags;
  Link view;
};
const std::vector<RedrawRecord>& Redraws();

// Node messages (host/message.h).

struct NodeMessageRecord {
  Int32 id;
  Int32 nodeType;
  Link node;
  bool withData;
};
const std::vector<NodeMessageRecord>& NodeMessages();

// Top-level inserts (host/insert.h).

struct TopLevelInsertRecord {
  std::string name;
  bool flag1;
  bool flag2;
};
const std::vector<TopLevelInsertRecord>& TopLevelInserts();

// Lights (host/light.h): the parameters every new light starts with (after Reset: LIGHT_TYPE and
// LIGHT_PHOTOMETRIC_USE as int32 0). A test may leave one out or give it another type.
void SetLightDefaults(const Container& parameters);

// Undo (host/undo.h).

struct UndoRecord {
  Link document;
  Int32 group = 0;  // the outermost group of its document, counted from 1
  UNDOTYPE type = UNDOTYPE::CHANGE;
  Int32 nodeType = 0;
  std::string name;  // an object's name; for a tag the name of its object
  Link node;
};
// Every entry of every document, in order.
const std::vector<UndoRecord>& UndoLog();
// The entries of one document.
std::vector<UndoRecord> UndoEntries(const Document* doc);
// Groups of the document opened and not yet closed.
Int32 OpenUndoGroups(const Document* doc);
// Outermost groups the document has opened so far.
Int32 UndoGroupCount(const Document* doc);

// Every address handed to OpenHtml, in order; no browser is ever started.
const std::vector<std::string>& BrowserRequests();

}  // namespace host::test
