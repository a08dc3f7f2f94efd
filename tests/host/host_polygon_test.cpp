// Polygon objects, the tags with data of their own (UVW, texture, phong), object placement,
// visibility and parameters, and tag plug-ins of the host such as the grass tag.
#include <gtest/gtest.h>

#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host_doc_fixture.h"
#include "host/testing_scene.h"

namespace {

using host::CPolygon;
using host::Int32;
using host::Object;
using host::PolygonObject;
using host::Tag;
using host::TextureTag;
using host::UVWStruct;
using host::UVWTag;
using host::Value;
using host::Vector;

// Fixture on the shared document test. Numbered gives each point and polygon a value taken from
// its index, so after a resize a test can tell which entries survived by comparing them with their
// index.
class HostPolygons : public kelvo_test::HostDocumentTest {
 protected:
  // A polygon object in the document whose point i is (i, 0, 0) and polygon j is (j, j, j, j).
  PolygonObject* Numbered(Int32 points, Int32 polygons) {
    // Alloc returns null on negative counts or failed memory. The EXPECT records that as a test
    // failure, and the early return keeps the two loops from writing through a null pointer.
    PolygonObject* op = PolygonObject::Alloc(points, polygons);
    EXPECT_NE(op, nullptr);
    if (op == nullptr) return nullptr;
    // Only x carries the index, so the resize checks read x alone and expect 0.0 for points added
    // later.
    for (Int32 i = 0; i < points; ++i) op->GetPointW()[i] = Vector{double(i), 0, 0};
    for (Int32 j = 0; j < polygons; ++j) op->GetPolygonW()[j] = CPolygon(j, j, j, j);
    // The object is inserted into the fixture's document before it is returned, so callers get an
    // object that already sits in doc_.
    doc_->InsertObject(op);
    return op;
  }

};

// Builds a UVW entry whose four corners share u and have v 0 to 3. Entry(0) still differs from
// UVWStruct{} because its later corners have v 1, 2 and 3, so an entry the test wrote never looks
// like a zeroed one.
UVWStruct Entry(double u) { return UVWStruct{{u, 0, 0}, {u, 1, 0}, {u, 2, 0}, {u, 3, 0}}; }

// Checks that the type-id factories pick the concrete class. ToPoly finds a polygon object only
// for Opolygon, and MakeTag gives a UVWTag or a TextureTag only for those two tag types.
TEST_F(HostPolygons, TheFactoriesMakeTheClassesOfTheirTypes) {
  Object* polygon = Object::Alloc(host::Opolygon);
  ASSERT_NE(host::ToPoly(polygon), nullptr);
  EXPECT_EQ(host::ToPoly(polygon)->GetPointCount(), 0);
  EXPECT_EQ(host::ToPoly(polygon)->GetPolygonCount(), 0);
  // An empty polygon object has no point array at all, so the read pointer is null rather than
  // pointing at zero elements.
  EXPECT_EQ(host::ToPoly(polygon)->GetPointR(), nullptr);
  Object* null = Object::Alloc(host::Onull);
  EXPECT_EQ(host::ToPoly(null), nullptr);
  // ToPoly also accepts a null pointer and answers null.
  EXPECT_EQ(host::ToPoly(static_cast<Object*>(nullptr)), nullptr);

  Tag* uvw = polygon->MakeTag(host::Tuvw);
  Tag* texture = polygon->MakeTag(host::Ttexture);
  Tag* phong = polygon->MakeTag(host::Tphong);
  // dynamic_cast proves the runtime class here. The later tests rely on that and use static_cast.
  ASSERT_NE(dynamic_cast<UVWTag*>(uvw), nullptr);
  EXPECT_EQ(static_cast<UVWTag*>(uvw)->GetDataCount(), 0);
  ASSERT_NE(dynamic_cast<TextureTag*>(texture), nullptr);
  // A phong tag is neither of the two data-carrying tag classes.
  EXPECT_EQ(dynamic_cast<UVWTag*>(phong), nullptr);
  EXPECT_EQ(dynamic_cast<TextureTag*>(phong), nullptr);

  // Memory that fails on the second block (the arrays) gives no object and leaks nothing.
  EXPECT_EQ(PolygonObject::Alloc(-1, 0), nullptr);
  // Negative counts are refused before any memory is taken.
  EXPECT_EQ(PolygonObject::Alloc(0, -1), nullptr);
  // The number passed is how many allocations still succeed. With 1, the object block goes through
  // and the array block fails.
  host::test::FailAllocations(1);
  EXPECT_EQ(PolygonObject::Alloc(3, 1), nullptr);
  // With 0, the very first allocation fails, so not even an array-less polygon object can come
  // from the generic factory.
  host::test::FailAllocations(0);
  EXPECT_EQ(Object::Alloc(host::Opolygon), nullptr);
  host::test::FailAllocations(1);
  // For a four-entry UVW tag, the second block is its entry array.
  EXPECT_EQ(UVWTag::Alloc(4), nullptr);
  // A negative entry count is refused as well.
  EXPECT_EQ(UVWTag::Alloc(-1), nullptr);
  host::test::FailAllocations(0);
  // Tag::Alloc by type fails the same way as Object::Alloc when its first block cannot be had.
  EXPECT_EQ(Tag::Alloc(host::Ttexture), nullptr);

  // Neither object was inserted into doc_, so the test frees both itself.
  Object::Free(polygon);
  Object::Free(null);
}

// New point and polygon arrays are zero-filled. A CPolygon built from three indices stores its
// third index again as the fourth, and that repeat is what IsTriangle checks.
TEST_F(HostPolygons, NewArraysAreZeroAndTrianglesRepeatTheirThirdCorner) {
  PolygonObject* op = PolygonObject::Alloc(2, 2);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetPointR()[1], (Vector{}));
  EXPECT_EQ(op->GetPolygonR()[1], CPolygon(0, 0, 0, 0));
  const CPolygon triangle(4, 5, 6);
  // For example, (4, 5, 6) is stored as (4, 5, 6, 6).
  EXPECT_EQ(triangle, CPolygon(4, 5, 6, 6));
  EXPECT_TRUE(triangle.IsTriangle());
  // The fourth index differs from the third, so this polygon is not a triangle.
  EXPECT_FALSE(CPolygon(4, 5, 6, 7).IsTriangle());
  Object* o = op;
  Object::Free(o);
}

