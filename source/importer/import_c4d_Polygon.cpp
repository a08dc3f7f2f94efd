#include "import_c4d_Polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "import_c4d_Attrib.h"
#include "import_c4d_ElementScale.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Light.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Optimize.h"
#include "import_c4d_Parallel.h"
#include "import_c4d_PolygonData.h"
#include "import_c4d_Progress.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

namespace {

constexpr host::Int32 kProgressEvery = 200;
constexpr const char* kObjectSeparator = "-------------------------------------------------------";

// The most corners one collected polygon takes.
constexpr host::Int64 kMostCorners = 4;

bool HasTag(const host::Object* object, host::Int32 type) { return object->GetTag(type) != nullptr; }

// The room of a build buffer: the group's room, but no more than the most that the object can
// fill, so that a small object of a large group does not take (and clear) the group's memory. A
// buffer that large refuses exactly what the group's would; at least one, so that a buffer is
// still allocated whenever the group's room asks for one.
host::Int32 RoomFor(host::Int32 groupRoom, host::Int64 most) {
  if (groupRoom <= 0 || most >= groupRoom) return groupRoom;
  return static_cast<host::Int32>(std::max<host::Int64>(most, 1));
}

}  // namespace

cPolygon::cPolygon(cLoader* sceneLoader, cSettings* importSettings, cAttrib* sceneAttrib, cMemory* indexTables,
                   cPolygonStats* importStats, cLight* lightBuilder)
    : loader(sceneLoader),
      memory(indexTables),
      attrib(sceneAttrib),
      settings(importSettings),
      stats(importStats),
      light(lightBuilder) {
  data = host::NewObj<cPolygonData>();
  optimizer = host::NewObj<cOptimize>(importSettings);
}

cPolygon::~cPolygon() {
  host::DeleteObj(data);
  host::DeleteObj(optimizer);
}

host::Int32 cPolygon::CreatePolygonObject(const host::String& name, const host::String& layerName,
                                          host::Object* parent, host::Int32 cornerCount, host::Int32 polygonCount,
                                          host::Int32 shaderIndex, host::Int32 elementIndex, bool base) {
  if (data == nullptr || optimizer == nullptr) return IDS_ERR_MEMORY;
  // CollectPolygons offers at most the work list's polygons, or, indexed, those of the shader.
  const cPolygonList& list = memory->polygonList;
  host::Int64 offered = list.items != nullptr ? list.count : 0;
  const host::Int32* first = nullptr;
  const host::Int32* last = nullptr;
  if (!settings->singleObject && !settings->splitByMaterial && IndexedPositions(shaderIndex, first, last)) {
    offered = last - first;
  }
  host::Int32 result =
      data->Allocate(RoomFor(cornerCount, kMostCorners * offered), RoomFor(polygonCount, offered));
  if (result != 0) return result;
  result = CollectPolygons(shaderIndex);
  if (result != 0) return result;
  host::Object* built = nullptr;
  if (data->pointCount != 0 && data->polygonCount != 0) {
    bool leftAlone = false;
    result = BuildObject(name, layerName, parent, shaderIndex, elementIndex, base, built, leftAlone);
    if (result != 0 || leftAlone) return result;
  }
  // The lights of a library-part element go into its single object, or a null of its name.
  if (settings->singleObject && light != nullptr && light->BuildsLightsOf(elementIndex)) {
    result = ElementLights(name, built, parent, elementIndex, base);
    if (result != 0) return result;
  }
  // The buffers go with the object they were sized for: a large group's buffers are not held
  // through the rest of the import.
  data->Free();
  return 0;
}

bool cPolygon::BranchProtected(host::Object* parent) const {
  if (parent == nullptr || HasTag(parent, ID_NEWNULL_TAG)) return false;
  for (host::Object* up = parent; up != nullptr; up = up->GetUp()) {
    if (HasTag(up, ID_KELVO_TAG)) return false;
    if (HasTag(up, ID_UPDATE_TAG)) return !HasTag(up, ID_NEWNULL_TAG);
  }
  return false;
}

