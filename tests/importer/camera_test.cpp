// The cameras of an import: the group null and camera-set nulls, names, lenses and placement of
// the cameras with their target nulls and target tags, the active view's camera, update
// protection, cancel and progress, and the end of the build when an object or tag cannot be made.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "host/view.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Camera.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Tag_NoSort.h"
#include "build_fixture.h"
#include "kelvo_symbols.h"
#include "temp_resources.h"

namespace {

using Lines = std::vector<std::string>;
using testscene::SceneDesc;

const char* const kStatusText = "Creating cameras...";

// Fixture that reads a scene, builds a cAttrib and a cCamera on the loader and settings of the
// import-root base, and gives the tests text views of the resulting tree and slices of the host's
// status and event logs.
class CameraBuild : public kelvo_test::ImportRootTest {
 protected:
  void SetUp() override {
    ImportRootTest::SetUp();
    // Each string the camera builder fetches by id is supplied here, so the tests see fixed texts;
    // BlankString later empties one of them to force the missing-text path.
    resources_ = std::make_unique<kelvo_test::TempResources>(std::map<host::Int32, std::string>{
        {IDS_STATUS_CAMERAS, kStatusText},
        {IDS_NAME_CAMERAS, "Cameras"},
        {IDS_NAME_TARGET, "Target"},
        {IDS_ASKCANCEL, "Stop the import?"}});
    ASSERT_TRUE(resources_->Loaded());
  }

  // The builders go first, cameras before attrib, because cCamera was made with attrib.get() and
  // both were made with the loader and &settings that the base teardown releases; the resources go
  // last, after the host is reset.
  void TearDown() override {
    cameras.reset();
    attrib.reset();
    SceneFileTest::TearDown();
    host::test::Reset();
    resources_.reset();
  }

  // Reads the scene and sets up the builder with the run state a first import has; options then
  // change the settings. Returns the reader's result.
  host::Int32 Prepare(const SceneDesc& desc, const std::function<void(cSettings&)>& options = {}) {
    // Any builders from an earlier Prepare are dropped before Load reads again, so a second call
    // never leaves a builder holding pointers from the previous read.
    cameras.reset();
    attrib.reset();
    // A nonzero read result is handed straight back, before settings are touched or any builder
    // exists.
    const host::Int32 read = Load(desc);
    if (read != 0) return read;
    settings.document = doc;
    settings.importRoot = root;
    settings.nameJoiner = " :: ";
    settings.cameras = true;
    settings.importMode = ImportMode::kCurrentDocument;
    settings.moveToOrigin = false;
    // Applied after the defaults above, so a test's lambda overrides them, for example importMode
    // set to kUpdate or cameras set to false.
    if (options) options(settings);
    // attrib has to exist first: its pointer is passed to the cCamera constructor on the next
    // line.
    attrib = std::make_unique<cAttrib>(loader.get(), &settings);
    cameras = std::make_unique<cCamera>(loader.get(), attrib.get(), &settings);
    // What the reader did is not the builder's.
    host::test::ClearConsole();
    // The current sizes of both logs are kept so StatusSinceRead and EventsSinceRead return only
    // what CreateCameras adds, not the reader's entries.
    statusMark_ = host::test::StatusLog().size();
    eventMark_ = host::test::Events().size();
    return 0;
  }

  // The status-bar calls and update events since the scene was read.
  std::vector<std::string> StatusSinceRead() const {
    const auto& log = host::test::StatusLog();
    // Copies the log from the mark to its end; this assumes the log has not shrunk below the mark
    // since Prepare.
    return {log.begin() + static_cast<std::ptrdiff_t>(statusMark_), log.end()};
  }
  std::vector<host::Int32> EventsSinceRead() const {
    const auto& log = host::test::Events();
    return {log.begin() + static_cast<std::ptrdiff_t>(eventMark_), log.end()};
  }

  // Prepare followed by CreateCameras; a failed read returns the reader's code and no build is
  // attempted.
  host::Int32 Build(const SceneDesc& desc, const std::function<void(cSettings&)>& options = {}) {
    const host::Int32 read = Prepare(desc, options);
    if (read != 0) return read;
    return cameras->CreateCameras();
  }

