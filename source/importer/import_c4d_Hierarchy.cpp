#include "import_c4d_Hierarchy.h"

#include <algorithm>
#include <vector>

#include "import_c4d_Attrib.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Polygon.h"
#include "import_c4d_Settings.h"

namespace {
constexpr host::Int32 kMaterial = 0, kStory = 1, kClass = 2, kLayer = 3, kElement = 4;

// The keys of the grouping order (cMemory::BuildGroupOrder): the levels switched on.
cGroupKeys GroupKeysOf(const cSettings& settings) {
  return {settings.groupByMaterial && settings.importMaterials, settings.groupByStory, settings.groupByClass,
          settings.groupByLayer};
}

// Whether the run is one group of the whole order: every key switched on is given, so that the
// polygons in it stand in element order.
bool WholeGroup(const cGroupKeys& keys, host::Int32 shader, host::Int32 story, host::Int32 cls, host::Int32 layer) {
  return (!keys.shader || shader != -1) && (!keys.story || story != -1) && (!keys.cls || cls != -1) &&
         (!keys.layer || layer != -1);
}

// What FindGroupRun answers when the grouping order cannot answer the question; the caller then
// walks the elements as before.
constexpr host::Int32 kNoRun = -1;

// The run of the grouping order with the given keys (-1: any), the order built first when needed:
// 0, kNoRun, or IDS_ERR_MEMORY when the order cannot be built.
host::Int32 FindGroupRun(cMemory& memory, const cSettings& settings, host::Int32 shader, host::Int32 story,
                         host::Int32 cls, host::Int32 layer, cGroupRun& run) {
  if (memory.loader.polygonStored > 0 && memory.elementPolygons == nullptr) return kNoRun;
  if (memory.BuildGroupOrder(GroupKeysOf(settings)) != 0) return IDS_ERR_MEMORY;
  return memory.GroupRange(shader, story, cls, layer, run) ? 0 : kNoRun;
}

// Whether CollectElements takes the group's polygons from its run of the grouping order, and the
// run: one run holds the group's polygons in element order. Without any key the group is every
// element, which one walk over the elements gives as well.
bool CollectedRun(cMemory& memory, const cSettings& settings, host::Int32 story, host::Int32 cls, host::Int32 layer,
                  host::Int32 shader, cGroupRun& run) {
  const bool anyKey = story != -1 || cls != -1 || layer != -1 || shader != -1;
  return anyKey && WholeGroup(GroupKeysOf(settings), shader, story, cls, layer) &&
         FindGroupRun(memory, settings, shader, story, cls, layer, run) == 0;
}

// Calls visit(value, run) for every value of the key present in the run, in ascending order, until
// a visit answers non-zero; that answer (or 0) is returned. The key must be the next key of the
// order after those that made the run.
template <typename Visit>
host::Int32 ForEachKeyRun(const cMemory& memory, const cGroupRun& within, int key, Visit&& visit) {
  for (host::Int32 from = within.begin; from < within.end;) {
    const host::Int32 to = memory.KeyRunEnd(within, from, key);
    const host::Int32 result = visit(memory.GroupKey(memory.groupOrder[from], key), cGroupRun{from, to});
    if (result != 0) return result;
    from = to;
  }
  return 0;
}

// Visits the key's values as the grouping order gives them when FindGroupRun found the run
// (found 0), else as the caller's walk gives them; an order that could not be built answers
// IDS_ERR_MEMORY. The walk calls visit itself and answers as ForEachKeyRun does.
template <typename Visit, typename Walk>
host::Int32 VisitFoundOrWalk(const cMemory& memory, host::Int32 found, const cGroupRun& within, int key,
                             Visit&& visit, Walk&& walk) {
  if (found == IDS_ERR_MEMORY) return found;
  if (found == 0) {
    return ForEachKeyRun(memory, within, key, [&](host::Int32 g, const cGroupRun&) { return visit(g); });
  }
  return walk();
}

// Calls visit(g) for every g of the values, in their order, until a visit answers non-zero; that
// answer (or 0) is returned.
template <typename Visit>
host::Int32 VisitEach(const std::vector<host::Int32>& values, Visit&& visit) {
  for (const host::Int32 g : values) {
    const host::Int32 result = visit(g);
    if (result != 0) return result;
  }
  return 0;
}

// The same for every g from 0 below count.
template <typename Visit>
host::Int32 VisitEach(host::Int32 count, Visit&& visit) {
  for (host::Int32 g = 0; g < count; ++g) {
    const host::Int32 result = visit(g);
    if (result != 0) return result;
  }
  return 0;
}

// Calls visit(row) for every story or class that holds polygons of the shader, in ascending
// order, until a visit answers non-zero; that answer (or 0) is returned. The rows without any are
// those a walk over every row would pass by.
template <typename Visit>
host::Int32 VisitRows(const cShaderRowCounts& counts, host::Int32 shader, Visit&& visit) {
  const host::Int32* end = counts.RowsEnd(shader);
  for (const host::Int32* row = counts.RowsBegin(shader); row != end; ++row) {
    const host::Int32 result = visit(*row);
    if (result != 0) return result;
  }
  return 0;
}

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
    const host::Vector& d = settings->originDelta;
    root->SetRelPos(host::Vector{p.x + d.x, p.y + d.y, p.z + d.z});
    settings->originShifted = true;
    KeepProtectedInPlace(root->GetDown());
  }
  if (settings->groupByMaterial) return GroupByMaterial(root);
  return NextLevel(kMaterial, root, /*makeGroupNulls=*/false, host::String(), -1, -1);
}

