// cMemory: index tables over the scene data, library-part usages and instance groups.
// The reader has checked every index of the records, so the tables follow them directly.
#include "import_c4d_Memory.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "import_c4d_Attrib.h"
#include "import_c4d_Ids.h"

namespace {

// The first direct child null of parent with exactly this name; none without a parent. Each part
// name is looked up among a group's children, so the scene service's index answers when there is
// one: a walk over thousands of kinds for each of them would cost their number squared.
host::Object* FindChildNull(cAttrib* attrib, host::Object* parent, const host::String& name) {
  if (parent == nullptr) return nullptr;
  if (attrib != nullptr) return attrib->FindChildNull(name, parent);
  for (host::Object* child = parent->GetDown(); child != nullptr; child = child->GetNext()) {
    if (child->GetType() == host::Onull && child->GetName() == name) return child;
  }
  return nullptr;
}

}  // namespace

cMemory::cMemory(cLoader& sceneLoader, cSettings& importSettings, cAttrib* sceneAttrib)
    : loader(sceneLoader), settings(importSettings), attrib(sceneAttrib) {}

// Every list and table goes with its handle.
cMemory::~cMemory() = default;

host::Object* cMemory::LookUpGroup(bool hidden) {
  bool& looked = hidden ? hiddenGroupLooked : objectGroupLooked;
  host::Object*& group = hidden ? hiddenGroup : objectGroup;
  if (!looked) {
    looked = true;
    group = FindChildNull(attrib, settings.importRoot,
                          host::GetResString(hidden ? IDS_NAME_SOURCES : IDS_NAME_OBJECTS));
  }
  return group;
}

host::Int32 cMemory::BuildLibraryObjects() {
  usages.Reset();
  usageCount = 0;
  const host::Int32 elementCount = loader.elementRead;
  if (elementCount <= 0) return 0;
  if (!usages.Allocate(elementCount)) return IDS_ERR_MEMORY;

  std::unordered_map<std::string, host::Int32> byName;  // part name -> usage
  for (host::Int32 l = 0; l < elementCount; ++l) {
    const AcElement& element = loader.elements[l];
    if (!element.isLibraryPart) continue;
    const auto found = byName.find(element.partName.Utf8());
    if (found != byName.end()) {
      usages[found->second].count += 1;
      continue;
    }
    AcObjUsage& usage = usages[usageCount];
    usage.partName = element.partName;
    usage.classIndex = element.classIndex;
    usage.count = 1;
    usage.asObjects = false;
    usage.asInstances = false;
    usage.update = false;
    if (settings.importMode == ImportMode::kUpdate) {
      host::Object* source = FindChildNull(attrib, LookUpGroup(/*hidden=*/true), element.partName);
      if (source != nullptr) {
        usage.asInstances = true;
        usage.update = source->GetTag(ID_UPDATE_TAG) != nullptr;
      } else if (FindChildNull(attrib, LookUpGroup(/*hidden=*/false), element.partName) != nullptr) {
        usage.asObjects = true;
      }
    }
    byName.emplace(element.partName.Utf8(), usageCount);
    usageCount += 1;
  }
  return 0;
}

