// The built-in tags with data of their own: UVW coordinates, texture (material placement) and
// phong. Tag::Alloc(Tuvw) and Tag::Alloc(Ttexture) give these classes.
#pragma once
#include "host/document.h"

namespace host {

class Material;

// Texture coordinates of one polygon's four corners; a triangle's fourth corner is unused.
struct UVWStruct {
  Vector a, b, c, d;
  friend bool operator==(const UVWStruct&, const UVWStruct&) = default;
};

// One UVW entry per polygon of the object it belongs to.
class UVWTag : public Tag {
 public:
  // A tag with count zero entries; nullptr when the count is negative or memory fails.
  static UVWTag* Alloc(Int32 count);

  Int32 GetDataCount() const { return count_; }
  // Out-of-range reads give zeros; out-of-range writes are ignored.
  UVWStruct Get(Int32 index) const;
  void Set(Int32 index, const UVWStruct& uvw);
  // Direct access to the entries (nullptr when empty).
  const UVWStruct* GetDataAddressR() const { return entries_; }
  UVWStruct* GetDataAddressW() { return entries_; }
  // New count: what fits is kept, new entries are zero. False (unchanged) on a negative count or
  // when memory fails.
  bool Resize(Int32 count);

  ~UVWTag() override;

 private:
  UVWTag() : Tag(Tuvw) {}
  friend struct SceneAccess;
  UVWStruct* entries_ = nullptr;
  Int32 count_ = 0;
};

// Parameters of the texture tag (set and read through the tag's parameters or its container).
constexpr Int32 TEXTURETAG_LENGTH_U = 1002;    // real: the texture's extent along u
constexpr Int32 TEXTURETAG_LENGTH_V = 1003;    // real: the texture's extent along v
constexpr Int32 TEXTURETAG_PROJECTION = 1004;  // int32: how the texture is projected
constexpr Int32 TEXTURETAG_MATERIAL = 1010;    // link: the material (SetMaterial/GetMaterial)

// Puts a material on an object. The projection has its own placement: offset, scale and rotation
// (heading, pitch, bank in radians); a new tag has offset 0, scale (1, 1, 1), rotation 0, both
// lengths 1 and projection 0.
class TextureTag : public Tag {
 public:
  static TextureTag* Alloc();  // nullptr when memory fails

  void SetMaterial(Material* material);  // nullptr links nothing
  Material* GetMaterial() const;         // nullptr when none, or when the material is gone

  Vector GetPos() const { return pos_; }
  void SetPos(const Vector& v) { pos_ = v; }
  Vector GetScale() const { return scale_; }
  void SetScale(const Vector& v) { scale_ = v; }
  Vector GetRot() const { return rot_; }
  void SetRot(const Vector& v) { rot_ = v; }

 private:
  TextureTag();
  Vector pos_;
  Vector scale_{1.0, 1.0, 1.0};
  Vector rot_;
};

// Container entries of the phong tag, set by Object::SetPhong.
constexpr Int32 PHONGTAG_ANGLE_LIMIT = 1000;  // bool: smooth only up to the angle
constexpr Int32 PHONGTAG_ANGLE = 1001;        // real: the angle in radians

// The grass tag is a tag plug-in of the host, outside the plug-in; it exists only when it is
// registered (tests: host::test::RegisterPlainTag(Tgrass, ...)).
constexpr Int32 Tgrass = 1028463;
constexpr Int32 GRASSTAG_MATERIAL = 2000;  // link: the grass material

}  // namespace host
