// The light builder: plain lights under the lights group and inside library-part elements.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "host/light.h"
#include "import_c4d_Light.h"
#include "import_c4d_Loader.h"
#include "kelvo_symbols.h"
#include "temp_resources.h"

namespace {

using host::Int32;
using kelvo_test::BuildFixture;

class LightBuilder : public BuildFixture {
 protected:
  void SetUp() override {
    BuildFixture::SetUp();
    resources_ = std::make_unique<kelvo_test::TempResources>(std::map<Int32, std::string>{
        {IDS_STATUS_LIGHTS, "Building lights"},
        {IDS_NAME_LIGHTS, "Lights"},
        {IDS_NAME_TARGET, "Target"},
        {IDS_NAME_LIGHT, "Light"},
        {IDS_ASKCANCEL, "Stop the import?"}});
    ASSERT_TRUE(resources_->Loaded());
  }
  void TearDown() override {
    BuildFixture::TearDown();
    resources_.reset();
  }
  std::unique_ptr<kelvo_test::TempResources> resources_;

  // One element (a library part "Lamp part" on layer "Lights") and the given lights.
  static testscene::SceneDesc Scene(const std::vector<testscene::Light>& lights) {
    testscene::SceneDesc s = testscene::EmptyScene();
    s.layers = {{"Lights"}};
    s.classes = {{4, "Lamps"}};
    s.stories = {{0, "Ground", 0.0, 3.0}};
    testscene::Element part;
    part.name = "Lamp";
    part.isLibraryPart = true;
    part.partName = "Lamp part";
    part.position = {10, 2, 20};
    part.angle = 90;
    part.sizeX = 2;
    part.baseSizeX = 1;
    part.sizeZ = 4;
    part.baseSizeZ = 2;
    part.mirrored = true;
    s.elements = {part};
    s.lights = lights;
    return s;
  }
  static testscene::Light MakeLight(const std::string& name, int32_t kind, int32_t number, int32_t element = -1) {
    testscene::Light l;
    l.name = name;
    l.kind = kind;
    l.number = number;
    l.elementIndex = element;
    l.position = {1, 2, 3};
    l.target = {4, 5, 6};
    return l;
  }
  host::Object* Group() {
    for (host::Object* o = root->GetDown(); o != nullptr; o = o->GetNext()) {
      if (o->GetName() == host::GetResString(IDS_NAME_LIGHTS)) return o;
    }
    return nullptr;
  }
  static std::vector<std::string> Names(const host::Object* parent) {
    std::vector<std::string> names;
    for (const host::Object* o = parent->GetDown(); o != nullptr; o = o->GetNext()) names.push_back(o->GetName().Utf8());
    return names;
  }
  static Int32 ParamInt(const host::Object* o, Int32 id) {
    host::Value v;
    o->GetParameter(host::DescID(id), v);
    return v.GetInt32(-99);
  }
  static int Count(const host::Object* o, Int32 type) {
    int n = 0;
    for (; o != nullptr; o = o->GetNext()) n += (o->GetType() == type ? 1 : 0) + Count(o->GetDown(), type);
    return n;
  }
};

// The file's kinds: 0 a parallel light, 2 a spot, anything else an omni light; only the omni
// light goes without a target.
TEST_F(LightBuilder, EachLightTypeGetsATargetUnlessItIsAnOmniLight) {
  struct Case {
    int32_t kind;
    Int32 hostType;
    bool target;
  };
  for (const Case& c : {Case{0, host::LIGHT_TYPE_PARALLEL, true}, Case{1, host::LIGHT_TYPE_OMNI, false},
                        Case{2, host::LIGHT_TYPE_SPOT, true}}) {
    SCOPED_TRACE(c.kind);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene({MakeLight("L", c.kind, -1)})), 0);
    ASSERT_EQ(lights->CreateLights(), 0);
    host::Object* group = Group();
    ASSERT_NE(group, nullptr);
    host::Object* light = group->GetDown();
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->GetType(), host::Olight);
    EXPECT_EQ(ParamInt(light, host::LIGHT_TYPE), c.hostType);
    const host::Tag* tag = light->GetTag(host::Ttargetexpression);
    if (c.target) {
      ASSERT_NE(tag, nullptr);
      host::Object* target = light->GetNext();
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->GetType(), host::Onull);
      EXPECT_EQ(target->GetName().Utf8(), "L :: " + host::GetResString(IDS_NAME_TARGET).Utf8());
      EXPECT_EQ(tag->GetData().GetLink(host::TARGETTAG_LINK), target);
    } else {
      EXPECT_EQ(tag, nullptr);
      EXPECT_EQ(light->GetNext(), nullptr);
    }
    TearDown();
  }
}

