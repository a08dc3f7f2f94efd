// The import driver end to end: the two import commands and cController::Run over scene files
// written by the tests' writer, with the document, undo, console, status bar and mouse pointer
// that a run leaves behind, and every way a run ends early.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/polygon.h"
#include "host/testing_scene.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Controller.h"
#include "import_XmlMap.h"
#include "import_XmlValue.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Light.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "document_text.h"
#include "import_fixture.h"
#include "options_answer.h"
#include "kelvo_symbols.h"
#include "scene_writer.h"
#include "stage_faults.h"
#include "xml_map_access.h"

namespace {

using kelvo_test::AnswerOptionsDialog;
using kelvo_test::ImportFixture;
using testscene::SceneDesc;

constexpr const char* kSeparator = "=====================================";
constexpr host::Int32 kLegacyTagA = 1024180;
constexpr host::Int32 kLegacyTagB = 465000404;
constexpr host::Int32 kNeverSeen = 777;  // a code that a stopped run must never reach

// The stage fails with code; every later one would fail with a code the run must never reach.
void FailStageAndAfter(eImportStage stage, host::Int32 code) {
  for (int s = static_cast<int>(stage); s < static_cast<int>(eImportStage::Count); ++s) {
    SetStageFault(static_cast<eImportStage>(s), s == static_cast<int>(stage) ? code : kNeverSeen);
  }
}

// A host file error as the result code that carries it.
constexpr host::Int32 Code(host::FILEERROR error) { return static_cast<host::Int32>(error); }

// A small scene whose elements place no library part, so the instances option stays on.
SceneDesc PlainScene() {
  SceneDesc desc = testscene::SmallScene();
  for (auto& element : desc.elements) element.isLibraryPart = false;
  return desc;
}

std::string Text(host::Int32 id) { return host::GetResString(id).Utf8(); }

// The objects below o that carry a tag of the type.
int TaggedBelow(const host::Object* o, host::Int32 type) {
  int n = 0;
  for (const host::Object* c = o->GetDown(); c != nullptr; c = c->GetNext()) {
    n += (c->GetTag(type) != nullptr ? 1 : 0) + TaggedBelow(c, type);
  }
  return n;
}

host::Vector Minus(const host::Vector& a, const host::Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

std::vector<std::string> StatusTexts() {
  std::vector<std::string> texts;
  for (const std::string& entry : host::test::StatusLog()) {
    if (entry.rfind("text:", 0) == 0) texts.push_back(entry.substr(5));
  }
  return texts;
}

struct UndoEntry {
  host::UNDOTYPE type;
  host::Int32 nodeType;
  std::string name;
  friend bool operator==(const UndoEntry&, const UndoEntry&) = default;
  friend std::ostream& operator<<(std::ostream& os, const UndoEntry& e) {
    return os << "{" << static_cast<int>(e.type) << ", " << e.nodeType << ", " << e.name << "}";
  }
};

std::vector<UndoEntry> UndoOf(const host::Document* doc) {
  std::vector<UndoEntry> entries;
  for (const auto& r : host::test::UndoEntries(doc)) entries.push_back({r.type, r.nodeType, r.name});
  return entries;
}

class ImportDriver : public ImportFixture {
 protected:
  // One run as the commands make it, on a controller of the test's own so that the test can set
  // options the options dialog would set and read the run state before the release.
  struct Run {
    host::Int32 code = -9999;
    host::Vector centre;
  };
  Run RunImport(host::Document* doc, const std::string& path, const std::function<void(cController&)>& options = {},
                const std::function<void(cController&)>& inspect = {}) {
    Run run;
    cController controller;
    if (options) {
      options(controller);
      AnswerOptionsDialog(*controller.settings);
    }
    run.code = controller.Run(doc, true, host::FileName(host::String(path)));
    if (controller.loader != nullptr) run.centre = controller.loader->centre;
    if (inspect) inspect(controller);
    if (run.code != 0) controller.ShowError(run.code);
    controller.Release();
    return run;
  }
};

// ---------------------------------------------------------------- the document a run leaves

TEST_F(ImportDriver, ModeZeroImportsIntoANewActiveDocumentNamedAfterTheFile) {
  host::Document* working = ShownDocument("Untitled 1");
  const std::string path = SaveScene(testscene::SmallScene(), "house");
  const Run run = RunImport(working, path, [](cController& c) { c.settings->importMode = ImportMode::kNewDocument; });
  ASSERT_EQ(run.code, 0);

  const auto docs = host::GetDocuments();
  ASSERT_EQ(docs.size(), 2u);
  host::Document* made = docs[1];
  EXPECT_EQ(host::GetActiveDocument(), made);
  EXPECT_EQ(made->GetDocumentName().Utf8(), Stem(path)) << "the suffix goes once the import has finished";
  EXPECT_EQ(working->GetFirstObject(), nullptr);

  ASSERT_EQ(TopLevelNames(made), std::vector<std::string>{Stem(path)});
  host::Object* root = made->GetFirstObject();
  EXPECT_EQ(root->GetType(), host::Onull);
  host::Tag* tag = root->GetTag(ID_KELVO_TAG);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetData().GetString(KELVOTAG_FILENAME).Utf8(), Leaf(path));
  EXPECT_EQ(tag->GetData().GetString(KELVOTAG_FILEFOLDER).Utf8(), path.substr(0, path.find_last_of('/')));

  ASSERT_EQ(host::test::TopLevelInserts().size(), 1u);
  EXPECT_TRUE(host::test::TopLevelInserts()[0].flag1 && host::test::TopLevelInserts()[0].flag2);
  ASSERT_EQ(host::test::Redraws().size(), 1u);
  EXPECT_EQ(host::test::Redraws()[0].flags, host::DRAWFLAGS_FORCEFULLREDRAW);
  EXPECT_EQ(host::test::Redraws()[0].view.Get(), host::GetActiveView(made));
  EXPECT_EQ(host::test::HostCommands(), std::vector<host::Int32>{host::HOSTCOMMAND_FRAME_SCENE});
}

TEST_F(ImportDriver, UndoSpansTheRunInOneClosedGroup) {
  host::Document* doc = ShownDocument("Untitled 1");
  ASSERT_EQ(RunImport(doc, SaveScene(PlainScene(), "site")).code, 0);
  const std::string root = TopLevelNames(doc).at(0);
  const std::vector<UndoEntry> expected = {{host::UNDOTYPE::NEWOBJ, host::Onull, root},
                                           {host::UNDOTYPE::CHANGE, host::Onull, root},
                                           {host::UNDOTYPE::CHANGE, ID_KELVO_TAG, root}};
  // The driver's own entries come first; the build adds entries for its new layers and materials.
  const std::vector<UndoEntry> entries = UndoOf(doc);
  ASSERT_GE(entries.size(), expected.size());
  EXPECT_EQ(std::vector<UndoEntry>(entries.begin(), entries.begin() + 3), expected);
  for (const auto& r : host::test::UndoEntries(doc)) EXPECT_EQ(r.group, 1);
  EXPECT_EQ(host::test::UndoGroupCount(doc), 1);
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
}

TEST_F(ImportDriver, UndoOffRecordsNothing) {
  host::Document* doc = ShownDocument("Untitled 1");
  ASSERT_EQ(RunImport(doc, SaveScene(PlainScene()), [](cController& c) { c.settings->undo = false; }).code, 0);
  EXPECT_TRUE(host::test::UndoLog().empty());
  EXPECT_EQ(host::test::UndoGroupCount(doc), 0);
}

// The document's name after an import into it (mode 1): an empty document takes the file's name,
// and the name loses its suffix when that is the scene suffix or the document has no folder.
struct NameCase {
  const char* label;
  const char* name;
  const char* folder;
  bool hasObject;
  const char* expected;  // "<stem>" for the scene file's name without suffix
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class DocumentName : public ImportDriver, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DocumentName, FollowsTheFileAndTheFolder) {
  const NameCase& c = GetParam();
  host::Document* doc = ShownDocument(c.name, c.folder);
  if (c.hasObject) doc->InsertObject(host::Object::Alloc(host::Onull));
  const std::string path = SaveScene(PlainScene(), "tower");
  ASSERT_EQ(RunImport(doc, path).code, 0);
  const std::string expected = std::string(c.expected) == "<stem>" ? Stem(path) : c.expected;
  EXPECT_EQ(doc->GetDocumentName().Utf8(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    ImportDriver, DocumentName,
    ::testing::Values(NameCase{"empty_unsaved", "Untitled 1", "", false, "<stem>"},
                      NameCase{"empty_saved", "project.c4d", "/work/p", false, "<stem>"},
                      NameCase{"unsaved_with_objects", "Untitled 1", "", true, "Untitled 1"},
                      NameCase{"unsaved_with_suffix", "plan.v2", "", true, "plan"},
                      NameCase{"saved_with_objects", "project.c4d", "/work/p", true, "project.c4d"},
                      NameCase{"saved_with_scene_suffix", "older.kelvo", "/work/p", true, "older"}),
    [](const auto& p) { return std::string(p.param.label); });

// ---------------------------------------------------------------- update mode

class UpdateRoot : public ImportDriver {
 protected:
  void SetUp() override {
    ImportDriver::SetUp();
    ASSERT_TRUE(host::test::RegisterPlainTag(kLegacyTagA, "legacy A"));
    ASSERT_TRUE(host::test::RegisterPlainTag(kLegacyTagB, "legacy B"));
    doc = ShownDocument("site.KELVO", "/work/site");
    root = host::Object::Alloc(host::Onull);
    root->SetName("site");
    doc->InsertObject(root);
  }
  host::Tag* AddSettingsTag(const host::Vector& origin, bool moved) {
    host::Tag* tag = root->MakeTag(ID_KELVO_TAG);
    tag->GetDataInstance()->SetFloat(KELVOTAG_ORIGINX, origin.x);
    tag->GetDataInstance()->SetFloat(KELVOTAG_ORIGINY, origin.y);
    tag->GetDataInstance()->SetFloat(KELVOTAG_ORIGINZ, origin.z);
    tag->GetDataInstance()->SetBool(KELVOTAG_MOVETOORIGIN, moved);
    return tag;
  }
  std::function<void(cController&)> UpdateOf(host::Object* target, bool moveToOrigin = false) {
    return [target, moveToOrigin](cController& c) {
      c.settings->importMode = ImportMode::kUpdate;
      c.settings->importRoot = target;
      c.settings->moveToOrigin = moveToOrigin;
    };
  }
  host::Document* doc = nullptr;
  host::Object* root = nullptr;
};

TEST_F(UpdateRoot, ReadsTheOriginBackAndReplacesTheLegacyTags) {
  root->MakeTag(kLegacyTagA);
  host::Tag* tag = AddSettingsTag({1, 2, 3}, true);
  root->MakeTag(kLegacyTagB);
  host::Vector previous, delta, origin;
  bool moved = false;
  const Run run = RunImport(doc, SaveScene(PlainScene(), "site"), UpdateOf(root, /*moveToOrigin=*/true),
                            [&](cController& c) {
    previous = c.settings->previousOrigin;
    delta = c.settings->originDelta;
    origin = c.settings->origin;
    moved = c.settings->originMoved;
  });
  ASSERT_EQ(run.code, 0);

  EXPECT_EQ(root->GetTag(kLegacyTagA), nullptr);
  EXPECT_EQ(root->GetTag(kLegacyTagB), nullptr);
  EXPECT_EQ(root->GetTag(ID_KELVO_TAG), tag) << "the root keeps its own settings tag";
  EXPECT_EQ(previous, (host::Vector{1, 2, 3}));
  EXPECT_EQ(delta, Minus(run.centre, {1, 2, 3}));
  EXPECT_EQ(origin, run.centre);
  EXPECT_TRUE(moved);
  EXPECT_EQ(tag->GetData().GetFloat(KELVOTAG_ORIGINX), run.centre.x);
  EXPECT_EQ(tag->GetData().GetFloat(KELVOTAG_ORIGINZ), run.centre.z);

  const std::vector<UndoEntry> expected = {{host::UNDOTYPE::DELETEOBJ, kLegacyTagA, "site"},
                                           {host::UNDOTYPE::DELETEOBJ, kLegacyTagB, "site"},
                                           {host::UNDOTYPE::CHANGE, host::Onull, "site"},
                                           {host::UNDOTYPE::CHANGE, ID_KELVO_TAG, "site"}};
  const std::vector<UndoEntry> entries = UndoOf(doc);
  ASSERT_GE(entries.size(), expected.size());
  EXPECT_EQ(std::vector<UndoEntry>(entries.begin(), entries.begin() + 4), expected);
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
}

TEST_F(UpdateRoot, ClearsOutTheEarlierImportAndLeavesViewAndNameAlone) {
  AddSettingsTag({}, false);
  ASSERT_EQ(RunImport(doc, SaveScene(PlainScene(), "site"), UpdateOf(root)).code, 0);
  const std::vector<std::string> texts = StatusTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), Text(IDS_STATUS_UPDATECLEAR)), texts.end());
  const auto& lines = host::test::ConsoleLines();
  const auto deleted = std::find(lines.begin(), lines.end(), "0 Object Deleted");
  ASSERT_NE(deleted, lines.end());
  EXPECT_EQ(*(deleted + 1), kSeparator);
  EXPECT_TRUE(host::test::Redraws().empty());
  EXPECT_TRUE(host::test::HostCommands().empty());
  EXPECT_EQ(doc->GetDocumentName().Utf8(), "site.KELVO");
  EXPECT_EQ(TopLevelNames(doc), std::vector<std::string>{"site"}) << "no new root in update mode";
}

