// Modelling commands by id, run on a list of objects with a settings container.
//
// What the commands of this host do:
//
// COMMAND_OPTIMIZE (227), on every polygon object of the list, in this order:
//   - OPTIMIZE_WELD_POINTS (2077) on: points at a distance of at most OPTIMIZE_TOLERANCE (2076)
//     from each other are welded. Points are taken in index order; each one joins the first
//     (lowest-index) kept point within the tolerance, or is kept. Kept points keep their position
//     and their order; the welded ones leave the point array. A tolerance of 0 welds points at the
//     same place; a negative tolerance welds nothing; points with a coordinate that is not finite
//     are never welded. The work grows with the number of points (a hash of places or of grid
//     cells), except for tolerances below about 2^-41 of the largest coordinate, where points
//     closer together than that are compared with each other.
//   - OPTIMIZE_REMOVE_DEGENERATE (2078) on: polygons with fewer than three different corners are
//     removed, with their UVW entries and their selection state.
//   - OPTIMIZE_REMOVE_UNUSED (2079) on: points that no polygon uses are removed.
// COMMAND_MERGE_TRIANGLES (222), on every polygon object of the list: two triangles (c == d) that
//   share an edge, run it in opposite directions, and whose normals are at most
//   MERGE_ANGLE (2161) radians apart become one quad in the place of the
//   earlier of the two; the later one is removed. Each triangle joins at most one other: taken in
//   index order, a triangle picks, among the triangles after it that qualify, the one across its
//   longest shared edge (the lower index on a tie). With MERGE_CONVEX_ONLY (2121) on,
//   only pairs that form a strictly convex quad are merged; off, concave quads are made too.
//   MERGE_KEEP_NGON_EDGES (2143) asks to keep n-gon edges; this host has no n-gons, so it
//   changes nothing. Triangles without area never merge, nor do triangles across a side that
//   more than 16 triangles share; quads are left alone. The merged quad
//   starts at the earlier triangle's first corner and keeps its winding; its UVW entry takes the
//   corners from the two triangles' entries; it is selected when either triangle was.
// Commands 217 and 255: recorded; they change nothing.
//
// Common to all: the call fails (and changes nothing) for an unknown id, an empty list, a null
// object in the list, or when a test made it fail (host::test::FailModelingCommand). A polygon
// object whose polygons refer to points outside its array fails the command before anything is
// changed. Objects that are not polygon objects are left as they are. A missing settings
// container, or a missing entry, reads as off or 0. Every call is recorded
// (host::test::ModelingCommands).
#pragma once
#include <vector>

#include "host/container.h"
#include "host/document.h"

namespace host {

constexpr Int32 COMMAND_MERGE_TRIANGLES = 222;
constexpr Int32 COMMAND_OPTIMIZE = 227;

constexpr Int32 OPTIMIZE_TOLERANCE = 2076;          // real
constexpr Int32 OPTIMIZE_WELD_POINTS = 2077;        // bool
constexpr Int32 OPTIMIZE_REMOVE_DEGENERATE = 2078;  // bool
constexpr Int32 OPTIMIZE_REMOVE_UNUSED = 2079;      // bool
constexpr Int32 MERGE_CONVEX_ONLY = 2121;           // bool
constexpr Int32 MERGE_KEEP_NGON_EDGES = 2143;       // bool
constexpr Int32 MERGE_ANGLE = 2161;                 // real, radians

enum class MODELINGCOMMANDMODE : Int32 { ALL = 0, POINTSELECTION = 1, POLYGONSELECTION = 2, EDGESELECTION = 3 };
enum class MODELINGCOMMANDFLAGS : Int32 { NONE = 0 };

struct ModelingCommandData {
  Document* doc = nullptr;
  std::vector<Object*> objects;
  const Container* bc = nullptr;  // the settings; nullptr for none
  MODELINGCOMMANDMODE mode = MODELINGCOMMANDMODE::ALL;
  MODELINGCOMMANDFLAGS flags = MODELINGCOMMANDFLAGS::NONE;
};

// Runs the command on the objects of data; true when it succeeded.
bool SendModelingCommand(Int32 command, ModelingCommandData& data);

}  // namespace host
