// The scene service shared by the builders: named nulls and their reuse, update protection,
// layers and the marker tags.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "attrib_fixture.h"
#include "host/testing_scene.h"
#include "host/undo.h"
#include "import_c4d_Loader.h"
#include "kelvo_symbols.h"

namespace {

using kelvo_test::AttribFixture;

// Every suite below derives from this fixture, so each test starts from the fixture's settings,
// document and MakeAttrib and can change settings before it makes its cAttrib.
class AttribTest : public AttribFixture {};

// ---- named nulls and their reuse ----

struct ReuseCase {
  // Used by PrintTo and by the instantiation's name generator as the test's suffix, so it must
  // stay a valid gtest name of letters, digits and underscores.
  const char* name;
  host::Int32 importMode;
  bool instancePass;
  // Whether the second CreateNull hands back the first null; it also fixes the expected child
  // count, one when reused and two otherwise.
  bool reused;
};
// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }

// Only update mode and the instance pass reuse a null; both the current-document and the
// new-document modes make a second one.
const ReuseCase kReuseCases[] = {
    {"new_import", ImportMode::kCurrentDocument, false, false},
    {"mode_0", ImportMode::kNewDocument, false, false},
    {"update", ImportMode::kUpdate, false, true},
    {"instance_pass", ImportMode::kCurrentDocument, true, true},
};

class CreateNullReuseTest : public AttribTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(CreateNullReuseTest, ASecondRequestReusesOnlyInUpdateModeOrTheInstancePass) {
  const ReuseCase& c = GetParam();
  settings.importMode = c.importMode;
  settings.instancePass = c.instancePass;
  cAttrib& attrib = MakeAttrib();
  host::Object* parent = AddNull("Root");
  host::Object* first = attrib.CreateNull("Walls", parent);
  host::Object* second = attrib.CreateNull("Walls", parent);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The result of the second request is compared by identity: same pointer means reused.
  EXPECT_EQ(first == second, c.reused);
  const std::vector<host::Object*> children = Children(parent);
  // Reuse leaves one child; otherwise two nulls of the same name stand side by side.
  ASSERT_EQ(children.size(), c.reused ? 1u : 2u);
  // Every new null goes in as the first child and carries the NewNull tag as its first tag.
  EXPECT_EQ(children.front(), second);
  // Reused or not, every child under the parent must be a null named "Walls" whose first tag is
  // the NewNull tag.
  for (host::Object* child : children) {
    EXPECT_EQ(child->GetType(), host::Onull);
    EXPECT_EQ(child->GetName(), host::String("Walls"));
    ASSERT_NE(child->GetFirstTag(), nullptr);
    EXPECT_EQ(child->GetFirstTag()->GetType(), ID_NEWNULL_TAG);
  }
}

// Names each instance after its case, for example
// Modes/CreateNullReuseTest.ASecondRequestReusesOnlyInUpdateModeOrTheInstancePass/update.
INSTANTIATE_TEST_SUITE_P(Modes, CreateNullReuseTest, ::testing::ValuesIn(kReuseCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Runs with the fixture's default import mode, where CreateNull would not reuse, to show
// FindOrCreateNull reuses anyway.
TEST_F(AttribTest, FindOrCreateNullReusesInEveryMode) {
  cAttrib& attrib = MakeAttrib();
  host::Object* parent = AddNull("Root");
  host::Object* first = attrib.FindOrCreateNull("Set A", parent);
  EXPECT_EQ(attrib.FindOrCreateNull("Set A", parent), first);
  EXPECT_NE(attrib.FindOrCreateNull("set a", parent), first);  // letter case counts
  // One child for "Set A" and one for "set a".
  EXPECT_EQ(Children(parent).size(), 2u);
}

// FindChildNull looks one level down only, and only at nulls.
TEST_F(AttribTest, OnlyDirectChildNullsOfTheParentAreFound) {
  settings.importMode = ImportMode::kUpdate;
  cAttrib& attrib = MakeAttrib();
  host::Object* parent = AddNull("Root");
  host::Object* middle = AddNull("Middle", parent);
  AddNull("Deep", middle);
  // A polygon object with the name that is asked for, to show that the lookup filters by type and
  // not by name alone.
  host::Object* polygon = host::Object::Alloc(host::Opolygon);
  polygon->SetName("Walls");
  doc->InsertObject(polygon, parent);
  EXPECT_EQ(attrib.FindChildNull("Deep", parent), nullptr);
  EXPECT_EQ(attrib.FindChildNull("Walls", parent), nullptr);
  // An object of another kind with the name is not reused: a new null goes in before it.
  host::Object* walls = attrib.CreateNull("Walls", parent);
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(walls->GetType(), host::Onull);
  // Middle was added first and the polygon inserted before it; the new null then goes in front of
  // both, so each insertion lands at the front.
  EXPECT_EQ(Children(parent), (std::vector<host::Object*>{walls, polygon, middle}));
}

// A null parent means the document's top level, where the new null also goes first, ahead of what
// was there.
TEST_F(AttribTest, WithoutAParentObjectsGoToTheTopOfTheDocument) {
  cAttrib& attrib = MakeAttrib();
  host::Object* existing = AddNull("Existing");
  host::Object* made = attrib.CreateNull("Top", nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(doc->GetFirstObject(), made);
  EXPECT_EQ(made->GetNext(), existing);
}

// The fourth argument of CreateObject decides whether the NewNull tag is added; reuse depends on
// the import mode and on an exact type match.
TEST_F(AttribTest, CreateObjectReusesOnlyTheSameTypeInUpdateMode) {
  host::Object* parent = AddNull("Root");
  settings.importMode = ImportMode::kCurrentDocument;
  cAttrib& attrib = MakeAttrib();
  host::Object* light = attrib.CreateObject("Lamp", parent, host::Olight, false);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetType(), host::Olight);
  EXPECT_EQ(light->GetFirstTag(), nullptr);  // no NewNull tag without the flag
  // Outside update mode a second request with the same name and type makes a second light.
  host::Object* second = attrib.CreateObject("Lamp", parent, host::Olight, false);
  EXPECT_NE(second, light);

  // Update mode takes the first match under the parent, the later one inserted first.
  settings.importMode = ImportMode::kUpdate;
  // Both lights match; the later one was inserted first, so it is the one found.
  EXPECT_EQ(attrib.CreateObject("Lamp", parent, host::Olight, true), second);
  // Same name but another type: a new null is made, so the parent ends with two lights and one
  // null.
  host::Object* null = attrib.CreateObject("Lamp", parent, host::Onull, true);
  ASSERT_NE(null, nullptr);
  EXPECT_NE(null, second);
  EXPECT_EQ(Children(parent).size(), 3u);
  // With the flag set, the new object carries the NewNull tag.
  ASSERT_NE(null->GetFirstTag(), nullptr);
  EXPECT_EQ(null->GetFirstTag()->GetType(), ID_NEWNULL_TAG);
}

TEST_F(AttribTest, CreateNullAtPlacesTargetsWithoutTheNewNullTag) {
  testscene::SceneDesc desc = testscene::EmptyScene();
  // A box away from the origin gives the loader a centre that is not zero, so moveToOrigin has a
  // visible effect below.
  desc.boxMin = {0, 2, 4};
  desc.boxMax = {2, 6, 8};
  ASSERT_EQ(Load(desc), 0);
  // The centre is read after Load; it is the value CreateNullAt takes off the position when
  // moveToOrigin is on.
  const host::Vector centre = loader->centre;
  host::Object* parent = AddNull("Cameras");
  const double at[3] = {10, 20, 30};

  // With moveToOrigin off the position is used exactly as given.
  settings.moveToOrigin = false;
  cAttrib& attrib = MakeAttrib();
  host::Object* target = attrib.CreateNullAt("Target", parent, at);
  ASSERT_NE(target, nullptr);
  // Targets get no NewNull tag, unlike CreateNull.
  EXPECT_EQ(target->GetFirstTag(), nullptr);
  EXPECT_EQ(target->GetRelPos(), (host::Vector{10, 20, 30}));

  // In update mode the existing target is moved, here to the position less the scene's centre.
  settings.importMode = ImportMode::kUpdate;
  settings.moveToOrigin = true;
  const double moved[3] = {1, 1, 1};
  EXPECT_EQ(attrib.CreateNullAt("Target", parent, moved), target);
  // The expected position is derived from the loader's centre rather than hard-coded, so it holds
  // for whatever centre the box yields.
  EXPECT_EQ(target->GetRelPos(), (host::Vector{1 - centre.x, 1 - centre.y, 1 - centre.z}));
  EXPECT_EQ(Children(parent).size(), 1u);

  // One the user protected stays where the user put it: on its own, and inside a protected group.
  ASSERT_NE(target->MakeTag(ID_UPDATE_TAG), nullptr);
  // The user's own placement, which the next calls must leave alone.
  target->SetRelPos(host::Vector{7, 8, 9});
  EXPECT_EQ(attrib.CreateNullAt("Target", parent, at), target);
  EXPECT_EQ(target->GetRelPos(), (host::Vector{7, 8, 9}));
  target->KillTag(ID_UPDATE_TAG);
  // The protection now comes only from the parent, which shows that the check walks up to
  // ancestors.
  ASSERT_NE(parent->MakeTag(ID_UPDATE_TAG), nullptr);
  EXPECT_EQ(attrib.CreateNullAt("Target", parent, at), target);
  EXPECT_EQ(target->GetRelPos(), (host::Vector{7, 8, 9}));
  // None of these calls made a second target.
  EXPECT_EQ(Children(parent).size(), 1u);
}

TEST_F(AttribTest, AFailedAllocationGivesNoneAndLeavesNothingBehind) {
  cAttrib& attrib = MakeAttrib();
  host::Object* parent = AddNull("Root");
  // Skip none, fail one: the very first allocation, the null itself, fails.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(attrib.CreateNull("Walls", parent), nullptr);
  EXPECT_TRUE(Children(parent).empty());

  // The object is made but its NewNull tag is not: none is returned, the object stays inserted.
  host::test::FailAllocations(1, 1);
  // Skip one, fail one: the null is made and inserted, then its tag fails.
  EXPECT_EQ(attrib.CreateNull("Slabs", parent), nullptr);
  ASSERT_EQ(Children(parent).size(), 1u);
  // The left-behind null has no tags at all.
  EXPECT_EQ(Children(parent).front()->GetTagCount(), 0);
}

TEST_F(AttribTest, CreatingPostsTheUpdateEventReusingDoesNot) {
  settings.importMode = ImportMode::kUpdate;
  cAttrib& attrib = MakeAttrib();
  host::Object* parent = AddNull("Root");
  // The event count is taken relative to the count before, so events from setting up the fixture
  // do not matter.
  const size_t before = host::test::Events().size();
  attrib.CreateNull("Walls", parent);
  EXPECT_EQ(host::test::Events().size(), before + 1);
  attrib.CreateNull("Walls", parent);
  EXPECT_EQ(host::test::Events().size(), before + 1);
}

// ---- update protection ----

struct ProtectionCase {
  const char* name;
  host::Int32 importMode;
  // Looked up by name in the map the test builds; the empty name stands for a null pointer.
  const char* object;  // which object of the tree is asked
  bool protectedResult;
};
// Prints the case by name in gtest messages.
void PrintTo(const ProtectionCase& c, std::ostream* os) { *os << c.name; }

// The tree: Outer (UpdateTag) > Root (settings tag) > Group (UpdateTag) > Item;
//           Root > Both (settings tag and UpdateTag); Root > Free.
const ProtectionCase kProtectionCases[] = {
    {"item_under_update_tag", ImportMode::kUpdate, "Item", true},
    {"tagged_object_itself", ImportMode::kUpdate, "Group", true},
    {"untagged_sibling", ImportMode::kUpdate, "Free", false},
    {"both_tags_on_one_object", ImportMode::kUpdate, "Both", false},
    {"walk_stops_at_the_import_root", ImportMode::kUpdate, "Root", false},
    {"outside_update_mode", ImportMode::kCurrentDocument, "Item", false},
    {"outside_update_mode_tagged", ImportMode::kNewDocument, "Group", false},
    {"no_object", ImportMode::kUpdate, "", false},
};

// Each case builds the same tree afresh and asks about one object.
class ProtectionTest : public AttribTest, public ::testing::WithParamInterface<ProtectionCase> {};

TEST_P(ProtectionTest, UpdateTagsProtectUpToTheNearestImportRoot) {
  const ProtectionCase& c = GetParam();
  settings.importMode = c.importMode;
  cAttrib& attrib = MakeAttrib();
  host::Object* outer = AddNull("Outer");
  // Outer's update tag sits above the import root, so it must not protect anything below Root.
  outer->MakeTag(ID_UPDATE_TAG);
  host::Object* root = AddNull("Root", outer);
  // The settings tag marks Root as an import root, where the upward walk stops.
  root->MakeTag(ID_KELVO_TAG);
  host::Object* group = AddNull("Group", root);
  group->MakeTag(ID_UPDATE_TAG);
  host::Object* item = AddNull("Item", group);
  host::Object* both = AddNull("Both", root);
  both->MakeTag(ID_UPDATE_TAG);
  // Both carries both tags; the case expects its own update tag not to protect it, because the
  // settings tag makes it an import root.
  both->MakeTag(ID_KELVO_TAG);
  host::Object* free = AddNull("Free", root);
  const std::map<std::string, host::Object*> objects = {
      {"Item", item}, {"Group", group}, {"Free", free}, {"Both", both}, {"Root", root}, {"", nullptr}};
  // IsUpdateProtected must be false outside update mode and for a null object.
  EXPECT_EQ(attrib.IsUpdateProtected(objects.at(c.object)), c.protectedResult);
}

INSTANTIATE_TEST_SUITE_P(Trees, ProtectionTest, ::testing::ValuesIn(kProtectionCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// HasUpdateTag ignores the import mode and the ancestors and looks only at the object's own tags.
TEST_F(AttribTest, HasUpdateTagAsksTheObjectItselfInEveryMode) {
  settings.importMode = ImportMode::kCurrentDocument;
  cAttrib& attrib = MakeAttrib();
  host::Object* group = AddNull("Group");
  host::Object* item = AddNull("Item", group);
  group->MakeTag(ID_UPDATE_TAG);
  EXPECT_TRUE(attrib.HasUpdateTag(group));
  // The item under the tagged group is not reported, unlike IsUpdateProtected in update mode.
  EXPECT_FALSE(attrib.HasUpdateTag(item));
  EXPECT_FALSE(attrib.HasUpdateTag(nullptr));
}

// ---- layers ----

std::vector<std::string> LayerNames(host::Document* doc) {
  std::vector<std::string> names;
  // Walks only the top-level list under the layer root, in document order.
  for (host::LayerObject* l = doc->GetLayerObjectRoot()->GetFirst(); l != nullptr; l = l->GetNext()) {
    names.push_back(l->GetName().Utf8());
  }
  return names;
}

TEST_F(AttribTest, AssignLayerFindsByExactNameOrMakesANewFirstLayer) {
  // Undo is on, so AssignLayer records an entry for each layer it makes.
  settings.undo = true;
  cAttrib& attrib = MakeAttrib();
  // An open undo group for the entries to land in.
  ASSERT_TRUE(host::StartUndo(doc));
  host::Object* a = AddNull("A");
  host::Object* b = AddNull("B");
  host::Object* c = AddNull("C");
  EXPECT_EQ(attrib.AssignLayer(a, "Structure"), 0);
  EXPECT_EQ(attrib.AssignLayer(b, "Structure"), 0);
  EXPECT_EQ(attrib.AssignLayer(c, "structure"), 0);  // differs in case only: a layer of its own
  // Each new layer goes in first, so "structure", made last, stands before "Structure".
  EXPECT_EQ(LayerNames(doc), (std::vector<std::string>{"structure", "Structure"}));
  ASSERT_NE(a->GetLayerObject(), nullptr);
  // The second request found the existing layer by its exact name.
  EXPECT_EQ(a->GetLayerObject(), b->GetLayerObject());
  EXPECT_NE(a->GetLayerObject(), c->GetLayerObject());

  // Each new layer gets its update message and one undo entry; finding one adds nothing.
  const auto entries = host::test::UndoEntries(doc);
  // Two new layers, so two entries; the lookup for b added none.
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.type, host::UNDOTYPE::NEWOBJ);
    EXPECT_EQ(entry.nodeType, host::Olayer);
  }
  int layerMessages = 0;
  for (const auto& m : host::test::NodeMessages()) {
    // Counts only the update messages sent to layers, not those sent to other nodes.
    layerMessages += m.nodeType == host::Olayer && m.id == host::MSG_UPDATE ? 1 : 0;
  }
  EXPECT_EQ(layerMessages, 2);
  // Closes the group so the document has no open undo group left.
  host::EndUndo(doc);
}

TEST_F(AttribTest, AssignLayerWithoutUndoRecordsNone) {
  // With undo off, nothing is recorded even though a group is open.
  settings.undo = false;
  cAttrib& attrib = MakeAttrib();
  ASSERT_TRUE(host::StartUndo(doc));
  EXPECT_EQ(attrib.AssignLayer(AddNull("A"), "Interior"), 0);
  EXPECT_TRUE(host::test::UndoEntries(doc).empty());
  host::EndUndo(doc);
}

TEST_F(AttribTest, AssignLayerFailures) {
  cAttrib& attrib = MakeAttrib();
  host::Object* a = AddNull("A");
  ASSERT_EQ(attrib.AssignLayer(a, "Old"), 0);
  host::LayerObject* old = a->GetLayerObject();

  // The new layer's allocation fails: the object keeps its old layer and no layer named "New" is
  // left.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(attrib.AssignLayer(a, "New"), IDS_ERR_LAYER);
  EXPECT_EQ(a->GetLayerObject(), old);
  EXPECT_EQ(LayerNames(doc), (std::vector<std::string>{"Old"}));

  // Without a layer root, AssignLayer reports its own error and the object stays without a layer.
  host::test::RemoveLayerRoot(doc);
  host::Object* b = AddNull("B");
  EXPECT_EQ(attrib.AssignLayer(b, "Old"), IDS_ERR_LAYERROOT);
  EXPECT_EQ(b->GetLayerObject(), nullptr);
}

// ---- marker tags ----

bool SortValue(host::Object* object) {
  // Reads the keep-children flag from the object's sort tag; it is called only after AddSortTag
  // has added one.
  host::Value value;
  EXPECT_TRUE(object->GetTag(ID_SORT_TAG)->GetParameter(host::DescID(SORTTAG_KEEPCHILDREN), value));
  return value.GetBool();
}

TEST_F(AttribTest, AddSortTagKeepsAnEarlierValue) {
  cAttrib& attrib = MakeAttrib();
  host::Object* lights = AddNull("Lights");
  host::Object* group = AddNull("Group");
  EXPECT_EQ(attrib.AddSortTag(lights, true), 0);
  // A second call neither changes the first value nor adds a tag.
  EXPECT_EQ(attrib.AddSortTag(lights, false), 0);
  EXPECT_TRUE(SortValue(lights));
  EXPECT_EQ(lights->GetTagCount(), 1);
  EXPECT_EQ(attrib.AddSortTag(group, false), 0);
  EXPECT_FALSE(SortValue(group));
  // A fresh object without tags gets the sort tag as its first tag.
  EXPECT_EQ(group->GetFirstTag()->GetType(), ID_SORT_TAG);
}

TEST_F(AttribTest, AddUpdateTagAddsOneOnly) {
  cAttrib& attrib = MakeAttrib();
  host::Object* group = AddNull("Group");
  EXPECT_EQ(attrib.AddUpdateTag(group), 0);
  // Calling twice still leaves one tag.
  EXPECT_EQ(attrib.AddUpdateTag(group), 0);
  EXPECT_EQ(group->GetTagCount(), 1);
  EXPECT_TRUE(attrib.HasUpdateTag(group));
}

struct MarkerFailureCase {
  const char* name;
  // A captureless lambda, which converts to this plain function pointer.
  host::Int32 (*mark)(cAttrib&, host::Object*);
  host::Int32 tagType;
};
void PrintTo(const MarkerFailureCase& c, std::ostream* os) { *os << c.name; }

const MarkerFailureCase kMarkerFailures[] = {
    {"sort_tag", [](cAttrib& a, host::Object* o) { return a.AddSortTag(o, true); }, ID_SORT_TAG},
    {"update_tag", [](cAttrib& a, host::Object* o) { return a.AddUpdateTag(o); }, ID_UPDATE_TAG},
};

class MarkerFailureTest : public AttribTest, public ::testing::WithParamInterface<MarkerFailureCase> {};

TEST_P(MarkerFailureTest, AMarkerThatCannotBeMadeIsReported) {
  cAttrib& attrib = MakeAttrib();
  host::Object* group = AddNull("Group");
  // The first allocation, the tag itself, fails: the call reports a memory error and leaves no
  // tag.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(GetParam().mark(attrib, group), IDS_ERR_MEMORY);
  EXPECT_EQ(group->GetTag(GetParam().tagType), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Markers, MarkerFailureTest, ::testing::ValuesIn(kMarkerFailures),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- visibility ----

struct HideCase {
  const char* name;
  bool editor, render;
  host::MODE before;
  host::MODE editorAfter, renderAfter;
};
void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }

// A false flag leaves that mode as it was, ON or UNDEF; only a true flag turns it OFF.
const HideCase kHideCases[] = {
    {"both", true, true, host::MODE::UNDEF, host::MODE::OFF, host::MODE::OFF},
    {"editor_only", true, false, host::MODE::ON, host::MODE::OFF, host::MODE::ON},
    {"render_only", false, true, host::MODE::ON, host::MODE::ON, host::MODE::OFF},
    {"neither", false, false, host::MODE::UNDEF, host::MODE::UNDEF, host::MODE::UNDEF},
};

class HideTest : public AttribTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HideTest, HidesOnlyWhatIsAskedFor) {
  const HideCase& c = GetParam();
  cAttrib& attrib = MakeAttrib();
  host::Object* sources = AddNull("Sources");
  // Both modes start from the same value, so each one's change can be told apart.
  sources->SetEditorMode(c.before);
  sources->SetRenderMode(c.before);
  attrib.HideObject(sources, c.editor, c.render);
  EXPECT_EQ(sources->GetEditorMode(), c.editorAfter);
  EXPECT_EQ(sources->GetRenderMode(), c.renderAfter);
}

INSTANTIATE_TEST_SUITE_P(Modes, HideTest, ::testing::ValuesIn(kHideCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- the grass tag ----

TEST_F(AttribTest, TheGrassTagIsAvailableOnlyWhenTheHostHasItRegistered) {
  // Each MakeAttrib call gives an attrib that reflects whether the tag is registered at that
  // point: false before registration, true after.
  EXPECT_FALSE(MakeAttrib().grassTagAvailable);
  ASSERT_TRUE(host::test::RegisterPlainTag(host::Tgrass, "Grass"));
  EXPECT_TRUE(MakeAttrib().grassTagAvailable);
}

}  // namespace