// Where the import origin ends up: the stored origin of an earlier import is the previous one,
// the scene's centre the new one, and (0, 0, 0) when neither import moved to the origin.
struct OriginCase {
  const char* label;
  bool hasTag;
  host::Vector stored;
  bool storedMoved;
  bool moveToOrigin;
  bool expectCentre;  // origin = the centre, else (0, 0, 0)
  bool expectMoved;
  bool storedIsCentre;  // the stored origin is the scene's centre itself
};
void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.label; }

class UpdateOrigin : public UpdateRoot, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(UpdateOrigin, FollowsTheStoredAndTheChosenOrigin) {
  const OriginCase& c = GetParam();
  const std::string path = SaveScene(PlainScene(), "site");
  // The centre of this scene, read once by an import into a scratch root.
  host::Object* scratch = host::Object::Alloc(host::Onull);
  doc->InsertObject(scratch);
  const host::Vector centre = RunImport(doc, path, UpdateOf(scratch)).centre;
  host::test::Reset();
  SetUp();
  // Without the settings tag the root is offered for an update through the tag that marked roots before it.
  if (c.hasTag) {
    AddSettingsTag(c.storedIsCentre ? centre : c.stored, c.storedMoved);
  } else {
    root->MakeTag(kLegacyTagA);
  }