// Each case starts from the same state: 4 points, 3 polygons, a 3-entry UVW tag and polygon 2
// selected. After ResizeObject, old entries below the new counts keep their values and new entries
// are zero. The UVW tag and the polygon selection both follow the new polygon count.
TEST_F(HostPolygons, ResizeKeepsWhatFitsAndTakesUvwTagsAndSelectionAlong) {
  struct Case {
    const char* name;
    Int32 points, polygons;
  };
  // The cases cover growing, shrinking, changing each count alone, emptying, and a resize to the
  // counts already held.
  const Case cases[] = {
      {"grow both", 6, 5},     {"shrink both", 2, 1}, {"points only", 7, 3},
      {"polygons only", 4, 6}, {"to nothing", 0, 0},  {"the same counts", 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh object per case keeps one case's resize from carrying into the next.
    PolygonObject* op = Numbered(4, 3);
    ASSERT_NE(op, nullptr);
    auto* uvw = static_cast<UVWTag*>(op->MakeTag(host::Tuvw));
    // The tag is sized to the polygon count by hand, so the count check after the resize shows
    // that ResizeObject resized it.
    ASSERT_TRUE(uvw->Resize(3));
    for (Int32 j = 0; j < 3; ++j) uvw->Set(j, Entry(j + 1));
    // Polygon 2 is the last old polygon, so it survives only when the new polygon count is above
    // 2.
    op->GetPolygonS()->Select(2);

    ASSERT_TRUE(op->ResizeObject(c.points, c.polygons));
    ASSERT_EQ(op->GetPointCount(), c.points);
    ASSERT_EQ(op->GetPolygonCount(), c.polygons);
    // For example, "grow both" goes to 6 points: points 0 to 3 keep x = i, and points 4 and 5 read
    // 0.
    for (Int32 i = 0; i < c.points; ++i) EXPECT_EQ(op->GetPointR()[i].x, i < 4 ? double(i) : 0.0) << i;
    for (Int32 j = 0; j < c.polygons; ++j) {
      EXPECT_EQ(op->GetPolygonR()[j], j < 3 ? CPolygon(j, j, j, j) : CPolygon()) << j;
    }
    ASSERT_EQ(uvw->GetDataCount(), c.polygons);
    // With "shrink both" to 1 polygon, the tag keeps only Entry(1). With "polygons only" to 6
    // polygons, entries 3 to 5 are zero.
    for (Int32 j = 0; j < c.polygons; ++j) EXPECT_EQ(uvw->Get(j), j < 3 ? Entry(j + 1) : UVWStruct{}) << j;
    EXPECT_EQ(op->GetPolygonS()->IsSelected(2), c.polygons > 2);
    // "shrink both" and "to nothing" drop the only selected index, which leaves a count of 0.
    EXPECT_EQ(op->GetPolygonS()->GetCount(), c.polygons > 2 ? 1 : 0);
    Object* o = op;
    Object::Free(o);
  }
}

// Makes the Nth allocation inside ResizeObject(5, 6) fail, for each N from 0 to 3. Each time the
// object must stay exactly as it was: its counts, the very same point array pointer, and both UVW
// tags' data.
TEST_F(HostPolygons, AResizeThatRunsOutOfMemoryChangesNothing) {
  // The blocks are, in order: points, polygons, the first UVW tag's, the second's.
  for (host::Int64 failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    PolygonObject* op = Numbered(4, 3);
    ASSERT_NE(op, nullptr);
    auto* first = static_cast<UVWTag*>(op->MakeTag(host::Tuvw));
    // The second argument places the new tag after first. Two UVW tags make the four blocks the
    // resize needs.
    auto* second = static_cast<UVWTag*>(op->MakeTag(host::Tuvw, first));
    ASSERT_NE(second, nullptr);
    for (UVWTag* tag : {first, second}) {
      ASSERT_TRUE(tag->Resize(3));
      tag->Set(2, Entry(9));
    }
    // The pointer is kept to show that a failed resize does not even swap in a new point array.
    const Vector* points = op->GetPointR();

    // With failing = 3, the point, polygon and first-tag blocks succeed and the second tag's block
    // fails, so all the work done before it has to be undone.
    host::test::FailAllocations(failing);
    EXPECT_FALSE(op->ResizeObject(5, 6));
    host::test::FailAllocations(0, 0);
    EXPECT_EQ(op->GetPointCount(), 4);
    EXPECT_EQ(op->GetPolygonCount(), 3);
    // Same address, not merely equal contents.
    EXPECT_EQ(op->GetPointR(), points);
    EXPECT_EQ(op->GetPointR()[3].x, 3.0);
    EXPECT_EQ(op->GetPolygonR()[2], CPolygon(2, 2, 2, 2));
    for (UVWTag* tag : {first, second}) {
      EXPECT_EQ(tag->GetDataCount(), 3);
      EXPECT_EQ(tag->Get(2), Entry(9));
    }
    Object* o = op;
    Object::Free(o);
  }
  // Negative counts are refused before any work is done, and the point count stays at 1.
  PolygonObject* op = Numbered(1, 1);
  EXPECT_FALSE(op->ResizeObject(-1, 1));
  EXPECT_FALSE(op->ResizeObject(1, -1));
  EXPECT_EQ(op->GetPointCount(), 1);
}

// Get and Set check the index. Out-of-range reads give a zero entry and out-of-range writes do
// nothing, while the raw arrays from GetDataAddressR and GetDataAddressW share the tag's storage.
TEST_F(HostPolygons, UvwEntriesReadAndWriteInRangeOnly) {
  UVWTag* tag = UVWTag::Alloc(2);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetDataCount(), 2);
  EXPECT_EQ(tag->Get(1), UVWStruct{});
  tag->Set(1, Entry(5));
  tag->Set(2, Entry(6));   // past the end: ignored
  tag->Set(-1, Entry(7));  // before the start: ignored
  EXPECT_EQ(tag->Get(1), Entry(5));
  EXPECT_EQ(tag->Get(2), UVWStruct{});
  EXPECT_EQ(tag->Get(-1), UVWStruct{});
  EXPECT_EQ(tag->GetDataAddressR()[1], Entry(5));  // the direct array is the same data
  tag->GetDataAddressW()[0] = Entry(8);
  EXPECT_EQ(tag->Get(0), Entry(8));

  // Growing keeps the existing entries and zero-fills the new one.
  ASSERT_TRUE(tag->Resize(3));
  EXPECT_EQ(tag->Get(0), Entry(8));
  EXPECT_EQ(tag->Get(2), UVWStruct{});
  // Growing needs a new block. When that block fails, Resize returns false and the tag keeps its 3
  // entries and their values.
  host::test::FailAllocations(0);
  EXPECT_FALSE(tag->Resize(10));
  EXPECT_EQ(tag->GetDataCount(), 3);
  EXPECT_EQ(tag->Get(1), Entry(5));
  // A negative size is refused.
  EXPECT_FALSE(tag->Resize(-2));
  // Shrinking to 1 keeps entry 0, which holds Entry(8), and drops Entry(5).
  ASSERT_TRUE(tag->Resize(1));  // one entry kept
  EXPECT_EQ(tag->Get(0), Entry(8));
  // At size 0 there is no array, so the raw pointer is null.
  ASSERT_TRUE(tag->Resize(0));
  EXPECT_EQ(tag->GetDataAddressR(), nullptr);
  // The tag came from UVWTag::Alloc and was never attached to an object, so the test frees it
  // through the Tag base.
  Tag* t = tag;
  Tag::Free(t);
}

