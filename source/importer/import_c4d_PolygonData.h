// cPolygonData: the buffers of the polygon object being built: one entry per collected polygon
// and, for every point of the object, the scene point it copies (each corner has its own point).
#pragma once
#include "host/host.h"

struct PolygonEntry {
  host::Int32 polygonIndex;     // the AcPolygon and its AcUvw
  host::Int32 cornerCount;      // 3 or 4
  host::Int32 scenePoints[4];   // the polygon's scene point indices; the fourth unset for a triangle
  host::Int32 objectPoints[4];  // the object's points made for the corners; likewise
  host::Int32 shaderIndex;
};

class cPolygonData {
 public:
  cPolygonData() = default;
  ~cPolygonData();
  cPolygonData(const cPolygonData&) = delete;
  cPolygonData& operator=(const cPolygonData&) = delete;

  // Room for the points and polygons of one object, counts back to 0; 0 or IDS_ERR_MEMORY. The
  // builder frees the buffers after each object; buffers still held (after an early return) are
  // kept when they are large enough.
  host::Int32 Allocate(host::Int32 pointRoom, host::Int32 polygonRoom);
  // Frees both arrays; the counts stay.
  void Free();
  // Frees the point map alone, once the object's points are made from it (the entries stay for
  // the object's polygons and UVW tag); no point fits until the next Allocate.
  void FreePointMap();

  // Appends one polygon of 3 or 4 corners, a point per corner; false when it does not fit.
  bool Add(host::Int32 polygonIndex, host::Int32 shaderIndex, host::Int32 cornerCount, const host::Int32* points);

  host::Int32* pointMap = nullptr;
  PolygonEntry* entries = nullptr;
  host::Int32 pointCount = 0;
  host::Int32 polygonCount = 0;
  host::Int32 pointCapacity = 0;
  host::Int32 polygonCapacity = 0;
};

// Inline: the builder adds every polygon of every object through it.
inline bool cPolygonData::Add(host::Int32 polygonIndex, host::Int32 shaderIndex, host::Int32 cornerCount,
                              const host::Int32* points) {
  if (polygonCount >= polygonCapacity || cornerCount > pointCapacity - pointCount) return false;
  PolygonEntry& entry = entries[polygonCount];
  entry.polygonIndex = polygonIndex;
  entry.cornerCount = cornerCount;
  entry.shaderIndex = shaderIndex;
  for (host::Int32 k = 0; k < cornerCount; ++k) {
    entry.scenePoints[k] = points[k];
    entry.objectPoints[k] = pointCount;
    pointMap[pointCount] = points[k];
    pointCount += 1;
  }
  polygonCount += 1;
  return true;
}