  host::Vector previous, origin;
  bool moved = false;
  const Run run = RunImport(doc, path, UpdateOf(root, c.moveToOrigin), [&](cController& ctl) {
    previous = ctl.settings->previousOrigin;
    origin = ctl.settings->origin;
    moved = ctl.settings->originMoved;
  });
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(previous, c.hasTag ? (c.storedIsCentre ? centre : c.stored) : host::Vector{});
  EXPECT_EQ(origin, c.expectCentre ? centre : host::Vector{});
  EXPECT_EQ(moved, c.expectMoved);
  ASSERT_NE(root->GetTag(ID_KELVO_TAG), nullptr);
  if (!c.hasTag) {
    const auto undo = UndoOf(doc);
    ASSERT_GE(undo.size(), 2u);
    EXPECT_EQ(undo[0], (UndoEntry{host::UNDOTYPE::DELETEOBJ, kLegacyTagA, "site"}));
    EXPECT_EQ(undo[1], (UndoEntry{host::UNDOTYPE::NEWOBJ, ID_KELVO_TAG, "site"})) << "a settings tag made for the root";
  }
}

INSTANTIATE_TEST_SUITE_P(
    ImportDriver, UpdateOrigin,
    // Without move to origin the origin is (0, 0, 0), and a root that stands elsewhere goes back.
    ::testing::Values(OriginCase{"no_tag_not_moved", false, {}, false, false, false, false, false},
                      OriginCase{"no_tag_moved_now", false, {}, false, true, true, true, false},
                      OriginCase{"moved_before", true, {1, 2, 3}, true, false, false, true, false},
                      OriginCase{"moved_before_same_centre", true, {}, true, false, false, true, true},
                      OriginCase{"moved_before_and_now", true, {1, 2, 3}, true, true, true, true, false},
                      OriginCase{"moved_before_and_now_same_centre", true, {}, true, true, true, false, true},
                      OriginCase{"never_moved", true, {}, false, false, false, false, false},
                      OriginCase{"left_away_without_move_to_origin", true, {1, 2, 3}, false, false, false, true, false}),
    [](const auto& p) { return std::string(p.param.label); });

// An update that stops before it builds has not moved the root: the origin kept on the root must
// still be the one the root was placed for, or the next update of the same file leaves the root
// where the earlier file put it while the rebuilt geometry is centred on the new file.
TEST_F(UpdateRoot, AnUpdateThatStopsBeforeTheBuildKeepsTheOriginTheRootWasPlacedFor) {
  SceneDesc earlier = PlainScene();
  SceneDesc moved = earlier;
  moved.boxMin.x += 10.0;
  moved.boxMax.x += 10.0;
  const std::string earlierPath = SaveScene(earlier, "site");
  const std::string movedPath = SaveScene(moved, "site");
  const auto moveToOrigin = [](cController& c) {
    c.settings->importMode = ImportMode::kCurrentDocument;
    c.settings->moveToOrigin = true;
  };
  struct Stop {
    const char* label;
    eImportStage stage;
    host::Int32 code;
  };
  const Stop stops[] = {{"none", eImportStage::Count, 0},
                        {"out of memory for the index tables", eImportStage::BuildElementPolygons, IDS_ERR_MEMORY},
                        {"prepare", eImportStage::Prepare, IDS_ERR_NOMATERIAL}};
  std::vector<host::Vector> placed;
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.label);
    host::CloseAllDocuments();
    host::Document* d = ShownDocument("Untitled 1");
    ASSERT_EQ(RunImport(d, earlierPath, moveToOrigin).code, 0);
    host::Object* built = d->GetFirstObject();
    ASSERT_NE(built, nullptr);
    if (stop.code != 0) {
      SetStageFault(stop.stage, stop.code);
      ASSERT_EQ(RunImport(d, movedPath, UpdateOf(built, true)).code, stop.code);
      ClearStageFaults();
    }
    ASSERT_EQ(RunImport(d, movedPath, UpdateOf(built, true)).code, 0);
    placed.push_back(built->GetRelPos());
  }
  // The moved file lies 10 further along x: the root follows it.
  for (size_t i = 1; i < placed.size(); ++i) {
    SCOPED_TRACE(stops[i].label);
    EXPECT_EQ(placed[i].x, placed[0].x) << "an update after a stopped one places the root as a first update does";
  }
}

// The user's own empty null under an earlier import is not the import's: an update neither removes
// it with the import's empty groups nor sorts it among the objects the update made.
TEST_F(UpdateRoot, AnUpdateLeavesTheUsersOwnEmptyNullInFront) {
  const std::string path = SaveScene(PlainScene(), "site");
  host::Document* d = ShownDocument("Untitled 1");
  ASSERT_EQ(RunImport(d, path, [](cController& c) { c.settings->importMode = ImportMode::kCurrentDocument; }).code,
            0);
  host::Object* built = d->GetFirstObject();
  ASSERT_NE(built, nullptr);
  ASSERT_NE(built->GetDown(), nullptr);
  host::Object* mine = host::Object::Alloc(host::Onull);
  ASSERT_NE(mine, nullptr);
  mine->SetName("zz mine");
  mine->InsertUnder(built);

  ASSERT_EQ(RunImport(d, path, UpdateOf(built)).code, 0);
  ASSERT_NE(built->GetDown(), nullptr);
  EXPECT_EQ(built->GetDown()->GetName().Utf8(), "zz mine");
  EXPECT_NE(built->GetDown()->GetNext(), nullptr) << "the update builds the building again";
}

// An update that leaves the move to the origin off and stops before the build leaves the settings
// tag as the earlier import stored it: the root stays where that import moved it, the tag says so,
// and the next update offers the earlier options. The centre lies a small step from the origin.
TEST_F(UpdateRoot, AnUpdateThatStopsBeforeTheBuildKeepsTheStoredMoveToOrigin) {
  SceneDesc scene = PlainScene();
  scene.boxMin = {0.0, 0.0, 0.0};
  scene.boxMax = {0.01, 0.0, 0.0};
  const std::string path = SaveScene(scene, "site");
  host::Document* d = ShownDocument("Untitled 1");
  ASSERT_EQ(RunImport(d, path, [](cController& c) {
              c.settings->importMode = ImportMode::kCurrentDocument;
              c.settings->moveToOrigin = true;
            }).code,
            0);
  host::Object* built = d->GetFirstObject();
  ASSERT_NE(built, nullptr);
  const host::Tag* tag = built->GetTag(ID_KELVO_TAG);
  ASSERT_NE(tag, nullptr);
  const double centre = tag->GetData().GetFloat(KELVOTAG_ORIGINX);
  ASSERT_GT(centre, 0.0);
  ASSERT_LT(centre, 1.0);

  SetStageFault(eImportStage::Prepare, IDS_ERR_NOMATERIAL);
  ASSERT_EQ(RunImport(d, path, UpdateOf(built, /*moveToOrigin=*/false)).code, IDS_ERR_NOMATERIAL);
  ClearStageFaults();
  EXPECT_TRUE(tag->GetData().GetBool(KELVOTAG_MOVETOORIGIN));
  EXPECT_EQ(tag->GetData().GetFloat(KELVOTAG_ORIGINX), centre);
}

// The options dialog offers an update only with an earlier import to update: without one the
// update choice is refused and the import makes a root of its own.
TEST_F(UpdateRoot, WithoutAChosenRootTheImportMakesItsOwnRoot) {
  const std::string path = SaveScene(PlainScene(), "site");
  const Run run = RunImport(doc, path, UpdateOf(nullptr));
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(TopLevelNames(doc), (std::vector<std::string>{Stem(path), "site"}));
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
  ASSERT_FALSE(host::test::Dialogs().empty());
  EXPECT_FALSE(host::test::Dialogs()[0].refused.empty()) << "the update radio is disabled";
}

// ---------------------------------------------------------------- the settings tag