  // The tree under the import root, one line per object: two blanks per level, "C " for a camera
  // or "N " for a null, the name, the marker tags (+new, +sort, +keep) and, for a target tag,
  // " -> " and the name of the object it links to.
  Lines Tree() const {
    // Starts at the root's first child, so the import root itself never appears in the lines.
    Lines lines;
    Dump(root->GetDown(), 0, lines);
    return lines;
  }

  // Every object of the document of the type, in tree order.
  std::vector<host::Object*> All(host::Int32 type) const {
    // Walks the whole document, not only the import root, so an object the builder placed outside
    // the root would still be found.
    std::vector<host::Object*> found;
    Collect(doc->GetFirstObject(), type, found);
    return found;
  }

  // Returns the first match in tree order, or nullptr when no object of that type has the name.
  host::Object* Find(const std::string& name, host::Int32 type) const {
    for (host::Object* o : All(type)) {
      if (o->GetName().Utf8() == name) return o;
    }
    return nullptr;
  }

  // Only the target-expression tag is read; a camera without one gives nullptr rather than
  // failing.
  static host::Object* TargetOf(const host::Object* camera) {
    const host::Tag* tag = camera->GetTag(host::Ttargetexpression);
    return tag != nullptr ? static_cast<host::Object*>(tag->GetData().GetLink(host::TARGETTAG_LINK)) : nullptr;
  }

  // With protect set, the null carries the update tag that Tree shows as +keep, as an earlier
  // import protected by the user would.
  host::Object* AddNull(const char* name, host::Object* parent, bool protect) {
    host::Object* object = host::Object::Alloc(host::Onull);
    object->SetName(host::String(name));
    doc->InsertObject(object, parent);
    if (protect) object->MakeTag(ID_UPDATE_TAG);
    return object;
  }

  std::unique_ptr<cAttrib> attrib;
  std::unique_ptr<cCamera> cameras;

 private:
  // Depth first: each object's line comes before its children's, then its next sibling follows;
  // any type other than camera or null prints as "? ". A camera Front one level down with its
  // target prints "  C Front -> Front :: Target".
  static void Dump(const host::Object* o, int depth, Lines& lines) {
    for (; o != nullptr; o = o->GetNext()) {
      std::string line(static_cast<size_t>(depth) * 2, ' ');
      line += o->GetType() == host::Ocamera ? "C " : (o->GetType() == host::Onull ? "N " : "? ");
      line += o->GetName().Utf8();
      if (o->GetTag(ID_NEWNULL_TAG) != nullptr) line += " +new";
      if (o->GetTag(ID_SORT_TAG) != nullptr) line += " +sort";
      if (o->GetTag(ID_UPDATE_TAG) != nullptr) line += " +keep";
      if (o->GetTag(host::Ttargetexpression) != nullptr) {
        const host::Object* target = TargetOf(o);
        line += " -> " + (target != nullptr ? target->GetName().Utf8() : std::string("(none)"));
      }
      lines.push_back(line);
      Dump(o->GetDown(), depth + 1, lines);
    }
  }
  // Pre-order collection over siblings and children, the same order Tree prints.
  static void Collect(host::Object* o, host::Int32 type, std::vector<host::Object*>& found) {
    for (; o != nullptr; o = o->GetNext()) {
      if (o->GetType() == type) found.push_back(o);
      Collect(o->GetDown(), type, found);
    }
  }

