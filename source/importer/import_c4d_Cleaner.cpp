#include "import_c4d_Cleaner.h"

#include "import_c4d_Ids.h"
#include "velmar_Console.h"

namespace {


bool HasTag(const host::Object* object, host::Int32 type) { return object->GetTag(type) != nullptr; }

bool IsEmptyPolygonObject(const host::Object* object) {
  const host::PolygonObject* poly = host::ToPoly(object);
  return poly != nullptr && poly->GetPointCount() == 0 && poly->GetPolygonCount() == 0;
}

// True when an object below object carries the update tag: a re-import must keep it.
bool HoldsProtected(const host::Object* object) {
  for (const host::Object* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
    if (HasTag(child, ID_UPDATE_TAG) || HoldsProtected(child)) return true;
  }
  return false;
}

// True when nothing below object is more than a null that is neither protected nor in use: what an
// emptied polygon object of an earlier import still holds once its lights are gone (their target
// nulls). A null that a tag or an object links to stays, and the object holding it with it.
bool HoldsOnlyBareNulls(const host::Object* object, const cCleaner::LinkedNodes& linked) {
  for (const host::Object* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
    if (child->GetType() != host::Onull || HasTag(child, ID_UPDATE_TAG) || linked.contains(child) ||
        !HoldsOnlyBareNulls(child, linked)) {
      return false;
    }
  }
  return true;
}

// Whether object holds nothing, or nothing but nulls that are neither protected nor in use. One
// that holds more is kept: removing it would take that along. The links are collected once, the
// first time an emptied object still holds something (the set may then name nodes freed later in
// the walk; it is only asked about objects still in the tree).
bool OnlyBareNullsBelow(const host::Object* object, std::optional<cCleaner::LinkedNodes>& linked) {
  if (object->GetDown() == nullptr) return true;
  if (!linked.has_value()) linked = cCleaner::CollectLinks(object);
  return HoldsOnlyBareNulls(object, *linked);
}

// Every live link in the container and the containers it holds.
void AddLinks(const host::Container& data, cCleaner::LinkedNodes& linked) {
  for (host::Int32 i = 0; i < data.GetCount(); ++i) {
    const host::Value* value = data.GetIndexData(i);
    if (const host::Node* node = value->GetLink()) {
      linked.insert(node);
    } else if (const host::Container* sub = value->GetContainer()) {
      AddLinks(*sub, linked);
    }
  }
}

// Every tag of the objects from first on, its siblings and all their descendants, and the objects'
// own data (an instance object holds the link to its source there); first is a top-level object.
// The walk keeps no stack, so a deep tree costs no recursion.
void AddTreeLinks(const host::Object* first, cCleaner::LinkedNodes& linked) {
  for (const host::Object* o = first; o != nullptr;) {
    AddLinks(o->GetData(), linked);
    for (host::Int32 i = 0; i < o->GetTagCount(); ++i) AddLinks(o->GetTagAt(i)->GetData(), linked);
    if (o->GetDown() != nullptr) {
      o = o->GetDown();
      continue;
    }
    while (o != nullptr && o->GetNext() == nullptr) o = o->GetUp();
    if (o != nullptr) o = o->GetNext();
  }
}

}  // namespace

cCleaner::LinkedNodes cCleaner::CollectLinks(const host::Document* doc) {
  LinkedNodes linked;
  if (doc != nullptr) AddTreeLinks(doc->GetFirstObject(), linked);
  return linked;
}

cCleaner::LinkedNodes cCleaner::CollectLinks(const host::Object* object) {
  if (object == nullptr) return {};
  if (const host::Document* doc = object->GetDocument()) return CollectLinks(doc);
  const host::Object* top = object;
  while (top->GetUp() != nullptr) top = top->GetUp();
  LinkedNodes linked;
  AddTreeLinks(top, linked);
  return linked;
}

void cCleaner::Reset() { *this = cCleaner(); }

void cCleaner::Delete(host::Object* object, bool undo) {
  // The undo entry keeps its own snapshot of the object, so it outlives the object freed here.
  if (undo) host::AddUndo(document, host::UNDOTYPE::DELETEOBJ, object);
  object->Remove();
  host::Object::Free(object);
}

void cCleaner::ClearPrevious(host::Object* object, bool top, bool undo) {
  if (object == nullptr) return;
  for (host::Object* child = object->GetDown(); child != nullptr;) {
    host::Object* next = child->GetNext();  // the child may be deleted
    if (!HasTag(child, ID_UPDATE_TAG)) ClearPrevious(child, /*top=*/false, undo);
    child = next;
  }
  if (!top && HasTag(object, ID_UPDATE_TAG)) return;

  switch (object->GetType()) {
    case host::Opolygon: {
      // Kept in place so that the rebuild fills the same object again.
      host::PolygonObject* poly = host::ToPoly(object);
      poly->ResizeObject(0, 0);
      host::SendNodeMessage(poly, host::MSG_GEOMETRY_CHANGED);
      break;
    }
    case host::Onull:
      break;
    default:
      // The object the import builds under stays whatever it is, and deleting an object would
      // take the protected objects below it along.
      if (top || HoldsProtected(object)) break;
      Delete(object, undo);
      ++deleted;
      break;
  }
}

