// cChildIndex: the first child of a parent by type and name, for the scene service's lookups of
// objects that an import finds again by name (group nulls in an update and in the instance pass,
// instance objects and emptied polygon objects in an update). A walk over the children for every
// lookup made N children under one parent cost N * N / 2 name comparisons; the index walks a
// parent's children once, the first time that parent is asked about, and is kept right as the
// import puts new first children in.
//
// Which objects it keeps: nulls and instance objects, which an import puts into the tree through
// cAttrib, which tells the index; and, apart from those, the empty polygon objects of each name,
// which an update refills (their builder tells the index of each one it puts in). Cameras and
// lights are inserted by their builders, so an index of those kinds could miss one: a lookup of
// another kind walks the children.
//
// What it cannot see: objects removed, moved, reordered or renamed by anyone else. The import does
// that only in the Cleaner and the Sorter, and the driver clears the index after each of them (see
// NAMED_CHILDREN.md). As a second line of defence every hit is checked before it is handed out:
// through a weak link, so that an object that was freed is never touched, then that it is still a
// child of the parent with the type and name asked for; a hit that fails drops what the index knew
// of that parent, which is walked again.
#pragma once
#include <deque>
#include <string>
#include <unordered_map>

#include "host/host.h"

class cChildIndex {
 public:
  // True for the types the index keeps (nulls and instance objects).
  static bool Keeps(host::Int32 type);

  // The first direct child of parent (the first top-level object of doc when parent is none) that
  // has the type and exactly this name; nullptr when there is none. A type the index does not keep
  // is looked for by a walk over the children.
  host::Object* Find(host::Document* doc, host::Object* parent, host::Int32 type, const host::String& name);
  // The first direct child of parent (of doc's top level when parent is none) that is a polygon
  // object without points and polygons and has exactly this name; nullptr when there is none. An
  // update refills the objects the clear-out emptied, each found this way.
  host::Object* FindEmptyPolygon(host::Document* doc, host::Object* parent, const host::String& name);
  // The first direct child of parent (of doc's top level when parent is none), in child order, that
  // has the type, carries the UpdateTag and has exactly this name, and that no earlier call took;
  // nullptr when there is none. The user protected it, so the clear-out left it: it stands for the
  // file's object of its name, which an update then does not build a second time beside it.
  host::Object* TakeProtected(host::Document* doc, host::Object* parent, host::Int32 type, const host::String& name);
  // object has just been inserted as the first child of its parent, or as doc's first top-level
  // object when it has no parent (a null or instance object by cAttrib, a polygon object by its
  // builder).
  void InsertedFirst(host::Document* doc, host::Object* object);
  // Forgets every parent, after the tree changed in a way the index does not follow.
  void Clear();

 private:
  // What the index knows of one parent's children: the first child of each type and name.
  struct Children {
    host::Link parent;  // the parent object, or the document for the top level
    std::unordered_map<std::string, host::Link> first;
  };

  static std::string Key(host::Int32 type, const host::String& name);
  // The parent's record, made by one walk over its children when there is none (or only one of a
  // node that is gone: a new node may have the address of a freed one).
  Children& ChildrenOf(host::Document* doc, host::Object* parent);

  // By the parent's address (the document's for the top level).
  std::unordered_map<const host::Node*, Children> parents_;

  // Objects of one parent by name, each name's in child order.
  struct NamedObjects {
    host::Link parent;
    std::unordered_map<std::string, std::deque<host::Link>> byName;
  };
  // What the index knows of one parent's empty polygon objects. An object that is no longer one
  // (refilled, above all) leaves its list when a lookup meets it; an object is never made empty
  // while the builders run.
  NamedObjects& EmptyPolygonsOf(host::Document* doc, host::Object* parent);
  std::unordered_map<const host::Node*, NamedObjects> emptyPolygons_;
  // The same for the protected objects not taken yet, by type and name (Key); no builder makes one.
  NamedObjects& ProtectedOf(host::Document* doc, host::Object* parent);
  std::unordered_map<const host::Node*, NamedObjects> protected_;
};