TEST_F(ImportDriver, ARootWhoseSettingsTagCannotBeMadeIsNotLeftBehind) {
  host::Document* doc = ShownDocument("Untitled 1");
  host::Object* earlier = host::Object::Alloc(host::Onull);
  earlier->SetName("earlier");
  doc->InsertObject(earlier);
  ASSERT_TRUE(host::Unregister(ID_KELVO_TAG));

  EXPECT_EQ(RunImport(doc, SaveScene(PlainScene())).code, IDS_ERR_SETTINGSTAG);
  EXPECT_EQ(TopLevelNames(doc), std::vector<std::string>{"earlier"});
  EXPECT_TRUE(host::test::TopLevelInserts().empty());
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);

  // The same in update mode, for a root that has no settings tag yet.
  EXPECT_EQ(RunImport(doc, SaveScene(PlainScene()),
                      [earlier](cController& c) {
                        c.settings->importMode = ImportMode::kUpdate;
                        c.settings->importRoot = earlier;
                      })
                .code,
            IDS_ERR_SETTINGSTAG);
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
}

// ---------------------------------------------------------------- console, status, pointer

TEST_F(ImportDriver, VisibleCommandPrintsItsBlocksAndTheTimes) {
  // Every timer reading advances the timer by one step: each step takes one, the preparation
  // (tables and clear-out) two, the total the file load and twenty more.
  const struct {
    host::Int32 step;
    const char* one;
    const char* two;
    const char* total;
  } timers[] = {{1000, "1", "2", "21"}, {7, "0.007", "0.014", "0.147"}};
  for (const auto& timer : timers) {
    SCOPED_TRACE(timer.step);
    host::test::Reset();
    SetUp();
    host::Document* doc = ShownDocument("Untitled 1");
    host::test::QueueFileChoice(host::FileName(host::String(SaveScene(PlainScene()))));
    host::test::SetTimerStep(timer.step);
    ASSERT_TRUE(host::CallCommand(ID_LOADER_COMMAND, doc));

    const auto& lines = host::test::ConsoleLines();
    ASSERT_GE(lines.size(), 20u);
    // The command's block, then the banner of the mapping tables that the driver's light builder
    // makes when the driver is constructed.
    const std::string mapperRule(43, '-');
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 7),
              (std::vector<std::string>{kSeparator, "File Opened from Plugins Menu", kSeparator, mapperRule,
                                        "       Xml Mapper", mapperRule, ""}));
    const auto sorting = std::find(lines.begin(), lines.end(), "Sorting....");
    ASSERT_NE(sorting, lines.end());
    EXPECT_EQ(*(sorting - 1), kSeparator);
    EXPECT_EQ(*(sorting + 1), kSeparator);

    const std::string one = std::string(timer.one) + " seconds";
    const std::vector<std::string> expected = {
        kSeparator,
        "File Load Time:         " + one,
        "Prepare File Time:      " + std::string(timer.two) + " seconds",
        "Matrix Create Time:     " + one,
        "Polygons Create Time:   " + one,
        "Objects Create Time:    " + one,
        "Lights Create Time:     " + one,
        "Cameras Create Time:    " + one,
        "Hierarchy Clean Time:   " + one,
        "Optimizing Time:        " + one,
        "Sort Time:              " + one,
        "Refresh Time:           " + one,
        "Total Run Time:         " + std::string(timer.total) + " seconds",
        kSeparator,
    };
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(expected.size()), lines.end()),
              expected);
    EXPECT_EQ(host::test::StopThreadCalls(), std::vector<host::Int32>{7});
  }
}

TEST_F(ImportDriver, StatusTextsAndMousePointerFollowTheStages) {
  host::Document* doc = ShownDocument("Untitled 1");
  ASSERT_EQ(RunImport(doc, SaveScene(testscene::SmallScene())).code, 0);
  // The reader's and the driver's own texts, in order (the builders add theirs in between).
  std::vector<std::string> own;
  for (const std::string& text : StatusTexts()) {
    for (host::Int32 id : {IDS_STATUS_READINFO, IDS_STATUS_READSCENE, IDS_STATUS_CLEANUP, IDS_STATUS_OBJECTS,
                           IDS_STATUS_REFRESH, IDS_STATUS_UPDATECLEAR, IDS_STATUS_SORT}) {
      if (text == Text(id)) own.push_back(text);
    }
  }
  EXPECT_EQ(own,
            (std::vector<std::string>{Text(IDS_STATUS_READINFO), Text(IDS_STATUS_READSCENE), Text(IDS_STATUS_OBJECTS),
                                      Text(IDS_STATUS_CLEANUP), Text(IDS_STATUS_SORT), Text(IDS_STATUS_REFRESH)}));
  EXPECT_EQ(host::test::StatusLog().back(), "clear");
  EXPECT_EQ(host::test::StatusText(), "");
  // Options dialog (normal, then busy), reading (busy), instance dialog (normal, then busy), the
  // build (busy), the release (normal).
  EXPECT_EQ(host::test::MousePointerLog(), (std::vector<host::Int32>{2, 3, 3, 2, 3, 3, 2}));
}

TEST_F(ImportDriver, SortOffStillShowsTheSortStatusButPrintsNoSortBlock) {
  host::Document* doc = ShownDocument("Untitled 1");
  ASSERT_EQ(RunImport(doc, SaveScene(PlainScene()), [](cController& c) { c.settings->sort = false; }).code, 0);
  const auto texts = StatusTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), Text(IDS_STATUS_SORT)), texts.end());
  EXPECT_FALSE(ConsoleHas("Sorting...."));
}

// ---------------------------------------------------------------- instances and option fix-ups

TEST_F(ImportDriver, InstanceDialogOnlyForFilesThatPlaceLibraryParts) {
  host::Document* doc = ShownDocument("Untitled 1");
  bool instances = false;
  const auto keep = [&](cController& c) { instances = c.settings->instances; };

  ASSERT_EQ(RunImport(doc, SaveScene(PlainScene()), {}, keep).code, 0);
  EXPECT_EQ(host::test::Dialogs().size(), 1u) << "only the options dialog";
  EXPECT_TRUE(instances);

  ASSERT_EQ(RunImport(doc, SaveScene(testscene::SmallScene()), {}, keep).code, 0);
  ASSERT_EQ(host::test::Dialogs().size(), 3u);
  EXPECT_TRUE(host::test::Dialogs()[2].opened);
  EXPECT_TRUE(host::test::Dialogs()[2].result) << "confirmed with OK";
  EXPECT_FALSE(instances) << "nothing chosen: no instances pass";

  // With the instances option off the dialog does not open.
  ASSERT_EQ(RunImport(doc, SaveScene(testscene::SmallScene()), [](cController& c) { c.settings->instances = false; })
                .code,
            0);
  EXPECT_EQ(host::test::Dialogs().size(), 4u);
}

// The user chooses every part as instances in the dialog: the import builds the sources and the
// instance objects under the import root.
TEST_F(ImportDriver, PartsChosenAsInstancesInTheDialogAreBuiltAsInstances) {
  host::Document* doc = ShownDocument("Untitled 1");
  host::test::QueueDialogAnswer({});  // the options dialog
  host::test::QueueDialogAnswer({{{IDC_INSTANCE_INSTANCES, host::Value(host::Int32{1})}}, host::DIALOG_OK});
  ASSERT_EQ(RunImport(doc, SaveScene(testscene::SmallScene(), "house")).code, 0);
  host::Object* root = doc->GetFirstObject();
  ASSERT_NE(root, nullptr);
  int instanceObjects = 0;
  std::vector<std::string> groups;
  for (host::Object* group = root->GetDown(); group != nullptr; group = group->GetNext()) {
    groups.push_back(group->GetName().Utf8());
    for (host::Object* part = group->GetDown(); part != nullptr; part = part->GetNext()) {
      for (host::Object* o = part->GetDown(); o != nullptr; o = o->GetNext()) {
        if (o->GetType() != host::Oinstance) continue;
        ++instanceObjects;
        EXPECT_NE(o->GetData().GetLink(host::INSTANCEOBJECT_LINK), nullptr);
      }
    }
  }
  EXPECT_GT(instanceObjects, 0);
  EXPECT_NE(std::find(groups.begin(), groups.end(), Text(IDS_NAME_SOURCES)), groups.end());
  EXPECT_NE(std::find(groups.begin(), groups.end(), Text(IDS_NAME_INSTANCES)), groups.end());
}