TEST_F(LightBuilder, LightsKeepRecordOrderAndTheirNumbersAndElementLightsTakeThePartsName) {
  ASSERT_EQ(Prepare(Scene({MakeLight("Lamp", 1, 3), MakeLight("Bulb", 1, -1), MakeLight("Desk", 1, 0),
                           MakeLight("Inner", 1, 7, 0)})),
            0);
  ASSERT_EQ(lights->CreateLights(), 0);
  host::Object* group = Group();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Names(group), (std::vector<std::string>{"Lamp :: 3", "Bulb", "Desk :: 0", "Lamp part :: 7"}));
  EXPECT_EQ(host::test::StatusBar(), -1);  // cleared after the walk
}

TEST_F(LightBuilder, WithoutTheOptionOrWithoutLightsNoGroupIsMade) {
  ASSERT_EQ(Prepare(Scene({MakeLight("Lamp", 1, 3)}), [](cSettings& s) { s.lights = false; }), 0);
  EXPECT_EQ(lights->CreateLights(), 0);
  EXPECT_EQ(Group(), nullptr);
  TearDown();
  host::test::Reset();
  SetUp();
  ASSERT_EQ(Prepare(Scene({})), 0);
  EXPECT_EQ(lights->CreateLights(), 0);
  EXPECT_EQ(Group(), nullptr);
}

TEST_F(LightBuilder, LightsOfAnElementGoOnItsLayerOnlyWhenGroupingByLayer) {
  for (bool byLayer : {true, false}) {
    SCOPED_TRACE(byLayer);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene({MakeLight("Spot", 2, 1, 0), MakeLight("Free", 2, 2)}),
                      [byLayer](cSettings& s) { s.groupByLayer = byLayer; }),
              0);
    ASSERT_EQ(lights->CreateLights(), 0);
    host::Object* group = Group();
    ASSERT_NE(group, nullptr);
    std::vector<std::string> layers;
    for (const host::Object* o = group->GetDown(); o != nullptr; o = o->GetNext()) {
      layers.push_back(o->GetLayerObject() != nullptr ? o->GetLayerObject()->GetName().Utf8() : "-");
    }
    // The element's light and its target, then the free light and its target.
    if (byLayer) {
      EXPECT_EQ(layers, (std::vector<std::string>{"Lights", "Lights", "-", "-"}));
    } else {
      EXPECT_EQ(layers, (std::vector<std::string>{"-", "-", "-", "-"}));
    }
    TearDown();
  }
}

// The element's frame: the light's world position, less the element's position, turned back by
// its angle and scaled by nominal over placed size (x negated for a mirrored base copy), gives
// the position inside; turning it forward again gives the world position back.
TEST_F(LightBuilder, ElementLightsArePlacedInTheElementsFrameAndBack) {
  for (bool base : {false, true}) {
    SCOPED_TRACE(base);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene({MakeLight("Spot", 2, 4, 0)})), 0);
    host::Object* holder = host::Object::Alloc(host::Onull);
    holder->SetName("Lamp");
    holder->InsertUnder(root);
    ASSERT_EQ(lights->CreateElementLights(holder, 0, base, "Lamp"), 0);
    host::Object* light = holder->GetDown();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetName().Utf8(), "Lamp :: " + host::GetResString(IDS_NAME_LIGHT).Utf8() + " :: 4");
    const AcElement& e = loader->elements[0];
    const AcLight& r = loader->lights[0];
    const host::Vector local = light->GetRelPos();
    const double fx = (base && e.mirrored ? -1.0 : 1.0) * e.baseSizeX / e.sizeX;
    const double rx = local.x / fx, ry = local.y, rz = local.z * e.sizeZ / e.baseSizeZ;
    const double c = std::cos(e.angle), s = std::sin(e.angle);
    EXPECT_NEAR(c * rx - s * rz + e.position.x, r.position.x, 1e-9);
    EXPECT_NEAR(ry + e.position.y, r.position.y, 1e-9);
    EXPECT_NEAR(s * rx + c * rz + e.position.z, r.position.z, 1e-9);
    TearDown();
  }
}