// A texture tag keeps its material as a link in its data container under TEXTURETAG_MATERIAL.
// Placement values set through methods or SetParameter read back unchanged, including a negative
// length and a projection of 6.
TEST_F(HostPolygons, TextureTagsLinkTheirMaterialAndKeepTheirPlacement) {
  Object* o = Object::Alloc(host::Onull);
  doc_->InsertObject(o);
  auto* tag = static_cast<TextureTag*>(o->MakeTag(host::Ttexture));
  ASSERT_NE(tag, nullptr);
  // A new tag: no material, unit scale, lengths 1, projection 0.
  EXPECT_EQ(tag->GetMaterial(), nullptr);
  EXPECT_EQ(tag->GetScale(), (Vector{1, 1, 1}));
  EXPECT_EQ(tag->GetRot(), (Vector{}));
  EXPECT_EQ(tag->GetPos(), (Vector{}));
  EXPECT_EQ(tag->GetData().GetFloat(host::TEXTURETAG_LENGTH_U), 1.0);
  EXPECT_EQ(tag->GetData().GetFloat(host::TEXTURETAG_LENGTH_V), 1.0);
  EXPECT_EQ(tag->GetData().GetInt32(host::TEXTURETAG_PROJECTION), 0);

  host::Material* material = host::Material::Alloc();
  doc_->InsertMaterial(material);
  // SetMaterial writes the container link that GetMaterial and GetLink both read, so the two views
  // agree.
  tag->SetMaterial(material);
  EXPECT_EQ(tag->GetMaterial(), material);
  EXPECT_EQ(tag->GetData().GetLink(host::TEXTURETAG_MATERIAL), material);
  tag->SetScale({0.5, 0.25, 2});
  tag->SetRot({0, 0, -1.5});
  tag->SetPos({1, 2, 3});
  // A negative length is accepted as given, without clamping.
  EXPECT_TRUE(tag->SetParameter(host::TEXTURETAG_LENGTH_U, Value(-2.5)));
  EXPECT_TRUE(tag->SetParameter(host::TEXTURETAG_PROJECTION, Value(Int32{6})));
  EXPECT_EQ(tag->GetScale(), (Vector{0.5, 0.25, 2}));
  EXPECT_EQ(tag->GetRot(), (Vector{0, 0, -1.5}));
  EXPECT_EQ(tag->GetPos(), (Vector{1, 2, 3}));
  EXPECT_EQ(tag->GetData().GetFloat(host::TEXTURETAG_LENGTH_U), -2.5);
  EXPECT_EQ(tag->GetData().GetInt32(host::TEXTURETAG_PROJECTION), 6);

  // A freed material leaves the tag without one; setting none clears the link.
  host::Material::Free(material);
  // GetMaterial reads null after the material is freed, although the tag itself was not touched.
  EXPECT_EQ(tag->GetMaterial(), nullptr);
  host::Material* other = host::Material::Alloc();
  doc_->InsertMaterial(other);
  tag->SetMaterial(other);
  tag->SetMaterial(nullptr);
  EXPECT_EQ(tag->GetMaterial(), nullptr);
  // Setting null removes the container entry altogether, so GetData finds no value at all rather
  // than an empty link.
  EXPECT_EQ(tag->GetData().GetData(host::TEXTURETAG_MATERIAL), nullptr);
}

