#include "import_c4d_Hierarchy.h"

#include "import_c4d_Attrib.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Polygon.h"
#include "import_c4d_Settings.h"

namespace {
constexpr host::Int32 kMaterial = 0, kStory = 1, kClass = 2, kLayer = 3, kElement = 4;
}  // namespace

cHierarchy::cHierarchy(cLoader* sceneLoader, cSettings* importSettings, cAttrib* sceneAttrib, cMemory* indexTables,
                       cPolygonStats* importStats, cLight* lightBuilder)
    : loader(sceneLoader),
      memory(indexTables),
      attrib(sceneAttrib),
      settings(importSettings),
      stats(importStats),
      light(lightBuilder) {
  polygons = host::NewObj<cPolygon>(sceneLoader, importSettings, sceneAttrib, indexTables, importStats, lightBuilder);
}

cHierarchy::~cHierarchy() { host::DeleteObj(polygons); }

host::Int32 cHierarchy::CreateObjects() {
  // Without its polygon builder (or with a builder that lacks its own members) nothing can be built.
  if (polygons == nullptr || polygons->data == nullptr || polygons->optimizer == nullptr) {
    return IDS_ERR_MEMORY;
  }
  host::Object* root = settings->importRoot;
  if (settings->originMoved && root != nullptr) {
    const host::Vector p = root->GetRelPos();
    const host::Vector& o = settings->origin;
    const host::Vector& q = settings->previousOrigin;
    root->SetRelPos(host::Vector{p.x + (o.x - q.x), p.y + (o.y - q.y), p.z + (o.z - q.z)});
  }
  if (settings->groupByMaterial) return GroupByMaterial(root);
  return NextLevel(kMaterial, root, /*makeGroupNulls=*/false, host::String(), -1, -1);
}

host::Int32 cHierarchy::Optimize(host::Object* root, host::Int32 total) {
  if (polygons == nullptr) return IDS_ERR_MEMORY;
  return polygons->Optimize(root, total);
}

host::String cHierarchy::JoinName(const host::String& prefix, const host::String& name) const {
  if (prefix.IsEmpty()) return name;
  return prefix + settings->nameJoiner + name;
}

bool cHierarchy::IsLeaf(host::Int32 level) const {
  const bool later[] = {settings->groupByStory, settings->groupByClass, settings->groupByLayer,
                        settings->groupByElement};
  for (host::Int32 l = level; l < kElement; ++l) {
    if (later[l]) return false;
  }
  return true;
}

host::Int32 cHierarchy::NextLevel(host::Int32 level, host::Object* parent, bool makeGroupNulls,
                                  const host::String& prefix, host::Int32 story, host::Int32 cls) {
  if (level < kStory && settings->groupByStory) return GroupByStory(parent, makeGroupNulls);
  if (level < kClass && settings->groupByClass) return GroupByClass(parent, makeGroupNulls, prefix, story);
  if (level < kLayer && settings->groupByLayer) return GroupByLayer(parent, makeGroupNulls, prefix, story, cls);
  if (level < kElement && settings->groupByElement) {
    return GroupByElement(parent, makeGroupNulls, prefix, story, cls, -1);
  }
  return level == kMaterial ? GroupAll() : 0;
}

// ---------------------------------------------------------------- collecting

void cHierarchy::Append(host::Int32 polygon) {
  cPolygonList& list = memory->polygonList;
  // The list is sized for the group; the group's counts bound what can be appended.
  if (list.items != nullptr && list.count < list.capacity) list.items[list.count++] = polygon;
}

void cHierarchy::AppendElement(host::Int32 element, host::Int32 shader) {
  const host::Int32* owned = memory->elementPolygons != nullptr ? memory->elementPolygons[element].get() : nullptr;
  if (owned == nullptr) return;
  const host::Int32 count = loader->elements[element].polygonCount;
  for (host::Int32 i = 0; i < count; ++i) {
    if (shader < 0 || loader->polygons[owned[i]].shaderIndex == shader) Append(owned[i]);
  }
}

bool cHierarchy::ElementMatches(host::Int32 element, host::Int32 story, host::Int32 cls, host::Int32 layer) const {
  const AcElement& e = loader->elements[element];
  if (e.instanceGroup != -1) return false;
  if (story != -1 && e.storyIndex != story) return false;
  if (cls != -1 && e.classIndex != cls) return false;
  return layer == -1 || e.layerIndex == layer;
}

