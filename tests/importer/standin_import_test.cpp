// The host program's verbs on generated scene files (import, open, and the Cleaner and Sorter on
// objects picked by name): its console, its exit code, the answers file of the scripted user and
// the JSON picture of the documents.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sample_building.h"
#include "scene_writer.h"
#include "standin_run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using kelvo_test::Has;
using kelvo_test::ProgramRun;
using kelvo_test::Standin;

// What the run printed after the first line that holds marker; empty when none does.
std::string After(const ProgramRun& run, const std::string& marker) {
  // Searches from the start of the output, so only the first occurrence of the marker counts; a
  // later repeat of the same line is treated as ordinary text after it.
  const size_t at = run.output.find(marker);
  if (at == std::string::npos) return std::string();
  const size_t end = run.output.find('\n', at);
  // A marker line with no newline after it is the last thing printed, so nothing follows it and
  // the result is empty, exactly as when the marker is missing.
  return end == std::string::npos ? std::string() : run.output.substr(end + 1);
}

// Multi-word object names such as the camera names are passed wrapped in single quotes inside the
// argument string handed to Standin.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The first object of the tree (depth first, in order) with the name; nullptr when none.
const Json* FindObject(const Json& objects, const std::string& name) {
  for (const Json& o : objects) {
    // The object is tested before its children, so a parent wins over a descendant of the same
    // name, and an earlier sibling's whole subtree wins over a later sibling.
    if (o["name"] == name) return &o;
    if (const Json* found = FindObject(o["children"], name)) return found;
  }
  return nullptr;
}

std::vector<std::string> ChildNames(const Json& object) {
  std::vector<std::string> names;
  // Gives only the direct children, in the order the picture lists them; the Sorter test relies on
  // that order.
  for (const Json& c : object["children"]) names.push_back(c["name"].get<std::string>());
  return names;
}

// Every object of the tree, depth first.
void Walk(const Json& objects, std::vector<const Json*>& all) {
  for (const Json& o : objects) {
    // Pointers into the caller's Json stay valid only while that Json lives and is not modified;
    // every caller keeps the picture alive for the whole walk.
    all.push_back(&o);
    Walk(o["children"], all);
  }
}

// The cameras of the sample building, as the import names them (name, joiner, record number).
constexpr const char* kCameraSouthWest = "South-west :: 1";
// Appended to a camera's or a light's full name to give the name of the object its first tag aims
// at, e.g. "South-west :: 1" gives "South-west :: 1 :: Target".
constexpr const char* kCameraTarget = " :: Target";
// The trailing spaces are part of the Cleaner's report line: the expected report is this text
// followed directly by the count.
constexpr const char* kCleanerLine = "Removed empty Null Objects:   ";
constexpr const char* kSeparatorLine = "=====================================";

class StandinImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name make the directory unique per test and per run, so parallel
    // runs and earlier failures cannot share files; the remove_all below clears anything left by a
    // crashed earlier run.
    dir_ = fs::temp_directory_path() / ("kelvo-standin-import-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The upper-case extension is part of the scene name; the document and the import root are
    // both expected to be called "villa", the stem of this file name.
    scene_ = (dir_ / "villa.KELVO").string();
    // A one-storey, one-bay building keeps the generated scene small; several tests rebuild the
    // same options to learn how many cameras the scene holds.
    testscene::BuildingOptions small;
    small.storeys = 1;
    small.bays = 1;
    ASSERT_TRUE(testscene::SaveScene(scene_, testscene::SampleBuilding(small)));
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Args(const std::string& more) const {
    // Each test gets its own prefs file inside its directory, so options confirmed in one run are
    // seen by later runs of the same test and never by another test.
    return "--plugins " + fs::path(KELVO_PLUGIN_DIR).parent_path().string() + " --prefs " +
           (dir_ / "prefs.json").string() + " " + more;
  }
  std::string Write(const std::string& leaf, const std::string& text) const {
    const fs::path path = dir_ / leaf;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its path is handed to the program; a second Write with the same leaf overwrites the file.
    std::ofstream(path) << text;
    return path.string();
  }
  Json ReadJson(const std::string& leaf) const {
    std::ifstream in(dir_ / leaf);
    // A missing or malformed file makes parse throw, which fails the test rather than yielding an
    // empty picture.
    return Json::parse(in);
  }

  fs::path dir_;
  std::string scene_;
};