void cHierarchy::KeepProtectedInPlace(host::Object* first) {
  const host::Vector& d = settings->originDelta;
  for (host::Object* o = first; o != nullptr; o = o->GetNext()) {
    if (attrib->HasUpdateTag(o)) {
      // Kept whole, with all below it: it moves back once, and so does the null that a kept light
      // or camera aims at (a sibling of its own, which the build leaves alone with it).
      const host::Vector p = o->GetRelPos();
      o->SetRelPos(host::Vector{p.x - d.x, p.y - d.y, p.z - d.z});
      const host::Tag* aim = o->GetTag(host::Ttargetexpression);
      host::Node* aimed = aim != nullptr ? aim->GetData().GetLink(host::TARGETTAG_LINK) : nullptr;
      auto* target = dynamic_cast<host::Object*>(aimed);
      if (target != nullptr && target->GetUp() == o->GetUp() && !attrib->HasUpdateTag(target)) {
        const host::Vector t = target->GetRelPos();
        target->SetRelPos(host::Vector{t.x - d.x, t.y - d.y, t.z - d.z});
      }
      continue;
    }
    // The import's groups stand at the root's own place; an object placed elsewhere (a copy, a
    // light, a camera) is placed again by this build, and what is kept below it goes with it.
    const host::Vector p = o->GetRelPos(), r = o->GetRelRot(), s = o->GetRelScale();
    const bool unplaced = p.x == 0.0 && p.y == 0.0 && p.z == 0.0 && r.x == 0.0 && r.y == 0.0 && r.z == 0.0 &&
                          s.x == 1.0 && s.y == 1.0 && s.z == 1.0;
    if (unplaced) KeepProtectedInPlace(o->GetDown());
  }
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
  cGroupRun run;
  if (CollectedRun(*memory, *settings, story, cls, layer, shader, run)) {
    // A polygon's element is asked for once its polygon, asked for twice as far ahead, has come: a
    // run of one material given polygon by polygon holds a few polygons of each element, so that
    // nearly every element would otherwise be a wait of its own.
    for (host::Int32 i = run.begin; i < run.end; ++i) {
      if (i + 2 * kGatherAhead < run.end) {
        __builtin_prefetch(&loader->polygons[memory->groupOrder[i + 2 * kGatherAhead]]);
      }
      if (i + kGatherAhead < run.end) {
        __builtin_prefetch(&loader->elements[loader->polygons[memory->groupOrder[i + kGatherAhead]].elementIndex]);
      }
      const host::Int32 p = memory->groupOrder[i];
      if (loader->elements[loader->polygons[p].elementIndex].instanceGroup == -1) Append(p);
    }
    return;
  }
  for (host::Int32 e = 0; e < loader->elementRead; ++e) {
    if (ElementMatches(e, story, cls, layer)) AppendElement(e, shader);
  }
}