// Whatever stops the grouping of the parts chosen as instances, the run ends with the one code
// that says the instances could not be built.
TEST_F(ImportDriver, AnyFailureToGroupTheChosenPartsEndsAsTheInstancesError) {
  for (const host::Int32 code : {IDS_ERR_MEMORY, Code(host::FILEERROR::WRONG_VALUE), IDS_ERR_INSTANCEGROUPS}) {
    SCOPED_TRACE(code);
    const std::size_t boxesBefore = BoxTexts().size();
    FailStageAndAfter(eImportStage::BuildInstanceGroups, code);
    host::Document* doc = ShownDocument("Untitled 1");
    host::test::QueueDialogAnswer({});  // the options dialog
    host::test::QueueDialogAnswer({{{IDC_INSTANCE_INSTANCES, host::Value(host::Int32{1})}}, host::DIALOG_OK});
    EXPECT_EQ(RunImport(doc, SaveScene(testscene::SmallScene(), "house")).code, IDS_ERR_BUILDINSTANCES);
    const std::vector<std::string> boxes = BoxTexts();
    EXPECT_EQ(std::vector<std::string>(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end()),
              std::vector<std::string>{Text(IDS_ERR_BUILDINSTANCES)});
    EXPECT_EQ(host::test::OpenUndoGroups(doc), 0) << "the undo group is closed";
  }
}

// Copies of a library part built as single objects keep the part's lights below their polygon
// objects. The optimise pass works on those objects too, so its progress counts them among its
// whole: the status bar never shows more than all of the pass done.
TEST_F(ImportDriver, TheOptimiseProgressStaysWithinTheWholeWhenCopiesHoldTheirLights) {
  SceneDesc scene = testscene::EmptyScene();
  scene.shaders = {{"Plaster", 1, 0, {1, 1, 1}}};
  scene.internals = {{}};
  scene.shaderC4Ds = {{}};
  scene.classes = {{0, "Walls"}, {7, "Lamps"}};
  scene.stories = {{0, "Ground floor", 0, 3}};
  scene.layers = {{"Interior"}};
  scene.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  testscene::Element wall;
  wall.name = "Wall";
  scene.elements = {wall};
  scene.polygons = {{0, 0, {0, 1, 2}}};
  scene.uvws = {{{0, 0}, {1, 0}, {1, 1}}};
  // Ten placements of one lamp, each with a triangle and a light of its own.
  for (int i = 0; i < 10; ++i) {
    testscene::Element lamp;
    lamp.name = "Lamp";
    lamp.classIndex = 1;
    lamp.isLibraryPart = true;
    lamp.partName = "Lamp";
    lamp.position = {static_cast<double>(i), 0, 0};
    scene.elements.push_back(lamp);
    scene.polygons.push_back({0, i + 1, {0, 1, 2}});
    scene.uvws.push_back({{0, 0}, {1, 0}, {1, 1}});
    testscene::Light light;
    light.elementIndex = i + 1;
    light.name = "Bulb";
    light.number = i;
    light.position = {static_cast<double>(i), 1, 0};
    scene.lights.push_back(light);
  }
  const std::string path = SaveScene(scene);
  host::Document* doc = ShownDocument("Untitled 1");
  cController controller;
  ASSERT_NE(controller.settings, nullptr);
  // Without materials every copy is one polygon object, its light below it.
  controller.settings->importMaterials = false;
  controller.settings->groupByMaterial = false;
  AnswerOptionsDialog(*controller.settings);
  host::test::QueueDialogAnswer({{{IDC_INSTANCE_OBJECTS, host::Value(host::Int32{1})}}, host::DIALOG_OK});
  ASSERT_EQ(controller.Run(doc, true, host::FileName(host::String(path))), 0);
  controller.Release();

  std::vector<std::string> optimiseBars;
  bool optimising = false;
  for (const std::string& entry : host::test::StatusLog()) {
    if (entry.rfind("text:", 0) == 0) optimising = entry == "text:" + Text(IDS_STATUS_OPTIMIZE);
    if (optimising && entry.rfind("bar:", 0) == 0) optimiseBars.push_back(entry);
  }
  ASSERT_FALSE(optimiseBars.empty()) << "the optimise pass shows its progress";
  for (const std::string& bar : optimiseBars) EXPECT_LE(std::stoi(bar.substr(4)), 100) << bar;
}

struct FixCase {
  const char* label;
  std::function<void(SceneDesc&)> scene;
  std::function<void(cSettings&)> before;
  std::function<bool(const cSettings&)> after;
};
void PrintTo(const FixCase& c, std::ostream* os) { *os << c.label; }

class OptionFixes : public ImportDriver, public ::testing::WithParamInterface<FixCase> {};

TEST_P(OptionFixes, AreAppliedBeforeTheBuild) {
  const FixCase& c = GetParam();
  SceneDesc desc = PlainScene();
  if (c.scene) c.scene(desc);
  bool ok = false;
  const Run run = RunImport(
      ShownDocument("Untitled 1"), SaveScene(desc),
      [&](cController& ctl) {
        if (c.before) c.before(*ctl.settings);
      },
      [&](cController& ctl) { ok = c.after(*ctl.settings); });
  ASSERT_EQ(run.code, 0);
  EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(
    ImportDriver, OptionFixes,
    ::testing::Values(
        FixCase{"element_grouping_needs_2_50",
                [](SceneDesc& s) {
                  s = testscene::SmallScene(testscene::kV220);
                  for (auto& e : s.elements) e.isLibraryPart = false;
                },
                [](cSettings& s) { s.groupByElement = true; }, [](const cSettings& s) { return !s.groupByElement; }},
        FixCase{"element_grouping_kept_in_2_50", {}, [](cSettings& s) { s.groupByElement = true; },
                [](const cSettings& s) { return s.groupByElement; }},
        FixCase{"no_uvws_no_uvw_option",
                [](SceneDesc& s) {
                  s.uvws.clear();
                  s.polygons.clear();
                },
                {}, [](const cSettings& s) { return !s.uvws; }},
        FixCase{"file_normals_always_off", {}, {}, [](const cSettings& s) { return !s.fileNormals; }},
        FixCase{"no_materials_single_object", {}, [](cSettings& s) { s.importMaterials = false; },
                [](const cSettings& s) { return !s.assignMaterials && s.singleObject; }},
        FixCase{"single_object_reset_with_materials", {}, [](cSettings& s) { s.singleObject = true; },
                [](const cSettings& s) { return !s.singleObject && s.assignMaterials; }},
        FixCase{"no_material_groups_objects_carry_materials",
                {},
                [](cSettings& s) {
                  s.groupByMaterial = false;
                  s.materialPlacement = MaterialPlacement::kOnMaterialGroups;
                },
                [](const cSettings& s) {
                  return s.materialPlacement == MaterialPlacement::kOnPolygonObjects && !s.cleanAfterUpdate;
                }},
        FixCase{"materials_on_groups_clean_after_update",
                {},
                [](cSettings& s) {
                  s.groupByMaterial = true;
                  s.materialPlacement = MaterialPlacement::kOnMaterialGroups;
                  s.cleanAfterUpdate = false;
                },
                [](const cSettings& s) { return s.cleanAfterUpdate; }},
        FixCase{"joiner_with_blanks", {}, [](cSettings& s) { s.nameSeparator = "-"; },
                [](const cSettings& s) { return s.nameJoiner.Utf8() == " - "; }},
        FixCase{"empty_separator_becomes_colons",
                {},
                [](cSettings& s) {
                  s.nameSeparator = "";
                  s.spaceAroundSeparator = false;
                },
                [](const cSettings& s) { return s.nameSeparator.Utf8() == "::" && s.nameJoiner.Utf8() == "::"; }}),
    [](const auto& p) { return std::string(p.param.label); });

// ---------------------------------------------------------------- opening the file

struct OpenCase {
  const char* label;
  std::function<std::string(ImportFixture&)> file;  // the path the user chooses
  host::Int32 code;
  host::Int32 boxText;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

class OpeningTheFile : public ImportDriver, public ::testing::WithParamInterface<OpenCase> {};

std::vector<uint8_t> SceneBytes() { return testscene::WriteScene(PlainScene()); }

TEST_P(OpeningTheFile, RefusesWhatIsNoSceneFile) {
  const OpenCase& c = GetParam();
  host::Document* doc = ShownDocument("Untitled 1");
  host::test::QueueFileChoice(host::FileName(host::String(c.file(*this))));
  EXPECT_FALSE(host::CallCommand(ID_LOADER_COMMAND, doc));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(c.boxText)});
  ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
  EXPECT_EQ(host::test::MessageBoxes()[0].flags, host::GEMB::OK | host::GEMB::ICONEXCLAMATION);
  EXPECT_EQ(doc->GetFirstObject(), nullptr);
  EXPECT_EQ(host::test::MousePointerLog().back(), host::MOUSE_NORMAL);

  // The same file through the controller gives the code itself.
  host::test::QueueFileChoice(host::FileName(host::String(c.file(*this))));
  cController controller;
  EXPECT_EQ(controller.Run(doc, false, host::FileName()), c.code);
  controller.Release();
}