TEST_F(LightBuilder, AnElementWithSizesOfZeroScalesNothing) {
  testscene::SceneDesc s = Scene({MakeLight("Spot", 1, 4, 0)});
  s.elements[0].angle = 0;
  s.elements[0].sizeX = 0;
  s.elements[0].sizeZ = 0;
  s.elements[0].sizeY = 0;
  ASSERT_EQ(Prepare(s), 0);
  host::Object* holder = host::Object::Alloc(host::Onull);
  holder->InsertUnder(root);
  ASSERT_EQ(lights->CreateElementLights(holder, 0, false, "Lamp"), 0);
  ASSERT_NE(holder->GetDown(), nullptr);
  const host::Vector p = holder->GetDown()->GetRelPos();
  const AcElement& e = loader->elements[0];
  const AcLight& r = loader->lights[0];
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.x, r.position.x - e.position.x, 1e-9);
  EXPECT_NEAR(p.z, r.position.z - e.position.z, 1e-9);
}

TEST_F(LightBuilder, ElementIndicesOutsideTheRecordsBuildNothing) {
  ASSERT_EQ(Prepare(Scene({MakeLight("Spot", 1, 4, 0)})), 0);
  host::Object* holder = host::Object::Alloc(host::Onull);
  holder->InsertUnder(root);
  for (Int32 e : {-1, 1, 1000}) EXPECT_EQ(lights->CreateElementLights(holder, e, false, "X"), 0);
  EXPECT_EQ(holder->GetDown(), nullptr);
}

TEST_F(LightBuilder, MoveToOriginShiftsAFreeLightAndItsTargetByTheCentre) {
  ASSERT_EQ(Prepare(Scene({MakeLight("Spot", 2, 1)}), [](cSettings& s) { s.moveToOrigin = true; }), 0);
  loader->centre = host::Vector{1, 1, 1};
  ASSERT_EQ(lights->CreateLights(), 0);
  host::Object* light = Group()->GetDown();
  ASSERT_NE(light, nullptr);
  const AcLight& r = loader->lights[0];
  EXPECT_EQ(light->GetRelPos(), (host::Vector{r.position.x - 1, r.position.y - 1, r.position.z - 1}));
  ASSERT_NE(light->GetNext(), nullptr);
  EXPECT_EQ(light->GetNext()->GetRelPos(), (host::Vector{r.target.x - 1, r.target.y - 1, r.target.z - 1}));
}

TEST_F(LightBuilder, TheUserCancelsBetweenTwoLights) {
  ASSERT_EQ(Prepare(Scene({MakeLight("A", 1, 1), MakeLight("B", 1, 2)})), 0);
  host::test::PressKey(host::KEY_ESC);
  host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
  EXPECT_EQ(lights->CreateLights(), IDS_CANCELLED);
  EXPECT_EQ(Names(Group()), (std::vector<std::string>{"B :: 2"}));
}

// Every allocation of the build failing in turn: the build answers one of its result codes,
// and whatever it built is in the document (so nothing is lost; the sanitizer build sees leaks).
TEST_F(LightBuilder, EveryAllocationFailureEndsWithAResultCode) {
  const std::set<Int32> codes{IDS_ERR_LIGHTSGROUP, IDS_ERR_LIGHTOBJECT, IDS_ERR_TARGETNULL, IDS_ERR_TARGETTAG,
                              IDS_ERR_MEMORY,      IDS_ERR_LAYERROOT,   IDS_ERR_LAYER};
  std::set<Int32> seen;
  for (Int32 skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(Scene({MakeLight("Spot", 2, 1, 0), MakeLight("Free", 0, 2)})), 0);
    host::test::FailAllocations(skip, 1);
    const Int32 code = lights->CreateLights();
    const bool failed = host::test::OutOfMemoryReports() > 0;
    host::test::FailAllocations(0, 0);
    TearDown();
    if (!failed) {
      EXPECT_EQ(code, 0);
      break;
    }
    if (code != 0) {
      EXPECT_TRUE(codes.count(code) == 1) << code;
      seen.insert(code);
    }
    ASSERT_LT(skip, 500);
  }
  for (Int32 code : {IDS_ERR_LIGHTSGROUP, IDS_ERR_LIGHTOBJECT, IDS_ERR_TARGETNULL, IDS_ERR_TARGETTAG}) {
    EXPECT_EQ(seen.count(code), 1u) << code;
  }
}

}  // namespace