TEST_F(StandinImport, ImportShowsTheConsoleAndWritesTheDocument) {
  const std::string json = (dir_ / "out.json").string();
  // --json asks the program to write the picture of its documents to that path after the verb has
  // run.
  const ProgramRun run = Standin(Args("--json " + json + " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, "File Opened from Plugins Menu")) << run.output;
  EXPECT_TRUE(Has(run, "Binary file version: 2.50"));
  EXPECT_TRUE(Has(run, "Total Run Time:"));
  // The program's output is captured here rather than shown on a terminal, so no carriage-return
  // progress line may appear.
  EXPECT_FALSE(Has(run, "\r")) << "no progress line when the output is no terminal";

  const Json picture = ReadJson("out.json");
  ASSERT_EQ(picture["documents"].size(), 1u);
  const Json& doc = picture["documents"][0];
  EXPECT_EQ(doc["name"], "villa");
  EXPECT_EQ(doc["active"], true);
  // An import into the active document adds exactly one top-level object, the import root named
  // after the scene file.
  ASSERT_EQ(doc["objects"].size(), 1u);
  const Json& root = doc["objects"][0];
  EXPECT_EQ(root["type"], 5140);
  EXPECT_EQ(root["name"], "villa");
  ASSERT_GE(root["tags"].size(), 1u);
  EXPECT_EQ(root["tags"][0]["type"], 1027290);
  // The first tag of the root keeps the import's settings; under the key 30106 it must hold the
  // bare file name, without the folder.
  EXPECT_EQ(root["tags"][0]["values"]["30106"], "villa.KELVO");
  // At least three undo entries are expected, and the first one names the root "villa".
  ASSERT_GE(doc["undo"].size(), 3u);
  EXPECT_EQ(doc["undo"][0]["type"], 44);
  EXPECT_EQ(doc["undo"][0]["name"], "villa");
}

TEST_F(StandinImport, OpenHandsOverAndClosesTheLoadingDocument) {
  const std::string json = (dir_ / "open.json").string();
  const ProgramRun run = Standin(Args("--json " + json + " open " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Unlike import, open prints the full scene path after its marker line.
  EXPECT_TRUE(Has(run, "File Opened from File Menu: " + scene_)) << run.output;
  EXPECT_TRUE(Has(run, "Total Run Time:"));
  const Json picture = ReadJson("open.json");
  // The loading document is closed after the hand-over, so only one document remains in the
  // picture.
  ASSERT_EQ(picture["documents"].size(), 1u) << picture.dump(1);
  EXPECT_EQ(picture["documents"][0]["objects"][0]["name"], "villa");
}

TEST_F(StandinImport, FailuresExitWithTheMessageText) {
  // The file has the scene extension but text contents, so it gets past opening and fails as a
  // scene.
  const std::string notScene = Write("notes.KELVO", "shopping list");
  ProgramRun run = Standin(Args("import " + notScene));
  // An import that starts and fails exits with 1; a wrong call or a bad answers file exits with 2,
  // as the later tests check.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run, "standin: import failed: The file is not a Kelvo scene file.")) << run.output;
  // The console is buffered; the program's own line on the standard error still comes after it.
  EXPECT_LT(run.output.find("File Opened from Plugins Menu"), run.output.find("standin: import failed:"))
      << run.output;

  run = Standin(Args("open " + notScene));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run, "standin: import failed: The file is not a Kelvo scene file.")) << run.output;

  // A path that does not exist fails at opening, with its own message, and still exits with 1.
  run = Standin(Args("open " + (dir_ / "absent.KELVO").string()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run, "standin: cannot open")) << run.output;
}

TEST_F(StandinImport, TheAnswersFileScriptsTheUser) {
  // Each entry in "dialogs" answers one dialog in the order the dialogs appear; cancelling the
  // first one ends the import as a failure.
  const std::string cancel = Write("cancel.json", R"({"dialogs": [{"button": "cancel"}]})");
  ProgramRun run = Standin(Args("--answers " + cancel + " import " + scene_));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run, "standin: import failed: The import was cancelled.")) << run.output;

  // Confirms the dialog with gadget 12104 set to false and answers the first message box with
  // "yes"; the run then succeeds.
  const std::string ok = Write("ok.json", R"({"dialogs": [{"button": "ok", "values": [{"gadget": 12104, "value": false}]}],
                                              "messages": ["yes"]})");
  run = Standin(Args("--answers " + ok + " import " + scene_));
  EXPECT_EQ(run.exitCode, 0) << run.output;

  const struct {
    const char* text;
    const char* complaint;
  } bad[] = {
      {"not json", "is not JSON"},
      {R"({"dialogs": [{"button": "maybe"}]})", "a dialog button"},
      {R"({"dialogs": [{"values": [{"gadget": 1}]}]})", "a dialog value needs"},
      {R"({"messages": ["perhaps"]})", "a message answer"},
  };
  // Every case reuses bad.json, and Write overwrites it before each run.
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    run = Standin(Args("--answers " + Write("bad.json", b.text) + " import " + scene_));
    // Errors in the answers file are usage errors: exit code 2, and they are found before any
    // import begins.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Has(run, b.complaint)) << run.output;
    EXPECT_FALSE(Has(run, "File Opened from Plugins Menu")) << "nothing runs on a bad answers file";
  }
}

