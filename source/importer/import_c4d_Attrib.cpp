/*
 * Builds and finds the named objects of an import and keeps the scene-side bookkeeping around
 * them. Objects go in as the first child of their parent and are announced to the child index
 * `children_`; the lookups answer from that index and reuse existing objects in update mode or the
 * instance pass. Update protection walks up the parent chain to the nearest marker tag. Layers are
 * listed once per document and cached by name. Marker tags are added at most once per object.
 */
#include "import_c4d_Attrib.h"

#include "host/plugin.h"
#include "host/undo.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "import_c4d_Tag_NoSort.h"

namespace {

// A new first tag of the type; nullptr when it cannot be made.
host::Tag* AddFirstTag(host::Object* object, host::Int32 type) { return object->MakeTag(type, nullptr); }

}  // namespace

// The grass tag counts as available only when a plugin is registered under Tgrass and that plugin
// is a tag; the material exchange is made here and freed in the destructor.
cAttrib::cAttrib(cLoader* sceneLoader, cSettings* importSettings) : loader(sceneLoader), settings(importSettings) {
  const host::PluginRecord* grass = host::FindPlugin(host::Tgrass);
  grassTagAvailable = grass != nullptr && grass->type == host::PLUGINTYPE::TAG;
  materials.Make(sceneLoader, importSettings);
}

cAttrib::~cAttrib() {
  // `materials` is tested first because a failed allocation leaves nothing to free.
  if (materials) materials->Free();
}

host::Object* cAttrib::FindChildNull(const host::String& name, host::Object* parent) {
  return children_.Find(settings->document, parent, host::Onull, name);
}

host::Object* cAttrib::FindEmptyPolygonObject(const host::String& name, host::Object* parent) {
  return children_.FindEmptyPolygon(settings->document, parent, name);
}

host::Object* cAttrib::TakeProtectedObject(host::Int32 type, const host::String& name, host::Object* parent) {
  // Outside update mode nothing is ever taken, so a fresh import builds every object itself.
  if (settings->importMode != ImportMode::kUpdate) return nullptr;
  return children_.TakeProtected(settings->document, parent, type, name);
}

// Records the object as its parent's first child in the index, so the next lookup by name sees it
// without a rescan.
void cAttrib::PolygonObjectInserted(host::Object* object) { children_.InsertedFirst(settings->document, object); }

void cAttrib::ForgetChildren() { children_.Clear(); }

// Names, inserts as the first child and announces a newly allocated object.
host::Object* cAttrib::InsertNew(host::Object* object, const host::String& name, host::Object* parent) {
  object->SetName(name);
  // With a document, a null parent makes the object top-level; without a document it can only go
  // under a parent.
  if (settings->document != nullptr) {
    settings->document->InsertObject(object, parent, nullptr);
  } else if (parent != nullptr) {
    object->InsertUnder(parent);
  }
  // This case arises with no document and no parent: the object is in no tree, so nothing else
  // would ever free it.
  if (object->GetUp() == nullptr && object->GetDocument() == nullptr) {
    // Nowhere to go: an object that no tree owns is freed here rather than lost.
    host::Object::Free(object);
    return nullptr;
  }
  // Announced only after a successful insertion, so the index never holds a freed object.
  children_.InsertedFirst(settings->document, object);
  host::EventAdd();
  return object;
}

host::Object* cAttrib::CreateNull(const host::String& name, host::Object* parent) {
  // In a fresh import outside the instance pass, a sibling null of the same name gets a second
  // null beside it rather than being reused.
  if (settings->importMode == ImportMode::kUpdate || settings->instancePass) {
    if (host::Object* found = FindChildNull(name, parent)) return found;
  }
  return CreateNew(name, parent, host::Onull, /*addNewNullTag=*/true);
}

host::Object* cAttrib::FindOrCreateNull(const host::String& name, host::Object* parent) {
  if (host::Object* found = FindChildNull(name, parent)) return found;
  return CreateNew(name, parent, host::Onull, /*addNewNullTag=*/true);
}

host::Object* cAttrib::CreateObject(const host::String& name, host::Object* parent, host::Int32 type,
                                    bool addNewNullTag) {
  if (settings->importMode == ImportMode::kUpdate) {
    if (host::Object* found = children_.Find(settings->document, parent, type, name)) return found;
  }
  return CreateNew(name, parent, type, addNewNullTag);
}

host::Object* cAttrib::CreateNew(const host::String& name, host::Object* parent, host::Int32 type,
                                 bool addNewNullTag) {
  host::Object* object = host::Object::Alloc(type);
  if (object == nullptr) return nullptr;
  object = InsertNew(object, name, parent);
  if (object == nullptr) return nullptr;
  // The object stays inserted even when its NewNull tag cannot be made; the caller still sees the
  // failure as nullptr.
  if (addNewNullTag && AddFirstTag(object, ID_NEWNULL_TAG) == nullptr) return nullptr;
  return object;
}