INSTANTIATE_TEST_SUITE_P(
    ImportDriver, OpeningTheFile,
    ::testing::Values(
        OpenCase{"scene_bytes_other_suffix",
                 [](ImportFixture& f) { return f.SaveBytes(SceneBytes(), "house", "txt"); },
                 IDS_ERR_NOSCENEFILE, IDS_ERR_NOSCENEFILE},
        OpenCase{"wrong_magic",
                 [](ImportFixture& f) {
                   auto bytes = SceneBytes();
                   bytes[3] = 'X';
                   return f.SaveBytes(bytes, "house", "KELVO");
                 },
                 IDS_ERR_NOSCENEFILE, IDS_ERR_NOSCENEFILE},
        OpenCase{"empty_file",
                 [](ImportFixture& f) { return f.SaveBytes({}, "house", "KELVO"); },
                 IDS_ERR_NOSCENEFILE, IDS_ERR_NOSCENEFILE},
        OpenCase{"magic_cut_short",
                 [](ImportFixture& f) {
                   return f.SaveBytes({'K', 'L', 'V', 'O', 'B'}, "house", "KELVO");
                 },
                 IDS_ERR_NOSCENEFILE, IDS_ERR_NOSCENEFILE},
        // Seven bytes pass the test on their own bytes; the reader then refuses the header.
        OpenCase{"magic_alone",
                 [](ImportFixture& f) {
                   return f.SaveBytes({'K', 'L', 'V', 'O', 'B', 'I', 'N'}, "house", "KELVO");
                 },
                 IDS_ERR_HEADER, IDS_ERR_HEADER},
        // A texture-coordinate record for every polygon record, or none at all.
        OpenCase{"fewer_uvw_records_than_polygons",
                 [](ImportFixture& f) {
                   SceneDesc desc = PlainScene();
                   desc.uvws.pop_back();
                   return f.SaveBytes(testscene::WriteScene(desc), "house", "KELVO");
                 },
                 IDS_ERR_UVWCOUNT, IDS_ERR_UVWCOUNT},
        OpenCase{"missing_file", [](ImportFixture& f) { return f.PathFor("absent"); },
                 Code(host::FILEERROR::OPEN), IDS_FILEERR_OPEN},
        OpenCase{"open_refused_without_error",
                 [](ImportFixture& f) {
                   host::test::FailNextFileOpen(host::FILEERROR::NONE);
                   return f.SaveBytes(SceneBytes(), "house", "KELVO");
                 },
                 Code(host::FILEERROR::OPEN), IDS_FILEERR_OPEN},
        OpenCase{"open_refused_with_read_error",
                 [](ImportFixture& f) {
                   host::test::FailNextFileOpen(host::FILEERROR::READ);
                   return f.SaveBytes(SceneBytes(), "house", "KELVO");
                 },
                 Code(host::FILEERROR::READ), IDS_FILEERR_READ}),
    [](const auto& p) { return std::string(p.param.label); });

// ---------------------------------------------------------------- cancels and missing texts

TEST_F(ImportDriver, CancelInEitherDialogEndsTheRunAsCancelled) {
  host::Document* doc = ShownDocument("Untitled 1");
  const std::string path = SaveScene(PlainScene());
  struct Cancel {
    const char* label;
    std::function<void()> script;
  };
  const Cancel cancels[] = {
      {"file dialog closed", [] { host::test::QueueFileChoice(host::FileName()); }},
      {"options dialog cancelled",
       [&] {
         host::test::QueueFileChoice(host::FileName(host::String(path)));
         host::test::QueueDialogAnswer({{}, host::DIALOG_CANCEL});
       }},
      {"options dialog closed by the window",
       [&] {
         host::test::QueueFileChoice(host::FileName(host::String(path)));
         host::test::QueueDialogAnswer({{}, 99999});
       }},
  };
  for (const Cancel& cancel : cancels) {
    SCOPED_TRACE(cancel.label);
    host::test::Reset();
    SetUp();
    doc = ShownDocument("Untitled 1");
    cancel.script();
    EXPECT_FALSE(host::CallCommand(ID_LOADER_COMMAND, doc));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_CANCELLED)});
    EXPECT_EQ(doc->GetFirstObject(), nullptr);
  }
}

TEST_F(ImportDriver, MissingFileDialogTitleStopsBothCommandsFirst) {
  host::Document* doc = ShownDocument("Untitled 1");
  host::test::BlankString(IDS_IMPORTTITLE);
  for (host::Int32 command : {ID_LOADER_COMMAND, ID_LOADER_HIDDEN}) {
    SCOPED_TRACE(command);
    host::test::QueueFileChoice(host::FileName(host::String(SaveScene(PlainScene()))));
    EXPECT_FALSE(host::CallCommand(command, doc));
    EXPECT_EQ(BoxTexts().back(), Text(IDS_ERR_MISSINGTEXT));
  }
  EXPECT_TRUE(host::test::FileDialogs().empty());
  EXPECT_TRUE(host::test::Dialogs().empty());
}

TEST_F(ImportDriver, HiddenCommandImportsTheHandedOverFileWithoutAFileDialog) {
  host::Document* doc = ShownDocument("Untitled 1");
  host::Container handOver;
  handOver.SetFileName(1000, host::FileName(host::String(SaveScene(PlainScene(), "depot"))));
  host::SetWorldPluginData(ID_LOADER_DIRECT, handOver);
  ASSERT_TRUE(host::CallCommand(ID_LOADER_HIDDEN, doc));
  EXPECT_TRUE(host::test::FileDialogs().empty());
  EXPECT_FALSE(ConsoleHas("File Opened from Plugins Menu"));
  ASSERT_EQ(TopLevelNames(doc).size(), 1u);
  EXPECT_NE(TopLevelNames(doc)[0].find("depot"), std::string::npos);
}

TEST_F(ImportDriver, HiddenCommandWithoutAHandOverFailsToOpen) {
  host::Document* doc = ShownDocument("Untitled 1");
  EXPECT_FALSE(host::CallCommand(ID_LOADER_HIDDEN, doc));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_FILEERR_OPEN)});
}

// ---------------------------------------------------------------- one failing stage per row