TEST_F(StandinImport, AVerbWithoutItsArgumentsIsRefused) {
  const struct {
    const char* args;
    const char* complaint;
  } cases[] = {
      {"import", "import takes one scene file"},
      {"clean", "clean takes a scene file and one or more object names"},
      {"sort", "sort takes a scene file and one or more object names"},
  };
  // A verb with no scene file at all is refused with a usage message and exit code 2.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    ProgramRun run = Standin(Args(k.args));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Has(run, k.complaint)) << run.output;
  }
  // A scene file alone is not enough for clean and sort; they are refused before the import runs,
  // so nothing is loaded for a call that cannot succeed.
  for (const char* verb : {"clean", "sort"}) {
    SCOPED_TRACE(verb);
    const ProgramRun run = Standin(Args(std::string(verb) + " " + scene_));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Has(run, "takes a scene file and one or more object names")) << run.output;
    EXPECT_FALSE(Has(run, "File Opened from Plugins Menu")) << "nothing is imported on a wrong call";
  }
  // An unknown verb makes the program print the list of verbs it accepts.
  const ProgramRun run = Standin(Args("tidy " + scene_));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Has(run, "verbs: import FILE, open FILE, clean FILE NAME..., sort FILE NAME...")) << run.output;
}

// ---------------------------------------------------------------- cameras in the picture

TEST_F(StandinImport, ThePictureShowsCamerasTheirTargetsAndTheViewCamera) {
  testscene::BuildingOptions small;
  small.storeys = 1;
  small.bays = 1;
  testscene::SceneDesc desc = testscene::SampleBuilding(small);
  ASSERT_GE(desc.cameras.size(), 2u);
  // Renames the second camera so that the view adopts it as the scene camera, and gives it a
  // 90-degree view angle for the focal-length check below.
  desc.cameras[1].name = "ACCamera_0";  // the camera that the view takes over
  desc.cameras[1].viewAngle = 90;
  const std::string scene = (dir_ / "viewed.KELVO").string();
  ASSERT_TRUE(testscene::SaveScene(scene, desc));

  const ProgramRun run = Standin(Args("--json " + (dir_ / "cams.json").string() + " import " + scene));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Json picture = ReadJson("cams.json");
  ASSERT_EQ(picture["documents"].size(), 1u);
  const Json& doc = picture["documents"][0];
  // The scene camera is named like every imported camera: the name, the " :: " joiner and a record
  // number.
  EXPECT_EQ(doc["sceneCamera"], "ACCamera_0 :: 2");

  std::vector<const Json*> all;
  Walk(doc["objects"], all);
  size_t cameras = 0;
  for (const Json* o : all) {
    // Only objects of type 5103 may carry a focalLength; each of them is counted and checked
    // against desc.cameras below.
    if ((*o)["type"] != 5103) {
      EXPECT_FALSE(o->contains("focalLength")) << (*o)["name"];
      continue;
    }
    ++cameras;
    const std::string name = (*o)["name"].get<std::string>();
    SCOPED_TRACE(name);
    EXPECT_EQ((*o)["projection"], 0);
    // With an aperture of 36, a 90-degree view angle gives a focal length of 18: half the
    // aperture, 18, divided by tan(45°), which is 1.
    EXPECT_DOUBLE_EQ((*o)["aperture"].get<double>(), 36.0);
    EXPECT_GT((*o)["focalLength"].get<double>(), 0.0);
    if (name == "ACCamera_0 :: 2") {
      EXPECT_NEAR((*o)["focalLength"].get<double>(), 18.0, 1e-9) << "a view angle of 90 degrees";
    }
    ASSERT_GE((*o)["tags"].size(), 1u);
    EXPECT_EQ((*o)["tags"][0]["type"], 5676);
    // The first tag of each such object must aim at the object named by appending kCameraTarget to
    // the object's own name.
    EXPECT_EQ((*o)["tags"][0]["target"], name + kCameraTarget);
    EXPECT_FALSE(o->contains("selected")) << "an import selects nothing";
  }
  // Every camera of the description must come out, none merged or dropped.
  EXPECT_EQ(cameras, desc.cameras.size());

  const Json* group = FindObject(doc["objects"], "Cameras");
  ASSERT_NE(group, nullptr);
  const Json* root = FindObject(doc["objects"], "viewed");
  ASSERT_NE(root, nullptr);
  const std::vector<std::string> top = ChildNames(*root);
  // The cameras' group must be a direct child of the import root, not just somewhere in the tree.
  EXPECT_NE(std::find(top.begin(), top.end(), "Cameras"), top.end()) << "the cameras' group is under the import root";
}