  std::unique_ptr<kelvo_test::TempResources> resources_;
  size_t statusMark_ = 0;
  size_t eventMark_ = 0;
};

// Set -1 places the camera directly in the group; a view angle of 90 gives a focal length of 18
// with the aperture of 36 (see CameraLens), and the position and target match the points
// CameraScene adds for old versions.
testscene::Camera Cam(const std::string& name, int32_t cameraSet = -1, int32_t number = 0) {
  testscene::Camera c;
  c.name = name;
  c.cameraSet = cameraSet;
  c.number = number;
  c.position = {1, 2, 3};
  c.target = {4, 5, 6};
  c.viewAngle = 90;
  return c;
}

// A scene of the version with the cameras; older versions place them on points 0 and 1.
SceneDesc CameraScene(std::vector<testscene::Camera> list, std::vector<std::string> sets = {},
                      int32_t version = testscene::kV250) {
  // Old versions locate cameras by point indices, so points 0 and 1 hold the same coordinates Cam
  // writes, and the camera set is forced to -1 because those files have no sets.
  SceneDesc s = testscene::EmptyScene(version);
  if (!testscene::IsModern(version)) {
    s.points = {{1, 2, 3}, {4, 5, 6}};
    for (testscene::Camera& c : list) {
      c.positionPoint = 0;
      c.targetPoint = 1;
      c.cameraSet = -1;
    }
  }
  s.cameraSets = std::move(sets);
  s.cameras = std::move(list);
  return s;
}

// ---------------------------------------------------------------- what is built

TEST_F(CameraBuild, CamerasStandInRecordOrderEachFollowedByItsTarget) {
  // Front and Side name set 0 (Exterior), Back set 1 (Interior), Top no set.
  const SceneDesc scene = CameraScene({Cam("Front", 0), Cam("Top"), Cam("Side", 0), Cam("Back", 1)},
                                      {"Exterior", "Interior"});
  ASSERT_EQ(Build(scene), 0);
  // Built from the last record to the first, every object going in as the first child.
  EXPECT_EQ(Tree(), (Lines{"N Cameras +new +sort",
                           "  C Top -> Top :: Target",
                           "  N Top :: Target",
                           "  N Exterior +new",
                           "    C Front -> Front :: Target",
                           "    N Front :: Target",
                           "    C Side -> Side :: Target",
                           "    N Side :: Target",
                           "  N Interior +new",
                           "    C Back -> Back :: Target",
                           "    N Back :: Target"}));
  // The group keeps its children's order against the Sorter.
  const host::Tag* sort = root->GetDown()->GetTag(ID_SORT_TAG);
  ASSERT_NE(sort, nullptr);
  // The sort tag exists and has its keep-children flag on.
  EXPECT_TRUE(sort->GetData().GetBool(SORTTAG_KEEPCHILDREN));
  // The target tag is each camera's first and only tag and links to the null right after it.
  for (host::Object* camera : All(host::Ocamera)) {
    SCOPED_TRACE(camera->GetName().Utf8());
    ASSERT_EQ(camera->GetTagCount(), 1);
    EXPECT_EQ(camera->GetFirstTag()->GetType(), host::Ttargetexpression);
    // Each target null is the camera's next sibling, as built in the tree above.
    EXPECT_EQ(TargetOf(camera), camera->GetNext());
  }
}

TEST_F(CameraBuild, ACameraWhoseSetIsAnyNegativeNumberStandsInTheGroup) {
  // Both -2 and the smallest int32 land in the group; no set null is made for them, even though a
  // set named Exterior exists.
  const SceneDesc scene = CameraScene({Cam("Front", -2), Cam("Top", std::numeric_limits<int32_t>::min())},
                                      {"Exterior"});
  ASSERT_EQ(Build(scene), 0);
  EXPECT_EQ(Tree(), (Lines{"N Cameras +new +sort",
                           "  C Front -> Front :: Target",
                           "  N Front :: Target",
                           "  C Top -> Top :: Target",
                           "  N Top :: Target"}));
}

struct EmptyCase {
  const char* label;
  bool option;
  std::vector<testscene::Camera> list;
};
// gtest prints a parameter through this overload, so failure messages show the label instead of
// raw bytes.
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.label; }

class NoCameras : public CameraBuild, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(NoCameras, NotEvenTheGroupNullIsMade) {
  const EmptyCase& c = GetParam();
  EXPECT_EQ(Build(CameraScene(c.list), [&](cSettings& s) { s.cameras = c.option; }), 0);
  EXPECT_EQ(root->GetDown(), nullptr);
  // No status text and no update event: a skipped build leaves no trace in the host logs.
  EXPECT_TRUE(StatusSinceRead().empty());
  EXPECT_TRUE(EventsSinceRead().empty());
}