host::Int32 cPolygon::BuildObject(const host::String& name, const host::String& layerName, host::Object* parent,
                                  host::Int32 shaderIndex, host::Int32 elementIndex, bool base, host::Object*& built,
                                  bool& leftAlone) {
  ConsolePrint("%s", kObjectSeparator);
  if (shaderIndex >= 0 && shaderIndex < loader->shaderRead) {
    ConsolePrintString(host::String("Material name:  ") + loader->shaders[shaderIndex].name);
  }
  ConsolePrintString(host::String("Polygon Name:   ") + name);

  host::Object* object = nullptr;
  bool reused = false;
  if (settings->importMode == ImportMode::kUpdate) {
    // An object of this name that the user protected was not emptied by the clear-out, so it is
    // never found as an emptied one: it stands for this one, which is not built a second time.
    if (attrib->TakeProtectedObject(host::Opolygon, name, parent) != nullptr) {
      leftAlone = true;
      return 0;
    }
    object = FindEmptyPolygonObject(parent, name);
    if (object != nullptr) {
      reused = true;
      leftAlone = attrib->HasUpdateTag(object);
      if (leftAlone) return 0;
    }
    leftAlone = BranchProtected(parent);
    if (leftAlone) return 0;
  }
  if (!reused) {
    object = host::PolygonObject::Alloc(data->pointCount, data->polygonCount);
    if (object == nullptr) return IDS_ERR_POLYGONOBJECT;
    if (object->MakeTag(ID_NEWNULL_TAG, nullptr) == nullptr) {
      // Not inserted yet: nothing else would ever free it.
      host::Object::Free(object);
      return IDS_ERR_NEWNULLTAG;
    }
  }
  host::Int32 result = FillPolygonObject(object, name);
  if (result != 0) {
    if (!reused) host::Object::Free(object);
    return result;
  }
  if (settings->instancePass) {
    ToElementSpace(object, elementIndex, base);
  } else if (settings->moveToOrigin) {
    MoveToOrigin(object);
  }
  if (!reused) {
    settings->document->InsertObject(object, parent, nullptr);
    attrib->PolygonObjectInserted(object);
    host::EventAdd(host::EVENT::NONE);
  }
  built = object;
  if (settings->phongTag && !reused && !optimizer->SetPhong(object)) return IDS_ERR_PHONG;
  if (settings->importMaterials && settings->assignMaterials && !reused && !settings->singleObject &&
      settings->materialPlacement == MaterialPlacement::kOnPolygonObjects) {
    result = attrib->AssignMaterial(object, shaderIndex);
    if (result != 0) return result;
  }
  if (!layerName.IsEmpty() && settings->groupByLayer && !base) {
    result = attrib->AssignLayer(object, layerName);
    if (result != 0) return result;
  }
  return 0;
}

host::Int32 cPolygon::ElementLights(const host::String& name, host::Object* built, host::Object* parent,
                                    host::Int32 elementIndex, bool base) {
  host::Object* object = built;
  if (object == nullptr) {
    object = attrib->CreateNull(name, parent);
    if (object == nullptr) return IDS_ERR_GROUPNULL;
    if (attrib->HasUpdateTag(object)) return 0;
    if (!base) PlaceObject(object, elementIndex, /*base=*/false);
  }
  return light->CreateElementLights(object, elementIndex, base, name);
}

host::Int32 cPolygon::CollectPolygons(host::Int32 shaderIndex) {
  const bool instancePass = settings->instancePass;
  const host::Int32 total =
      instancePass ? memory->groupPolygons : loader->polygonStored - memory->groupPolygons;
  host::Int32& counter = instancePass ? instancesProgress : objectsProgress;
  const bool everyPolygon = settings->singleObject || settings->splitByMaterial;
  const cPolygonList& list = memory->polygonList;
  const host::Int32 listed = list.items != nullptr ? list.count : 0;
  // Takes the polygon at position i of the list; true after a confirmed cancel.
  const auto take = [&](host::Int32 i) {
    AddPolygon(list.items[i]);
    if (i % kProgressEvery != 0) return false;
    ShowProgress(counter + data->polygonCount, total);
    return UserCancelled();
  };
  // Asks for the polygon at position i of the list, which a later turn takes: the list's polygons
  // lie far apart in the reader's records where the file gives a material polygon by polygon.
  const auto askFor = [&](host::Int32 i) {
    const host::Int32 p = i >= 0 && i < listed ? list.items[i] : -1;
    if (p >= 0 && p < loader->polygonStored) __builtin_prefetch(&loader->polygons[p]);
  };
  const host::Int32* first = nullptr;
  const host::Int32* last = nullptr;
  if (!everyPolygon && IndexedPositions(shaderIndex, first, last)) {
    for (; first != last; ++first) {
      if (last - first > kGatherAhead) askFor(first[kGatherAhead]);
      if (take(*first)) return IDS_CANCELLED;
    }
  } else {
    for (host::Int32 i = 0; i < listed; ++i) {
      askFor(i + kGatherAhead);
      const host::Int32 p = list.items[i];
      if (p < 0 || p >= loader->polygonStored) continue;
      if (!everyPolygon && loader->polygons[p].shaderIndex != shaderIndex) continue;
      if (take(i)) return IDS_CANCELLED;
    }
  }
  counter += data->polygonCount;
  ShowProgress(counter, total);
  if (UserCancelled()) return IDS_CANCELLED;
  return 0;
}