// The sample building asks for materials from its internal shader records: each material with an
// embedded texture refers to its image, written into "tex" beside the scene file; with the default
// material placement the texture tags sit on the material group nulls. A second import finds the
// images there and writes no others.
TEST_F(StandinImport, TheSampleBuildingsMaterialsUseItsTexturesWrittenBesideIt) {
  testscene::BuildingOptions small;
  small.storeys = 1;
  small.bays = 1;
  const testscene::SceneDesc desc = testscene::SampleBuilding(small);
  // Only these four materials carry embedded textures; each maps to the file name its image is
  // written under.
  const std::map<std::string, std::string> texturedMaterials = {{"Concrete - Smooth", "concrete.tif"},
                                                                {"Brick - Red", "brick.tif"},
                                                                {"Oak - Natural", "oak.tif"},
                                                                {"Fabric - Blue", "fabric.tif"}};
  std::vector<std::string> images;
  for (const auto& [material, file] : texturedMaterials) images.push_back(file);
  // The photometric file of the lamps lands in the same folder, so the expected listing holds five
  // files.
  images.push_back("downlight.ies");  // the lamps' photometric file goes with the images
  std::sort(images.begin(), images.end());

  // The second import runs with the folder already filled; the same exact listing and the same
  // bytes show that it reuses the files and adds none.
  for (int import = 1; import <= 2; ++import) {
    SCOPED_TRACE("import " + std::to_string(import));
    const ProgramRun run = Standin(Args("--json " + (dir_ / "tex.json").string() + " import " + scene_));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(run, "Internal Engine Material Mode!"));
    EXPECT_TRUE(Has(run, "Project texture path:" + (dir_ / "tex").string()));

    std::vector<std::string> written;
    // Lists everything in the folder, so any extra file, for example a renamed copy written by the
    // second import, breaks the equality below.
    for (const auto& entry : fs::directory_iterator(dir_ / "tex")) written.push_back(entry.path().filename());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, images);
    for (const testscene::Texture& t : desc.textures) {
      // Textures of the description that are not among the expected files are skipped; the others
      // must match the generated image byte for byte.
      if (std::find(images.begin(), images.end(), t.name) == images.end()) continue;
      std::ifstream in(dir_ / "tex" / t.name, std::ios::binary);
      EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), t.image) << t.name;
    }

    const Json picture = ReadJson("tex.json");
    const Json& doc = picture["documents"][0];
    // The document may hold more materials than the textured ones; each of those extra materials
    // must have an empty texture list.
    ASSERT_GE(doc["materials"].size(), texturedMaterials.size());
    for (const Json& material : doc["materials"]) {
      const std::string name = material["name"].get<std::string>();
      SCOPED_TRACE(name);
      const auto textured = texturedMaterials.find(name);
      if (textured == texturedMaterials.end()) {
        EXPECT_TRUE(material["textures"].empty());
        continue;
      }
      ASSERT_EQ(material["textures"].size(), 1u);
      // Each textured material has exactly one texture, on channel 0, named by the bare file name
      // and not by a path.
      EXPECT_EQ(material["textures"][0]["channel"], 0);
      EXPECT_EQ(material["textures"][0]["file"], textured->second);
    }
    const Json* root = FindObject(doc["objects"], "villa");
    ASSERT_NE(root, nullptr);
    for (const auto& [material, file] : texturedMaterials) {
      // The search starts below the root, so a material group is looked up among the root's
      // descendants only.
      const Json* group = FindObject((*root)["children"], material);
      ASSERT_NE(group, nullptr) << material;
      EXPECT_EQ(group->at("type"), 5140);
      const Json& tags = group->at("tags");
      EXPECT_TRUE(std::any_of(tags.begin(), tags.end(),
                              [&name = material](const Json& tag) { return tag["type"] == 5616 && tag["material"] == name; }))
          << material;
    }
  }
}

// ---------------------------------------------------------------- the Cleaner and the Sorter

