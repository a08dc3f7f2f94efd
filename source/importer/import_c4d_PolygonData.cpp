/*
 * Grows the buffers of cPolygonData only when a request exceeds what is already held, so later
 * objects reuse them, and releases them with both capacities back to 0.
 */
#include "import_c4d_PolygonData.h"

#include "import_c4d_Memory.h"

cPolygonData::~cPolygonData() { Free(); }

host::Int32 cPolygonData::Allocate(host::Int32 pointRoom, host::Int32 polygonRoom) {
  pointCount = 0;
  polygonCount = 0;
  if (pointRoom < 0 || polygonRoom < 0) return IDS_ERR_MEMORY;
  if (pointRoom > pointCapacity) {
    host::DeleteArray(pointMap);
    // Zeroed before allocating, so a failed NewArray leaves Add no room to write into the freed
    // array.
    pointCapacity = 0;
    if ((pointMap = host::NewArray<host::Int32>(pointRoom)) == nullptr) return IDS_ERR_MEMORY;
    pointCapacity = pointRoom;
  }
  if (polygonRoom > polygonCapacity) {
    host::DeleteArray(entries);
    polygonCapacity = 0;
    if ((entries = host::NewArray<PolygonEntry>(polygonRoom)) == nullptr) return IDS_ERR_MEMORY;
    polygonCapacity = polygonRoom;
  }
  return 0;
}

void cPolygonData::Free() {
  host::DeleteArray(pointMap);
  host::DeleteArray(entries);
  pointCapacity = 0;
  polygonCapacity = 0;
}

void cPolygonData::FreePointMap() {
  host::DeleteArray(pointMap);
  pointCapacity = 0;
}