host::Object* cAttrib::CreateNullAt(const host::String& name, host::Object* parent, const double position[3]) {
  host::Object* object = nullptr;
  // Outside update mode a new null is always made.
  if (settings->importMode == ImportMode::kUpdate) object = FindChildNull(name, parent);
  // A target the user protected stays where the user put it.
  if (object != nullptr && IsUpdateProtected(object)) return object;
  if (object == nullptr) {
    object = host::Object::Alloc(host::Onull);
    if (object == nullptr) return nullptr;
    object = InsertNew(object, name, parent);
    if (object == nullptr) return nullptr;
  }
  // For example, position (10, 0, 5) with centre (4, 0, 1) and moveToOrigin set ends at (6, 0, 4).
  host::Vector pos{position[0], position[1], position[2]};
  if (settings->moveToOrigin && loader != nullptr) {
    pos.x -= loader->centre.x;
    pos.y -= loader->centre.y;
    pos.z -= loader->centre.z;
  }
  object->SetRelPos(pos);
  return object;
}

bool cAttrib::IsUpdateProtected(host::Object* object) {
  if (settings->importMode != ImportMode::kUpdate || object == nullptr) return false;
  // The nearest marker up the chain decides. An object tagged KELVO is not protected even under a
  // parent with the UpdateTag. An untagged object under such a parent is protected. On one object,
  // KELVO is checked first, so it wins when both tags are present.
  for (host::Object* walk = object; walk != nullptr; walk = walk->GetUp()) {
    if (walk->GetTag(ID_KELVO_TAG) != nullptr) return false;
    if (walk->GetTag(ID_UPDATE_TAG) != nullptr) return true;
  }
  return false;
}

bool cAttrib::HasUpdateTag(host::Object* object) {
  return object != nullptr && object->GetTag(ID_UPDATE_TAG) != nullptr;
}

host::Int32 cAttrib::AssignLayer(host::Object* object, host::String layerName) {
  host::Document* doc = settings->document;
  host::LayerRoot* root = doc != nullptr ? doc->GetLayerObjectRoot() : nullptr;
  if (root == nullptr) return IDS_ERR_LAYERROOT;
  // The cache is rebuilt whenever the document changes, so layers of an earlier document are never
  // handed out.
  if (doc != layersDocument_) {
    // The document's layers are listed once; the first of two with one name is the one found.
    layersByName_.clear();
    layersDocument_ = doc;
    for (host::LayerObject* l = root->GetFirst(); l != nullptr; l = l->GetNext()) {
      // `emplace` keeps the first entry for a name, so the first of two same-named layers is the
      // one used.
      layersByName_.emplace(l->GetName().Utf8(), l);
    }
  }
  const auto known = layersByName_.find(layerName.Utf8());
  host::LayerObject* layer = known != layersByName_.end() ? known->second : nullptr;
  if (layer == nullptr) {
    layer = host::LayerObject::Alloc();
    if (layer == nullptr) return IDS_ERR_LAYER;
    layer->SetName(layerName);
    // A new layer is inserted first under the root, then updated and announced; with undo on, its
    // creation is recorded.
    root->InsertFirst(layer);
    host::SendNodeMessage(layer, host::MSG_UPDATE);
    host::EventAdd();
    if (settings->undo) host::AddUndo(doc, host::UNDOTYPE::NEWOBJ, layer);
  }
  // Caches a newly made layer so the next object with that name finds it; for a found layer the
  // key already exists and nothing changes.
  layersByName_.emplace(layerName.Utf8(), layer);
  if (object != nullptr) object->SetLayerObject(layer);
  return 0;
}

host::Int32 cAttrib::AddSortTag(host::Object* object, bool value) {
  // An existing sort tag keeps its own value; no second tag is added and 0 is returned.
  if (object == nullptr || object->GetTag(ID_SORT_TAG) != nullptr) return 0;
  host::Tag* tag = AddFirstTag(object, ID_SORT_TAG);
  if (tag == nullptr) return IDS_ERR_MEMORY;
  tag->SetParameter(host::DescID(SORTTAG_KEEPCHILDREN), host::Value(value));
  return 0;
}

host::Int32 cAttrib::AddUpdateTag(host::Object* object) {
  if (object == nullptr || object->GetTag(ID_UPDATE_TAG) != nullptr) return 0;
  return AddFirstTag(object, ID_UPDATE_TAG) != nullptr ? 0 : IDS_ERR_MEMORY;
}

void cAttrib::HideObject(host::Object* object, bool editor, bool render) {
  if (object == nullptr) return;
  // Each mode is written only when it is not already off, so an object already hidden is left
  // untouched.
  if (editor && object->GetEditorMode() != host::MODE::OFF) object->SetEditorMode(host::MODE::OFF);
  if (render && object->GetRenderMode() != host::MODE::OFF) object->SetRenderMode(host::MODE::OFF);
}