// SetPhong keeps at most one phong tag per object. It appends one when asked to enable, updates
// the same tag on later calls, and removes it when the first argument is false. When memory runs
// out it returns false without adding a tag.
TEST_F(HostPolygons, SetPhongMakesUpdatesAndRemovesOnePhongTag) {
  PolygonObject* op = Numbered(0, 0);
  Tag* first = op->MakeTag(host::Ttexture);
  ASSERT_NE(first, nullptr);
  // The second and third arguments land in PHONGTAG_ANGLE_LIMIT and PHONGTAG_ANGLE.
  ASSERT_TRUE(op->SetPhong(true, true, 0.5));
  ASSERT_EQ(op->GetTagCount(), 2);
  Tag* phong = op->GetTagAt(1);  // after the last tag
  ASSERT_EQ(phong->GetType(), host::Tphong);
  EXPECT_TRUE(phong->GetData().GetBool(host::PHONGTAG_ANGLE_LIMIT));
  EXPECT_EQ(phong->GetData().GetFloat(host::PHONGTAG_ANGLE), 0.5);

  // The same tag pointer is found again, with the count still at 2.
  ASSERT_TRUE(op->SetPhong(true, false, 0.25));  // the same tag, new settings
  EXPECT_EQ(op->GetTagCount(), 2);
  EXPECT_EQ(op->GetTag(host::Tphong), phong);
  EXPECT_FALSE(phong->GetData().GetBool(host::PHONGTAG_ANGLE_LIMIT));
  EXPECT_EQ(phong->GetData().GetFloat(host::PHONGTAG_ANGLE), 0.25);

  // A false first argument removes the tag whatever the other arguments are, leaving only the
  // texture tag.
  ASSERT_TRUE(op->SetPhong(false, false, 0.0));
  EXPECT_EQ(op->GetTag(host::Tphong), nullptr);
  EXPECT_EQ(op->GetTagCount(), 1);

  // With the first allocation failing, no phong tag can be made.
  host::test::FailAllocations(0);
  EXPECT_FALSE(op->SetPhong(true, true, 0.5));
  EXPECT_EQ(op->GetTag(host::Tphong), nullptr);
  // This object is not inserted into doc_ and is freed by the test.
  Object* bare = Object::Alloc(host::Onull);  // without tags the phong tag is the first
  ASSERT_TRUE(bare->SetPhong(true, true, 1.0));
  EXPECT_EQ(bare->GetFirstTag()->GetType(), host::Tphong);
  Object::Free(bare);
}