void cHierarchy::CollectElements(host::Int32 story, host::Int32 cls, host::Int32 layer, host::Int32 shader) {
  for (host::Int32 e = 0; e < loader->elementRead; ++e) {
    if (ElementMatches(e, story, cls, layer)) AppendElement(e, shader);
  }
}

host::Int32 cHierarchy::BuildLeaf(const ElementFilter& filter, host::Int32 polygonCount, host::Int32 cornerCount,
                                  const host::String& name, const host::String& layerName,
                                  const std::function<host::Object*()>& holder) {
  host::Int32 result = memory->AllocPolygonList(polygonCount);
  if (result != 0) return result;
  CollectElements(filter.story, filter.cls, filter.layer, filter.shader);
  if (memory->polygonList.count > 0) {
    host::Object* parent = holder();
    result = parent == nullptr ? IDS_ERR_GROUPNULL
                               : CreatePolygonObjects(name, layerName, parent, cornerCount, polygonCount, -1,
                                                      filter.shader, /*base=*/false);
  }
  memory->FreePolygonList();
  return result;
}

host::Int32 cHierarchy::ShaderCountIn(const cInt32Lists& table, host::Int32 rows, host::Int32 row,
                                      host::Int32 shader) const {
  if (table == nullptr || row < 0 || row >= rows || table[row] == nullptr) return 0;
  return table[row][shader];
}

host::String cHierarchy::LayerName(host::Int32 layer) const {
  return layer >= 0 && layer < loader->layerRead ? loader->layers[layer].name : host::String();
}

// ---------------------------------------------------------------- material level

