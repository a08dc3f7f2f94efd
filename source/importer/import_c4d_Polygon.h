// The import's counters of the polygon build.
#pragma once
#include "host/types.h"

// Zero at construction; the polygon builder adds up what it fills.
struct cPolygonStats {
  host::Int32 totalPoints = 0;
  host::Int32 totalPolygons = 0;
};