struct StageCase {
  const char* label;
  eImportStage stage;
  host::Int32 code;
  host::Int32 boxText;
  bool rootLeft;  // the import root was built before the stage
  std::function<void(cSettings&)> options = {};
  bool libraryParts = false;
};
void PrintTo(const StageCase& c, std::ostream* os) { *os << c.label; }

class FailingStage : public ImportDriver, public ::testing::WithParamInterface<StageCase> {};

TEST_P(FailingStage, StopsTheRunAndIsShownWithItsText) {
  const StageCase& c = GetParam();
  FailStageAndAfter(c.stage, c.code);
  host::Document* doc = ShownDocument("Untitled 1");
  const SceneDesc desc = c.libraryParts ? testscene::SmallScene() : PlainScene();
  const Run run = RunImport(doc, SaveScene(desc), [&](cController& ctl) {
    if (c.options) c.options(*ctl.settings);
  });
  EXPECT_EQ(run.code, c.code);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(c.boxText)});
  EXPECT_FALSE(ConsoleHas("Total Run Time:         0 seconds"));
  const auto texts = StatusTexts();
  EXPECT_EQ(std::find(texts.begin(), texts.end(), Text(IDS_STATUS_REFRESH)), texts.end())
      << "no refresh after a failure";
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 0) << "the undo group is closed";
  EXPECT_EQ(TopLevelNames(doc).size(), c.rootLeft ? 1u : 0u);
  if (c.rootLeft) {
    EXPECT_NE(doc->GetFirstObject()->GetTag(ID_KELVO_TAG), nullptr);
    // Nothing stays marked as made by the stopped run: a later update would take it for its own.
    EXPECT_EQ(TaggedBelow(doc->GetFirstObject(), ID_NEWNULL_TAG), 0);
  }
  EXPECT_EQ(host::test::MousePointerLog().back(), host::MOUSE_NORMAL);
  EXPECT_EQ(host::test::StatusText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    ImportDriver, FailingStage,
    ::testing::Values(
        StageCase{"read_info_seek", eImportStage::ReadInfo, Code(host::FILEERROR::SEEK), IDS_FILEERR_SEEK, false},
        StageCase{"read_scene_past_counts", eImportStage::ReadScene, Code(host::FILEERROR::FILEEND),
                  IDS_FILEERR_FILEEND, false},
        StageCase{"read_scene_cancelled", eImportStage::ReadScene, Code(host::FILEERROR::USERBREAK),
                  IDS_FILEERR_USERBREAK, false},
        StageCase{"library_objects", eImportStage::BuildLibraryObjects, IDS_ERR_MEMORY, IDS_ERR_MEMORY, true, {}, true},
        StageCase{"prepare", eImportStage::Prepare, IDS_ERR_NOMATERIAL, IDS_ERR_NOMATERIAL, true},
        StageCase{"element_polygons", eImportStage::BuildElementPolygons, IDS_ERR_MEMORY, IDS_ERR_MEMORY, true},
        StageCase{"shader_polygons", eImportStage::BuildShaderPolygons, IDS_ERR_MEMORY, IDS_ERR_MEMORY, true},
        StageCase{"story_counts", eImportStage::BuildStoryShaderCounts, IDS_ERR_INSTANCEGROUPS, IDS_ERR_INSTANCEGROUPS,
                  true, [](cSettings& s) { s.groupByStory = true; }},
        StageCase{"class_counts", eImportStage::BuildClassShaderCounts, IDS_ERR_INSTANCEGROUPS, IDS_ERR_INSTANCEGROUPS,
                  true, [](cSettings& s) { s.groupByClass = true; }},
        StageCase{"objects", eImportStage::CreateObjects, IDS_ERR_POLYGONOBJECT, IDS_ERR_POLYGONOBJECT, true},
        StageCase{"instances", eImportStage::CreateInstances, IDS_ERR_INSTANCEOBJECT, IDS_ERR_INSTANCEOBJECT, true},
        StageCase{"cameras", eImportStage::CreateCameras, IDS_ERR_CAMERASGROUP, IDS_ERR_CAMERASGROUP, true},
        StageCase{"lights", eImportStage::CreateLights, IDS_ERR_LIGHTSGROUP, IDS_ERR_LIGHTSGROUP, true},
        StageCase{"optimize", eImportStage::Optimize, IDS_ERR_OPTIMIZE, IDS_ERR_OPTIMIZE, true},
        StageCase{"sort", eImportStage::SortTree, IDS_ERR_SORTCOUNT, IDS_ERR_SORTCOUNT, true},
        StageCase{"cancel_in_build", eImportStage::CreateObjects, IDS_CANCELLED, IDS_CANCELLED, true},
        StageCase{"wrong_value", eImportStage::Prepare, Code(host::FILEERROR::WRONG_VALUE), IDS_FILEERR_WRONGVALUE,
                  true}),
    [](const auto& p) { return std::string(p.param.label); });

// Stages that are switched off by their options never run, so their faults never show.
TEST_F(ImportDriver, StagesSwitchedOffByTheirOptionsDoNotRun) {
  SetStageFault(eImportStage::BuildShaderPolygons, kNeverSeen);
  SetStageFault(eImportStage::BuildStoryShaderCounts, kNeverSeen);
  SetStageFault(eImportStage::Optimize, kNeverSeen);
  SetStageFault(eImportStage::SortTree, kNeverSeen);
  SetStageFault(eImportStage::BuildLibraryObjects, kNeverSeen);
  const Run run = RunImport(ShownDocument("Untitled 1"), SaveScene(PlainScene()), [](cController& c) {
    c.settings->groupByMaterial = false;
    c.settings->groupByStory = true;  // counted only together with the material grouping
    c.settings->useCommand222 = false;
    c.settings->useCommand227 = false;
    c.settings->sort = false;
    c.settings->instances = false;
  });
  EXPECT_EQ(run.code, 0);
}

// ---------------------------------------------------------------- the error box

TEST_F(ImportDriver, ShowErrorMapsFileErrorsToTheirTexts) {
  const std::pair<host::Int32, host::Int32> rows[] = {
      {Code(host::FILEERROR::OPEN), IDS_FILEERR_OPEN},
      {Code(host::FILEERROR::CLOSE), IDS_FILEERR_CLOSE},
      {Code(host::FILEERROR::READ), IDS_FILEERR_READ},
      {Code(host::FILEERROR::WRITE), IDS_FILEERR_WRITE},
      {Code(host::FILEERROR::SEEK), IDS_FILEERR_SEEK},
      {Code(host::FILEERROR::INVALID), IDS_FILEERR_INVALID},
      {Code(host::FILEERROR::OUTOFMEMORY), IDS_FILEERR_OUTOFMEMORY},
      {Code(host::FILEERROR::USERBREAK), IDS_FILEERR_USERBREAK},
      {Code(host::FILEERROR::WRONG_VALUE), IDS_FILEERR_WRONGVALUE},
      {Code(host::FILEERROR::CHUNK_NUMBER), IDS_FILEERR_CHUNKNUMBER},
      {Code(host::FILEERROR::VALUE_NO_CHUNK), IDS_FILEERR_VALUENOCHUNK},
      {Code(host::FILEERROR::FILEEND), IDS_FILEERR_FILEEND},
      {Code(host::FILEERROR::UNKNOWN_VALUE), IDS_FILEERR_UNKNOWNVALUE},
      {IDS_ERR_NOSCENEFILE, IDS_ERR_NOSCENEFILE},
      {IDS_CANCELLED, IDS_CANCELLED},
      {IDS_ERR_VERSIONUNKNOWN, IDS_ERR_VERSIONUNKNOWN},
      {-101, -101},  // no file error: shown as its own string id, which has no text
      {-9, -9},
  };
  cController controller;
  for (const auto& [code, text] : rows) {
    SCOPED_TRACE(code);
    const size_t before = host::test::MessageBoxes().size();
    EXPECT_TRUE(controller.ShowError(code));
    // The warning comes first; an unknown file version is followed by the update check's box.
    ASSERT_GT(host::test::MessageBoxes().size(), before);
    EXPECT_EQ(host::test::MessageBoxes()[before].text, Text(text));
    EXPECT_EQ(host::test::MessageBoxes()[before].flags, host::GEMB::OK | host::GEMB::ICONEXCLAMATION);
  }
  controller.Release();
}

