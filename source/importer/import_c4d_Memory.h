// cMemory: the index tables over the scene data, the library-part usage list that the instance
// dialog edits, the instance groups, and the scratch polygon list lent to the object builders.
#pragma once
#include "host/host.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "velmar_Owned.h"
#include "kelvo_symbols.h"

class cAttrib;

// Result codes of the index tables: IDS_ERR_MEMORY and IDS_ERR_INSTANCEGROUPS. The update root's
// group nulls are named by IDS_NAME_OBJECTS and IDS_NAME_SOURCES.

// One distinct library part that the file places.
struct AcObjUsage {
  host::String partName;
  host::Int32 classIndex{};  // class of the first element that places it
  host::Int32 count{};       // library-part elements with this name
  bool asObjects{};          // one copy per element
  bool asInstances{};        // one hidden source and one instance per element
  bool update{};             // its source in the update target carries the UpdateTag
};

// Elements that place the same part and are built as copies (kind 1) or instances (kind 2).
struct AcInstGroup {
  host::String partName;
  host::Int32 elementCount{};       // members filled in
  host::Int32 capacity{};           // the usage's count
  velmar_OwnedArray<host::Int32> elements;  // member element indices, ascending
  host::Int32 kind{};
  bool update{};
};

// A list of polygon indices with its fill count; the builders append at count.
struct cPolygonList {
  host::Int32 count = 0;
  host::Int32 capacity = 0;
  velmar_OwnedArray<host::Int32> items;
};

// How many entries ahead the loops that walk a list of polygon indices ask for the record they
// will read: a group's polygons lie anywhere in the scene's arrays (every 500th one, where each
// polygon has a material of its own), so each read would otherwise wait for memory. Far enough
// ahead that many of those waits overlap: a building whose materials are given polygon by polygon
// built its objects a tenth faster asking 24 ahead than 8 (16 was no faster than 8, 40 no faster
// than 24), and one whose groups lie together as fast.
constexpr host::Int32 kGatherAhead = 24;

// Lists of int32 per owner (element, shader), or the rows of a count table.
using cInt32Lists = velmar_OwnedArray<velmar_OwnedArray<host::Int32>>;

// Stored polygons per row (a story or a class) and shader, kept per shader: the rows that hold
// polygons of the shader, ascending, with their counts. A table of every row for every shader grew
// as rows x shaders, gigabytes (and seconds to clear them) for a file of a few megabytes with
// thousands of both; this one is as long as the pairs the polygons give.
class cShaderRowCounts {
 public:
  // Counts the stored polygons by shader and by the story or class of their element; 0 or
  // IDS_ERR_MEMORY. Without rows the counts stay empty.
  host::Int32 Build(const cLoader& loader, host::Int32 rowCount, bool byStory);
  void Reset();
  bool Empty() const { return first_ == nullptr; }
  // The polygons of the shader in the row; 0 where it has none, or outside the counts.
  host::Int32 Count(host::Int32 row, host::Int32 shader) const;
  // The rows that hold polygons of the shader, ascending, as [RowsBegin, RowsEnd).
  const host::Int32* RowsBegin(host::Int32 shader) const;
  const host::Int32* RowsEnd(host::Int32 shader) const;

 private:
  velmar_OwnedArray<host::Int32> first_;   // per shader, its first entry; one more for the end
  velmar_OwnedArray<host::Int32> rows_;    // the entries' rows, ascending within each shader
  velmar_OwnedArray<host::Int32> counts_;  // the entries' polygons
};

// Which keys order the grouping order, in this order: shader (material groups), story, class,
// layer; then always the element and the polygon's place in the file.
struct cGroupKeys {
  bool shader = false;
  bool story = false;
  bool cls = false;
  bool layer = false;
  bool operator==(const cGroupKeys&) const = default;
};

// The keys of a polygon in the grouping order, as cMemory::GroupKey numbers them.
enum cGroupKeyId : int { kGroupShader = 0, kGroupStory = 1, kGroupClass = 2, kGroupLayer = 3, kGroupElement = 4 };

// A run [begin, end) of the grouping order.
struct cGroupRun {
  host::Int32 begin = 0;
  host::Int32 end = 0;
};

class cMemory {
 public:
  // attrib may be null until the shared scene service exists.
  cMemory(cLoader& sceneLoader, cSettings& importSettings, cAttrib* sceneAttrib);
  ~cMemory();
  cMemory(const cMemory&) = delete;
  cMemory& operator=(const cMemory&) = delete;

  host::Int32 BuildLibraryObjects();
  host::Int32 BuildInstanceGroups();
  host::Int32 BuildElementPolygons();
  host::Int32 BuildShaderPolygons();
  host::Int32 BuildStoryShaderCounts();
  host::Int32 BuildClassShaderCounts();
  host::Int32 AllocPolygonList(host::Int32 n);
  void FreePolygonList();
  // The grouping order: every stored polygon, sorted stably by the keys and then by element and
  // place in the file, so that each group of the hierarchy is one run of it and the builders never
  // walk the elements once per group. Built once per set of keys; 0 or IDS_ERR_MEMORY.
  host::Int32 BuildGroupOrder(const cGroupKeys& keys);
  // The run of the polygons whose keys equal the given ones; -1 ends the given keys (the keys after
  // it must be -1 too). False when the order is not built for keys that allow the question.
  bool GroupRange(host::Int32 shader, host::Int32 story, host::Int32 cls, host::Int32 layer, cGroupRun& run) const;
  // The key (cGroupKeyId) of a polygon; inline, as the group runs are searched by it.
  host::Int32 GroupKey(host::Int32 polygon, int key) const {
    const AcPolygon& p = loader.polygons[polygon];
    if (key == kGroupShader) return p.shaderIndex;
    const AcElement& element = loader.elements[p.elementIndex];
    switch (key) {
      case kGroupStory: return element.storyIndex;
      case kGroupClass: return element.classIndex;
      case kGroupLayer: return element.layerIndex;
      default: return p.elementIndex;
    }
  }
  // The key of every stored polygon, in out (room for them all), as GroupKey gives them.
  void KeysOfAll(int key, host::Int32* out) const;
  // The end of the run of equal key that starts at from, within the run.
  host::Int32 KeyRunEnd(const cGroupRun& within, host::Int32 from, int key) const;

  cLoader& loader;
  cSettings& settings;
  cAttrib* attrib;
  host::Object* hiddenGroup = nullptr;
  host::Object* objectGroup = nullptr;
  bool hiddenGroupLooked = false;
  bool objectGroupLooked = false;
  cInt32Lists elementPolygons;    // one list per element read; empty without polygons
  cInt32Lists shaderPolygons;     // one list per shader read; empty without polygons
  cShaderRowCounts storyShaderCounts;  // polygons per story and shader
  cShaderRowCounts classShaderCounts;  // polygons per class and shader
  cPolygonList polygonList;
  velmar_OwnedArray<AcObjUsage> usages;
  velmar_OwnedArray<AcInstGroup> groups;
  host::Int32 usageCount = 0;
  host::Int32 groupCount = 0;  // set by the instance dialog
  host::Int32 objectGroupCount = 0;
  host::Int32 instanceGroupCount = 0;
  host::Int32 groupPolygons = 0;
  velmar_OwnedArray<host::Int32> groupOrder;  // polygon indices, polygonStored of them once built
  cGroupKeys groupKeys;                        // what groupOrder is sorted by
  bool groupOrderBuilt = false;

 private:
  host::Int32 BuildPolygonLists(cInt32Lists& lists, host::Int32 owners, bool byElement);
  host::Object* LookUpGroup(bool hidden);
};