TEST_F(StandinImport, CleanKeepsTheTargetNullsThatTheCamerasAimAt) {
  const std::string json = (dir_ / "clean.json").string();
  const ProgramRun run = Standin(Args("--json " + json + " clean " + scene_ + " Cameras"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, "File Opened from Plugins Menu")) << "the import runs first";
  // A single name on the command line selects one object, and the program states the count before
  // running the command.
  EXPECT_TRUE(Has(run, "standin: running the Cleaner on 1 selected object")) << run.output;

  // Under the cameras' group only the target nulls are childless nulls, and each is in use.
  const testscene::SceneDesc desc = [] {
    testscene::BuildingOptions small;
    small.storeys = 1;
    small.bays = 1;
    return testscene::SampleBuilding(small);
  }();
  // The Cleaner's whole report is its count line between two separator lines; the equality also
  // checks that nothing else is printed after the marker line.
  const std::string report = kSeparatorLine + std::string("\n") + kCleanerLine + "0\n" + kSeparatorLine + "\n";
  EXPECT_EQ(After(run, "standin: running the Cleaner on 1 selected object"), report) << run.output;

  const Json picture = ReadJson("clean.json");
  const Json& doc = picture["documents"][0];
  const Json* group = FindObject(doc["objects"], "Cameras");
  ASSERT_NE(group, nullptr);
  // The object picked by name is left selected in the picture after the command.
  EXPECT_EQ((*group)["selected"], true);
  std::vector<const Json*> below;
  Walk((*group)["children"], below);
  size_t cameras = 0;
  size_t targets = 0;
  for (const Json* o : below) {
    SCOPED_TRACE((*o)["name"].get<std::string>());
    // Childless objects of type 5140 under the group are counted as targets, and each one's name
    // must carry kCameraTarget.
    if ((*o)["type"] == 5140 && (*o)["children"].empty()) {
      EXPECT_NE((*o)["name"].get<std::string>().find(kCameraTarget), std::string::npos) << "only targets are childless";
      ++targets;
    }
    if ((*o)["type"] != 5103) continue;
    ++cameras;
    ASSERT_GE((*o)["tags"].size(), 1u);
    // Every camera keeps a first tag that still aims at its own target after the Cleaner has run.
    EXPECT_EQ((*o)["tags"][0]["target"], (*o)["name"].get<std::string>() + kCameraTarget) << "its target stays";
  }
  EXPECT_EQ(cameras, desc.cameras.size()) << "cameras are no nulls: they stay";
  // Exactly one target is expected per camera, so neither kind was removed.
  EXPECT_EQ(targets, desc.cameras.size());
  // No entry in the undo list may have type 45.
  for (const Json& entry : doc["undo"]) EXPECT_NE(entry["type"], 45) << "nothing was deleted";
}

TEST_F(StandinImport, CleanOfAChildlessCameraKeepsItAndReportsNothingRemoved) {
  const std::string json = (dir_ / "camera.json").string();
  // The camera name contains spaces, so it is passed quoted.
  const ProgramRun run = Standin(Args("--json " + json + " clean " + scene_ + " " + Quoted(kCameraSouthWest)));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string report = After(run, "standin: running the Cleaner on 1 selected object");
  // Even with a childless camera selected, the count is 0: the Cleaner leaves it in place.
  EXPECT_EQ(report, kSeparatorLine + std::string("\n") + kCleanerLine + "0\n" + kSeparatorLine + "\n") << run.output;
  const Json picture = ReadJson("camera.json");
  const Json* camera = FindObject(picture["documents"][0]["objects"], kCameraSouthWest);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ((*camera)["selected"], true);
  EXPECT_EQ((*camera)["tags"][0]["target"], std::string(kCameraSouthWest) + kCameraTarget) << "its target stays";
}

TEST_F(StandinImport, SortOrdersTheChildrenBelowTheNamedObjects) {
  const std::string json = (dir_ / "sort.json").string();
  // Naming the group selects it; the Sorter then reorders the children of the sets below it.
  const ProgramRun run = Standin(Args("--json " + json + " sort " + scene_ + " Cameras"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, "standin: running the Sorter on 1 selected object")) << run.output;

  const Json picture = ReadJson("sort.json");
  const Json* group = FindObject(picture["documents"][0]["objects"], "Cameras");
  ASSERT_NE(group, nullptr);
  ASSERT_FALSE((*group)["children"].empty());
  size_t sets = 0;
  for (const Json& set : (*group)["children"]) {
    const std::vector<std::string> names = ChildNames(set);
    // Sets with fewer than two children are skipped, since they cannot be out of order and would
    // prove nothing.
    if (names.size() < 2) continue;
    ++sets;
    SCOPED_TRACE(set["name"].get<std::string>());
    // Byte order is the order of the character codes for these ASCII names.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << ::testing::PrintToString(names);
  }
  // At least one set must have had two or more children, or the loop checked nothing.
  EXPECT_GT(sets, 0u) << "the camera sets hold cameras and their targets";
}

