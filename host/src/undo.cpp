/*
 * Tracks, for each document, how deeply StartUndo and EndUndo calls are nested and how many
 * outermost groups have begun. Each AddUndo made inside a group is logged with its document, group
 * number, type and node. State is keyed by document address, so StateOf resets an entry whose
 * document has died. Tests read the log and counters, and ResetUndo clears everything.
 */
#include "host/undo.h"

#include <map>
#include <memory>

#include "host/document.h"
#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

struct GroupState {
  std::weak_ptr<void> alive;  // the document this state belongs to
  Int32 depth = 0;
  Int32 groups = 0;
};

struct UndoState {
  std::map<const Document*, GroupState> docs;
  std::vector<test::UndoRecord> log;
};

UndoState& State() {
  static UndoState state;
  return state;
}

// The state of a live document; a freed document's address may come back for a new one.
GroupState& StateOf(const Document* doc) {
  // Looking up a document creates its entry, including when the test counters below ask for it.
  GroupState& g = State().docs[doc];
  if (g.alive.expired()) {
    g = GroupState{};
    g.alive = doc->AliveToken();
  }
  return g;
}

}  // namespace

bool StartUndo(Document* doc) {
  if (doc == nullptr) return false;
  GroupState& g = StateOf(doc);
  // Only the outermost start opens a new group. For example, Start, Start, Add, End, End gives one
  // group, a record carrying group 1, and a depth back at 0.
  if (g.depth++ == 0) ++g.groups;
  return true;
}

bool AddUndo(Document* doc, UNDOTYPE type, Node* node) {
  if (doc == nullptr || node == nullptr) return false;
  GroupState& g = StateOf(doc);
  // Undo steps outside any group are refused.
  if (g.depth == 0) return false;
  test::UndoRecord record;
  record.document = Link(doc);
  record.group = g.groups;
  record.type = type;
  record.nodeType = node->GetType();
  if (const auto* object = dynamic_cast<const Object*>(node)) {
    record.name = object->GetName().Utf8();
  } else if (const auto* tag = dynamic_cast<const Tag*>(node); tag != nullptr && tag->GetObject() != nullptr) {
    record.name = tag->GetObject()->GetName().Utf8();
  }
  record.node = Link(node);
  State().log.push_back(std::move(record));
  return true;
}

bool EndUndo(Document* doc) {
  if (doc == nullptr) return false;
  GroupState& g = StateOf(doc);
  if (g.depth == 0) return false;
  --g.depth;
  return true;
}

namespace internal {
void ResetUndo() { State() = UndoState{}; }
}  // namespace internal

namespace test {

const std::vector<UndoRecord>& UndoLog() { return State().log; }

std::vector<UndoRecord> UndoEntries(const Document* doc) {
  std::vector<UndoRecord> entries;
  if (doc == nullptr) return entries;
  for (const UndoRecord& r : State().log) {
    if (r.document.Get() == doc) entries.push_back(r);
  }
  return entries;
}

Int32 OpenUndoGroups(const Document* doc) { return doc == nullptr ? 0 : StateOf(doc).depth; }

Int32 UndoGroupCount(const Document* doc) { return doc == nullptr ? 0 : StateOf(doc).groups; }

}  // namespace test

}  // namespace host