host::Int32 cHierarchy::GroupByMaterial(host::Object* root) {
  if (attrib->IsUpdateProtected(root)) return 0;
  if (!settings->importMaterials) {
    const host::Int32 result = NextLevel(kMaterial, root, /*makeGroupNulls=*/true, host::String(), -1, -1);
    memory->FreePolygonList();
    return result;
  }
  for (host::Int32 s = 0; s < loader->shaderRead; ++s) {
    const AcShader& shader = loader->shaders[s];
    if (shader.polygonCount == 0) continue;
    host::Object* null = attrib->CreateNull(shader.name, root);
    if (null == nullptr) return IDS_ERR_GROUPNULL;
    host::Int32 result = 0;
    if (settings->materialPlacement == MaterialPlacement::kOnMaterialGroups && settings->assignMaterials &&
        null->GetTag(ID_NEWNULL_TAG) != nullptr) {
      result = attrib->AssignMaterial(null, s);
      if (result != 0) return result;
    }
    if (settings->groupByStory) {
      result = GroupByStoryInMaterial(null, s);
    } else if (settings->groupByClass) {
      result = GroupByClassInMaterial(null, host::String(), s, -1);
    } else if (settings->groupByLayer) {
      result = GroupByLayerInMaterial(null, host::String(), s, -1, -1);
    } else if (settings->groupByElement) {
      result = GroupByElementInMaterial(null, host::String(), s, -1, -1, -1);
    } else {
      result = memory->AllocPolygonList(shader.polygonCount);
      if (result != 0) return result;
      const host::Int32* listed = memory->shaderPolygons != nullptr ? memory->shaderPolygons[s].get() : nullptr;
      for (host::Int32 i = 0; listed != nullptr && i < shader.polygonCount; ++i) {
        const host::Int32 p = listed[i];
        if (settings->instances && loader->elements[loader->polygons[p].elementIndex].instanceGroup != -1) continue;
        Append(p);
      }
      result = CreatePolygonObjects(host::String(), host::String(), null, shader.cornerCount, shader.polygonCount,
                                    -1, s, /*base=*/false);
      memory->FreePolygonList();
    }
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cHierarchy::GroupAll() {
  host::Int32 result = memory->AllocPolygonList(loader->polygonStored);
  if (result != 0) return result;
  if (!settings->instances) {
    for (host::Int32 p = 0; p < loader->polygonStored; ++p) Append(p);
  } else {
    CollectElements(-1, -1, -1, -1);
  }
  result = CreatePolygonObjects(host::String(), host::String(), settings->importRoot, loader->cornerTotal,
                                loader->polygonStored, -1, -1, /*base=*/false);
  memory->FreePolygonList();
  return result;
}

// ---------------------------------------------------------------- levels outside a material

host::Int32 cHierarchy::GroupByStory(host::Object* parent, bool makeGroupNulls) {
  const bool leaf = IsLeaf(kStory);
  for (host::Int32 g = 0; g < loader->storyRead; ++g) {
    const AcStory& story = loader->stories[g];
    if (story.polygonCount == 0) continue;
    host::Int32 result = 0;
    if (leaf) {
      result = BuildLeaf({g, -1, -1, -1}, story.polygonCount, story.cornerCount, story.name, host::String(),
                         [&] { return parent; });
    } else {
      host::Object* below = parent;
      if (makeGroupNulls && (below = attrib->CreateNull(story.name, parent)) == nullptr) return IDS_ERR_GROUPNULL;
      result = NextLevel(kStory, below, makeGroupNulls, story.name, g, -1);
    }
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cHierarchy::GroupByClass(host::Object* parent, bool makeGroupNulls, const host::String& prefix,
                                     host::Int32 story) {
  const bool leaf = IsLeaf(kClass);
  for (host::Int32 g = 0; g < loader->classRead; ++g) {
    const AcClass& cls = loader->classes[g];
    if (cls.polygonCount == 0) continue;
    const host::String joined = JoinName(prefix, cls.name);
    host::Int32 result = 0;
    if (leaf) {
      result = BuildLeaf({story, g, -1, -1}, cls.polygonCount, cls.cornerCount, joined, host::String(),
                         [&] { return parent; });
    } else {
      host::Object* below = parent;
      if (makeGroupNulls && (below = attrib->CreateNull(cls.name, parent)) == nullptr) return IDS_ERR_GROUPNULL;
      result = NextLevel(kClass, below, makeGroupNulls, joined, story, g);
    }
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cHierarchy::GroupByLayer(host::Object* parent, bool makeGroupNulls, const host::String& prefix,
                                     host::Int32 story, host::Int32 cls) {
  const bool leaf = IsLeaf(kLayer);
  for (host::Int32 g = 0; g < loader->layerRead; ++g) {
    const AcLayer& layer = loader->layers[g];
    if (layer.polygonCount == 0) continue;
    const host::String joined = JoinName(prefix, layer.name);
    host::Int32 result = 0;
    if (leaf) {
      result = BuildLeaf({story, cls, g, -1}, layer.polygonCount, layer.cornerCount, joined, layer.name,
                         [&] { return parent; });
    } else {
      result = GroupByElement(parent, makeGroupNulls, joined, story, cls, g);
    }
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cHierarchy::GroupByElement(host::Object* parent, bool /*makeGroupNulls*/, const host::String& prefix,
                                       host::Int32 story, host::Int32 cls, host::Int32 layer) {
  const host::String layerName = LayerName(layer);
  for (host::Int32 e = 0; e < loader->elementRead; ++e) {
    const AcElement& element = loader->elements[e];
    if (element.polygonCount == 0 || !ElementMatches(e, story, cls, layer)) continue;
    host::Int32 result = memory->AllocPolygonList(element.polygonCount);
    if (result != 0) return result;
    AppendElement(e, -1);
    if (memory->polygonList.count > 0) {
      result = CreatePolygonObjects(JoinName(prefix, element.name), layerName, parent, element.cornerCount,
                                    element.polygonCount, -1, -1, /*base=*/false);
    }
    memory->FreePolygonList();
    if (result != 0) return result;
  }
  return 0;
}

// ---------------------------------------------------------------- levels inside a material

host::Int32 cHierarchy::GroupByStoryInMaterial(host::Object* materialNull, host::Int32 shader) {
  if (attrib->IsUpdateProtected(materialNull)) return 0;
  const bool leaf = IsLeaf(kStory);
  const host::String& shaderName = loader->shaders[shader].name;
  for (host::Int32 g = 0; g < loader->storyRead; ++g) {
    if (ShaderCountIn(memory->storyShaderCounts, loader->storyRead, g, shader) == 0) continue;
    const AcStory& story = loader->stories[g];
    host::Int32 result = 0;
    if (leaf) {
      result = BuildLeaf({g, -1, -1, shader}, story.polygonCount, story.cornerCount, JoinName(story.name, shaderName),
                         host::String(), [&] { return attrib->CreateNull(story.name, materialNull); });
    } else {
      host::Object* storyNull = attrib->CreateNull(story.name, materialNull);
      if (storyNull == nullptr) return IDS_ERR_GROUPNULL;
      if (settings->groupByClass) {
        result = GroupByClassInMaterial(storyNull, story.name, shader, g);
      } else if (settings->groupByLayer) {
        result = GroupByLayerInMaterial(storyNull, story.name, shader, g, -1);
      } else {
        result = GroupByElementInMaterial(storyNull, story.name, shader, g, -1, -1);
      }
    }
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cHierarchy::GroupByClassInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                               host::Int32 story) {
  if (attrib->IsUpdateProtected(parent)) return 0;
  const bool leaf = IsLeaf(kClass);
  const host::String& shaderName = loader->shaders[shader].name;
  for (host::Int32 g = 0; g < loader->classRead; ++g) {
    if (ShaderCountIn(memory->classShaderCounts, loader->classRead, g, shader) == 0) continue;
    const AcClass& cls = loader->classes[g];
    const host::String joined = JoinName(prefix, cls.name);
    host::Int32 result = 0;
    if (leaf) {
      result = BuildLeaf({story, g, -1, shader}, cls.polygonCount, cls.cornerCount, JoinName(joined, shaderName),
                         host::String(), [&] { return attrib->CreateNull(cls.name, parent); });
    } else {
      host::Object* classNull = attrib->CreateNull(cls.name, parent);
      if (classNull == nullptr) return IDS_ERR_GROUPNULL;
      result = settings->groupByLayer ? GroupByLayerInMaterial(classNull, joined, shader, story, g)
                                      : GroupByElementInMaterial(classNull, joined, shader, story, g, -1);
    }
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cHierarchy::GroupByLayerInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                               host::Int32 story, host::Int32 cls) {
  if (attrib->IsUpdateProtected(parent)) return 0;
  const bool leaf = IsLeaf(kLayer);
  const host::String& shaderName = loader->shaders[shader].name;
  for (host::Int32 g = 0; g < loader->layerRead; ++g) {
    const AcLayer& layer = loader->layers[g];
    if (layer.polygonCount == 0) continue;
    const host::String joined = JoinName(prefix, layer.name);
    host::Int32 result = 0;
    if (leaf) {
      result = BuildLeaf({story, cls, g, shader}, layer.polygonCount, layer.cornerCount, JoinName(joined, shaderName),
                         layer.name, [&] { return parent; });
    } else {
      result = GroupByElementInMaterial(parent, joined, shader, story, cls, g);
    }
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cHierarchy::GroupByElementInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                                 host::Int32 story, host::Int32 cls, host::Int32 layer) {
  if (attrib->IsUpdateProtected(parent)) return 0;
  const host::String& shaderName = loader->shaders[shader].name;
  const host::String layerName = LayerName(layer);
  for (host::Int32 e = 0; e < loader->elementRead; ++e) {
    const AcElement& element = loader->elements[e];
    if (element.polygonCount == 0 || !ElementMatches(e, story, cls, layer)) continue;
    host::Int32 result = memory->AllocPolygonList(element.polygonCount);
    if (result != 0) return result;
    AppendElement(e, shader);
    if (memory->polygonList.count > 0) {
      host::Object* elementNull = attrib->CreateNull(element.name, parent);
      if (elementNull == nullptr) {
        result = IDS_ERR_GROUPNULL;
      } else if (!layerName.IsEmpty()) {
        result = attrib->AssignLayer(elementNull, layerName);
      }
      if (result == 0) {
        result = CreatePolygonObjects(JoinName(JoinName(prefix, element.name), shaderName), layerName, elementNull,
                                      element.cornerCount, element.polygonCount, -1, shader, /*base=*/false);
      }
    }
    memory->FreePolygonList();
    if (result != 0) return result;
  }
  return 0;
}

// ---------------------------------------------------------------- objects

host::Int32 cHierarchy::CreatePolygonObjects(const host::String& name, const host::String& layerName,
                                             host::Object* parent, host::Int32 cornerCount, host::Int32 polygonCount,
                                             host::Int32 element, host::Int32 shader, bool base) {
  if (polygons == nullptr) return IDS_ERR_MEMORY;
  if (settings->singleObject || settings->splitByMaterial) {
    return polygons->CreatePolygonObject(name, layerName, parent, cornerCount, polygonCount, shader, element, base);
  }
  for (host::Int32 t = 0; t < loader->shaderRead; ++t) {
    if (loader->shaders[t].polygonCount == 0) continue;
    const host::Int32 result = polygons->CreatePolygonObject(JoinName(name, loader->shaders[t].name), layerName,
                                                             parent, cornerCount, polygonCount, t, element, base);
    if (result != 0) return result;
  }
  return 0;
}
