// Polygon objects: a point array and an array of polygons of three or four corners, with the
// object's own polygon selection. Object::Alloc(Opolygon) makes one without points or polygons.
#pragma once
#include <vector>

#include "host/document.h"

namespace host {

// A polygon by its point indices; a triangle repeats its third corner (c == d).
struct CPolygon {
  Int32 a = 0, b = 0, c = 0, d = 0;
  CPolygon() = default;
  CPolygon(Int32 a_, Int32 b_, Int32 c_) : a(a_), b(b_), c(c_), d(c_) {}
  CPolygon(Int32 a_, Int32 b_, Int32 c_, Int32 d_) : a(a_), b(b_), c(c_), d(d_) {}
  bool IsTriangle() const { return c == d; }
  friend bool operator==(const CPolygon&, const CPolygon&) = default;
};

// A set of element indices (here: polygons of an object).
class BaseSelect {
 public:
  bool Select(Int32 index);    // false for a negative index
  bool Deselect(Int32 index);  // false for a negative index
  bool IsSelected(Int32 index) const;
  Int32 GetCount() const;  // how many are selected
  void DeselectAll() { bits_.clear(); }

 private:
  friend class PolygonObject;
  friend struct SceneAccess;
  std::vector<bool> bits_;  // grows to the highest selected index
};

class PolygonObject : public Object {
 public:
  // A polygon object with zero-filled points and polygons; nullptr when a count is negative
  // or memory fails.
  static PolygonObject* Alloc(Int32 pointCount, Int32 polygonCount);

  Int32 GetPointCount() const { return pointCount_; }
  Int32 GetPolygonCount() const { return polygonCount_; }
  // Direct access to the arrays (nullptr when empty); writes go straight into the object.
  const Vector* GetPointR() const { return points_; }
  Vector* GetPointW() { return points_; }
  const CPolygon* GetPolygonR() const { return polygons_; }
  CPolygon* GetPolygonW() { return polygons_; }

  // New counts: what fits is kept, new points and polygons are zero. The object's UVW tags and
  // polygon selection follow the polygon count. False (nothing changed) when a count is negative
  // or memory fails.
  bool ResizeObject(Int32 pointCount, Int32 polygonCount);

  BaseSelect* GetPolygonS() { return &polygonSelection_; }
  const BaseSelect* GetPolygonS() const { return &polygonSelection_; }

  ~PolygonObject() override;

 private:
  PolygonObject() : Object(Opolygon) {}
  friend struct SceneAccess;
  Vector* points_ = nullptr;
  CPolygon* polygons_ = nullptr;
  Int32 pointCount_ = 0;
  Int32 polygonCount_ = 0;
  BaseSelect polygonSelection_;
};

// The object as a polygon object; nullptr when it is none (or nullptr).
PolygonObject* ToPoly(Object* object);
const PolygonObject* ToPoly(const Object* object);

}  // namespace host
