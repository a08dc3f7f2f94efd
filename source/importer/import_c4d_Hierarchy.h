// cHierarchy: the object tree under the import root (group nulls by material, story, class and
// element; layer names as prefixes and host layers), the library-part copies and instances, and
// the start of the optimise pass.
#pragma once
#include <functional>
#include <vector>
#include "host/host.h"
#include "velmar_Owned.h"
#include "kelvo_symbols.h"

class cAttrib;
class cLight;
class cLoader;
class cMemory;
class cPolygon;
class cSettings;
struct cPolygonStats;

// A group null that cannot be made ends a build with IDS_ERR_GROUPNULL.

class cHierarchy {
 public:
  cHierarchy(cLoader* sceneLoader, cSettings* importSettings, cAttrib* sceneAttrib, cMemory* indexTables,
             cPolygonStats* importStats, cLight* lightBuilder);
  ~cHierarchy();
  cHierarchy(const cHierarchy&) = delete;
  cHierarchy& operator=(const cHierarchy&) = delete;

  // The objects pass; 0 or a result code.
  host::Int32 CreateObjects();
  // The instances pass; 0 or a result code.
  host::Int32 CreateInstances();
  // The optimise pass over the polygon objects under root; total is the progress total.
  host::Int32 Optimize(host::Object* root, host::Int32 total);

  // The walkers of the grouping levels. An index of -1 puts no restriction on that level.
  host::Int32 GroupByMaterial(host::Object* root);
  host::Int32 GroupByStory(host::Object* parent, bool makeGroupNulls);
  host::Int32 GroupByClass(host::Object* parent, bool makeGroupNulls, const host::String& prefix, host::Int32 story);
  host::Int32 GroupByLayer(host::Object* parent, bool makeGroupNulls, const host::String& prefix, host::Int32 story,
                           host::Int32 cls);
  host::Int32 GroupByElement(host::Object* parent, bool makeGroupNulls, const host::String& prefix,
                             host::Int32 story, host::Int32 cls, host::Int32 layer);
  host::Int32 GroupAll();
  host::Int32 GroupByStoryInMaterial(host::Object* materialNull, host::Int32 shader);
  host::Int32 GroupByClassInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                     host::Int32 story);
  host::Int32 GroupByLayerInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                     host::Int32 story, host::Int32 cls);
  host::Int32 GroupByElementInMaterial(host::Object* parent, const host::String& prefix, host::Int32 shader,
                                       host::Int32 story, host::Int32 cls, host::Int32 layer);
  // Calls visit(element, fill) for each element of the group (-1: any) in element order, fill
  // appending the element's polygons of the group to the work list, until a visit answers non-zero
  // (that answer is returned); IDS_ERR_MEMORY when the grouping order cannot be built.
  template <typename Visit>
  host::Int32 ForEachGroupElement(host::Int32 shader, host::Int32 story, host::Int32 cls, host::Int32 layer,
                                  const Visit& visit);
  // One object of the work list, or one per used shader unless single-object or split mode.
  host::Int32 CreatePolygonObjects(const host::String& name, const host::String& layerName, host::Object* parent,
                                   host::Int32 cornerCount, host::Int32 polygonCount, host::Int32 element,
                                   host::Int32 shader, bool base);
  // name alone when prefix is empty, else prefix, the name joiner and name.
  host::String JoinName(const host::String& prefix, const host::String& name) const;

  // The instances pass (import_c4d_Instances.cpp). One instance group of kind 2: its hidden
  // source under sources, one instance object per member under instances.
  host::Int32 CreateInstance(host::Object* sources, host::Object* instances, host::Int32 group);
  // One copy of member k of the group under parent, or (base) the group's hidden source built
  // from that member in its own frame.
  host::Int32 CreateLibraryObject(host::Object* parent, host::Int32 group, host::Int32 member, bool base);
  // The element's placement on the object; the mirror only with base.
  void PlaceElementObject(host::Object* object, host::Int32 element, bool base);
  // Where the root moved by the origin's shift: moves back by it every protected object among
  // first and its siblings, and those below them that only groups lie above, so that what the
  // update keeps stays where it was in the world.
  void KeepProtectedInPlace(host::Object* first);

  cLoader* loader;
  cMemory* memory;
  cAttrib* attrib;
  cSettings* settings;
  cPolygonStats* stats;
  cLight* light;
  cPolygon* polygons = nullptr;  // owned; stays empty when it cannot be allocated

 private:
  // The walker of the first grouping flag set after the given level (0 material ... 4 element).
  host::Int32 NextLevel(host::Int32 level, host::Object* parent, bool makeGroupNulls, const host::String& prefix,
                        host::Int32 story, host::Int32 cls);
  bool IsLeaf(host::Int32 level) const;
  // Appends to the work list the polygons of the elements of no instance group that match the
  // indices (-1: any); shader -1 takes every polygon of them.
  void CollectElements(host::Int32 story, host::Int32 cls, host::Int32 layer, host::Int32 shader);
  struct ElementFilter {
    host::Int32 story, cls, layer, shader;
  };
  // Fills the work list with the polygons that pass the filter and, when it holds any, makes
  // their objects under the parent that holder gives (it may make a group null for them; nullptr
  // means it could not). The work list is empty again afterwards.
  host::Int32 BuildLeaf(const ElementFilter& filter, host::Int32 polygonCount, host::Int32 cornerCount,
                        const host::String& name, const host::String& layerName,
                        const std::function<host::Object*()>& holder);
  void AppendElement(host::Int32 element, host::Int32 shader);
  void Append(host::Int32 polygon);
  bool ElementMatches(host::Int32 element, host::Int32 story, host::Int32 cls, host::Int32 layer) const;
  host::String LayerName(host::Int32 layer) const;
  // The classes that hold polygons, in ascending order; listed on first use.
  const std::vector<host::Int32>& FilledClasses();

  std::vector<host::Int32> filledClasses_;
  bool filledClassesListed_ = false;
};