void cPolygon::IndexWorkListByShader() {
  const cPolygonList& list = memory->polygonList;
  ShaderIndex& index = shaderIndex_;
  index.built = true;
  index.items = list.items.get();
  index.count = list.items != nullptr ? list.count : 0;
  index.shaders.clear();
  index.starts.clear();
  index.positions.clear();
  const host::Int32 shaders = std::max<host::Int32>(loader->shaderRead, 0);
  // The shader whose object takes the polygon at position i; -1 for none.
  const auto shaderAt = [&](host::Int32 i) -> host::Int32 {
    const host::Int32 p = index.items[i];
    if (p < 0 || p >= loader->polygonStored) return -1;
    const host::Int32 s = loader->polygons[p].shaderIndex;
    return s >= 0 && s < shaders ? s : -1;
  };
  if (shaders <= index.count) {
    // A counting sort over every shader of the file, which costs no more than the list: the count
    // of shader s goes to first[s + 1], the sums make first[s] where shader s begins.
    std::vector<host::Int32> first(static_cast<size_t>(shaders) + 1, 0);
    for (host::Int32 i = 0; i < index.count; ++i) {
      const host::Int32 s = shaderAt(i);
      if (s >= 0) ++first[static_cast<size_t>(s) + 1];
    }
    for (host::Int32 s = 0; s < shaders; ++s) {
      if (first[static_cast<size_t>(s) + 1] != 0) index.shaders.push_back(s);
    }
    index.starts.resize(index.shaders.size());
    for (size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
    index.starts.push_back(first.back());
    index.positions.resize(static_cast<size_t>(first.back()));
    for (host::Int32 i = 0; i < index.count; ++i) {
      const host::Int32 s = shaderAt(i);
      if (s >= 0) index.positions[static_cast<size_t>(first[static_cast<size_t>(s)]++)] = i;
    }
    // Placing moved first[s] on to the end of shader s's run, where the next present shader begins.
    host::Int32 at = 0;
    for (size_t k = 0; k < index.shaders.size(); ++k) {
      index.starts[k] = at;
      at = first[static_cast<size_t>(index.shaders[k])];
    }
    return;
  }
  // Fewer polygons than shaders in the file (a small group of a file with many materials): the
  // list's own pairs, sorted by shader and then position.
  std::vector<std::pair<host::Int32, host::Int32>> pairs;
  pairs.reserve(static_cast<size_t>(index.count));
  for (host::Int32 i = 0; i < index.count; ++i) {
    const host::Int32 s = shaderAt(i);
    if (s >= 0) pairs.emplace_back(s, i);
  }
  std::sort(pairs.begin(), pairs.end());
  index.positions.reserve(pairs.size());
  for (const auto& [s, i] : pairs) {
    if (index.shaders.empty() || index.shaders.back() != s) {
      index.shaders.push_back(s);
      index.starts.push_back(static_cast<host::Int32>(index.positions.size()));
    }
    index.positions.push_back(i);
  }
  index.starts.push_back(static_cast<host::Int32>(index.positions.size()));
}

void cPolygon::ForgetShaderIndex() { shaderIndex_.built = false; }

bool cPolygon::IndexedPositions(host::Int32 shaderIndex, const host::Int32*& first, const host::Int32*& last) const {
  const ShaderIndex& index = shaderIndex_;
  const cPolygonList& list = memory->polygonList;
  if (!index.built || index.items != list.items.get() || index.count != (list.items != nullptr ? list.count : 0)) {
    return false;
  }
  // Only the shaders read are indexed; any other index walks the list.
  if (shaderIndex < 0 || shaderIndex >= loader->shaderRead) return false;
  const host::Int32* positions = index.positions.data();
  const auto found = std::lower_bound(index.shaders.begin(), index.shaders.end(), shaderIndex);
  if (found == index.shaders.end() || *found != shaderIndex) {
    first = last = positions;  // none of the list's polygons is of this shader
    return true;
  }
  const auto k = static_cast<size_t>(found - index.shaders.begin());
  first = positions + index.starts[k];
  last = positions + index.starts[k + 1];
  return true;
}

void cPolygon::AddPolygon(host::Int32 polygonIndex) {
  const AcPolygon& polygon = loader->polygons[polygonIndex];
  if (polygon.cornerCount <= 2) return;
  const host::Int32 corners = polygon.cornerCount == 3 ? 3 : 4;
  // The buffers are sized from the group's totals; a polygon beyond them is left out.
  data->Add(polygonIndex, polygon.shaderIndex, corners, polygon.pointIndex);
}

host::Object* cPolygon::FindEmptyPolygonObject(host::Object* parent, const host::String& name) {
  return attrib->FindEmptyPolygonObject(name, parent);
}

host::Int32 cPolygon::FillPolygonObject(host::Object* object, const host::String& name) {
  stats->totalPoints += data->pointCount;
  stats->totalPolygons += data->polygonCount;
  ConsolePrintString(host::String("Polygon datas:  ") + host::String::FromInt(data->pointCount) + " | " +
                     host::String::FromInt(data->polygonCount));
  host::PolygonObject* poly = host::ToPoly(object);
  if (poly == nullptr || !poly->ResizeObject(data->pointCount, data->polygonCount)) return IDS_ERR_MEMORY;
  if (!name.IsEmpty()) object->SetName(name);

  host::Vector* points = poly->GetPointW();
  const host::Vector* scenePoints = loader->points.get();
  const host::Int32* map = data->pointMap;
  const host::Int32 pointCount = data->pointCount;
  ForEachPart(pointCount, [&](std::int64_t begin, std::int64_t end) {
    for (auto i = static_cast<host::Int32>(begin); i < end; ++i) {
      if (i + kGatherAhead < end) __builtin_prefetch(&scenePoints[map[i + kGatherAhead]]);
      points[i] = scenePoints[map[i]];
    }
  });
  // The map has done its work: it goes before the UVW tag comes, where a large object's build
  // holds the most memory.
  data->FreePointMap();
  host::CPolygon* polygons = poly->GetPolygonW();
  const PolygonEntry* entries = data->entries;
  ForEachPart(data->polygonCount, [&](std::int64_t begin, std::int64_t end) {
    for (auto j = static_cast<host::Int32>(begin); j < end; ++j) {
      const host::Int32* corner = entries[j].objectPoints;
      polygons[j] = entries[j].cornerCount == 3 ? host::CPolygon(corner[0], corner[1], corner[2])
                                                : host::CPolygon(corner[0], corner[1], corner[2], corner[3]);
    }
  });

  host::Int32 result = CreateUVWTag(object);
  if (result != 0) return result;
  // The object now holds everything the buffers gave it: they go before the modelling commands,
  // whose tables for a large object would otherwise come on top of them.
  data->Free();
  result = RunCommand217(object);
  if (result != 0) return result;
  if (!optimizer->RunCommand227(object, /*fixed=*/true)) return IDS_ERR_OPTIMIZEFIXED;
  host::SendNodeMessage(object, host::MSG_UPDATE);
  host::EventAdd(host::EVENT::NONE);
  return 0;
}

bool cPolygon::UvwAngle(host::Int32 shaderIndex, double& angle) const {
  const host::Int32 mode = attrib->materialMode;
  if (mode != MaterialMode::kInternal && mode != MaterialMode::kMaterialFile) return false;
  if (mode == MaterialMode::kMaterialFile) {
    // Filled once per shader on first use, so the first object of a shader turns its UVWs exactly
    // as the later ones do, whichever of UVW tag and material is made first.
    const AcShaderC4D* c4d = attrib->ShaderMaterialData(shaderIndex);
    if (c4d != nullptr && c4d->fromMaterialFile) {
      // A turn that is not a number turns nothing, as on the texture tag, rather than every UVW.
      if (!c4d->sizeValid || !std::isfinite(c4d->angle)) return false;
      angle = c4d->angle;
      return true;
    }
  }
  // A shader without its internal record has no texture.
  if (shaderIndex < 0 || shaderIndex >= loader->internalRead || loader->shaderInternals == nullptr) return false;
  const AcShaderInternal& internal = loader->shaderInternals[shaderIndex];
  if (!internal.hasTexture || !std::isfinite(internal.textureRotation)) return false;
  angle = internal.textureRotation;
  return true;
}

namespace {

// The UVW entry turned by the angle whose cosine and sine are given; a triangle's fourth corner
// stays zero.
host::UVWStruct Turned(const host::UVWStruct& uvw, double c, double s, host::Int32 cornerCount) {
  const auto turn = [c, s](const host::Vector& v) { return host::Vector{v.x * c - v.y * s, v.x * s + v.y * c, 0.0}; };
  host::UVWStruct rotated{};
  rotated.a = turn(uvw.a);
  rotated.b = turn(uvw.b);
  rotated.c = turn(uvw.c);
  if (cornerCount != 3) rotated.d = turn(uvw.d);
  return rotated;
}

}  // namespace

host::UVWStruct cPolygon::RotateUVW(const host::UVWStruct& uvw, double angle, host::Int32 cornerCount) {
  return Turned(uvw, std::cos(angle), std::sin(angle), cornerCount);
}

host::Int32 cPolygon::CreateUVWTag(host::Object* object) {
  if (object->GetTag(host::Tuvw) != nullptr) object->KillTag(host::Tuvw);
  if (!settings->uvws) return 0;
  host::UVWTag* tag = host::UVWTag::Alloc(data->polygonCount);
  if (tag == nullptr) return IDS_ERR_UVWTAG;
  host::UVWStruct* out = tag->GetDataAddressW();
  // The turn of each shader of the object, looked up in the order of the polygons, where the
  // shader first comes (its first lookup may fill its material-file data), before any entry is
  // filled.
  const PolygonEntry* entries = data->entries;
  const host::Int32 count = data->polygonCount;
  const host::Int32 shaders = std::max<host::Int32>(loader->shaderRead, 0);
  if (shaderTurns_.size() != static_cast<size_t>(shaders) + 1) shaderTurns_.assign(static_cast<size_t>(shaders) + 1, {});
  const host::Int32 tagNumber = uvwTags_++;
  // The entry of a shader index; every index that is not a shader read shares the last one.
  const auto turnOf = [this, shaders](host::Int32 shaderIndex) -> ShaderTurn& {
    return shaderTurns_[static_cast<size_t>(shaderIndex >= 0 && shaderIndex < shaders ? shaderIndex : shaders)];
  };
  host::Int32 lastShader = -2;
  for (host::Int32 j = 0; j < count; ++j) {
    const host::Int32 shader = entries[j].shaderIndex;
    if (shader == lastShader) continue;
    lastShader = shader;
    ShaderTurn& turn = turnOf(shader);
    if (turn.tag == tagNumber) continue;
    double angle = 0.0;
    turn.tag = tagNumber;
    turn.rotate = UvwAngle(shader, angle);
    turn.cosine = turn.rotate ? std::cos(angle) : 1.0;
    turn.sine = turn.rotate ? std::sin(angle) : 0.0;
  }
  const AcUvw* uvws = loader->uvws.get();
  const host::Int32 uvwStored = loader->uvwStored;
  ForEachPart(count, [&](std::int64_t begin, std::int64_t end) {
    for (auto j = static_cast<host::Int32>(begin); j < end; ++j) {
      if (j + kGatherAhead < end) {
        const host::Int32 ahead = entries[j + kGatherAhead].polygonIndex;
        if (ahead >= 0 && ahead < uvwStored) {
          const char* record = reinterpret_cast<const char*>(&uvws[ahead]);
          __builtin_prefetch(record);
          __builtin_prefetch(record + sizeof(AcUvw) - 1);
        }
      }
      const PolygonEntry& entry = entries[j];
      // Filled in place: the new tag's entries are zero.
      host::UVWStruct& uvw = out[j];
      if (entry.polygonIndex < uvwStored) {
        const AcUvw& source = uvws[entry.polygonIndex];
        uvw.a = source.Corner(0);
        uvw.b = source.Corner(1);
        uvw.c = source.Corner(2);
        if (entry.cornerCount != 3) uvw.d = source.Corner(3);
      }
      const ShaderTurn& turn = turnOf(entry.shaderIndex);
      if (turn.rotate) uvw = Turned(uvw, turn.cosine, turn.sine, entry.cornerCount);
    }
  });
  object->InsertTag(tag, object->GetFirstTag());
  host::SendNodeMessage(tag, host::MSG_UPDATE);
  host::EventAdd(host::EVENT::NONE);
  return 0;
}

host::Int32 cPolygon::ToElementSpace(host::Object* object, host::Int32 elementIndex, bool base) {
  host::PolygonObject* poly = host::ToPoly(object);
  host::Vector* points = poly != nullptr ? poly->GetPointW() : nullptr;
  if (points == nullptr || elementIndex < 0 || elementIndex >= loader->elementRead) return IDS_ERR_NOPOINTS;
  const AcElement& element = loader->elements[elementIndex];
  const double c = std::cos(element.angle);
  const double s = std::sin(element.angle);
  const host::Vector inverse = ElementSpaceScale(element, /*mirror=*/base);
  const double sx = inverse.x, sy = inverse.y, sz = inverse.z;
  const host::Int32 count = poly->GetPointCount();
  for (host::Int32 i = 0; i < count; ++i) {
    const host::Vector d{points[i].x - element.position.x, points[i].y - element.position.y,
                         points[i].z - element.position.z};
    points[i] = host::Vector{(d.x * c + d.z * s) * sx, d.y * sy, (-d.x * s + d.z * c) * sz};
  }
  if (settings->singleObject && settings->instancePass && !base) PlaceObject(object, elementIndex, /*base=*/false);
  host::SendNodeMessage(object, host::MSG_UPDATE);
  return 0;
}

void cPolygon::PlaceObject(host::Object* object, host::Int32 elementIndex, bool base) {
  if (object == nullptr || elementIndex < 0 || elementIndex >= loader->elementRead) return;
  const AcElement& element = loader->elements[elementIndex];
  host::Vector position = element.position;
  // Placed as the file's own points are: less the centre only where the points are moved to the
  // origin, so that a copy stays in the wall it was placed in.
  if (settings->moveToOrigin) {
    position = host::Vector{position.x - loader->centre.x, position.y - loader->centre.y,
                            position.z - loader->centre.z};
  }
  object->SetRelPos(position);
  object->SetRelRot(host::Vector{element.angle, 0.0, 0.0});
  object->SetRelScale(ElementScale(element, /*mirror=*/base));
}

host::Int32 cPolygon::MoveToOrigin(host::Object* object) {
  host::PolygonObject* poly = host::ToPoly(object);
  host::Vector* points = poly != nullptr ? poly->GetPointW() : nullptr;
  if (points == nullptr) return IDS_ERR_NOPOINTS;
  const host::Vector centre = loader->centre;
  const host::Int32 count = poly->GetPointCount();
  for (host::Int32 i = 0; i < count; ++i) {
    points[i] = host::Vector{points[i].x - centre.x, points[i].y - centre.y, points[i].z - centre.z};
  }
  host::SendNodeMessage(object, host::MSG_UPDATE);
  return 0;
}

host::Int32 cPolygon::RunCommand217(host::Object* object) {
  if (settings->useCommand217 && !optimizer->RunCommand217(object)) return IDS_ERR_POLYGONCOMMAND;
  return 0;
}

host::Int32 cPolygon::Optimize(host::Object* root, host::Int32 total) {
  if (optimizer == nullptr) return IDS_ERR_MEMORY;
  return optimizer->Run(root, total);
}
