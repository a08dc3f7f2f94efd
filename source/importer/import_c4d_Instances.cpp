// The instances pass of cHierarchy: library parts that the user chose in the instance dialog,
// built either as one copy per placement (kind 1) or as one hidden source plus one host instance
// object per placement (kind 2). The objects pass has left every member element out.
//
// The pass is linear in the number of placed parts: each member is visited once, a source is
// built once per group, and an instance object costs one allocation and its placement; the nulls
// and instance objects found again by name come from the scene service's index, not from a walk
// over their siblings.
#include "import_c4d_Attrib.h"
#include "import_c4d_Hierarchy.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Light.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Polygon.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

namespace {

constexpr host::Int32 kCopies = 1;
constexpr host::Int32 kInstances = 2;
constexpr const char* kCountSeparator = "=====================================";
constexpr const char* kObjectSeparator = "-------------------------------------------------------";

}  // namespace

host::Int32 cHierarchy::CreateInstances() {
  if (polygons == nullptr || polygons->data == nullptr || polygons->optimizer == nullptr) return IDS_ERR_MEMORY;
  host::StatusSetText(host::GetResString(IDS_STATUS_INSTANCES));
  ConsolePrint("%s", kCountSeparator);
  ConsolePrint("Object number: %d | Instance number %d", static_cast<int>(memory->objectGroupCount),
               static_cast<int>(memory->instanceGroupCount));
  ConsolePrint("%s", kCountSeparator);

  // One group null (sorted by the Sorter, its children in any order) named by a resource.
  const auto makeGroup = [&](host::Int32 nameId, host::Object*& group) -> host::Int32 {
    const host::String name = host::GetResString(nameId);
    if (name.IsEmpty()) return IDS_ERR_MISSINGTEXT;
    group = attrib->CreateNull(name, settings->importRoot);
    if (group == nullptr) return IDS_ERR_GROUPNULL;
    return attrib->AddSortTag(group, /*value=*/false);
  };
  host::Object* objects = nullptr;
  host::Object* instances = nullptr;
  host::Object* sources = nullptr;
  if (memory->objectGroupCount != 0) {
    if (const host::Int32 code = makeGroup(IDS_NAME_OBJECTS, objects); code != 0) return code;
  }
  if (memory->instanceGroupCount != 0) {
    if (const host::Int32 code = makeGroup(IDS_NAME_INSTANCES, instances); code != 0) return code;
    if (const host::Int32 code = makeGroup(IDS_NAME_SOURCES, sources); code != 0) return code;
    attrib->HideObject(sources, /*editor=*/true, /*render=*/true);
  }

  // The groups that the index tables filled; their members are the elements placed.
  const host::Int32 groupCount = memory->groups != nullptr ? memory->groupCount : 0;
  for (host::Int32 g = 0; g < groupCount; ++g) {
    const AcInstGroup& group = memory->groups[g];
    host::Int32 code = 0;
    if (group.kind == kCopies && objects != nullptr) {
      for (host::Int32 k = group.elementCount - 1; k >= 0 && code == 0; --k) {
        code = CreateLibraryObject(objects, g, k, /*base=*/false);
      }
    } else if (group.kind == kInstances && sources != nullptr) {
      code = CreateInstance(sources, instances, g);
    }
    if (code != 0) return code;
  }
  // Both of the host's resets, as the reader ends its stages.
  host::StatusClear();
  host::StatusNetClear();
  return 0;
}

