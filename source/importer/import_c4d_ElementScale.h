// The scale of a library-part element: its placed size over its nominal (base) size, per axis.
// Placing an object, moving points into the element's own frame and placing a light inside an
// element all take their factors from here, so that they agree with each other.
#pragma once
#include <cmath>

#include "host/host.h"
#include "import_c4d_LoaderRecords.h"

// size / baseSize; 1 when either is 0 or not finite (a flat part has a size of 0 on one axis),
// so that no factor is ever infinite or NaN.
inline double ElementAxisScale(double size, double baseSize) {
  if (size == 0.0 || baseSize == 0.0 || !std::isfinite(size) || !std::isfinite(baseSize)) return 1.0;
  const double factor = size / baseSize;
  return std::isfinite(factor) && factor != 0.0 ? factor : 1.0;
}

// The element's placement scale (placed over nominal size); x negated when mirror is asked for
// and the element is mirrored.
inline host::Vector ElementScale(const AcElement& element, bool mirror) {
  const double sx = ElementAxisScale(element.sizeX, element.baseSizeX);
  return host::Vector{mirror && element.mirrored ? -sx : sx, ElementAxisScale(element.sizeY, element.baseSizeY),
                      ElementAxisScale(element.sizeZ, element.baseSizeZ)};
}

// The inverse: what takes a point from the placed size back to the element's own frame.
inline host::Vector ElementSpaceScale(const AcElement& element, bool mirror) {
  const double sx = ElementAxisScale(element.baseSizeX, element.sizeX);
  return host::Vector{mirror && element.mirrored ? -sx : sx, ElementAxisScale(element.baseSizeY, element.sizeY),
                      ElementAxisScale(element.baseSizeZ, element.sizeZ)};
}