TEST_F(StandinImport, CommandVerbsRefuseNamesThatMatchNothingAndReportTheCommandsBoxes) {
  const struct {
    const char* verb;
    std::string names;
    // The complaint names the first name that matches nothing; one bad name among good ones is
    // enough to refuse the whole call.
    const char* complaint;
  } cases[] = {
      {"clean", "Nowhere", "no object is named \"Nowhere\""},
      {"sort", "Nowhere", "no object is named \"Nowhere\""},
      {"clean", "Cameras Nowhere", "no object is named \"Nowhere\""},
      {"sort", "cameras", "no object is named \"cameras\""},  // names match with their case
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.verb) + " " + k.names);
    const ProgramRun run = Standin(Args(std::string(k.verb) + " " + scene_ + " " + k.names));
    // An unmatched name is a run failure, exit 1, not a usage error, and the command never starts.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run, std::string("standin: ") + k.complaint)) << run.output;
    EXPECT_FALSE(Has(run, "standin: running the")) << "the command does not run";
    EXPECT_FALSE(Has(run, kCleanerLine));
  }

  // A host that is not the full application registers no commands.
  const struct {
    const char* verb;
    const char* complaint;
  } unregistered[] = {
      {"clean", "standin: the Cleaner command (1027292) is not registered"},
      {"sort", "standin: the Sorter command (1027293) is not registered"},
  };
  for (const auto& k : unregistered) {
    SCOPED_TRACE(k.verb);
    // --version-type 11 makes the host one that registers no commands; the error names the command
    // and its id.
    const ProgramRun run = Standin(Args("--version-type 11 " + std::string(k.verb) + " " + scene_ + " Cameras"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run, k.complaint)) << run.output;
  }

  // Two selected objects under different parents cannot be ordered among themselves.
  const ProgramRun run =
      Standin(Args("sort " + scene_ + " " + Quoted("Interior views") + " " + Quoted(kCameraSouthWest)));
  // A refusal reported by the command exits with 1.
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Has(run, "standin: running the Sorter on 2 selected objects")) << run.output;
  EXPECT_TRUE(Has(run, "standin: the Sorter reported: The selected objects must have the same parent object."))
      << run.output;
}

// ---------------------------------------------------------------- the options dialog by --answers

// Every object name of the first document, depth first.
std::vector<std::string> AllNames(const Json& picture) {
  std::vector<const Json*> all;
  // Only the first document is walked; callers use it right after an import into the active
  // document.
  Walk(picture["documents"][0]["objects"], all);
  std::vector<std::string> names;
  for (const Json* o : all) names.push_back((*o)["name"].get<std::string>());
  return names;
}

bool AnyStartsWith(const std::vector<std::string>& names, const std::string& prefix) {
  // rfind with a start position of 0 can only match at the start, so this is a prefix test.
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
}