host::Int32 cHierarchy::CreateInstance(host::Object* sources, host::Object* instances, host::Int32 g) {
  const AcInstGroup& group = memory->groups[g];
  // A group without members places nothing and has nothing to build a source from.
  if (group.elementCount <= 0 || group.elements == nullptr) return 0;
  // The source first, also where the user protected the instances: the update's clear-out emptied
  // the source, and the kept instances would show nothing.
  if (const host::Int32 code = CreateLibraryObject(sources, g, 0, /*base=*/true); code != 0) return code;
  if (attrib->IsUpdateProtected(instances)) return 0;
  host::Object* source = attrib->FindChildNull(group.partName, sources);
  if (source == nullptr) return IDS_ERR_INSTANCESOURCE;
  host::Object* partNull = attrib->CreateNull(group.partName, instances);
  if (partNull == nullptr) return IDS_ERR_GROUPNULL;
  // The kept instances stay as they are (the root's move is undone for them before the build).
  if (attrib->HasUpdateTag(partNull)) return 0;
  ConsolePrint("%s", kObjectSeparator);
  for (host::Int32 k = group.elementCount - 1; k >= 0; --k) {
    const host::Int32 e = group.elements[k];
    if (e < 0 || e >= loader->elementRead) continue;
    const host::String name = group.partName + settings->nameJoiner + host::String::FromInt(k);
    host::Object* instance = attrib->CreateObject(name, partNull, host::Oinstance, /*addNewNullTag=*/false);
    if (instance == nullptr) return IDS_ERR_INSTANCEOBJECT;
    if (attrib->HasUpdateTag(instance)) continue;
    instance->GetDataInstance()->SetLink(host::INSTANCEOBJECT_LINK, source);
    host::SendNodeMessage(instance, host::MSG_UPDATE);
    ConsolePrintString(host::String("Create Instace: ") + name);
    PlaceElementObject(instance, e, /*base=*/true);
    if (settings->groupByLayer) {
      const host::String layerName = LayerName(loader->elements[e].layerIndex);
      if (!layerName.IsEmpty()) {
        if (const host::Int32 code = attrib->AssignLayer(instance, layerName); code != 0) return code;
      }
    }
  }
  return 0;
}

host::Int32 cHierarchy::CreateLibraryObject(host::Object* parent, host::Int32 g, host::Int32 k, bool base) {
  if (attrib->IsUpdateProtected(parent)) return 0;
  const AcInstGroup& group = memory->groups[g];
  if (k < 0 || k >= group.elementCount || group.elements == nullptr) return 0;
  const host::Int32 e = group.elements[k];
  if (e < 0 || e >= loader->elementRead) return 0;
  const AcElement& element = loader->elements[e];
  const host::String name = base ? group.partName : group.partName + settings->nameJoiner + host::String::FromInt(k);
  ConsolePrint("%s", kObjectSeparator);
  ConsolePrintString(host::String("Create Object: ") + name + "  Isbase: " + host::String::FromInt(base ? 1 : 0) +
                     "  Element index " + host::String::FromInt(e));

  host::Object* partNull = attrib->CreateNull(element.partName, parent);
  if (partNull == nullptr) return IDS_ERR_GROUPNULL;
  if (attrib->HasUpdateTag(partNull)) return 0;
  host::Int32 code = memory->AllocPolygonList(element.polygonCount);
  if (code != 0) return code;
  AppendElement(e, -1);
  if (memory->polygonList.count == 0 && !light->BuildsLightsOf(e)) {
    memory->FreePolygonList();
    return base && group.update ? attrib->AddUpdateTag(partNull) : 0;
  }
  const host::String layerName = settings->groupByLayer ? LayerName(element.layerIndex) : host::String();
  host::Object* holder = partNull;
  if (!settings->singleObject && !base) {
    // A copy split per shader: its null carries the placement and the element's lights.
    host::Object* copyNull = attrib->CreateNull(name, partNull);
    if (copyNull == nullptr) code = IDS_ERR_GROUPNULL;
    if (code == 0 && attrib->HasUpdateTag(copyNull)) {
      memory->FreePolygonList();
      return 0;
    }
    if (code == 0) {
      PlaceElementObject(copyNull, e, /*base=*/false);
      code = light->CreateElementLights(copyNull, e, /*base=*/false, name);
    }
    holder = copyNull;
  } else if (!settings->singleObject) {
    // A source split per shader: the lights of its member go into its null, in the member's own
    // frame as its polygon objects, so that every instance shows them. The lights pass leaves the
    // lights of an instanced part to this one: without it they were in no object at all.
    code = light->CreateElementLights(partNull, e, /*base=*/true, name);
  }
  if (code == 0) {
    code = CreatePolygonObjects(name, layerName, holder, element.cornerCount, element.polygonCount, e, -1, base);
  }
  memory->FreePolygonList();
  // A source that later updates keep is marked once it is built: the lights refuse a parent
  // that carries the mark, and the source would be left without its part's lights.
  if (code == 0 && base && group.update) code = attrib->AddUpdateTag(partNull);
  return code;
}

void cHierarchy::PlaceElementObject(host::Object* object, host::Int32 element, bool base) {
  // The polygon builder places a single-object copy the same way; one placement for both.
  if (polygons != nullptr) polygons->PlaceObject(object, element, base);
}
