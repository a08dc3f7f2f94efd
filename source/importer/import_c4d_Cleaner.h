// The Cleaner command: removes empty nulls and polygon objects below the selected objects.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

// Removes empty objects from an imported tree. For now its operations change nothing.
class cCleaner {
 public:
  // Every counter zero, no document.
  void Reset();
  // Update mode: clears out the earlier import under object before it is rebuilt.
  void ClearPrevious(host::Object* object, bool top, bool undo);
  // Removes the empty polygon objects below object.
  void RemoveEmptyPolygons(host::Object* object);
  // Removes childless nulls (only those the import made, with onlyTagged) and, with polygons,
  // empty polygon objects, in the subtree of object including object.
  void RemoveEmpty(host::Object* object, bool onlyTagged, bool polygons, bool undo);
  // Removes the NewNull tag from object and every descendant.
  void StripNewNullTags(host::Object* object);

  host::Int32 deleted = 0;          // objects deleted by ClearPrevious
  host::Int32 removedPolygons = 0;  // empty polygon objects removed
  host::Int32 removedNulls = 0;     // childless nulls removed
  host::Int32 polygonsSeen = 0;     // childless polygon objects that RemoveEmpty kept
  host::Document* document = nullptr;  // receives the undo entries
};

class cCommandCleaner : public host::CommandData {
 public:
  bool Run(host::Document* doc) override;
};

bool RegisterCleaner();