host::Int32 cMemory::BuildInstanceGroups() {
  groups.Reset();
  objectGroupCount = 0;
  instanceGroupCount = 0;
  groupPolygons = 0;
  // The dialog's count must describe groups that the usage list can give.
  if (groupCount < 0 || groupCount > usageCount) return IDS_ERR_INSTANCEGROUPS;
  if (groupCount > 0 && !groups.Allocate(groupCount)) return IDS_ERR_MEMORY;

  host::Int32 flagged = 0;
  std::unordered_map<std::string, host::Int32> byName;  // part name -> group
  for (host::Int32 u = 0; u < usageCount; ++u) {
    const AcObjUsage& usage = usages[u];
    if (!usage.asObjects && !usage.asInstances) continue;
    const host::Int32 m = flagged++;
    if (m >= groupCount) continue;  // counted for the check below, never written
    AcInstGroup& group = groups[m];
    group.partName = usage.partName;
    group.capacity = usage.count;
    group.elementCount = 0;
    if (usage.count > 0 && !group.elements.Allocate(usage.count)) return IDS_ERR_MEMORY;
    if (usage.asInstances) {
      group.kind = 2;
      group.update = usage.update;
      instanceGroupCount += 1;
    } else {
      group.kind = 1;
      group.update = false;
      objectGroupCount += 1;
    }
    byName.emplace(usage.partName.Utf8(), m);
  }
  if (flagged != groupCount) return IDS_ERR_INSTANCEGROUPS;

  bool overfull = false;
  for (host::Int32 l = 0; l < loader.elementRead; ++l) {
    AcElement& element = loader.elements[l];
    // Only library parts place a part; an ordinary element's empty name matches nothing.
    if (!element.isLibraryPart) continue;
    element.instanceGroup = -1;
    const auto found = byName.find(element.partName.Utf8());
    if (found == byName.end()) continue;
    const host::Int32 m = found->second;
    AcInstGroup& group = groups[m];
    // A group never takes more members than the usage counted.
    if (group.elementCount >= group.capacity) {
      overfull = true;
      continue;
    }
    groupPolygons += element.polygonCount;
    element.instanceGroup = m;
    group.elements[group.elementCount++] = l;
  }
  // The lights follow their elements into the groups (one pass over the lights).
  for (host::Int32 i = 0; i < loader.lightRead; ++i) {
    AcLight& light = loader.lights[i];
    if (light.elementIndex < 0 || light.elementIndex >= loader.elementRead) continue;
    const AcElement& element = loader.elements[light.elementIndex];
    if (element.isLibraryPart && element.hasLights && element.instanceGroup >= 0) {
      light.instanceGroup = element.instanceGroup;
    }
  }
  if (overfull) return IDS_ERR_INSTANCEGROUPS;
  for (host::Int32 m = 0; m < groupCount; ++m) {
    if (groups[m].elementCount != groups[m].capacity) return IDS_ERR_INSTANCEGROUPS;
  }
  return 0;
}

host::Int32 cMemory::BuildPolygonLists(cInt32Lists& lists, host::Int32 owners, bool byElement) {
  lists.Reset();
  if (owners <= 0) return 0;
  if (!lists.Allocate(owners)) return IDS_ERR_MEMORY;
  const auto polygonsOf = [&](host::Int32 i) {
    return byElement ? loader.elements[i].polygonCount : loader.shaders[i].polygonCount;
  };
  for (host::Int32 i = 0; i < owners; ++i) {
    const host::Int32 n = polygonsOf(i);
    if (n > 0 && !lists[i].Allocate(n)) return IDS_ERR_MEMORY;
  }
  velmar_OwnedArray<host::Int32> fill;
  if (!fill.Allocate(owners)) return IDS_ERR_MEMORY;
  for (host::Int32 j = 0; j < loader.polygonStored; ++j) {
    const AcPolygon& polygon = loader.polygons[j];
    const host::Int32 owner = byElement ? polygon.elementIndex : polygon.shaderIndex;
    if (owner < 0 || owner >= owners || fill[owner] >= polygonsOf(owner)) continue;
    lists[owner][fill[owner]++] = j;
  }
  return 0;
}

host::Int32 cMemory::BuildElementPolygons() {
  return BuildPolygonLists(elementPolygons, loader.elementRead, /*byElement=*/true);
}

host::Int32 cMemory::BuildShaderPolygons() {
  return BuildPolygonLists(shaderPolygons, loader.shaderRead, /*byElement=*/false);
}

