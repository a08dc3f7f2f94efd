/*
 * Tree nodes whose behaviour comes from a registered node plug-in. Alloc looks up the plug-in,
 * places the node in MemAlloc memory, attaches the plug-in's data and lets that data set up its
 * parameters, freeing everything on any failure. Nodes form a doubly linked tree in which each
 * parent keeps its first and last child, and each node carries 32 flag bits.
 */
#include "host/listnode.h"

#include <new>

#include "host/memory.h"
#include "host/plugin.h"

namespace host {

namespace {
constexpr Int32 kBitCount = 32;
}  // namespace

ListNode* ListNode::Alloc(Int32 type) {
  const PluginRecord* record = FindPlugin(type);
  // The type must be registered as a node with an allocator; otherwise nothing is allocated.
  if (record == nullptr || record->type != PLUGINTYPE::NODE || record->alloc == nullptr) return nullptr;
  void* block = MemAlloc(sizeof(ListNode));
  if (block == nullptr) return nullptr;
  ListNode* node = new (block) ListNode(type);
  NodeData* data = record->alloc();
  if (data == nullptr) {
    Free(node);
    return nullptr;
  }
  // The data is handed over as a unique_ptr, so after this point it goes with the node when Free
  // runs.
  node->AttachNodeData(std::unique_ptr<NodeData>(data));
  if (!data->InitParams(node)) {
    Free(node);
    return nullptr;
  }
  return node;
}

void ListNode::Free(ListNode*& node) {
  if (node == nullptr) return;
  node->Remove();
  // Each child is detached and then freed recursively, depth first.
  while (ListNode* child = node->firstChild_) {
    child->Remove();
    Free(child);
  }
  node->~ListNode();
  MemFree(node);
  node = nullptr;
}

void ListNode::Remove() {
  if (parent_ != nullptr) {
    if (parent_->firstChild_ == this) parent_->firstChild_ = next_;
    // Both ends of the parent's child list are kept right when the first or last child leaves.
    if (parent_->lastChild_ == this) parent_->lastChild_ = prev_;
  }
  if (prev_ != nullptr) prev_->next_ = next_;
  if (next_ != nullptr) next_->prev_ = prev_;
  parent_ = next_ = prev_ = nullptr;
}

void ListNode::InsertUnderLast(ListNode* parent) {
  if (parent == nullptr) return;
  // Refuses a parent that is this node or lies below it, which would make a cycle.
  for (const ListNode* up = parent; up != nullptr; up = up->parent_) {
    if (up == this) return;
  }
  Remove();
  parent_ = parent;
  // Appended after the current last child; next_ is already null from Remove.
  prev_ = parent->lastChild_;
  if (prev_ != nullptr) prev_->next_ = this;
  parent->lastChild_ = this;
  if (parent->firstChild_ == nullptr) parent->firstChild_ = this;
}

bool ListNode::ChangeNBit(Int32 bit, NBITCONTROL mode) {
  // Valid bits are 0 to 31; for example, bit 5 gives the mask 0x20. A bit out of range returns
  // false and changes nothing.
  if (bit < 0 || bit >= kBitCount) return false;
  const UInt32 mask = UInt32{1} << bit;
  switch (mode) {
    case NBITCONTROL::SET: bits_ |= mask; return true;
    case NBITCONTROL::CLEAR: bits_ &= ~mask; return true;
    case NBITCONTROL::TOGGLE: bits_ ^= mask; return true;
  }
  // A mode value outside the three cases returns false.
  return false;
}

bool ListNode::GetNBit(Int32 bit) const {
  return bit >= 0 && bit < kBitCount && (bits_ & (UInt32{1} << bit)) != 0;
}

}  // namespace host