TEST_F(StandinImport, TheAnswersGroupTheImportByStory) {
  // Sets gadget 12101 to true; with no button given, the dialog is taken as confirmed, since the
  // run still succeeds.
  const std::string answers = Write("story.json", R"({"dialogs": [{"values": [{"gadget": 12101, "value": true}]}]})");
  ProgramRun run = Standin(Args("--answers " + answers + " --json " + (dir_ / "story.json.out").string() + " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Grouping by story puts objects under names that start with the storey name and the joiner.
  EXPECT_TRUE(AnyStartsWith(AllNames(ReadJson("story.json.out")), "Ground floor :: "));

  // No answers file this time: the dialog runs with the options kept in this test's prefs file, so
  // the same grouping appears.
  run = Standin(Args("--json " + (dir_ / "plain.json").string() + " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> plain = AllNames(ReadJson("plain.json"));
  EXPECT_TRUE(AnyStartsWith(plain, "Ground floor :: ")) << "the last confirmed options are kept between runs";
}

TEST_F(StandinImport, TheAnswersImportIntoANewDocument) {
  // Gadget 11303 set to 11304 makes the import target a new document instead of the active one.
  const std::string answers = Write("new.json", R"({"dialogs": [{"values": [{"gadget": 11303, "value": 11304}]}]})");
  const ProgramRun run = Standin(Args("--answers " + answers + " --json " + (dir_ / "new.out").string() + " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Json picture = ReadJson("new.out");
  // The first document stays empty and untitled; the new document is listed second and is the
  // active one.
  ASSERT_EQ(picture["documents"].size(), 2u);
  EXPECT_EQ(picture["documents"][0]["name"], "Untitled 1");
  EXPECT_TRUE(picture["documents"][0]["objects"].empty());
  EXPECT_EQ(picture["documents"][1]["name"], "villa");
  EXPECT_EQ(picture["documents"][1]["active"], true);
  EXPECT_EQ(picture["documents"][1]["objects"][0]["name"], "villa");
}

TEST_F(StandinImport, TheAnswersUpdateAnEarlierImportChosenByName) {
  const std::string annex = (dir_ / "annex.KELVO").string();
  // A copy under another file name stands for a second scene with the same contents and the same
  // root name.
  fs::copy_file(scene_, annex);
  // Each import shows the options dialog and then the instance dialog for the villa's library parts.
  const std::string answers = Write("update.json", R"({"dialogs": [
      {"button": "ok"}, {"button": "ok"},
      {"values": [{"gadget": 11306, "value": true}, {"gadget": 11307, "value": "villa"}]}]})");
  const ProgramRun run =
      Standin(Args("--answers " + answers + " --json " + (dir_ / "update.out").string() + " import " + scene_ + " " + annex));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Json picture = ReadJson("update.out");
  ASSERT_EQ(picture["documents"].size(), 1u);
  const Json& objects = picture["documents"][0]["objects"];
  // The update reuses the first import's root instead of adding another, so one top-level object
  // remains.
  ASSERT_EQ(objects.size(), 1u) << "the second import updated the first one's root";
  EXPECT_EQ(objects[0]["name"], "villa");
  // After the update, the root's settings tag names the file of the second import.
  EXPECT_EQ(objects[0]["tags"][0]["values"]["30106"], "annex.KELVO") << "its settings tag names the newer file";
}

TEST_F(StandinImport, APresetMadeInOneRunIsChosenByNameInTheNext) {
  // Sets 12101 to true, presses 11408 to make a preset while it is true, then sets 12101 back to
  // false; the second dialog entry names the new preset "By storey".
  const std::string make = Write("make.json", R"({"dialogs": [
      {"values": [{"gadget": 12101, "value": true}, {"press": 11408}, {"gadget": 12101, "value": false}]},
      {"values": [{"gadget": 1000, "value": "By storey"}]}]})");
  ProgramRun run = Standin(Args("--answers " + make + " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // The next run picks the preset by name through gadget 11404; its grouping must appear even
  // though the option was last left false.
  const std::string use = Write("use.json", R"({"dialogs": [{"values": [{"gadget": 11404, "value": "By storey"}]}]})");
  run = Standin(Args("--answers " + use + " --json " + (dir_ / "use.out").string() + " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(Has(run, "refused")) << run.output;
  EXPECT_TRUE(AnyStartsWith(AllNames(ReadJson("use.out")), "Ground floor :: "));

  // A name that matches no preset is refused; the refusal is printed, and the exit code is not
  // checked here.
  const std::string typo = Write("typo.json", R"({"dialogs": [{"values": [{"gadget": 11404, "value": "By story"}]}]})");
  run = Standin(Args("--answers " + typo + " import " + scene_));
  EXPECT_TRUE(Has(run, "standin: the dialog \"Kelvo importer for Cinema4D\" refused a use")) << run.output;
}

TEST_F(StandinImport, HelpPrintsWhatItWouldOpen) {
  // Pressing 11102 in the options dialog asks for the help page; the run only prints what it would
  // open and then goes on to succeed.
  const std::string help = Write("help.json", R"({"dialogs": [{"values": [{"press": 11102}]}]})");
  const ProgramRun run = Standin(Args("--answers " + help + " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, "standin: would open ")) << run.output;
  EXPECT_TRUE(Has(run, "KelvoPlugin_Manual.htm"));
}

}  // namespace

// The sample building's lamps carry typed parameters: they come out as mapped lights with their
// visible-light gradient and photometric file; a lamp without them comes out plain from its record.
TEST_F(StandinImport, ThePictureShowsTheLightsMappedAndPlain) {
  testscene::BuildingOptions small;
  small.storeys = 1;
  // Two bays give at least three lights, the count asserted just below.
  small.bays = 2;
  testscene::SceneDesc desc = testscene::SampleBuilding(small);
  ASSERT_GE(desc.lights.size(), 3u);
  // Stripping the typed parameters and the element index makes the second lamp a plain light built
  // only from its record, renamed and renumbered so that it is easy to find.
  desc.lights[1].params.params.clear();
  desc.lights[1].name = "Plain lamp";
  desc.lights[1].elementIndex = -1;
  desc.lights[1].number = 77;
  const std::string scene = (dir_ / "lit.KELVO").string();
  ASSERT_TRUE(testscene::SaveScene(scene, desc));

  const ProgramRun run = Standin(Args("--json " + (dir_ / "lit.json").string() + " import " + scene));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const Json picture = ReadJson("lit.json");
  const Json& doc = picture["documents"][0];
  const Json* group = FindObject(doc["objects"], "Lights");
  ASSERT_NE(group, nullptr);
  std::vector<const Json*> all;
  Walk(doc["objects"], all);
  size_t lights = 0;
  // Objects of type 5102 are counted as lights; the count must equal the lights of the
  // description, plain one included.
  for (const Json* o : all) lights += (*o)["type"] == 5102 ? 1 : 0;
  EXPECT_EQ(lights, desc.lights.size());

  // The plain lamp's full name is its new name, the joiner and its record number 77.
  const Json* plain = FindObject(doc["objects"], "Plain lamp :: 77");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ((*plain)["lightType"], 1);
  // A plain light still gets parameter 90001, expected to be 0.8, but no 100026 entry.
  EXPECT_DOUBLE_EQ((*plain)["parameters"]["90001"].get<double>(), 0.8);
  EXPECT_FALSE((*plain)["parameters"].contains("100026")) << "a plain light has no gradient";
  ASSERT_GE((*plain)["tags"].size(), 1u);
  EXPECT_EQ((*plain)["tags"][0]["target"], "Plain lamp :: 77 :: Target");

  const Json* mapped = FindObject(doc["objects"], "Ceiling lamp :: 0");
  ASSERT_NE(mapped, nullptr);
  const Json& params = (*mapped)["parameters"];
  EXPECT_EQ(params["90002"], 1) << "the type named Spot";
  EXPECT_EQ(params["90014"], 10) << "the falloff named InverseSquare";
  ASSERT_TRUE(params.contains("100026"));
  // The gradient is given by its knots; the second knot sits at position 1.0 with 0.55 as its
  // second colour component.
  const Json& knots = params["100026"]["knots"];
  ASSERT_EQ(knots.size(), 2u);
  EXPECT_DOUBLE_EQ(knots[1]["position"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(knots[1]["colour"][1].get<double>(), 0.55);
  // The photometric file is written into the texture folder beside the scene and named there.
  const std::string photometric = params["90036"].get<std::string>();
  // The photometric parameter holds a full path, so the test checks both the file name and that
  // the file exists there.
  EXPECT_EQ(fs::path(photometric).filename(), "downlight.ies");
  EXPECT_TRUE(fs::exists(photometric)) << photometric;
  // The second lamp asks for its photometric data: a photometric light.
  const Json* second = FindObject(doc["objects"], "Ceiling lamp :: 3");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ((*second)["lightType"], 9);
}

namespace {

// The answers file drives the instance dialog by library-part name: every part as instances, then
// one part as copies; the picture shows the instance objects with the source that each shows.
TEST_F(StandinImport, TheAnswersChooseInstancesAndCopiesByPartName) {
  // The second dialog entry sets gadget 20004 to 1 and sends the click string on gadget 20002; the
  // chair part then comes out as copies while other parts stay instances.
  const std::string answers = Write("instances.json", R"({"dialogs": [{"button": "ok"},
      {"button": "ok", "values": [{"gadget": 20004, "value": 1},
                                  {"gadget": 20002, "value": "click:cobj:Chair"}]}]})");
  const ProgramRun run = Standin(Args("--answers " + answers + " --json " + (dir_ / "inst.json").string() +
                                      " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The console shows each part's choice: an instance line for the table and an object line for
  // the chair.
  EXPECT_TRUE(Has(run, "Create Instace: Table round 120 :: 0"));
  EXPECT_TRUE(Has(run, "Create Object: Chair :: 3  Isbase: 0"));
  const Json picture = ReadJson("inst.json");
  std::vector<const Json*> all;
  Walk(picture["documents"][0]["objects"], all);
  int instances = 0;
  for (const Json* o : all) {
    // Only objects of type 5126 may carry a source; any other object must have none.
    if ((*o)["type"] != 5126) {
      EXPECT_FALSE(o->contains("source")) << (*o)["name"];
      continue;
    }
    ++instances;
    const std::string name = (*o)["name"].get<std::string>();
    // The source is the object name cut at the first joiner, e.g. "Table round 120 :: 0" gives
    // "Table round 120".
    EXPECT_EQ((*o)["source"], name.substr(0, name.find(" :: "))) << name;
    // No object of type 5126 may have a name starting with "Chair".
    EXPECT_EQ(name.rfind("Chair", 0), std::string::npos) << "the chairs are copies";
  }
  EXPECT_GT(instances, 0);
}

}  // namespace

// The update host is a reserved name that never resolves, so the verb shows the failed check on
// any machine, with or without network, and ends cleanly.
TEST_F(StandinImport, UpdateShowsTheFailedCheckWhenTheUpdateHostCannotBeReached) {
  // The update check fails here because its host is reserved and never resolves, and that failure
  // is reported both as a box and as the command's result, with exit code 1.
  const ProgramRun run = Standin(Args("update"));
  EXPECT_EQ(run.exitCode, 1) << run.output;
  const std::string failed = "The update check failed. Please check your internet connection and try again later.";
  EXPECT_TRUE(Has(run, "standin: box: " + failed)) << run.output;
  EXPECT_TRUE(Has(run, "standin: the update check reported: " + failed)) << run.output;
  // The library's own error line must appear in the output as well.
  EXPECT_TRUE(Has(run, "curl_easy_perform() failed: ")) << run.output;
  // After a failed check nothing is offered for the user to open.
  EXPECT_FALSE(Has(run, "the user would open")) << run.output;

  // The update verb takes no arguments; an extra one is a usage error.
  EXPECT_EQ(Standin(Args("update now")).exitCode, 2);
}