host::Int32 cShaderRowCounts::Build(const cLoader& loader, host::Int32 rowCount, bool byStory) {
  Reset();
  if (rowCount <= 0) return 0;
  const host::Int32 shaders = std::max<host::Int32>(loader.shaderRead, 0);
  const host::Int32 n = loader.polygonStored;
  const auto rowOf = [&](host::Int32 polygon) {
    const AcElement& element = loader.elements[loader.polygons[polygon].elementIndex];
    return byStory ? element.storyIndex : element.classIndex;
  };
  // The polygons by row (a counting sort), so that each shader meets its rows in ascending order
  // and a row it met last is the only one it can meet again.
  velmar_OwnedArray<host::Int32> rowStart;
  velmar_OwnedArray<host::Int32> byRow;
  velmar_OwnedArray<host::Int32> lastRow;  // per shader, the row of its last entry
  if (!rowStart.Allocate(static_cast<host::Int64>(rowCount) + 1) || !byRow.Allocate(std::max<host::Int32>(n, 1)) ||
      !lastRow.Allocate(std::max<host::Int32>(shaders, 1)) || !first_.Allocate(static_cast<host::Int64>(shaders) + 1)) {
    Reset();
    return IDS_ERR_MEMORY;
  }
  for (host::Int32 p = 0; p < n; ++p) rowStart[rowOf(p) + 1] += 1;
  for (host::Int32 r = 0; r < rowCount; ++r) rowStart[r + 1] += rowStart[r];
  for (host::Int32 p = 0; p < n; ++p) byRow[rowStart[rowOf(p)]++] = p;
  // Two passes over the sorted polygons: the entries per shader, then the entries themselves.
  for (host::Int32 s = 0; s < shaders; ++s) lastRow[s] = -1;
  for (host::Int32 i = 0; i < n; ++i) {
    const host::Int32 p = byRow[i];
    const host::Int32 shader = loader.polygons[p].shaderIndex;
    const host::Int32 row = rowOf(p);
    if (lastRow[shader] == row) continue;
    lastRow[shader] = row;
    first_[shader + 1] += 1;
  }
  for (host::Int32 s = 0; s < shaders; ++s) first_[s + 1] += first_[s];
  const host::Int32 entries = first_[shaders];
  if (!rows_.Allocate(std::max<host::Int32>(entries, 1)) || !counts_.Allocate(std::max<host::Int32>(entries, 1))) {
    Reset();
    return IDS_ERR_MEMORY;
  }
  // lastRow now holds, per shader, its next free entry (its entries fill in ascending row order).
  for (host::Int32 s = 0; s < shaders; ++s) lastRow[s] = first_[s];
  for (host::Int32 i = 0; i < n; ++i) {
    const host::Int32 p = byRow[i];
    const host::Int32 shader = loader.polygons[p].shaderIndex;
    const host::Int32 row = rowOf(p);
    host::Int32& next = lastRow[shader];
    if (next > first_[shader] && rows_[next - 1] == row) {
      counts_[next - 1] += 1;
      continue;
    }
    rows_[next] = row;
    counts_[next] = 1;
    ++next;
  }
  return 0;
}

void cShaderRowCounts::Reset() {
  first_.Reset();
  rows_.Reset();
  counts_.Reset();
}

// first_ holds one entry more than there are shaders.
const host::Int32* cShaderRowCounts::RowsBegin(host::Int32 shader) const {
  if (shader < 0 || static_cast<host::Int64>(shader) + 1 >= first_.size()) return nullptr;
  return rows_.get() + first_[shader];
}

const host::Int32* cShaderRowCounts::RowsEnd(host::Int32 shader) const {
  if (shader < 0 || static_cast<host::Int64>(shader) + 1 >= first_.size()) return nullptr;
  return rows_.get() + first_[shader + 1];
}

host::Int32 cShaderRowCounts::Count(host::Int32 row, host::Int32 shader) const {
  const host::Int32* begin = RowsBegin(shader);
  const host::Int32* end = RowsEnd(shader);
  const host::Int32* found = std::lower_bound(begin, end, row);
  if (found == end || *found != row) return 0;
  return counts_[found - rows_.get()];
}

host::Int32 cMemory::BuildStoryShaderCounts() {
  return storyShaderCounts.Build(loader, loader.storyRead, /*byStory=*/true);
}

host::Int32 cMemory::BuildClassShaderCounts() {
  return classShaderCounts.Build(loader, loader.classRead, /*byStory=*/false);
}

host::Int32 cMemory::AllocPolygonList(host::Int32 n) {
  FreePolygonList();
  if (n < 0) return IDS_ERR_MEMORY;
  if (n == 0) return 0;
  if (!polygonList.items.Allocate(n)) return IDS_ERR_MEMORY;
  polygonList.capacity = n;
  return 0;
}

void cMemory::FreePolygonList() {
  polygonList.items.Reset();
  polygonList.count = 0;
  polygonList.capacity = 0;
}

void cMemory::KeysOfAll(int key, host::Int32* out) const {
  // GroupKey with the key fixed for the whole pass, so that its choice of key is made once rather
  // than per polygon.
  const host::Int32 n = loader.polygonStored;
  const auto fill = [&](auto fixed) {
    for (host::Int32 p = 0; p < n; ++p) out[p] = GroupKey(p, decltype(fixed)::value);
  };
  switch (key) {
    case kGroupShader: return fill(std::integral_constant<int, kGroupShader>{});
    case kGroupStory: return fill(std::integral_constant<int, kGroupStory>{});
    case kGroupClass: return fill(std::integral_constant<int, kGroupClass>{});
    case kGroupLayer: return fill(std::integral_constant<int, kGroupLayer>{});
    default: return fill(std::integral_constant<int, kGroupElement>{});
  }
}