// Checks a new null object's defaults: zero position and rotation, unit scale, both modes UNDEF
// and no layer. It then checks that the setters store values as given, including a negative scale.
TEST_F(HostPolygons, ObjectsKeepPlacementVisibilityAndLayer) {
  Object* o = Object::Alloc(host::Onull);
  doc_->InsertObject(o);
  EXPECT_EQ(o->GetRelPos(), (Vector{}));
  EXPECT_EQ(o->GetRelRot(), (Vector{}));
  EXPECT_EQ(o->GetRelScale(), (Vector{1, 1, 1}));
  EXPECT_EQ(o->GetEditorMode(), host::MODE::UNDEF);
  EXPECT_EQ(o->GetRenderMode(), host::MODE::UNDEF);
  EXPECT_EQ(o->GetLayerObject(), nullptr);

  o->SetRelPos({1, -2, 3});
  o->SetRelRot({0.5, 0, -0.25});
  o->SetRelScale({2, 2, -1});
  o->SetEditorMode(host::MODE::OFF);
  o->SetRenderMode(host::MODE::ON);
  EXPECT_EQ(o->GetRelPos(), (Vector{1, -2, 3}));
  EXPECT_EQ(o->GetRelRot(), (Vector{0.5, 0, -0.25}));
  EXPECT_EQ(o->GetRelScale(), (Vector{2, 2, -1}));
  EXPECT_EQ(static_cast<Int32>(o->GetEditorMode()), 1);  // "off" is the host's mode value 1
  EXPECT_EQ(o->GetRenderMode(), host::MODE::ON);

  host::LayerObject* layer = host::LayerObject::Alloc();
  doc_->GetLayerObjectRoot()->InsertFirst(layer);
  // The layer is inserted under the document's layer root before it is assigned.
  o->SetLayerObject(layer);
  EXPECT_EQ(o->GetLayerObject(), layer);
  // Assigning null clears the layer.
  o->SetLayerObject(nullptr);
  EXPECT_EQ(o->GetLayerObject(), nullptr);
  o->SetLayerObject(layer);
  host::LayerObject::Free(layer);  // the object does not keep a freed layer
  EXPECT_EQ(o->GetLayerObject(), nullptr);
}

