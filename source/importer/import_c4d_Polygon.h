// cPolygon: makes one polygon object from the polygon indices that a group builder put into the
// work list, and the import's counters of the polygon build.
#pragma once
#include <vector>

#include "host/host.h"
#include "kelvo_symbols.h"

class cAttrib;
class cLight;
class cLoader;
class cMemory;
class cOptimize;
class cPolygonData;
class cSettings;

// Result codes of the polygon builder are string ids (IDS_ERR_GROUPNULL, IDS_ERR_POLYGONOBJECT,
// IDS_ERR_OPTIMIZEFIXED, IDS_ERR_UVWTAG, IDS_ERR_PHONG, IDS_ERR_NEWNULLTAG, IDS_ERR_POLYGONCOMMAND,
// IDS_ERR_NOPOINTS, IDS_ERR_MEMORY, IDS_CANCELLED).

// Zero at construction; the polygon builder adds up what it fills.
struct cPolygonStats {
  host::Int32 totalPoints = 0;
  host::Int32 totalPolygons = 0;
};

class cPolygon {
 public:
  // A member that cannot be allocated stays empty; CreatePolygonObject then answers IDS_ERR_MEMORY.
  cPolygon(cLoader* sceneLoader, cSettings* importSettings, cAttrib* sceneAttrib, cMemory* indexTables,
           cPolygonStats* importStats, cLight* lightBuilder);
  ~cPolygon();
  cPolygon(const cPolygon&) = delete;
  cPolygon& operator=(const cPolygon&) = delete;

  // One object (or, in update mode, an emptied earlier one refilled) from the work list's
  // polygons of shader (all of them with -1, or in single-object and split-by-material mode).
  // The counts are the group's totals and size the buffers. 0 or a result code.
  host::Int32 CreatePolygonObject(const host::String& name, const host::String& layerName, host::Object* parent,
                                  host::Int32 cornerCount, host::Int32 polygonCount, host::Int32 shaderIndex,
                                  host::Int32 elementIndex, bool base);
  // The work list into the buffers; 0 or IDS_CANCELLED after a confirmed cancel.
  host::Int32 CollectPolygons(host::Int32 shaderIndex);
  void AddPolygon(host::Int32 polygonIndex);
  // The first child of parent that is an empty polygon object of that name, or nullptr.
  host::Object* FindEmptyPolygonObject(host::Object* parent, const host::String& name);
  host::Int32 FillPolygonObject(host::Object* object, const host::String& name);
  host::Int32 CreateUVWTag(host::Object* object);
  static host::UVWStruct RotateUVW(const host::UVWStruct& uvw, double angle, host::Int32 cornerCount);
  // The points into the element's own frame (the inverse of its placement).
  host::Int32 ToElementSpace(host::Object* object, host::Int32 elementIndex, bool base);
  // The element's placement on the object: position, rotation about the vertical axis, scale.
  void PlaceObject(host::Object* object, host::Int32 elementIndex, bool base);
  host::Int32 MoveToOrigin(host::Object* object);
  host::Int32 RunCommand217(host::Object* object);
  // The optimise pass over the tree under root (total: progress total).
  host::Int32 Optimize(host::Object* root, host::Int32 total);
  // Lists the work list's positions by shader, so that the objects of one group made one per
  // shader each walk their own polygons rather than the whole list. Valid until ForgetShaderIndex
  // or until the work list changes (CollectPolygons then walks the list as without it).
  void IndexWorkListByShader();
  void ForgetShaderIndex();
  // The shaders the indexed work list holds polygons of, ascending.
  const std::vector<host::Int32>& IndexedShaders() const { return shaderIndex_.shaders; }

  cLoader* loader;
  cMemory* memory;
  cAttrib* attrib;
  cSettings* settings;
  cPolygonStats* stats;
  cLight* light;
  cOptimize* optimizer = nullptr;
  cPolygonData* data = nullptr;
  host::Int32 objectsProgress = 0;
  host::Int32 instancesProgress = 0;

 private:
  // The work list's positions by shader: those of shaders[k] are positions[starts[k] .. starts[k+1]),
  // ascending; built for the list at items with count entries. Only the shaders present are
  // listed, so a group's index costs its own size, not the number of shaders in the file.
  struct ShaderIndex {
    bool built = false;
    const host::Int32* items = nullptr;
    host::Int32 count = 0;
    std::vector<host::Int32> shaders;
    std::vector<host::Int32> starts;
    std::vector<host::Int32> positions;
  };
  // The positions of the work list that CollectPolygons takes for the shader when the index
  // answers for the current list; false otherwise.
  bool IndexedPositions(host::Int32 shaderIndex, const host::Int32*& first, const host::Int32*& last) const;
  ShaderIndex shaderIndex_;

  // The UVW rotation of the shader's texture, or false when it has none.
  bool UvwAngle(host::Int32 shaderIndex, double& angle) const;
  // The turn of a shader's UVW entries, looked up by CreateUVWTag once per object that has the
  // shader (tag: the number of the UVW tag it was looked up for), so that the tag's entries can
  // then be filled on several threads. One entry per shader read, and a last one for any other
  // index.
  struct ShaderTurn {
    host::Int32 tag = -1;
    bool rotate = false;
    double cosine = 1.0;
    double sine = 0.0;
  };
  std::vector<ShaderTurn> shaderTurns_;
  host::Int32 uvwTags_ = 0;
  // The update protection of a polygon object under parent; true when the branch is protected.
  bool BranchProtected(host::Object* parent) const;
  host::Int32 BuildObject(const host::String& name, const host::String& layerName, host::Object* parent,
                          host::Int32 shaderIndex, host::Int32 elementIndex, bool base, host::Object*& built,
                          bool& leftAlone);
  // built: the object made for the element, or nullptr to make a null of the name under parent.
  host::Int32 ElementLights(const host::String& name, host::Object* built, host::Object* parent,
                            host::Int32 elementIndex, bool base);
};