host::Int32 cHierarchy::BuildLeaf(const ElementFilter& filter, host::Int32 polygonCount, host::Int32 cornerCount,
                                  const host::String& name, const host::String& layerName,
                                  const std::function<host::Object*()>& holder) {
  // The grouping order comes before the work list, so that its failure leaves nothing behind.
  cGroupRun whole;
  if (FindGroupRun(*memory, *settings, -1, -1, -1, -1, whole) == IDS_ERR_MEMORY) return IDS_ERR_MEMORY;
  // Taken from a run, the work list never holds more than the run: a group of one shader within a
  // large story, class or layer gets a list of its own size, which takes the same polygons as one
  // of the larger level's size would (at least one place, so that a list is still allocated).
  host::Int32 room = polygonCount;
  cGroupRun run;
  if (room > 0 && CollectedRun(*memory, *settings, filter.story, filter.cls, filter.layer, filter.shader, run)) {
    room = std::min(room, std::max<host::Int32>(run.end - run.begin, 1));
  }
  host::Int32 result = memory->AllocPolygonList(room);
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
    // A group that an earlier import made without its material (that import put the materials
    // on the objects) gets it too; one that has its texture tag keeps it, and one the user
    // protected stays as it is.
    if (settings->materialPlacement == MaterialPlacement::kOnMaterialGroups && settings->assignMaterials &&
        (null->GetTag(ID_NEWNULL_TAG) != nullptr || !attrib->HasUpdateTag(null))) {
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
  const auto visit = [&](host::Int32 g) -> host::Int32 {
    const AcClass& cls = loader->classes[g];
    if (cls.polygonCount == 0) return 0;
    const host::String joined = JoinName(prefix, cls.name);
    if (leaf) {
      return BuildLeaf({story, g, -1, -1}, cls.polygonCount, cls.cornerCount, joined, host::String(),
                       [&] { return parent; });
    }
    host::Object* below = parent;
    if (makeGroupNulls && (below = attrib->CreateNull(cls.name, parent)) == nullptr) return IDS_ERR_GROUPNULL;
    return NextLevel(kClass, below, makeGroupNulls, joined, story, g);
  };
  // Without group nulls only the classes of the story's polygons can make anything.
  cGroupRun within;
  const host::Int32 found =
      leaf || !makeGroupNulls ? FindGroupRun(*memory, *settings, -1, story, -1, -1, within) : kNoRun;
  // A class without polygons makes nothing: only the classes that hold any are visited, where a
  // walk over every class for each story cost their product however few classes held polygons.
  return VisitFoundOrWalk(*memory, found, within, kGroupClass, visit,
                          [&] { return VisitEach(FilledClasses(), visit); });
}

const std::vector<host::Int32>& cHierarchy::FilledClasses() {
  if (!filledClassesListed_) {
    filledClassesListed_ = true;
    filledClasses_.clear();
    for (host::Int32 g = 0; g < loader->classRead; ++g) {
      if (loader->classes[g].polygonCount != 0) filledClasses_.push_back(g);
    }
  }
  return filledClasses_;
}

host::Int32 cHierarchy::GroupByLayer(host::Object* parent, bool makeGroupNulls, const host::String& prefix,
                                     host::Int32 story, host::Int32 cls) {
  const bool leaf = IsLeaf(kLayer);
  const auto visit = [&](host::Int32 g) -> host::Int32 {
    const AcLayer& layer = loader->layers[g];
    if (layer.polygonCount == 0) return 0;
    const host::String joined = JoinName(prefix, layer.name);
    if (leaf) {
      return BuildLeaf({story, cls, g, -1}, layer.polygonCount, layer.cornerCount, joined, layer.name,
                       [&] { return parent; });
    }
    return GroupByElement(parent, makeGroupNulls, joined, story, cls, g);
  };
  // A layer makes objects only from polygons of the story and class given.
  cGroupRun within;
  const host::Int32 found = FindGroupRun(*memory, *settings, -1, story, cls, -1, within);
  return VisitFoundOrWalk(*memory, found, within, kGroupLayer, visit,
                          [&] { return VisitEach(loader->layerRead, visit); });
}

template <typename Visit>
host::Int32 cHierarchy::ForEachGroupElement(host::Int32 shader, host::Int32 story, host::Int32 cls,
                                            host::Int32 layer, const Visit& visit) {
  // The elements of the group are the element runs of its run of the grouping order.
  cGroupRun within;
  const host::Int32 found = WholeGroup(GroupKeysOf(*settings), shader, story, cls, layer)
                                ? FindGroupRun(*memory, *settings, shader, story, cls, layer, within)
                                : kNoRun;
  if (found == IDS_ERR_MEMORY) return found;
  if (found == 0) {
    return ForEachKeyRun(*memory, within, kGroupElement, [&](host::Int32 e, const cGroupRun& run) {
      return visit(e, [&] {
        for (host::Int32 i = run.begin; i < run.end; ++i) Append(memory->groupOrder[i]);
      });
    });
  }
  for (host::Int32 e = 0; e < loader->elementRead; ++e) {
    const host::Int32 result = visit(e, [&] { AppendElement(e, shader); });
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cHierarchy::GroupByElement(host::Object* parent, bool /*makeGroupNulls*/, const host::String& prefix,
                                       host::Int32 story, host::Int32 cls, host::Int32 layer) {
  const host::String layerName = LayerName(layer);
  // fill appends the element's polygons to the work list.
  const auto visit = [&](host::Int32 e, const auto& fill) -> host::Int32 {
    const AcElement& element = loader->elements[e];
    if (element.polygonCount == 0 || !ElementMatches(e, story, cls, layer)) return 0;
    host::Int32 result = memory->AllocPolygonList(element.polygonCount);
    if (result != 0) return result;
    fill();
    if (memory->polygonList.count > 0) {
      result = CreatePolygonObjects(JoinName(prefix, element.name), layerName, parent, element.cornerCount,
                                    element.polygonCount, -1, -1, /*base=*/false);
    }
    memory->FreePolygonList();
    return result;
  };
  return ForEachGroupElement(-1, story, cls, layer, visit);
}

// ---------------------------------------------------------------- levels inside a material

host::Int32 cHierarchy::GroupByStoryInMaterial(host::Object* materialNull, host::Int32 shader) {
  if (attrib->IsUpdateProtected(materialNull)) return 0;
  const bool leaf = IsLeaf(kStory);
  const host::String& shaderName = loader->shaders[shader].name;
  const auto visit = [&](host::Int32 g) -> host::Int32 {
    if (memory->storyShaderCounts.Count(g, shader) == 0) return 0;
    const AcStory& story = loader->stories[g];
    if (leaf) {
      return BuildLeaf({g, -1, -1, shader}, story.polygonCount, story.cornerCount, JoinName(story.name, shaderName),
                       host::String(), [&] { return attrib->CreateNull(story.name, materialNull); });
    }
    host::Object* storyNull = attrib->CreateNull(story.name, materialNull);
    if (storyNull == nullptr) return IDS_ERR_GROUPNULL;
    if (settings->groupByClass) return GroupByClassInMaterial(storyNull, story.name, shader, g);
    if (settings->groupByLayer) return GroupByLayerInMaterial(storyNull, story.name, shader, g, -1);
    return GroupByElementInMaterial(storyNull, story.name, shader, g, -1, -1);
  };
  // The stories that hold polygons of the shader are those of its run of the grouping order.
  cGroupRun within;
  const host::Int32 found = FindGroupRun(*memory, *settings, shader, -1, -1, -1, within);
  return VisitFoundOrWalk(*memory, found, within, kGroupStory, visit,
                          [&] { return VisitRows(memory->storyShaderCounts, shader, visit); });
}

host::Int32 cHierarchy::GroupByClassInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                               host::Int32 story) {
  if (attrib->IsUpdateProtected(parent)) return 0;
  const bool leaf = IsLeaf(kClass);
  const host::String& shaderName = loader->shaders[shader].name;
  const auto visit = [&](host::Int32 g) -> host::Int32 {
    if (memory->classShaderCounts.Count(g, shader) == 0) return 0;
    const AcClass& cls = loader->classes[g];
    const host::String joined = JoinName(prefix, cls.name);
    if (leaf) {
      return BuildLeaf({story, g, -1, shader}, cls.polygonCount, cls.cornerCount, JoinName(joined, shaderName),
                       host::String(), [&] { return attrib->CreateNull(cls.name, parent); });
    }
    host::Object* classNull = attrib->CreateNull(cls.name, parent);
    if (classNull == nullptr) return IDS_ERR_GROUPNULL;
    return settings->groupByLayer ? GroupByLayerInMaterial(classNull, joined, shader, story, g)
                                  : GroupByElementInMaterial(classNull, joined, shader, story, g, -1);
  };
  // A leaf makes something only from the polygons of its story; a class null stands for every
  // class of the shader, whatever its story.
  cGroupRun within;
  const host::Int32 found = leaf ? FindGroupRun(*memory, *settings, shader, story, -1, -1, within) : kNoRun;
  return VisitFoundOrWalk(*memory, found, within, kGroupClass, visit,
                          [&] { return VisitRows(memory->classShaderCounts, shader, visit); });
}

host::Int32 cHierarchy::GroupByLayerInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                               host::Int32 story, host::Int32 cls) {
  if (attrib->IsUpdateProtected(parent)) return 0;
  const bool leaf = IsLeaf(kLayer);
  const host::String& shaderName = loader->shaders[shader].name;
  const auto visit = [&](host::Int32 g) -> host::Int32 {
    const AcLayer& layer = loader->layers[g];
    if (layer.polygonCount == 0) return 0;
    const host::String joined = JoinName(prefix, layer.name);
    if (leaf) {
      return BuildLeaf({story, cls, g, shader}, layer.polygonCount, layer.cornerCount, JoinName(joined, shaderName),
                       layer.name, [&] { return parent; });
    }
    return GroupByElementInMaterial(parent, joined, shader, story, cls, g);
  };
  // Only the layers of the shader's polygons in the story and class can make anything.
  cGroupRun within;
  const host::Int32 found = FindGroupRun(*memory, *settings, shader, story, cls, -1, within);
  return VisitFoundOrWalk(*memory, found, within, kGroupLayer, visit,
                          [&] { return VisitEach(loader->layerRead, visit); });
}

host::Int32 cHierarchy::GroupByElementInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                                 host::Int32 story, host::Int32 cls, host::Int32 layer) {
  if (attrib->IsUpdateProtected(parent)) return 0;
  const host::String& shaderName = loader->shaders[shader].name;
  const host::String layerName = LayerName(layer);
  // fill appends the element's polygons of the shader to the work list.
  const auto visit = [&](host::Int32 e, const auto& fill) -> host::Int32 {
    const AcElement& element = loader->elements[e];
    if (element.polygonCount == 0 || !ElementMatches(e, story, cls, layer)) return 0;
    host::Int32 result = memory->AllocPolygonList(element.polygonCount);
    if (result != 0) return result;
    fill();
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
    return result;
  };
  return ForEachGroupElement(shader, story, cls, layer, visit);
}

// ---------------------------------------------------------------- objects

host::Int32 cHierarchy::CreatePolygonObjects(const host::String& name, const host::String& layerName,
                                             host::Object* parent, host::Int32 cornerCount, host::Int32 polygonCount,
                                             host::Int32 element, host::Int32 shader, bool base) {
  if (polygons == nullptr) return IDS_ERR_MEMORY;
  if (settings->singleObject || settings->splitByMaterial) {
    return polygons->CreatePolygonObject(name, layerName, parent, cornerCount, polygonCount, shader, element, base);
  }
  // One object per shader of the group: each takes its own polygons of the work list from an index
  // built once, not from a walk over the whole list. A shader of the file that the group does not
  // use would find no polygon and build nothing; trying each of them for every group made the
  // build quadratic in elements and materials.
  polygons->IndexWorkListByShader();
  host::Int32 result = 0;
  for (const host::Int32 t : polygons->IndexedShaders()) {
    result = polygons->CreatePolygonObject(JoinName(name, loader->shaders[t].name), layerName, parent, cornerCount,
                                           polygonCount, t, element, base);
    if (result != 0) break;
  }
  polygons->ForgetShaderIndex();
  return result;
}
