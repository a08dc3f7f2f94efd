// The Cleaner: removes empty nulls and polygon objects from object trees, for the import driver
// and for the command that works on the selected objects.
#pragma once
#include <optional>
#include <unordered_set>

#include "host/host.h"
#include "import_c4d_Register.h"

// Removes empty objects from an object tree. A removed object is taken out of its tree and freed,
// so a caller must not use an object that one of these operations may have removed.
class cCleaner {
 public:
  // The nodes that tags or objects link to (a camera's target null through its target tag, an
  // instance's source through the instance's own data, ...).
  using LinkedNodes = std::unordered_set<const host::Node*>;

  // Every counter zero, no document.
  void Reset();
  // Update mode: clears out the earlier import under object before it is rebuilt. Subtrees of
  // objects with an UpdateTag stay as they are; polygon objects lose their geometry but keep their
  // place, nulls stay, any other object is deleted. With top the object itself is treated by its
  // type even when it carries an UpdateTag.
  void ClearPrevious(host::Object* object, bool top, bool undo);
  // Removes the empty polygon objects below object; object itself always stays.
  void RemoveEmptyPolygons(host::Object* object);
  // Removes childless nulls (only those the import made, with onlyTagged) and, with polygons,
  // empty polygon objects, in the subtree of object including object. An object that a tag or
  // another object links to is in use and stays (and so does the group holding it): removing it
  // would leave the link pointing nowhere. The links are collected from object's document (or, for an object in no
  // document, its own tree) before the walk.
  void RemoveEmpty(host::Object* object, bool onlyTagged, bool polygons, bool undo);
  // The same with the links collected already, for several walks over one document.
  void RemoveEmpty(host::Object* object, bool onlyTagged, bool polygons, bool undo, const LinkedNodes& linked);
  // What the document's objects and their tags link to, in one pass over the document.
  static LinkedNodes CollectLinks(const host::Document* doc);
  // What the objects and tags in the tree of object link to: its document, or the tree it is the
  // top of.
  static LinkedNodes CollectLinks(const host::Object* object);
  // Removes the NewNull tag from object and every descendant.
  void StripNewNullTags(host::Object* object);

  host::Int32 deleted = 0;          // objects deleted by ClearPrevious
  host::Int32 removedPolygons = 0;  // empty polygon objects removed
  host::Int32 removedNulls = 0;     // childless nulls removed
  host::Int32 polygonsSeen = 0;     // childless polygon objects that RemoveEmpty kept
  host::Document* document = nullptr;  // receives the undo entries

 private:
  // Records the deletion when undo is on, then takes the object out of its tree and frees it.
  void Delete(host::Object* object, bool undo);
  // RemoveEmptyPolygons with the document's links, collected when first needed.
  void RemoveEmptyPolygons(host::Object* object, std::optional<LinkedNodes>& linked);
};

class cCommandCleaner : public host::CommandData {
 public:
  // The menu state of an enabled entry.
  static constexpr host::Int32 kMenuEnabled = host::CMD_ENABLED;

  // Removes the empty objects below and including each selected object, as one undo step, and
  // reports the number of removed nulls. False only without a document.
  bool Run(host::Document* doc) override;
  // Enabled when any object is selected, else 0.
  host::Int32 MenuState(host::Document* doc);
  host::Int32 GetState(host::Document* doc) override { return MenuState(doc); }
};

bool RegisterCleaner();
