// List nodes: plug-in nodes (node plug-ins registered with RegisterNodePlugin) that live in a
// tree of their own, outside any document, and carry parameters and node bits.
#pragma once
#include "host/document.h"

namespace host {

// How ChangeNBit changes a bit.
enum class NBITCONTROL : Int32 { SET = 1, CLEAR = 2, TOGGLE = 3 };

class ListNode : public Node {
 public:
  // A new node of a registered node plug-in type, its data object made by the registration's
  // allocation callback and initialised; nullptr for any other type or when memory fails.
  static ListNode* Alloc(Int32 type);
  // Takes the node out of its tree, then frees it with every node under it.
  static void Free(ListNode*& node);

  Int32 GetType() const override { return type_; }

  ListNode* GetUp() const { return parent_; }
  ListNode* GetDown() const { return firstChild_; }
  ListNode* GetDownLast() const { return lastChild_; }
  ListNode* GetNext() const { return next_; }
  ListNode* GetPred() const { return prev_; }
  // Takes the node out of where it was and appends it as the last child of parent; does nothing
  // when parent is the node itself or below it.
  void InsertUnderLast(ListNode* parent);
  // Detaches the node; the caller owns it afterwards.
  void Remove();

  // Node bits by number (0 to 31): set, cleared or toggled; false for a bit outside that range.
  bool ChangeNBit(Int32 bit, NBITCONTROL mode);
  bool GetNBit(Int32 bit) const;

 private:
  explicit ListNode(Int32 type) : type_(type) {}
  ~ListNode() override = default;

  Int32 type_;
  UInt32 bits_ = 0;
  ListNode* parent_ = nullptr;
  ListNode* firstChild_ = nullptr;
  ListNode* lastChild_ = nullptr;
  ListNode* next_ = nullptr;
  ListNode* prev_ = nullptr;
};

}  // namespace host