void cCleaner::RemoveEmptyPolygons(host::Object* object) {
  if (object == nullptr) return;
  std::optional<LinkedNodes> linked;
  RemoveEmptyPolygons(object, linked);
}

void cCleaner::RemoveEmptyPolygons(host::Object* object, std::optional<LinkedNodes>& linked) {
  // What the user protected is left whole, as the clear-out before the build leaves it: an empty
  // polygon object kept there is the user's, not one this update emptied.
  for (host::Object* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
    if (!HasTag(child, ID_UPDATE_TAG)) RemoveEmptyPolygons(child, linked);
  }
  for (host::Object* child = object->GetDown(); child != nullptr;) {
    host::Object* next = child->GetNext();
    if (IsEmptyPolygonObject(child) && !HasTag(child, ID_UPDATE_TAG) && OnlyBareNullsBelow(child, linked)) {
      Delete(child, /*undo=*/false);
      ++removedPolygons;
    }
    child = next;
  }
}

void cCleaner::RemoveEmpty(host::Object* object, bool onlyTagged, bool polygons, bool undo) {
  if (object == nullptr) return;
  RemoveEmpty(object, onlyTagged, polygons, undo, CollectLinks(object));
}

void cCleaner::RemoveEmpty(host::Object* object, bool onlyTagged, bool polygons, bool undo,
                           const LinkedNodes& linked) {
  if (object == nullptr) return;
  for (host::Object* child = object->GetDown(); child != nullptr;) {
    host::Object* next = child->GetNext();  // the child may be removed
    RemoveEmpty(child, onlyTagged, polygons, undo, linked);
    child = next;
  }
  if (object->GetDown() != nullptr) return;

  // A tag names it. The set may name nodes freed during this walk (the tags of a removed null);
  // it is only asked about objects that were in the tree before the walk, so a freed address
  // never matches one of them.
  const bool inUse = linked.contains(object);
  if (object->GetType() == host::Onull) {
    if (inUse || (onlyTagged && !HasTag(object, ID_NEWNULL_TAG))) return;
    Delete(object, undo);
    ++removedNulls;
  } else if (object->GetType() == host::Opolygon) {
    if (polygons && !inUse && IsEmptyPolygonObject(object)) {
      Delete(object, undo);
      ++removedPolygons;
    } else {
      ++polygonsSeen;
    }
  }
}

void cCleaner::StripNewNullTags(host::Object* object) {
  if (object == nullptr) return;
  for (host::Object* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
    StripNewNullTags(child);
  }
  if (HasTag(object, ID_NEWNULL_TAG)) object->KillTag(ID_NEWNULL_TAG);
}

bool cCommandCleaner::Run(host::Document* doc) {
  if (doc == nullptr) return false;
  host::StopBackgroundThreads(/*editor=*/true, /*render=*/true, /*other=*/true);

  host::AtomArray* selection = host::AtomArray::Alloc();
  if (selection == nullptr) return false;
  // Only the top-most selected objects: none lies below another, so removing the subtree of one
  // never frees a later entry of the list.
  doc->GetActiveObjects(*selection, host::GETACTIVEOBJECTFLAGS::NONE);

  const host::Int32 count = selection->GetCount();
  if (count > 0) {
    host::SetMousePointer(host::MOUSE_BUSY);
    host::StartUndo(doc);
    cCleaner cleaner;
    cleaner.document = doc;
    // Collected once for the document: the tags of objects outside the selection count too.
    const cCleaner::LinkedNodes linked = cCleaner::CollectLinks(doc);
    for (host::Int32 i = 0; i < count; ++i) {
      // The list does not own its objects: each entry is read once, before it may be freed.
      auto* selected = static_cast<host::Object*>(selection->GetIndex(i));
      cleaner.RemoveEmpty(selected, /*onlyTagged=*/false, /*polygons=*/true, /*undo=*/true, linked);
    }
    if (cleaner.removedNulls > 0 || cleaner.removedPolygons > 0) {
      host::SendNodeMessage(doc, host::MSG_UPDATE);
      host::EventAdd();
    }
    host::SetMousePointer(host::MOUSE_NORMAL);
    ConsoleBlock(host::String("Removed empty Null Objects:   ") + host::String::FromInt(cleaner.removedNulls));
    host::EndUndo(doc);
  }
  host::AtomArray::Free(selection);
  return true;
}

host::Int32 cCommandCleaner::MenuState(host::Document* doc) { return SelectionMenuState(doc); }

bool RegisterCleaner() {
  constexpr CommandRow row{ID_CLEANER, RES_STRING(IDS_CLEANERNAME), RES_STRING(IDS_CLEANERSTATUS), "Kelvo_delnull.tif"};
  return RegisterCommandRow<cCommandCleaner>(row);
}