// Each typed value set through SetParameter must read back with the same type through
// GetParameter. It must also sit in the object's data container under the DescID's plain id.
TEST_F(HostPolygons, ParametersRoundTripThroughTheDataContainer) {
  Object* light = Object::Alloc(host::Olight);
  doc_->InsertObject(light);
  Object* target = Object::Alloc(host::Onull);
  doc_->InsertObject(target);
  struct Case {
    const char* name;
    host::DescID id;
    Value value;
    host::DA type;
  };
  const Case cases[] = {
      {"int32", host::DescID(host::DescLevel{90002, host::DTYPE_INT32, 0}), Value(Int32{9}), host::DA::INT32},
      {"real", host::DescID(90001), Value(0.75), host::DA::FLOAT},
      {"vector", host::DescID(90000), Value(Vector{1, 0.5, 0}), host::DA::VECTOR},
      {"link", host::DescID(1001), Value(host::Link(target)), host::DA::LINK},
      {"string", host::DescID(1002), Value("tex.jpg"), host::DA::STRING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(light->SetParameter(c.id, c.value));
    Value read;
    ASSERT_TRUE(light->GetParameter(c.id, read));
    EXPECT_EQ(read.GetType(), c.type);
    // The parameter is the container entry of the same id, and the other way round.
    const Value* stored = light->GetData().GetData(c.id.GetId());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetType(), c.type);
  }
  Value read;
  ASSERT_TRUE(light->GetParameter(1001, read));
  EXPECT_EQ(read.GetLink(), target);
  // This checks the other direction: a value written straight into the container instance is
  // readable as a parameter.
  light->GetDataInstance()->SetFloat(500, 24.0);
  ASSERT_TRUE(light->GetParameter(500, read));
  EXPECT_EQ(read.GetFloat(), 24.0);

  // A missing parameter answers false and leaves the value alone.
  Value untouched(Int32{42});
  // Id 123456 was never set.
  EXPECT_FALSE(light->GetParameter(123456, untouched));
  EXPECT_EQ(untouched.GetInt32(), 42);
}

// Tgrass has no plug-in record until the test registers a plain tag under it. Only then can
// MakeTag create the tag, and a second registration of the same id is refused.
TEST_F(HostPolygons, TagPlugInsOfTheHostExistOnlyOnceRegistered) {
  Object* o = Object::Alloc(host::Opolygon);
  doc_->InsertObject(o);
  EXPECT_EQ(host::FindPlugin(host::Tgrass), nullptr);
  // MakeTag gives null for an unregistered tag type.
  EXPECT_EQ(o->MakeTag(host::Tgrass), nullptr);

  ASSERT_TRUE(host::test::RegisterPlainTag(host::Tgrass, "Grass"));
  const host::PluginRecord* record = host::FindPlugin(host::Tgrass);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->type, host::PLUGINTYPE::TAG);
  Tag* grass = o->MakeTag(host::Tgrass);
  ASSERT_NE(grass, nullptr);
  host::Material* material = host::Material::Alloc();
  doc_->InsertMaterial(material);
  // The link parameter is stored in the grass tag's data container.
  ASSERT_TRUE(grass->SetParameter(host::GRASSTAG_MATERIAL, Value(host::Link(material))));
  EXPECT_EQ(grass->GetData().GetLink(host::GRASSTAG_MATERIAL), material);
  EXPECT_FALSE(host::test::RegisterPlainTag(host::Tgrass, "Grass"));  // the id is taken

  // The document is freed before the reset, and a new one is put back into doc_ for the rest of
  // the fixture.
  host::Document::Free(doc_);
  host::test::Reset();  // registrations go with the reset
  doc_ = host::Document::Alloc();
  EXPECT_EQ(host::FindPlugin(host::Tgrass), nullptr);
}

// BaseSelect refuses negative indices with false and counts each index once. Deselecting an index
// that was never selected still returns true.
TEST_F(HostPolygons, SelectionsCountAndRefuseNegativeIndices) {
  host::BaseSelect s;
  EXPECT_FALSE(s.Select(-1));
  EXPECT_FALSE(s.Deselect(-1));
  EXPECT_FALSE(s.IsSelected(-1));
  EXPECT_TRUE(s.Select(3));
  EXPECT_TRUE(s.Select(0));
  // Selecting 3 again returns true but does not raise the count, which stays at 2 for indices 0
  // and 3.
  EXPECT_TRUE(s.Select(3));
  EXPECT_EQ(s.GetCount(), 2);
  EXPECT_TRUE(s.IsSelected(3));
  EXPECT_FALSE(s.IsSelected(2));
  EXPECT_FALSE(s.IsSelected(1000));
  EXPECT_TRUE(s.Deselect(3));
  // Index 1000 was never selected, so the call returns true and leaves the count unchanged.
  EXPECT_TRUE(s.Deselect(1000));
  EXPECT_EQ(s.GetCount(), 1);
  s.DeselectAll();
  EXPECT_EQ(s.GetCount(), 0);
}

}  // namespace