INSTANTIATE_TEST_SUITE_P(Skipped, NoCameras,
                         ::testing::Values(EmptyCase{"option_off", false, {Cam("Front")}},
                                           EmptyCase{"no_records", true, {}}),
                         [](const auto& p) { return std::string(p.param.label); });

struct NameCase {
  const char* label;
  int32_t version;
  std::string name;
  // The number is written into the record; for versions before 2.20 the expected name shows it is
  // not used.
  int32_t number;
  // The name the built camera is expected to carry, which is also the prefix of its target null's
  // name.
  std::string camera;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class CameraNames : public CameraBuild, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CameraNames, NumberJoinsTheNameFromTwoTwentyOn) {
  const NameCase& c = GetParam();
  testscene::Camera camera = Cam(c.name);
  camera.number = c.number;
  ASSERT_EQ(Build(CameraScene({camera}, {}, c.version)), 0);
  // A single camera in the group followed by its target null, both named from the expected camera
  // name.
  EXPECT_EQ(Tree(), (Lines{"N Cameras +new +sort", "  C " + c.camera + " -> " + c.camera + " :: Target",
                           "  N " + c.camera + " :: Target"}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, CameraNames,
    ::testing::Values(NameCase{"v250_no_number", testscene::kV250, "Front", 0, "Front"},
                      NameCase{"v250_number_3", testscene::kV250, "Front", 3, "Front :: 3"},
                      NameCase{"v220_number_12", testscene::kV220, "Front", 12, "Front :: 12"},
                      NameCase{"v250_negative_number", testscene::kV250, "Front", -2, "Front :: -2"},
                      // Older files carry no number; the reader's placeholder must not show.
                      NameCase{"v213_ignores_number", testscene::kV213, "Front", 0, "Front"},
                      NameCase{"v210_ignores_number", testscene::kV210, "Front", 0, "Front"}),
    [](const auto& p) { return std::string(p.param.label); });

struct LensCase {
  const char* label;
  double degrees;
  double focal;
};
void PrintTo(const LensCase& c, std::ostream* os) { *os << c.label; }

class CameraLens : public CameraBuild, public ::testing::WithParamInterface<LensCase> {};

// The expected focal length is 18 / tan(angle / 2), half the aperture of 36 over the tangent of
// half the view angle: 90 degrees gives 18 / 1 = 18, 2·atan(0.5) gives 18 / 0.5 = 36, and 60
// degrees gives 18 / tan(30°) ≈ 31.18.
TEST_P(CameraLens, ViewAngleAcrossAnApertureOf36) {
  const LensCase& c = GetParam();
  testscene::Camera camera = Cam("Front");
  camera.viewAngle = c.degrees;
  ASSERT_EQ(Build(CameraScene({camera})), 0);
  host::Object* built = Find("Front", host::Ocamera);
  ASSERT_NE(built, nullptr);
  const host::Container& data = built->GetData();
  EXPECT_NEAR(data.GetFloat(host::CAMERA_FOCAL_LENGTH), c.focal, 1e-9);
  // The default of -1 makes a missing projection entry fail instead of reading as 0.
  EXPECT_EQ(data.GetInt32(host::CAMERA_PROJECTION, -1), 0);
  EXPECT_EQ(data.GetFloat(host::CAMERA_APERTURE), 36.0);
}

constexpr double kHostDefaultFocal = 36.0;

INSTANTIATE_TEST_SUITE_P(
    Angles, CameraLens,
    ::testing::Values(LensCase{"right_angle", 90.0, 18.0},
                      LensCase{"two_atan_half", 2.0 * std::atan(0.5) * 180.0 / std::numbers::pi, 36.0},
                      LensCase{"sixty_degrees", 60.0, 18.0 / std::tan(std::numbers::pi / 6.0)},
                      // No lens for these: the camera keeps the host's own focal length.
                      LensCase{"zero", 0.0, kHostDefaultFocal},
                      LensCase{"half_turn", 180.0, kHostDefaultFocal},
                      LensCase{"beyond_half_turn", 270.0, kHostDefaultFocal},
                      LensCase{"negative", -45.0, kHostDefaultFocal},
                      LensCase{"not_a_number", std::numeric_limits<double>::quiet_NaN(), kHostDefaultFocal},
                      LensCase{"infinite", std::numeric_limits<double>::infinity(), kHostDefaultFocal}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(CameraFocalLength, FallbackOnlyWhereTheAngleGivesNoLens) {
  // The angle is passed in radians; the fallback of -1 is not returned here, since pi/2 gives a
  // lens of 18.
  EXPECT_DOUBLE_EQ(CameraFocalLength(std::numbers::pi / 2.0, -1.0), 18.0);
  EXPECT_EQ(CameraFocalLength(0.0, 50.0), 50.0);
  EXPECT_EQ(CameraFocalLength(std::numbers::pi, 50.0), 50.0);
  // Even the smallest positive angle falls back: 18 divided by its tangent is too large for a
  // double, so the test expects no lens from it.
  EXPECT_EQ(CameraFocalLength(std::nextafter(0.0, 1.0), 50.0), 50.0);
}

struct PlaceCase {
  const char* label;
  bool moveToOrigin;
  host::Vector camera;
  host::Vector target;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.label; }

class CameraPlacement : public CameraBuild, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(CameraPlacement, PositionRollAndTarget) {
  const PlaceCase& c = GetParam();
  SceneDesc scene = CameraScene({Cam("Front")});
  // The box centre is (5, 10, 15).
  scene.boxMin = {0, 0, 0};
  scene.boxMax = {10, 20, 30};
  // A roll of 30 degrees, expected back as -pi/6 around z with x and y left at zero.
  scene.cameras[0].roll = 30.0;
  ASSERT_EQ(Build(scene, [&](cSettings& s) { s.moveToOrigin = c.moveToOrigin; }), 0);
  host::Object* camera = Find("Front", host::Ocamera);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->GetRelPos(), c.camera);
  const host::Vector rot = camera->GetRelRot();
  EXPECT_EQ(rot.x, 0.0);
  EXPECT_EQ(rot.y, 0.0);
  EXPECT_NEAR(rot.z, -std::numbers::pi / 6.0, 1e-12);
  ASSERT_NE(TargetOf(camera), nullptr);
  EXPECT_EQ(TargetOf(camera)->GetRelPos(), c.target);
}

INSTANTIATE_TEST_SUITE_P(Origin, CameraPlacement,
                         ::testing::Values(PlaceCase{"as_in_file", false, {1, 2, 3}, {4, 5, 6}},
                                           PlaceCase{"moved_to_origin", true, {-4, -8, -12}, {-1, -5, -9}}),
                         [](const auto& p) { return std::string(p.param.label); });

// ---------------------------------------------------------------- the view's camera

enum class Keep { IntZero, IntOne, FloatZero };

struct ViewCase {
  const char* label;
  std::string name;
  int32_t number;
  // When set, LockViews(true) locks the host's views before the build.
  bool locked;
  // IntZero writes nothing, so the view's keep-camera entry stays unset; IntOne and FloatZero each
  // write one value.
  Keep keep;
  bool takesView;
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.label; }

class ViewCamera : public CameraBuild, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewCamera, OnlyTheNamedFirstCameraTakesAFreeView) {
  const ViewCase& c = GetParam();
  host::View* view = host::GetActiveView(doc);
  ASSERT_NE(view, nullptr);
  host::test::LockViews(c.locked);
  if (c.keep == Keep::IntOne) view->GetDataInstance()->SetInt32(host::VIEW_KEEP_CAMERA, 1);
  if (c.keep == Keep::FloatZero) view->GetDataInstance()->SetFloat(host::VIEW_KEEP_CAMERA, 0.0);
  testscene::Camera camera = Cam(c.name);
  camera.number = c.number;
  // The camera under test is the second record; an Other camera always comes first.
  ASSERT_EQ(Build(CameraScene({Cam("Other"), camera})), 0);

  // The camera is built either way.
  ASSERT_EQ(All(host::Ocamera).size(), 2u);
  // Cameras appear in record order, so index 1 is the record under test.
  host::Object* built = All(host::Ocamera)[1];
  EXPECT_EQ(view->GetSceneCamera(), c.takesView ? built : nullptr);
  // Whether or not the view takes the camera, it must not be marked as animated.
  EXPECT_FALSE(view->SceneCameraAnimated());
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ViewCamera,
    ::testing::Values(ViewCase{"exact_name", "ACCamera_0", 0, false, Keep::IntZero, true},
                      // The record's name counts, not the numbered camera name.
                      ViewCase{"numbered", "ACCamera_0", 3, false, Keep::IntZero, true},
                      ViewCase{"other_camera", "ACCamera_1", 0, false, Keep::IntZero, false},
                      ViewCase{"longer_name", "ACCamera_01", 0, false, Keep::IntZero, false},
                      ViewCase{"letter_case", "accamera_0", 0, false, Keep::IntZero, false},
                      ViewCase{"locked_view", "ACCamera_0", 0, true, Keep::IntZero, false},
                      ViewCase{"view_keeps_its_camera", "ACCamera_0", 0, false, Keep::IntOne, false},
                      ViewCase{"keep_not_an_integer", "ACCamera_0", 0, false, Keep::FloatZero, false}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(CameraBuild, ViewCameraGoesToTheActiveDocumentsView) {
  host::Document* shown = host::Document::Alloc();
  host::InsertDocument(shown);  // now the active one; the import still targets doc
  ASSERT_EQ(Build(CameraScene({Cam("ACCamera_0")})), 0);
  host::Object* camera = Find("ACCamera_0", host::Ocamera);
  ASSERT_NE(camera, nullptr);
  // The camera goes to the view of the document inserted last, while the view of doc, which holds
  // the camera, keeps none.
  EXPECT_EQ(host::GetActiveView(shown)->GetSceneCamera(), camera);
  EXPECT_EQ(host::GetActiveView(doc)->GetSceneCamera(), nullptr);
}

// ---------------------------------------------------------------- same names and update mode

struct TwinCase {
  const char* label;
  host::Int32 mode;
  Lines tree;
};
void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.label; }

class TwinCameras : public CameraBuild, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(TwinCameras, SameNamesShareTheTargetNameAndInUpdateModeTheNull) {
  const TwinCase& c = GetParam();
  testscene::Camera first = Cam("Door");
  first.target = {1, 0, 0};
  testscene::Camera second = Cam("Door");
  second.target = {2, 0, 0};
  // Two records with the same name Door but different targets, (1,0,0) and (2,0,0).
  ASSERT_EQ(Build(CameraScene({first, second}), [&](cSettings& s) { s.importMode = c.mode; }), 0);
  EXPECT_EQ(Tree(), c.tree);
  const std::vector<host::Object*> built = All(host::Ocamera);
  ASSERT_EQ(built.size(), 2u);
  // In both modes the first camera's target ends up at the first record's target position.
  EXPECT_EQ(TargetOf(built[0])->GetRelPos(), (host::Vector{1, 0, 0}));
  if (c.mode == ImportMode::kUpdate) {
    // The second record was built first; the first one reused its null and moved it.
    EXPECT_EQ(TargetOf(built[0]), TargetOf(built[1]));
  } else {
    EXPECT_NE(TargetOf(built[0]), TargetOf(built[1]));
    // Outside update mode each Door camera has its own null, left where its own record put it.
    EXPECT_EQ(TargetOf(built[1])->GetRelPos(), (host::Vector{2, 0, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TwinCameras,
    ::testing::Values(TwinCase{"first_import", ImportMode::kCurrentDocument,
                               {"N Cameras +new +sort", "  C Door -> Door :: Target", "  N Door :: Target",
                                "  C Door -> Door :: Target", "  N Door :: Target"}},
                      TwinCase{"update", ImportMode::kUpdate,
                               {"N Cameras +new +sort", "  C Door -> Door :: Target", "  C Door -> Door :: Target",
                                "  N Door :: Target"}}),
    [](const auto& p) { return std::string(p.param.label); });

struct ProtectCase {
  const char* label;
  bool protectGroup;
  bool protectSet;
  Lines tree;
};
void PrintTo(const ProtectCase& c, std::ostream* os) { *os << c.label; }

class UpdateProtection : public CameraBuild, public ::testing::WithParamInterface<ProtectCase> {};

TEST_P(UpdateProtection, ProtectedNullsKeepTheirCameras) {
  const ProtectCase& c = GetParam();
  // What an earlier import left: the group with the set "Exterior" and its camera.
  host::Object* group = AddNull("Cameras", root, c.protectGroup);
  host::Object* set = AddNull("Exterior", group, c.protectSet);
  host::Object* earlier = host::Object::Alloc(host::Ocamera);
  earlier->SetName("Front");
  doc->InsertObject(earlier, set);

  ASSERT_EQ(Build(CameraScene({Cam("Front", 0), Cam("Top"), Cam("Back", 1)}, {"Exterior", "Interior"}),
                  [](cSettings& s) { s.importMode = ImportMode::kUpdate; }),
            0);
  EXPECT_EQ(Tree(), c.tree);
  // The earlier camera keeps its default position and gets no tag, so it was not reused or moved
  // by the update.
  EXPECT_EQ(earlier->GetRelPos(), host::Vector{});
  EXPECT_EQ(earlier->GetTagCount(), 0);
  // An empty console shows that meeting protected nulls is not reported as an error.
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tags, UpdateProtection,
    ::testing::Values(ProtectCase{"group", true, false, {"N Cameras +keep", "  N Exterior", "    C Front"}},
                      ProtectCase{"one_set",
                                  false,
                                  true,
                                  {"N Cameras +sort", "  C Top -> Top :: Target", "  N Top :: Target",
                                   "  N Interior +new", "    C Back -> Back :: Target", "    N Back :: Target",
                                   "  N Exterior +keep", "    C Front"}}),
    [](const auto& p) { return std::string(p.param.label); });

// ---------------------------------------------------------------- status, cancel, failures

TEST_F(CameraBuild, ProgressPerCameraThenTheStatusBarIsCleared) {
  ASSERT_EQ(Build(CameraScene({Cam("A"), Cam("B"), Cam("C")})), 0);
  EXPECT_EQ(StatusSinceRead(),
            (std::vector<std::string>{std::string("text:") + kStatusText, "bar:0", "bar:33", "bar:66", "clear"}));
}

struct CancelCase {
  const char* label;
  std::vector<host::Int32> keys;
  std::vector<host::Int32> answers;
  host::Int32 code;
  Lines cameras;  // built, in tree order
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.label; }

class CameraCancel : public CameraBuild, public ::testing::WithParamInterface<CancelCase> {};

// The keys and dialog answers are queued before the build starts, so the check between cameras
// reads them in order.
TEST_P(CameraCancel, ConfirmedCancelStopsBetweenCameras) {
  const CancelCase& c = GetParam();
  ASSERT_EQ(Prepare(CameraScene({Cam("A"), Cam("B"), Cam("C")})), 0);
  for (host::Int32 key : c.keys) host::test::PressKey(key);
  for (host::Int32 answer : c.answers) host::test::QueueMessageAnswer(answer);
  EXPECT_EQ(cameras->CreateCameras(), c.code);
  Lines names;
  for (const host::Object* camera : All(host::Ocamera)) names.push_back(camera->GetName().Utf8());
  EXPECT_EQ(names, c.cameras);
  // The status bar is left to the driver after a cancel.
  EXPECT_EQ(host::test::StatusLog().back() == "clear", c.code == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CameraCancel,
    ::testing::Values(CancelCase{"after_the_first", {host::KEY_ESC}, {host::GEMB_R::V_YES}, IDS_CANCELLED, {"C"}},
                      CancelCase{"after_the_second", {'x', host::KEY_ESC}, {host::GEMB_R::V_YES}, IDS_CANCELLED,
                                 {"B", "C"}},
                      CancelCase{"answered_no", {host::KEY_ESC}, {host::GEMB_R::V_NO}, 0, {"A", "B", "C"}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(CameraBuild, EmptyGroupNameStopsBeforeAnythingIsBuilt) {
  // Empties the group name resource, which CreateCameras reads after setting its status text and
  // before it makes any object.
  host::test::BlankString(IDS_NAME_CAMERAS);
  EXPECT_EQ(Build(CameraScene({Cam("Front")})), IDS_ERR_MISSINGTEXT);
  EXPECT_EQ(root->GetDown(), nullptr);
  EXPECT_EQ(StatusSinceRead(), std::vector<std::string>{std::string("text:") + kStatusText});
}

// Every allocation of the build fails in turn. Each failure ends the build with the code of what
// could not be made, leaves what was built in the document and no object outside it (the
// sanitizer build checks the latter).
TEST_F(CameraBuild, EveryAllocationFailureEndsTheBuildWithItsCode) {
  // One camera in one set: the smallest scene that needs each kind of object and tag the builder
  // can fail to make.
  const SceneDesc scene = CameraScene({Cam("Front", 0)}, {"Exterior"});
  std::vector<host::Int32> codes;
  // Each pass fails only the allocation at index skip; 40 is more than this build uses, and the
  // loop ends as soon as a pass fails nothing.
  for (host::Int64 skip = 0; skip < 40; ++skip) {
    SCOPED_TRACE(skip);
    // The loop relies on Free taking the child out of the tree, so each pass starts from an empty
    // root.
    while (root->GetDown() != nullptr) {
      host::Object* child = root->GetDown();
      host::Object::Free(child);
    }
    ASSERT_EQ(Prepare(scene), 0);
    host::test::FailAllocations(skip, 1);
    const host::Int32 code = cameras->CreateCameras();
    // Allocation failures are turned off again at once, so the next pass's Prepare and the checks
    // below run normally.
    host::test::FailAllocations(0, 0);
    // Consecutive passes that give the same code are counted once, so codes holds each distinct
    // step of the build in order.
    if (codes.empty() || codes.back() != code) codes.push_back(code);
    EXPECT_TRUE(host::test::ConsoleLines().empty());

    const std::vector<host::Object*> built = All(host::Ocamera);
    switch (code) {
      case IDS_ERR_CAMERAOBJECT:
      case IDS_ERR_TARGETNULL:
        EXPECT_TRUE(built.empty());
        break;
      case IDS_ERR_TARGETTAG:
        // Already in the document, only without its tag; its target null stands beside it.
        ASSERT_EQ(built.size(), 1u);
        EXPECT_EQ(built[0]->GetTagCount(), 0);
        EXPECT_NE(Find("Front :: Target", host::Onull), nullptr);
        break;
      case 0:
        ASSERT_EQ(built.size(), 1u);
        EXPECT_NE(TargetOf(built[0]), nullptr);
        break;
      default:
        break;
    }
    if (code == IDS_ERR_TARGETNULL) {
      // A failed target null leaves no partly made null in the document under that name.
      EXPECT_EQ(Find("Front :: Target", host::Onull), nullptr);
    }
    // A zero code means the skipped index was past the last allocation, so no later index can fail
    // anything.
    if (code == 0) break;
  }
  // The group null and its marker tag, the group's sort tag, the set null and its marker tag,
  // the camera, its target null, its target tag.
  EXPECT_EQ(codes, (std::vector<host::Int32>{IDS_ERR_CAMERASGROUP, IDS_ERR_MEMORY, IDS_ERR_GROUPNULL,
                                             IDS_ERR_CAMERAOBJECT, IDS_ERR_TARGETNULL, IDS_ERR_TARGETTAG, 0}));
}

}  // namespace
