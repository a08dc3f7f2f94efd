#include "import_c4d_Sort.h"

#include <algorithm>

#include "import_c4d_Ids.h"
#include "import_c4d_Tag_NoSort.h"
#include "velmar_Console.h"

namespace {

// The host's core event that tells its managers the object hierarchy moved.
constexpr host::Int32 EVENT_OBJECTS_MOVED = 0x65646D76;  // 'edmv'

host::Object* LastTopLevelObject(const host::Document* doc) {
  host::Object* last = doc->GetFirstObject();
  while (last != nullptr && last->GetNext() != nullptr) last = last->GetNext();
  return last;
}

}  // namespace

void cSorter::Init(host::Document* doc, bool onlyNewObjects) {
  document = doc;
  onlyNew = onlyNewObjects ? 1 : 0;
  Release();
}

void cSorter::Release() {
  host::DeleteObjArray(items);
  count = 0;
}

bool cSorter::IsMovable(const host::Object* object) const {
  if (object->GetTag(ID_SORT_TAG) != nullptr) return false;
  return onlyNew == 0 || object->GetTag(ID_NEWNULL_TAG) != nullptr;
}

bool cSorter::AllocItems(host::Int32 size) {
  Release();
  items = host::NewObjArray<SortItem>(size);
  return items != nullptr;
}

void cSorter::SortItems() {
  // Stable, so objects of equal names keep their order and every run gives the same tree.
  std::stable_sort(items, items + count, NameLess);
}

bool cSorter::NameLess(const SortItem& a, const SortItem& b) {
  // The host's exact comparison orders by character code; an empty name and a prefix come first.
  return a.name.Compare(b.name) < 0;
}

host::Int32 cSorter::SortTree(host::Object* object) {
  if (object == nullptr) return 0;
  host::Object* child = object->GetDown();
  while (child != nullptr) {
    host::Object* next = child->GetNext();
    const host::Int32 result = SortTree(child);
    if (result != 0) return result;
    child = next;
  }
  return SortChildren(object);
}

host::Int32 cSorter::SortChildren(host::Object* object) {
  if (object == nullptr) return 0;
  const host::Tag* tag = object->GetTag(ID_SORT_TAG);
  if (tag != nullptr && tag->GetData().GetBool(SORTTAG_KEEPCHILDREN, false)) return 0;

  host::Int32 movable = 0;
  for (const host::Object* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
    if (IsMovable(child)) ++movable;
  }
  if (movable < 2) return 0;

  const host::Int32 result = CollectChildren(movable, object->GetDown());
  if (result != 0) return result;
  SortItems();
  // Each object goes behind the one placed before it; only the first looks for the last child.
  host::Object* placedLast = nullptr;
  for (host::Int32 i = 0; i < count; ++i) {
    SortItem& item = items[i];
    if (item.placed) continue;
    item.placed = true;
    if (placedLast != nullptr) {
      item.object->InsertAfter(placedLast);
    } else {
      item.object->InsertUnderLast(object);
    }
    placedLast = item.object;
    host::EventAdd();
  }
  return 0;
}

host::Int32 cSorter::CollectChildren(host::Int32 expected, host::Object* first) {
  if (!AllocItems(expected)) return IDS_ERR_MEMORY;

  // The objects stay in the tree until the walk has matched the count, so a mismatch leaves the
  // tree as it was.
  bool tooMany = false;
  for (host::Object* child = first; child != nullptr; child = child->GetNext()) {
    if (!IsMovable(child)) continue;
    if (count == expected) {
      tooMany = true;
      break;
    }
    items[count] = SortItem{child->GetName(), count, child, false};
    ++count;
  }
  if (tooMany || count != expected) return IDS_ERR_SORTCOUNT;

  for (host::Int32 i = 0; i < count; ++i) items[i].object->Remove();
  return 0;
}

