// The light builder: plain lights under the lights group and inside library-part elements.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "build_fixture.h"
#include "host/light.h"
#include "import_c4d_Ids.h"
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
                        Case{2, host::LIGHT_TYPE_SPOT, true}, Case{3, host::LIGHT_TYPE_OMNI, false},
                        Case{-1, host::LIGHT_TYPE_OMNI, false}}) {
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

// A plain light takes its type, colour, brightness and shadow from its record, and its cone and
// details only where it has a direction: a parallel light or a spot, not an omni light.
TEST_F(LightBuilder, APlainLightTakesItsParametersFromItsRecordAsItsTypeAllows) {
  for (const int32_t kind : {0, 2, 1}) {
    SCOPED_TRACE(kind);
    host::test::Reset();
    SetUp();
    testscene::Light record = MakeLight("L", kind, -1);
    record.colour = {0.5, 0.25, 0.125};
    record.brightness = 0.75;
    record.shadowType = 2;
    record.length1 = 1.5;
    record.angle1 = 30;
    record.angle2 = 20;
    record.value1 = 9;
    record.length2 = 2.5;
    record.length3 = 3.5;
    record.value2 = 0.4;
    ASSERT_EQ(Prepare(Scene({record})), 0);
    ASSERT_EQ(lights->CreateLights(), 0);
    ASSERT_NE(Group(), nullptr);
    const host::Object* light = Group()->GetDown();
    ASSERT_NE(light, nullptr);
    const AcLight& r = loader->lights[0];
    const auto param = [&](Int32 id) {
      host::Value v;
      return light->GetParameter(host::DescID(id), v) ? v : host::Value();
    };
    const auto has = [&](Int32 id) { return light->GetData().GetData(id) != nullptr; };
    EXPECT_EQ(param(host::LIGHT_TYPE).GetInt32(-1), r.hostType);
    EXPECT_EQ(param(host::LIGHT_COLOUR).GetVector(), (host::Vector{r.colour[0], r.colour[1], r.colour[2]}));
    EXPECT_EQ(param(host::LIGHT_BRIGHTNESS).GetFloat(-1), r.brightness);
    EXPECT_EQ(param(host::LIGHT_SHADOW_TYPE).GetInt32(-1), r.shadowType);
    EXPECT_EQ(param(host::LIGHT_USE_FALLOFF).GetInt32(-1), 1);
    EXPECT_EQ(param(host::LIGHT_INNER_DISTANCE).GetFloat(-1), r.length2);
    EXPECT_EQ(param(host::LIGHT_OUTER_DISTANCE).GetFloat(-1), r.length3);
    if (r.hostType == host::LIGHT_TYPE_OMNI) {
      for (const Int32 id : {host::LIGHT_USE_INNER, host::LIGHT_INNER_ANGLE, host::LIGHT_ASPECT, host::LIGHT_OUTER_ANGLE,
                             host::LIGHT_FALLOFF}) {
        EXPECT_FALSE(has(id)) << id;
      }
    } else {
      EXPECT_EQ(param(host::LIGHT_USE_INNER).GetInt32(-1), 1);
      EXPECT_EQ(param(host::LIGHT_INNER_ANGLE).GetFloat(-1), r.angle1);
      EXPECT_EQ(param(host::LIGHT_ASPECT).GetFloat(-1), r.length1);
      EXPECT_EQ(param(host::LIGHT_OUTER_ANGLE).GetFloat(-1), r.angle2);
      EXPECT_EQ(param(host::LIGHT_FALLOFF).GetFloat(-1), r.value2);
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

// A light whose parameters were mapped takes its type from the light itself: the photometric
// flag makes it photometric (9) whatever its type, a type that is no int32 refuses the light
// (which is freed, not inserted), and an omni light gets no target.
TEST_F(LightBuilder, AMappedLightTakesItsTypeFromItsParameters) {
  struct Case {
    const char* name;
    host::Value type;
    host::Value photometric;
    Int32 code;
    Int32 finalType;
    bool target;
  };
  const Case cases[] = {
      {"spot", host::Value(Int32{1}), host::Value(Int32{0}), 0, 1, true},
      {"omni", host::Value(Int32{0}), host::Value(Int32{0}), 0, 0, false},
      {"photometric omni", host::Value(Int32{0}), host::Value(Int32{1}), 0, 9, true},
      {"photometric flag other than 1", host::Value(Int32{1}), host::Value(Int32{2}), 0, 9, true},
      {"photometric flag not an int32", host::Value(Int32{4}), host::Value(1.0), 0, 4, true},
      {"type not an int32", host::Value(1.0), host::Value(Int32{1}), IDS_ERR_LIGHTTYPE, -99, false},
      {"no type at all", host::Value(), host::Value(Int32{0}), IDS_ERR_LIGHTTYPE, -99, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    // The record itself says omni: a mapped light does not take the record's type.
    ASSERT_EQ(Prepare(Scene({MakeLight("M", 1, -1)})), 0);
    host::Container defaults;
    if (c.type.GetType() != host::DA::NIL) defaults.SetData(host::LIGHT_TYPE, c.type);
    defaults.SetData(host::LIGHT_PHOTOMETRIC_USE, c.photometric);
    host::test::SetLightDefaults(defaults);
    host::Object* light = host::Object::Alloc(host::Olight);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(lights->PlaceLight(light, 0, /*mapped=*/true, root, -1, "M", false), c.code);
    if (c.code != 0) {
      EXPECT_EQ(light, nullptr);  // freed
      EXPECT_EQ(Count(root->GetDown(), host::Olight), 0);
    } else {
      EXPECT_EQ(light, nullptr);  // the document owns it
      host::Object* placed = root->GetDown();
      ASSERT_NE(placed, nullptr);
      ASSERT_EQ(placed->GetType(), host::Olight);
      EXPECT_EQ(ParamInt(placed, host::LIGHT_TYPE), c.finalType);
      EXPECT_EQ(placed->GetTag(host::Ttargetexpression) != nullptr, c.target);
      // Mapped lights keep their mapped parameters: none of the plain light's are added.
      EXPECT_EQ(placed->GetData().GetData(host::LIGHT_BRIGHTNESS), nullptr);
    }
    TearDown();
  }
}

TEST_F(LightBuilder, WithoutTheOptionOrWithoutLightsNoGroupIsMade) {
  ASSERT_EQ(Prepare(Scene({MakeLight("Lamp", 1, 3)}), [](cSettings& s) { s.lights = false; }), 0);
  EXPECT_EQ(lights->CreateLights(), 0);
  EXPECT_EQ(Group(), nullptr);
  TearDown();
  host::test::Reset();
  SetUp();
  // The option on again (the fixture's settings outlive the reset): only the missing records stop the group.
  ASSERT_EQ(Prepare(Scene({}), [](cSettings& s) { s.lights = true; }), 0);
  EXPECT_EQ(lights->CreateLights(), 0);
  EXPECT_EQ(Group(), nullptr);
}

// An update keeps what the user protected: a lights group with the UpdateTag keeps the lights of
// the earlier import as they are and gets none of the file's; a parent with the tag gets none of
// its element's lights.
TEST_F(LightBuilder, AGroupOrParentWithTheUpdateTagGetsNoLights) {
  ASSERT_EQ(Prepare(Scene({MakeLight("Free", 1, 3), MakeLight("Spot", 2, 4, 0)}),
                    [](cSettings& s) { s.importMode = ImportMode::kUpdate; }),
            0);
  host::Object* group = host::Object::Alloc(host::Onull);
  group->SetName(host::GetResString(IDS_NAME_LIGHTS));
  group->InsertUnder(root);
  ASSERT_NE(group->MakeTag(ID_UPDATE_TAG), nullptr);
  host::Object* kept = host::Object::Alloc(host::Onull);
  kept->SetName("Earlier lamp");
  kept->InsertUnder(group);
  EXPECT_EQ(lights->CreateLights(), 0);
  EXPECT_EQ(Names(group), std::vector<std::string>{"Earlier lamp"});
  EXPECT_EQ(group->GetTagCount(), 1) << "no sort tag either";
  EXPECT_EQ(Group(), group) << "no second group";

  host::Object* holder = host::Object::Alloc(host::Onull);
  holder->SetName("Lamp");
  holder->InsertUnder(root);
  ASSERT_NE(holder->MakeTag(ID_UPDATE_TAG), nullptr);
  EXPECT_EQ(lights->CreateElementLights(holder, 0, false, "Lamp"), 0);
  EXPECT_EQ(holder->GetDown(), nullptr);
  EXPECT_EQ(Count(root->GetDown(), host::Olight), 0);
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
    // The console says whether the light was built for a hidden source.
    const std::string said = "Create Light: Lamp :: " + host::GetResString(IDS_NAME_LIGHT).Utf8() +
                             "  Isbase: " + (base ? "1" : "0") + "  Element index 0";
    const auto& lines = host::test::ConsoleLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << said;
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

// Lights of three elements interleaved in the file, with free lights between them: each element
// gets exactly its own, in the same order whichever element asks first and however often.
TEST_F(LightBuilder, EachElementGetsItsOwnLightsInOrderWhateverTheOrderOfAsking) {
  testscene::SceneDesc scene = Scene({});
  for (const char* name : {"Second", "Third"}) {
    testscene::Element part = scene.elements[0];
    part.name = name;
    scene.elements.push_back(part);
  }
  const int32_t owners[] = {1, 0, -1, 1, 2, 1, -1, 0};
  std::map<int32_t, std::vector<std::string>> own;  // the element's lights in record order, as built
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(owners)); ++i) {
    scene.lights.push_back(MakeLight("L" + std::to_string(i), 1, i, owners[i]));
    if (owners[i] >= 0) {
      own[owners[i]].push_back("E" + std::to_string(owners[i]) + " :: " + host::GetResString(IDS_NAME_LIGHT).Utf8() +
                               " :: " + std::to_string(i));
    }
  }
  struct Case {
    const char* name;
    std::vector<Int32> asking;
  };
  for (const Case& c : {Case{"in element order", {0, 1, 2}}, Case{"backwards", {2, 1, 0}},
                        Case{"twice each", {1, 1, 0, 2, 0}}}) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    SetUp();
    ASSERT_EQ(Prepare(scene), 0);
    for (Int32 e : c.asking) {
      host::Object* holder = host::Object::Alloc(host::Onull);
      holder->InsertUnder(root);
      ASSERT_EQ(lights->CreateElementLights(holder, e, false, "E" + std::to_string(e)), 0);
      std::vector<std::string> names;
      for (const std::string& name : Names(holder)) {
        if (name.find(" :: " + host::GetResString(IDS_NAME_TARGET).Utf8()) == std::string::npos) names.push_back(name);
      }
      EXPECT_EQ(names, own[e]) << "element " << e;
    }
    TearDown();
  }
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

// A light of a part placed as instances is left to the part's build: the walk counts it in the
// progress, but asks about the cancel key only after a light it has built.
TEST_F(LightBuilder, LightsLeftToTheirPartsCountInTheProgressWithoutACancelQuestion) {
  ASSERT_EQ(Prepare(Scene({MakeLight("A", 1, 1), MakeLight("B", 1, 2), MakeLight("C", 1, 3)})), 0);
  loader->lights[1].instanceGroup = 0;  // as the index tables mark a light of an instance group's part
  const std::size_t before = host::test::StatusLog().size();
  ASSERT_EQ(lights->CreateLights(), 0);
  EXPECT_EQ(Names(Group()), (std::vector<std::string>{"A :: 1", "C :: 3"}));
  const std::vector<std::string> log(host::test::StatusLog().begin() + static_cast<std::ptrdiff_t>(before),
                                     host::test::StatusLog().end());
  EXPECT_EQ(log, (std::vector<std::string>{"text:Building lights", "bar:0", "bar:33", "bar:66", "clear"}));

  // The key pressed before the walk is first asked about after A, the first light built.
  TearDown();
  host::test::Reset();
  SetUp();
  ASSERT_EQ(Prepare(Scene({MakeLight("A", 1, 1), MakeLight("B", 1, 2)})), 0);
  loader->lights[1].instanceGroup = 0;
  host::test::PressKey(host::KEY_ESC);
  host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
  EXPECT_EQ(lights->CreateLights(), IDS_CANCELLED);
  EXPECT_EQ(Names(Group()), (std::vector<std::string>{"A :: 1"}));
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

// Lights whose record carries typed parameters are built from them; the others from the record.
class MappedLights : public LightBuilder {
 protected:
  static testscene::Light Mapped(const std::string& name, std::vector<testscene::Param> params) {
    testscene::Light l = MakeLight(name, 1, -1);
    l.brightness = 0.25;
    l.length2 = 3;
    l.params.params = std::move(params);
    return l;
  }
  host::Object* Light(const std::string& name) {
    for (host::Object* o = Group()->GetDown(); o != nullptr; o = o->GetNext()) {
      if (o->GetType() == host::Olight && o->GetName().Utf8() == name) return o;
    }
    return nullptr;
  }
  static host::Value ParamOf(const host::Object* o, Int32 id) {
    host::Value v;
    o->GetParameter(host::DescID(id), v);
    return v;
  }
  // Builds the lights of the scene with each single allocation failing in turn, from the first,
  // until a run fails none; check sees each run's result code and console.
  template <typename Check>
  void SweepAllocations(const testscene::SceneDesc& scene, Check check) {
    for (host::Int64 skip = 0; skip < 200; ++skip) {
      SCOPED_TRACE(skip);
      host::test::Reset();
      SetUp();
      ASSERT_EQ(Prepare(scene), 0);
      host::test::ClearConsole();
      const host::Int64 before = host::test::OutOfMemoryReports();
      host::test::FailAllocations(skip, 1);
      const Int32 code = lights->CreateLights();
      host::test::FailAllocations(0, 0);
      const bool failed = host::test::OutOfMemoryReports() > before;
      check(code, host::test::ConsoleLines());
      TearDown();
      if (!failed) break;
    }
  }
};

TEST_F(MappedLights, ALightWithTypedParametersTakesThemAndNoneOfTheRecordsValues) {
  using testscene::Param;
  ASSERT_EQ(Prepare(Scene({Mapped("Mapped", {Param::Text("C4D_GEN_TYPE", "Spot"), Param::Real("C4D_GEN_INTENSITY", 2)}),
                           Mapped("Plain", {})})),
            0);
  host::test::ClearConsole();
  ASSERT_EQ(lights->CreateLights(), 0);
  host::Object* mapped = Light("Mapped");
  host::Object* plain = Light("Plain");
  ASSERT_NE(mapped, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(ParamOf(mapped, host::LIGHT_BRIGHTNESS).GetFloat(-1), 2.0);
  EXPECT_EQ(ParamInt(mapped, host::LIGHT_TYPE), host::LIGHT_TYPE_SPOT);
  EXPECT_NE(mapped->GetTag(host::Ttargetexpression), nullptr);  // a spot aims at its target
  EXPECT_EQ(ParamOf(plain, host::LIGHT_BRIGHTNESS).GetFloat(-1), 0.25);
  // Only the light with typed parameters went through their processing.
  const auto& lines = host::test::ConsoleLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Process light: 0"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Process light: 1"), 0);
}

// The photometric flag of the typed parameters makes the light photometric, whatever type they name.
TEST_F(MappedLights, ThePhotometricFlagMakesAPhotometricLight) {
  using testscene::Param;
  ASSERT_EQ(Prepare(Scene({Mapped("Lamp", {Param::Text("C4D_GEN_TYPE", "Spot"), Param::Real("C4D_PHO_USEIES", 1)})})), 0);
  ASSERT_EQ(lights->CreateLights(), 0);
  ASSERT_NE(Light("Lamp"), nullptr);
  EXPECT_EQ(ParamInt(Light("Lamp"), host::LIGHT_TYPE), host::LIGHT_TYPE_PHOTOMETRIC);
}

// When the processing cannot allocate its light the record still becomes a light, built plain, and
// the console says why; no allocation failure leaks a light or leaves half a light in the group.
TEST_F(MappedLights, ALightThatCannotBeProcessedIsBuiltPlainAndSaysSo) {
  using testscene::Param;
  bool sawFallback = false;
  SweepAllocations(Scene({Mapped("Lamp", {Param::Real("C4D_GEN_INTENSITY", 2)})}), [&](Int32 code, const auto& lines) {
    const bool fallback = std::find(lines.begin(), lines.end(), "Error: cannot allocate LightObject: 0") != lines.end();
    if (fallback) {
      sawFallback = true;
      ASSERT_EQ(code, 0);
      ASSERT_NE(Light("Lamp"), nullptr);
      EXPECT_EQ(ParamOf(Light("Lamp"), host::LIGHT_BRIGHTNESS).GetFloat(-1), 0.25);  // the record's brightness
    }
    if (code != 0) {
      EXPECT_EQ(Group() == nullptr ? 0 : Count(Group()->GetDown(), host::Olight), 0);
    }
  });
  EXPECT_TRUE(sawFallback);
}

// Whatever single allocation fails, a light that the build reports as made without a word on the
// console carries the file's values: its typed parameters, or, built plain, its record's.
TEST_F(MappedLights, AnAbsorbedAllocationFailureNeverLeavesALightWithoutTheFilesValues) {
  using testscene::Param;
  const testscene::SceneDesc scene =
      Scene({Mapped("Lamp", {Param::Text("C4D_GEN_TYPE", "Spot"), Param::Real("C4D_GEN_INTENSITY", 2)})});
  SweepAllocations(scene, [&](Int32 code, const auto& lines) {
    const bool reported = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind("Error:", 0) == 0 || line.rfind("Fatal:", 0) == 0;
    });
    if (code == 0 && !reported) {
      host::Object* lamp = Light("Lamp");
      ASSERT_NE(lamp, nullptr);
      const double brightness = ParamOf(lamp, host::LIGHT_BRIGHTNESS).GetFloat(-1);
      EXPECT_TRUE(brightness == 2.0 || brightness == 0.25) << "brightness " << brightness;
      EXPECT_NE(lamp->GetTag(host::Ttargetexpression), nullptr) << "the spot lost its target";
    }
  });
}

// Lengths of the typed parameters scale with the import like the record's own lengths.
TEST_F(MappedLights, MappedAndPlainLengthsAgreeAtAnyScale) {
  using testscene::Param;
  for (const double scale : {1.0, 0.01, 2.5}) {
    SCOPED_TRACE(scale);
    host::test::Reset();
    SetUp();
    settings.scale = scale;
    ASSERT_EQ(Prepare(Scene({Mapped("Mapped", {Param::Real("C4D_VIS_INNERDISTANCE", 3)}), Mapped("Plain", {})})), 0);
    // The builder was made before the options gave the final scale, as in the driver, which
    // hands it over before the first light is built.
    settings.fileScale = scale;
    lights->UpdateTables();
    ASSERT_EQ(lights->CreateLights(), 0);
    ASSERT_NE(Light("Mapped"), nullptr);
    ASSERT_NE(Light("Plain"), nullptr);
    EXPECT_DOUBLE_EQ(ParamOf(Light("Plain"), host::LIGHT_INNER_DISTANCE).GetFloat(-1), 3 * scale);
    EXPECT_DOUBLE_EQ(ParamOf(Light("Mapped"), host::LIGHT_INNER_DISTANCE).GetFloat(-1), 3 * scale);
    // A length the file leaves out takes the table's default (an outer distance of 5), scaled too.
    EXPECT_DOUBLE_EQ(ParamOf(Light("Mapped"), host::LIGHT_OUTER_DISTANCE).GetFloat(-1), 5 * scale);
    TearDown();
  }
}

// The texture folder of the options cannot be made (a file stands where it would be), so the
// photometric file goes into the document's own "tex" folder: the light names the file there, not
// one in the folder given up.
TEST_F(MappedLights, ThePhotometricFileIsNamedWhereItWasWritten) {
  using testscene::Param;
  namespace fs = std::filesystem;
  const fs::path base = fs::path(::testing::TempDir()) / ("kelvo-photometric-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base);
  std::ofstream((base / "blocked").string()) << "a file, not a folder";
  testscene::SceneDesc desc = Scene({Mapped("Lamp", {Param::Text("C4D_PHO_FILE", "C:/IES/lamp.ies"),
                                                     Param::Real("C4D_PHO_USEIES", 1)})});
  desc.textures = {{"lamp", "C:/IES/lamp.ies", {'I', 'E', 'S'}}};
  ASSERT_EQ(Prepare(desc), 0);
  settings.textureFolder = host::FileName(host::String((base / "blocked" / "tex").string()));
  attrib->documentFolder = host::FileName(host::String((base / "project").string()));
  lights->UpdateTables();  // as the driver does once the options are final
  ASSERT_EQ(lights->CreateLights(), 0);
  ASSERT_NE(Light("Lamp"), nullptr);
  ASSERT_EQ(settings.textureFolder.GetString().Utf8(), (base / "project" / "tex").string());
  ASSERT_TRUE(fs::exists(base / "project" / "tex" / "lamp.ies"));
  const host::FileName named = ParamOf(Light("Lamp"), host::LIGHT_PHOTOMETRIC_FILE).GetFileName();
  EXPECT_EQ(named.GetString().Utf8(), (base / "project" / "tex" / "lamp.ies").string());
  fs::remove_all(base);
}

// Two lamps whose photometric files have one name in two folders: the second is written under a
// numbered name, and each light names the file that holds its own profile.
TEST_F(MappedLights, LampsWhosePhotometricFilesShareANameEachNameTheirOwnFile) {
  using testscene::Param;
  namespace fs = std::filesystem;
  const fs::path base = fs::path(::testing::TempDir()) / ("kelvo-photometric-twins-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "tex");
  testscene::SceneDesc desc =
      Scene({Mapped("Hall", {Param::Text("C4D_PHO_FILE", "C:/IES/Hall/lamp.ies"), Param::Real("C4D_PHO_USEIES", 1)}),
             Mapped("Desk", {Param::Text("C4D_PHO_FILE", "C:/IES/Desk/lamp.ies"), Param::Real("C4D_PHO_USEIES", 1)})});
  desc.textures = {{"hall", "C:/IES/Hall/lamp.ies", {'H'}}, {"desk", "C:/IES/Desk/lamp.ies", {'D'}}};
  ASSERT_EQ(Prepare(desc), 0);
  settings.textureFolder = host::FileName(host::String((base / "tex").string()));
  attrib->documentFolder = host::FileName(host::String(base.string()));
  lights->UpdateTables();  // as the driver does once the options are final
  ASSERT_EQ(lights->CreateLights(), 0);
  for (const auto& [lamp, profile] : {std::pair{"Hall", 'H'}, std::pair{"Desk", 'D'}}) {
    ASSERT_NE(Light(lamp), nullptr) << lamp;
    const std::string named = ParamOf(Light(lamp), host::LIGHT_PHOTOMETRIC_FILE).GetFileName().GetString().Utf8();
    std::ifstream in(named, std::ios::binary);
    EXPECT_EQ(in.get(), profile) << lamp << " names " << named;
  }
  fs::remove_all(base);
}
