// Messages to single nodes (documents, objects, tags, views): the host records each one.
#pragma once
#include <string>
#include <vector>

#include "host/container.h"
#include "host/types.h"

namespace host {

class Node;

// The node's data changed: the host refreshes what it shows of it.
constexpr Int32 MSG_UPDATE = 5;
// A polygon object's points or polygons changed.
constexpr Int32 MSG_GEOMETRY_CHANGED = 7;

// Sends the message to the node; false without a node.
bool SendNodeMessage(Node* node, Int32 id, void* data = nullptr);

}  // namespace host