host::Int32 cSorter::SortSelection(host::AtomArray* selection, bool undo) {
  if (selection == nullptr || selection->GetCount() < 2) return 0;
  if (!AllocItems(selection->GetCount())) return IDS_ERR_MEMORY;

  host::Object* parent = nullptr;
  for (host::Int32 i = 0; i < selection->GetCount(); ++i) {
    auto* object = dynamic_cast<host::Object*>(selection->GetIndex(i));
    if (object == nullptr || !IsMovable(object)) continue;
    if (count > 0 && object->GetUp() != parent) return IDS_ERR_SORTPARENT;
    parent = object->GetUp();
    items[count] = SortItem{object->GetName(), count, object, false};
    ++count;
  }
  if (count == 0) return 0;

  // Top-level objects go back into their own document when the sorter was given none, so that
  // none is left outside every tree.
  host::Document* top = document != nullptr ? document : items[0].object->GetDocument();
  if (undo && parent != nullptr) host::AddUndo(document, host::UNDOTYPE::CHANGE, parent);
  for (host::Int32 i = 0; i < count; ++i) items[i].object->Remove();
  SortItems();
  host::Object* placedLast = nullptr;
  for (host::Int32 i = 0; i < count; ++i) {
    SortItem& item = items[i];
    if (item.placed) continue;
    item.placed = true;
    if (parent != nullptr && placedLast != nullptr) {
      item.object->InsertAfter(placedLast);  // behind the one placed before it: no walk to the end
      placedLast = item.object;
    } else if (parent != nullptr) {
      item.object->InsertUnderLast(parent);
      placedLast = item.object;
    } else if (top != nullptr) {
      // Behind the one placed before it, which is the document's last object by then: a walk to the
      // end for each cost the selection times the objects of the top level.
      top->InsertObject(item.object, nullptr, placedLast != nullptr ? placedLast : LastTopLevelObject(top));
      placedLast = item.object;
    }
    host::EventAdd();
  }
  return 0;
}

bool cCommandSorter::Run(host::Document* doc) {
  if (doc == nullptr) return false;
  host::StopBackgroundThreads(/*editor=*/true, /*render=*/true, /*other=*/true);
  cSorter sorter;
  sorter.Init(doc, /*onlyNewObjects=*/false);

  host::AtomArray* selection = host::AtomArray::Alloc();
  if (selection != nullptr) doc->GetActiveObjects(*selection, host::GETACTIVEOBJECTFLAGS::NONE);
  if (selection != nullptr && selection->GetCount() > 0) {
    host::SetMousePointer(host::MOUSE_BUSY);
    host::StartUndo(doc);
    for (host::Int32 i = 0; i < selection->GetCount(); ++i) {
      auto* selected = dynamic_cast<host::Object*>(selection->GetIndex(i));
      if (selected == nullptr) continue;
      host::AddUndo(doc, host::UNDOTYPE::CHANGE, selected);
      host::Int32 result = 0;
      host::Object* child = selected->GetDown();
      while (child != nullptr && result == 0) {
        host::Object* next = child->GetNext();
        result = sorter.SortTree(child);
        child = next;
      }
      if (result == 0) result = sorter.SortChildren(selected);
      if (result != 0) MessageStop(host::GetResString(result));
    }
    if (selection->GetCount() > 1) {
      const host::Int32 result = sorter.SortSelection(selection, /*undo=*/true);
      if (result != 0) MessageWarning(host::GetResString(result));
    }
    host::SpecialEventAdd(EVENT_OBJECTS_MOVED, 0, 0);
    host::SendNodeMessage(doc, host::MSG_UPDATE);
    host::EventAdd();
    host::SetMousePointer(host::MOUSE_NORMAL);
    host::EndUndo(doc);
  }
  host::AtomArray::Free(selection);
  sorter.Release();
  return true;
}

host::Int32 cCommandSorter::MenuState(host::Document* doc) { return SelectionMenuState(doc); }

bool RegisterSorter() {
  constexpr CommandRow row{ID_SORTER, RES_STRING(IDS_SORTERNAME), RES_STRING(IDS_SORTERSTATUS), "Kelvo_sort.tif"};
  return RegisterCommandRow<cCommandSorter>(row);
}
