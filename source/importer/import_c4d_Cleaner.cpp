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

}  // namespace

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
  for (host::Object* child = object->GetDown(); child != nullptr; child = child->GetNext()) {
    RemoveEmptyPolygons(child);
  }
  for (host::Object* child = object->GetDown(); child != nullptr;) {
    host::Object* next = child->GetNext();
    // One that holds children is kept: removing it would take them along.
    if (IsEmptyPolygonObject(child) && child->GetDown() == nullptr) {
      Delete(child, /*undo=*/false);
      ++removedPolygons;
    }
    child = next;
  }
}

void cCleaner::RemoveEmpty(host::Object* object, bool onlyTagged, bool polygons, bool undo) {
  if (object == nullptr) return;
  for (host::Object* child = object->GetDown(); child != nullptr;) {
    host::Object* next = child->GetNext();  // the child may be removed
    RemoveEmpty(child, onlyTagged, polygons, undo);
    child = next;
  }
  if (object->GetDown() != nullptr) return;

  if (object->GetType() == host::Onull) {
    if (onlyTagged && !HasTag(object, ID_NEWNULL_TAG)) return;
    Delete(object, undo);
    ++removedNulls;
  } else if (object->GetType() == host::Opolygon) {
    if (polygons && IsEmptyPolygonObject(object)) {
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
    for (host::Int32 i = 0; i < count; ++i) {
      // The list does not own its objects: each entry is read once, before it may be freed.
      auto* selected = static_cast<host::Object*>(selection->GetIndex(i));
      cleaner.RemoveEmpty(selected, /*onlyTagged=*/false, /*polygons=*/true, /*undo=*/true);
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
