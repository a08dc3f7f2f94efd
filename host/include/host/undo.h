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

}  // namespace host