host::Int32 cMemory::BuildGroupOrder(const cGroupKeys& keys) {
  if (groupOrderBuilt && groupKeys == keys) return 0;
  groupOrderBuilt = false;
  groupOrder.Reset();
  const host::Int32 n = loader.polygonStored;
  if (n <= 0) {
    groupKeys = keys;
    groupOrderBuilt = true;
    return 0;
  }
  velmar_OwnedArray<host::Int32> other;
  velmar_OwnedArray<host::Int32> keyOf;  // the pass's key of each polygon, by its place in the file
  if (!groupOrder.Allocate(n) || !other.Allocate(n) || !keyOf.Allocate(n)) return IDS_ERR_MEMORY;
  for (host::Int32 i = 0; i < n; ++i) groupOrder[i] = i;
  // Stable counting sorts from the last key to the first: the element, then the switched-on keys.
  // Each pass reads the keys and counts them in the file's order: the pass then visits the polygons
  // in the order of the one before, and would otherwise read their records (and their elements')
  // from anywhere, twice each.
  const host::Int32 ranges[5] = {loader.shaderRead, loader.storyRead, loader.classRead, loader.layerRead,
                                 loader.elementRead};
  const bool used[5] = {keys.shader, keys.story, keys.cls, keys.layer, true};
  velmar_OwnedArray<host::Int32> starts;
  for (int key = kGroupElement; key >= kGroupShader; --key) {
    if (!used[key]) continue;
    const host::Int32 range = ranges[key];
    if (!starts.Allocate(static_cast<host::Int64>(range) + 1)) return IDS_ERR_MEMORY;
    KeysOfAll(key, keyOf.get());
    for (host::Int32 p = 0; p < n; ++p) starts[keyOf[p] + 1] += 1;
    for (host::Int32 k = 0; k < range; ++k) starts[k + 1] += starts[k];
    for (host::Int32 i = 0; i < n; ++i) {
      const host::Int32 p = groupOrder[i];
      other[starts[keyOf[p]]++] = p;
    }
    std::swap(groupOrder, other);
  }
  groupKeys = keys;
  groupOrderBuilt = true;
  return 0;
}

bool cMemory::GroupRange(host::Int32 shader, host::Int32 story, host::Int32 cls, host::Int32 layer,
                         cGroupRun& run) const {
  if (!groupOrderBuilt) return false;
  const host::Int32 given[4] = {shader, story, cls, layer};
  const bool used[4] = {groupKeys.shader, groupKeys.story, groupKeys.cls, groupKeys.layer};
  // The given keys must be the first keys of the order, each one that is switched on.
  int keys[4] = {};
  int count = 0;
  bool ended = false;
  for (int k = 0; k < 4; ++k) {
    if (given[k] == -1) {
      ended = ended || used[k];
      continue;
    }
    if (!used[k] || ended) return false;
    keys[count++] = k;
  }
  const auto less = [&](host::Int32 polygon, bool polygonFirst) {
    for (int i = 0; i < count; ++i) {
      const host::Int32 a = GroupKey(polygon, keys[i]);
      const host::Int32 b = given[keys[i]];
      if (a != b) return polygonFirst ? a < b : b < a;
    }
    return false;
  };
  const host::Int32* first = groupOrder.get();
  const host::Int32 n = first != nullptr ? loader.polygonStored : 0;
  const host::Int32* low = std::partition_point(first, first + n, [&](host::Int32 p) { return less(p, true); });
  const host::Int32* high = std::partition_point(low, first + n, [&](host::Int32 p) { return !less(p, false); });
  run.begin = static_cast<host::Int32>(low - first);
  run.end = static_cast<host::Int32>(high - first);
  return true;
}

host::Int32 cMemory::KeyRunEnd(const cGroupRun& within, host::Int32 from, int key) const {
  const host::Int32 value = GroupKey(groupOrder[from], key);
  // Galloping, then halving: a run costs the logarithm of its length, however long the walk.
  host::Int32 known = from;  // its key equals value
  host::Int32 step = 1;
  while (known + step < within.end && GroupKey(groupOrder[known + step], key) == value) {
    known += step;
    step *= 2;
  }
  host::Int32 high = known + step < within.end ? known + step : within.end;  // first unequal or the end
  while (high - known > 1) {
    const host::Int32 mid = known + (high - known) / 2;
    if (GroupKey(groupOrder[mid], key) == value) {
      known = mid;
    } else {
      high = mid;
    }
  }
  return high;
}
