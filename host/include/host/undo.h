// The documents' undo: a group spans one user action; its entries record what the action did.
// The host keeps a snapshot of each entry (undo type, node type, name) beside a weak link to the
// node, so an entry never holds on to a node that is freed later.
#pragma once
#include <string>
#include <vector>

#include "host/container.h"
#include "host/types.h"

namespace host {

class Document;
class Node;

enum class UNDOTYPE : Int32 { CHANGE = 40, NEWOBJ = 44, DELETEOBJ = 45 };

// Opens an undo group in the document (groups may nest; the outermost one counts); false
// without a document.
bool StartUndo(Document* doc);
// Records an entry for the node in the document's open group; false without a document, a
// node or an open group.
bool AddUndo(Document* doc, UNDOTYPE type, Node* node);
// Closes the innermost open group; false when none is open.
bool EndUndo(Document* doc);

namespace test {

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

}  // namespace test

}  // namespace host