// ---------------------------------------------------------------- members that could not be made

bool MembersMade(const cController& c) {
  return c.file != nullptr && c.loader != nullptr && c.settings != nullptr && c.attrib != nullptr &&
         c.cleaner != nullptr && c.light != nullptr && c.camera != nullptr && c.hierarchy != nullptr &&
         c.memory != nullptr && c.stats != nullptr;
}

// Each allocation of the constructor failing in turn: a member that is missing stops the run
// before anything is shown or built; a helper missing inside a member (the light builder's tables
// and converter among them) ends it later; both with the memory code. An entry that the mapping
// tables fail to file is only left out: the run goes on.
TEST_F(ImportDriver, AMemberThatCouldNotBeMadeFailsTheRunCleanly) {
  const std::string path = SaveScene(PlainScene());
  int missingMembers = 0;
  int incompleteTables = 0;
  bool constructorFailed = true;
  for (host::Int64 skip = 0; constructorFailed; ++skip) {
    SCOPED_TRACE(skip);
    ASSERT_LT(skip, 4096) << "the constructor never ran out of allocations to fail";
    host::CloseAllDocuments();
    host::Document* doc = ShownDocument("Untitled 1");
    const size_t dialogsBefore = host::test::Dialogs().size();
    host::test::FailAllocations(skip, 1);
    const host::Int64 before = host::test::OutOfMemoryReports();
    cController controller;
    constructorFailed = host::test::OutOfMemoryReports() > before;
    host::test::FailAllocations(0, 0);
    if (!constructorFailed) {
      controller.Release();
      break;
    }
    const bool memberMissing = !MembersMade(controller);
    const bool tablesIncomplete = !memberMissing && controller.light->map != nullptr &&
                                  controller.light->valueConverter != nullptr &&
                                  !kelvo_test::XmlMapAccess::Complete(*controller.light->map);
    // Without the material-file exchange (or its one entry) the import only cannot take mode 3.
    const bool exchangeMissing = !memberMissing && !tablesIncomplete &&
                                 (!controller.attrib->materials || controller.attrib->materials->files.count == 0);
    EXPECT_EQ(controller.Run(doc, true, host::FileName(host::String(path))),
              tablesIncomplete || exchangeMissing ? 0 : IDS_ERR_MEMORY);
    controller.Release();
    if (memberMissing) {
      ++missingMembers;
      EXPECT_EQ(host::test::Dialogs().size(), dialogsBefore);
      EXPECT_EQ(doc->GetFirstObject(), nullptr);
    }
    if (tablesIncomplete) ++incompleteTables;
    EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
  }
  EXPECT_EQ(missingMembers, 10) << "every member is made with the host's allocator";
  EXPECT_GT(incompleteTables, 0);
}

// Every single allocation of a whole import failing in turn: each run ends with a result code or
// with the complete import (a failure the host absorbs, such as a shrink that keeps the larger
// block, must lose nothing), and the undo stacks stay whole. The one allowed exception is a light
// whose parameter processing cannot allocate its light: it is built plain from its record, and the
// console says so.
// A disk that fills while a textured material is made ends the import; once there is room again,
// the next import of the file into the same document gives that material its texture, as an
// import that never failed does, and the failed run's undo group takes back what it made.
TEST_F(ImportDriver, AMaterialLeftByAFailedImportDoesNotStandInForTheNextImportsMaterial) {
  const std::string path = SaveScene(testscene::SmallScene(testscene::kV213), "hall", "KELVO");
  host::Document* doc = ShownDocument("project.c4d", UserFolder());
  const auto importOnce = [&] {
    return RunImport(doc, path, [](cController& c) {
             c.settings->importMode = ImportMode::kCurrentDocument;
             c.settings->undo = true;
           }).code;
  };
  host::test::FailFileWritesAfter(0);
  ASSERT_EQ(importOnce(), IDS_ERR_NOMATERIAL);
  host::test::FailFileWritesAfter(-1);
  for (host::Material* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
    const auto undo = host::test::UndoEntries(doc);
    EXPECT_NE(std::find_if(undo.begin(), undo.end(),
                           [&](const host::test::UndoRecord& r) {
                             return r.type == host::UNDOTYPE::NEWOBJ && r.node.Get() == m;
                           }),
              undo.end())
        << "no undo entry for the material " << m->GetName().Utf8() << " that the failed import left";
  }

  ASSERT_EQ(importOnce(), 0);
  host::Material* brick = doc->SearchMaterial("Brick");
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(brick->GetChannel(host::CHANNEL_COLOR)->GetData().GetString(host::CHANNEL_TEXTURE_NAME).Utf8(),
            "brick.ppm")
      << "the retried import took the failed import's material, which has no texture";
}

TEST_F(ImportDriver, EveryFailedAllocationEndsTheRunWithACodeOrLosesNothing) {
  const std::string path = SaveScene(testscene::SmallScene());
  const auto runOnce = [&](host::Int64 skip, bool inject) {
    host::CloseAllDocuments();
    host::Document* doc = ShownDocument("Untitled 1");
    if (inject) host::test::FailAllocations(skip, 1);
    cController controller;
    if (controller.settings != nullptr) {
      controller.settings->importMode = ImportMode::kNewDocument;
      AnswerOptionsDialog(*controller.settings);
    }
    const host::Int32 code = controller.Run(doc, true, host::FileName(host::String(path)));
    controller.Release();
    host::test::FailAllocations(0, 0);
    return code;
  };
  ASSERT_EQ(runOnce(0, false), 0);
  const std::string complete = kelvo_test::ActiveDocumentText();

  std::vector<host::Int32> codes;
  int plainFallbacks = 0;
  for (host::Int64 skip = 0; skip < 20000; ++skip) {
    const host::Int64 reportsBefore = host::test::OutOfMemoryReports();
    host::test::ClearConsole();
    const host::Int32 code = runOnce(skip, true);
    const bool failed = host::test::OutOfMemoryReports() > reportsBefore;
    if (!failed) {
      EXPECT_EQ(code, 0);
      break;
    }
    if (code == 0) {
      const auto& lines = host::test::ConsoleLines();
      const bool builtPlain = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Error: cannot allocate LightObject", 0) == 0;
      });
      if (builtPlain) {
        plainFallbacks += 1;
      } else {
        EXPECT_EQ(kelvo_test::ActiveDocumentText(), complete) << "allocation " << skip << " failed and the run reported success";
      }
    }
    for (host::Document* d : host::GetDocuments()) EXPECT_EQ(host::test::OpenUndoGroups(d), 0);
    codes.push_back(code);
  }
  const auto seen = [&](host::Int32 code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
  EXPECT_TRUE(seen(IDS_ERR_MEMORY));
  EXPECT_TRUE(seen(IDS_ERR_OPTIONSDIALOG));
  EXPECT_TRUE(seen(IDS_ERR_INSTANCEDIALOG));
  EXPECT_TRUE(seen(IDS_ERR_NEWDOCUMENT));
  EXPECT_TRUE(seen(IDS_ERR_IMPORTROOT));
  EXPECT_TRUE(seen(IDS_ERR_SETTINGSTAG));
  // The scene has one light with typed parameters: it is built plain where its parameter tree or
  // its mapped light cannot be allocated.
  EXPECT_EQ(plainFallbacks, 2);
}

}  // namespace
