// Objects found again by name among a parent's children: the first child of that type and name in
// child order, however often the parent is asked about, as the import inserts new first children,
// and after objects were removed, moved or renamed.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "adversarial_scenes.h"
#include "attrib_fixture.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Settings.h"
#include "import_fixture.h"
#include "kelvo_symbols.h"
#include "options_answer.h"
#include "sample_building.h"

namespace {

using kelvo_test::AttribFixture;
using kelvo_test::ImportFixture;

// A child of the parent before the steps run: its type and name.
struct Child {
  host::Int32 type;
  const char* name;
};

// What a step asks of the scene service.
enum class Call {
  kNull,      // CreateNull in the case's mode
  kInstance,  // CreateObject of an instance object in the case's mode
  kFind,      // FindChildNull
  kMakeNull,  // CreateNull outside update mode and the instance pass: always a new first child
};

// The object a step must give: one of the children before the steps ("0", "1", ...), a new object
// that is now the parent's first child ("new"), the same object as an earlier step ("=<step>"), or
// none ("none").
struct Step {
  Call call;
  const char* name;
  const char* expected;
};

struct LookupCase {
  const char* name;
  host::Int32 importMode;
  bool instancePass;
  bool topLevel;  // the children are the document's top-level objects (no parent)
  std::vector<Child> children;
  std::vector<Step> steps;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

constexpr host::Int32 kNull = host::Onull;
constexpr host::Int32 kPoly = host::Opolygon;
constexpr host::Int32 kInst = host::Oinstance;

const LookupCase kLookupCases[] = {
    {"update_finds_the_first_null_behind_siblings_of_another_type_or_name",
     ImportMode::kUpdate,
     false,
     false,
     {{kPoly, "Walls"}, {kNull, "Slabs"}, {kInst, "Walls"}, {kNull, "Walls"}, {kNull, "Walls"}},
     {{Call::kNull, "Walls", "3"},
      {Call::kNull, "Walls", "3"},
      {Call::kFind, "Walls", "3"},
      {Call::kNull, "Slabs", "1"}}},
    {"update_finds_the_first_instance_object_and_not_a_null_of_its_name",
     ImportMode::kUpdate,
     false,
     false,
     {{kNull, "Chair :: 0"}, {kInst, "Chair :: 1"}, {kInst, "Chair :: 0"}, {kInst, "Chair :: 0"}},
     {{Call::kInstance, "Chair :: 0", "2"},
      {Call::kInstance, "Chair :: 1", "1"},
      {Call::kInstance, "Chair :: 0", "2"}}},
    {"update_makes_a_missing_name_at_the_front_and_finds_it_next_time",
     ImportMode::kUpdate,
     false,
     false,
     {{kNull, "Slabs"}, {kInst, "Lamp"}},
     {{Call::kFind, "Walls", "none"},
      {Call::kNull, "Walls", "new"},
      {Call::kNull, "Walls", "=1"},
      {Call::kFind, "Walls", "=1"},
      {Call::kInstance, "Chair", "new"},
      {Call::kInstance, "Chair", "=4"},
      {Call::kNull, "Slabs", "0"},
      {Call::kInstance, "Lamp", "1"}}},
    {"letter_case_and_type_make_other_names",
     ImportMode::kUpdate,
     false,
     false,
     {{kNull, "walls"}, {kInst, "Walls"}},
     {{Call::kFind, "Walls", "none"}, {Call::kNull, "Walls", "new"}, {Call::kInstance, "walls", "new"}}},
    {"a_null_made_in_front_of_an_earlier_one_of_its_name_is_found_first",
     ImportMode::kUpdate,
     false,
     false,
     {{kNull, "Walls"}},
     {{Call::kFind, "Walls", "0"},
      {Call::kMakeNull, "Walls", "new"},
      {Call::kFind, "Walls", "=1"},
      {Call::kNull, "Walls", "=1"}}},
    {"the_instance_pass_reuses_nulls_and_always_makes_instance_objects",
     ImportMode::kCurrentDocument,
     true,
     false,
     {{kInst, "Chair"}, {kNull, "Chair"}},
     {{Call::kNull, "Chair", "1"},
      {Call::kInstance, "Chair", "new"},
      {Call::kInstance, "Chair", "new"},
      {Call::kNull, "Table", "new"},
      {Call::kNull, "Table", "=3"},
      {Call::kNull, "Chair", "1"}}},
    {"a_new_import_makes_every_null_and_finds_the_newest",
     ImportMode::kCurrentDocument,
     false,
     false,
     {{kNull, "Walls"}},
     {{Call::kNull, "Walls", "new"}, {Call::kNull, "Walls", "new"}, {Call::kFind, "Walls", "=1"}}},
    {"top_level_objects_when_there_is_no_parent",
     ImportMode::kUpdate,
     false,
     true,
     {{kPoly, "Site"}, {kNull, "Site"}, {kNull, "Site"}},
     {{Call::kNull, "Site", "1"}, {Call::kMakeNull, "Site", "new"}, {Call::kNull, "Site", "=1"}}},
};

class NamedChildren : public AttribFixture {
 protected:
  host::Object* Add(host::Int32 type, const char* name, host::Object* parent) {
    host::Object* object = host::Object::Alloc(type);
    object->SetName(host::String(name));
    if (parent != nullptr) {
      object->InsertUnderLast(parent);
    } else {
      host::Object* last = doc->GetFirstObject();
      while (last != nullptr && last->GetNext() != nullptr) last = last->GetNext();
      doc->InsertObject(object, nullptr, last);
    }
    return object;
  }
  host::Object* First(host::Object* parent) const {
    return parent != nullptr ? parent->GetDown() : doc->GetFirstObject();
  }
};

class NamedChildLookup : public NamedChildren, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(NamedChildLookup, GivesTheFirstChildOfThatTypeAndNameAsTheChildrenChange) {
  const LookupCase& c = GetParam();
  cAttrib& attrib = MakeAttrib();
  host::Object* parent = c.topLevel ? nullptr : AddNull("Root");
  std::vector<host::Object*> initial;
  for (const Child& child : c.children) initial.push_back(Add(child.type, child.name, parent));

  std::vector<host::Object*> results;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i) + ": " + step.name);
    const bool making = step.call == Call::kMakeNull;
    settings.importMode = making ? ImportMode::kCurrentDocument : c.importMode;
    settings.instancePass = !making && c.instancePass;
    host::Object* before = First(parent);
    host::Object* got = nullptr;
    switch (step.call) {
      case Call::kNull:
      case Call::kMakeNull:
        got = attrib.CreateNull(step.name, parent);
        break;
      case Call::kInstance:
        got = attrib.CreateObject(step.name, parent, host::Oinstance, /*addNewNullTag=*/false);
        break;
      case Call::kFind:
        got = attrib.FindChildNull(step.name, parent);
        break;
    }
    results.push_back(got);
    const std::string expected = step.expected;
    if (expected == "none") {
      EXPECT_EQ(got, nullptr);
    } else if (expected == "new") {
      ASSERT_NE(got, nullptr);
      EXPECT_NE(got, before);
      EXPECT_EQ(First(parent), got) << "a new object goes in as the first child";
      EXPECT_EQ(got->GetName(), host::String(step.name));
      for (host::Object* earlier : initial) EXPECT_NE(got, earlier);
    } else if (expected[0] == '=') {
      EXPECT_EQ(got, results.at(std::stoul(expected.substr(1))));
      EXPECT_EQ(First(parent), before) << "nothing new";
    } else {
      EXPECT_EQ(got, initial.at(std::stoul(expected)));
      EXPECT_EQ(First(parent), before) << "nothing new";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedChildLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- empty polygon objects found again by name (an update refills those it emptied) ----

// What a step of an empty-object case does.
enum class Act {
  kFind,         // FindEmptyPolygonObject: expects ref ("0", "=<step>", "none")
  kFill,         // gives the object ref ("0", "=<step>") a point and a polygon
  kFree,         // frees the object ref
  kPutEmpty,     // the polygon builder puts a new empty object of the name in front
  kPutFilled,    // the same with a filled one
};

struct EmptyStep {
  Act act;
  const char* name;
  const char* ref;
};

struct EmptyCase {
  const char* name;
  bool topLevel;
  std::vector<std::pair<const char*, bool>> children;  // name, filled
  std::vector<EmptyStep> steps;
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

const EmptyCase kEmptyCases[] = {
    {"the_first_empty_one_is_found_past_filled_ones_and_other_names",
     false,
     {{"Walls", true}, {"Slabs", false}, {"Walls", false}, {"Walls", false}},
     {{Act::kFind, "Walls", "2"},
      {Act::kFind, "Walls", "=0"},
      {Act::kFill, "", "=0"},
      {Act::kFind, "Walls", "3"},
      {Act::kFill, "", "3"},
      {Act::kFind, "Walls", "none"},
      {Act::kFind, "Slabs", "1"}}},
    {"a_new_empty_object_put_in_front_is_found_first",
     false,
     {{"Walls", false}},
     {{Act::kFind, "Walls", "0"},
      {Act::kPutEmpty, "Walls", ""},
      {Act::kFind, "Walls", "=1"},
      {Act::kFill, "", "=1"},
      {Act::kFind, "Walls", "0"}}},
    {"a_new_filled_object_is_never_found",
     false,
     {},
     {{Act::kFind, "Walls", "none"}, {Act::kPutFilled, "Walls", ""}, {Act::kFind, "Walls", "none"}}},
    {"a_freed_empty_object_is_passed", false, {{"Walls", false}, {"Walls", false}},
     {{Act::kFind, "Walls", "0"}, {Act::kFree, "", "0"}, {Act::kFind, "Walls", "1"}}},
    {"top_level_objects_when_there_is_no_parent", true, {{"Walls", true}, {"Walls", false}},
     {{Act::kFind, "Walls", "1"}, {Act::kPutEmpty, "Walls", ""}, {Act::kFind, "Walls", "=1"}}},
};

class EmptyPolygonLookup : public NamedChildren, public ::testing::WithParamInterface<EmptyCase> {
 protected:
  // The answer by a walk over the children as they are now: what the index must agree with.
  host::Object* FirstEmptyByWalk(host::Object* parent, const char* name) const {
    for (host::Object* child = First(parent); child != nullptr; child = child->GetNext()) {
      const host::PolygonObject* poly = host::ToPoly(child);
      if (poly != nullptr && poly->GetPointCount() == 0 && poly->GetPolygonCount() == 0 &&
          child->GetName() == host::String(name)) {
        return child;
      }
    }
    return nullptr;
  }
  static void Fill(host::Object* object) { ASSERT_TRUE(host::ToPoly(object)->ResizeObject(3, 1)); }
};

TEST_P(EmptyPolygonLookup, GivesTheFirstEmptyPolygonObjectOfThatNameAsAWalkWould) {
  const EmptyCase& c = GetParam();
  settings.importMode = ImportMode::kUpdate;
  cAttrib& attrib = MakeAttrib();
  host::Object* parent = c.topLevel ? nullptr : AddNull("Root");
  std::vector<host::Object*> initial;
  for (const auto& [name, filled] : c.children) {
    initial.push_back(Add(host::Opolygon, name, parent));
    if (filled) Fill(initial.back());
  }
  std::vector<host::Object*> results;
  const auto pick = [&](const std::string& ref) -> host::Object* {
    if (ref == "none") return nullptr;
    if (ref[0] == '=') return results.at(std::stoul(ref.substr(1)));
    return initial.at(std::stoul(ref));
  };
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const EmptyStep& step = c.steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    host::Object* got = nullptr;
    switch (step.act) {
      case Act::kFind:
        got = attrib.FindEmptyPolygonObject(step.name, parent);
        EXPECT_EQ(got, FirstEmptyByWalk(parent, step.name));
        EXPECT_EQ(got, pick(step.ref));
        break;
      case Act::kFill:
        Fill(pick(step.ref));
        break;
      case Act::kFree:
        host::Object::Free(initial.at(std::stoul(step.ref)));
        break;
      case Act::kPutEmpty:
      case Act::kPutFilled:
        got = host::Object::Alloc(host::Opolygon);
        got->SetName(host::String(step.name));
        if (step.act == Act::kPutFilled) Fill(got);
        doc->InsertObject(got, parent, nullptr);
        attrib.PolygonObjectInserted(got);
        break;
    }
    results.push_back(got);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyPolygonLookup, ::testing::ValuesIn(kEmptyCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- objects changed behind the scene service's back ----

// The parent holds Walls (a), Walls (b) and Slabs (c), and has been looked into once (finding a)
// before the change.
struct Objects {
  host::Object* parent;
  host::Object* a;
  host::Object* b;
  host::Object* c;
  host::Object* other;  // a second parent beside the first
};

struct ChangeCase {
  const char* name;
  std::function<void(Objects&)> change;
  bool forget;            // the one who changed the tree tells the service
  const char* expected;   // what "Walls" finds under the parent afterwards: "a", "b" or "none"
  // What "Walls" finds under the other parent afterwards: "a" or "none"; "-" not asked. An object
  // moved in without a word is not seen there (whoever moves objects tells the service).
  const char* elsewhere;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

host::Object* Pick(const Objects& o, const std::string& which) {
  if (which == "a") return o.a;
  if (which == "b") return o.b;
  return nullptr;
}

const ChangeCase kChangeCases[] = {
    {"the_found_null_freed_gives_the_next_one", [](Objects& o) { host::Object::Free(o.a); }, false, "b", "none"},
    {"both_freed_gives_none",
     [](Objects& o) {
       host::Object::Free(o.a);
       host::Object::Free(o.b);
     },
     false, "none", "none"},
    {"the_found_null_moved_to_another_parent_is_no_longer_found_under_the_first",
     [](Objects& o) { o.a->InsertUnder(o.other); }, false, "b", "-"},
    {"a_move_that_is_told_is_found_under_the_new_parent_only",
     [](Objects& o) { o.a->InsertUnder(o.other); }, true, "b", "a"},
    {"the_found_null_renamed_gives_the_next_one", [](Objects& o) { o.a->SetName("Old walls"); }, false, "b", "none"},
    {"the_found_null_taken_out_of_the_tree_gives_the_next_one",
     [](Objects& o) {
       o.a->Remove();
       host::Object::Free(o.a);
     },
     false, "b", "none"},
    {"a_reordering_that_is_told_gives_the_new_first",
     [](Objects& o) { o.b->InsertBefore(o.a); }, true, "b", "none"},
    {"a_removal_that_is_told_gives_the_next_one", [](Objects& o) { host::Object::Free(o.a); }, true, "b", "none"},
};

class NamedChildChange : public NamedChildren, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(NamedChildChange, NeverGivesAnObjectThatWasRemovedOrMovedAway) {
  const ChangeCase& c = GetParam();
  settings.importMode = ImportMode::kUpdate;
  cAttrib& attrib = MakeAttrib();
  Objects o{};
  o.other = AddNull("Other");
  o.parent = AddNull("Root");
  o.a = Add(kNull, "Walls", o.parent);
  o.b = Add(kNull, "Walls", o.parent);
  o.c = Add(kNull, "Slabs", o.parent);
  ASSERT_EQ(attrib.FindChildNull("Walls", o.parent), o.a);
  ASSERT_EQ(attrib.FindChildNull("Walls", o.other), nullptr);

  c.change(o);
  if (c.forget) attrib.ForgetChildren();
  EXPECT_EQ(attrib.FindChildNull("Walls", o.parent), Pick(o, c.expected));
  if (c.elsewhere != std::string("-")) {
    EXPECT_EQ(attrib.FindChildNull("Walls", o.other), Pick(o, c.elsewhere));
  }
  EXPECT_EQ(attrib.FindChildNull("Slabs", o.parent), o.c);
  // Asked again, the answer stands; a missing name is made in front.
  host::Object* walls = attrib.CreateNull("Walls", o.parent);
  EXPECT_EQ(walls, c.expected == std::string("none") ? o.parent->GetDown() : Pick(o, c.expected));
  EXPECT_EQ(attrib.FindChildNull("Walls", o.parent), walls);
}

INSTANTIATE_TEST_SUITE_P(Changes, NamedChildChange, ::testing::ValuesIn(kChangeCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(NamedChildren, AParentFreedAndAnotherMadeInItsPlaceIsWalkedAfresh) {
  settings.importMode = ImportMode::kUpdate;
  cAttrib& attrib = MakeAttrib();
  // The allocator may give the new parent the freed one's address; the answer must not depend on it.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    host::Object* parent = AddNull("Root");
    host::Object* walls = Add(kNull, round % 2 == 0 ? "Walls" : "Slabs", parent);
    EXPECT_EQ(attrib.FindChildNull("Walls", parent), round % 2 == 0 ? walls : nullptr);
    host::Object::Free(parent);
  }
}

// ---- whole imports updated with their own file ----

struct UpdateCase {
  const char* name;
  std::function<testscene::SceneDesc()> scene;
  bool groupByElement;
  host::Int32 partsAs;  // the instance dialog's column for every part: 0 none, else its gadget
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

const UpdateCase kUpdateCases[] = {
    {"elements_grouped_under_one_material", [] { return testscene::ManyGroupsScene(1, 9); }, true, 0},
    {"elements_under_several_materials_and_layers", [] { return testscene::ManyGroupsScene(3, 12); }, true, 0},
    {"part_kinds_as_instances", [] { return testscene::ManyPartKindsScene(12, 4); }, false, IDC_INSTANCE_INSTANCES},
    {"part_kinds_as_copies", [] { return testscene::ManyPartKindsScene(12, 4); }, true, IDC_INSTANCE_OBJECTS},
    {"a_building_with_parts_as_instances", [] { return testscene::SampleBuilding(); }, true, IDC_INSTANCE_INSTANCES},
    {"a_building_with_parts_as_copies", [] { return testscene::SampleBuilding(); }, false, IDC_INSTANCE_OBJECTS},
};

class UpdatedWithItsOwnFile : public ImportFixture, public ::testing::WithParamInterface<UpdateCase> {
 protected:
  host::Int32 Import(host::Document* doc, const std::string& path, bool update) {
    const UpdateCase& c = GetParam();
    cController controller;
    cSettings& wanted = *controller.settings;
    wanted.groupByElement = c.groupByElement;
    wanted.instances = c.partsAs != 0;
    if (update) {
      wanted.importMode = ImportMode::kUpdate;
      wanted.importRoot = doc->GetFirstObject();
    }
    kelvo_test::AnswerOptionsDialog(wanted);
    if (c.partsAs != 0) host::test::QueueDialogAnswer({{{c.partsAs, host::Value(host::Int32{1})}}, host::DIALOG_OK});
    const host::Int32 code = controller.Run(doc, true, host::FileName(host::String(path)));
    controller.Release();
    return code;
  }

  // Every object of the document in tree order: its depth, type and name.
  struct Line {
    int depth;
    host::Int32 type;
    std::string name;
    host::Object* object;
  };
  // Cameras and lights are left out: made anew in front of the objects found again, they do not
  // keep their places among them.
  static void Collect(host::Object* o, int depth, std::vector<Line>& lines) {
    for (; o != nullptr; o = o->GetNext()) {
      if (o->GetType() == host::Ocamera || o->GetType() == host::Olight) continue;
      lines.push_back({depth, o->GetType(), o->GetName().Utf8(), o});
      Collect(o->GetDown(), depth + 1, lines);
    }
  }
  static std::vector<Line> Lines(host::Document* doc) {
    std::vector<Line> lines;
    Collect(doc->GetFirstObject(), 0, lines);
    return lines;
  }
};

TEST_P(UpdatedWithItsOwnFile, KeepsEveryNullAndPolygonObjectInPlaceAndRebuildsTheInstances) {
  host::Document* doc = ShownDocument("Untitled 1");
  const std::string path = SaveScene(GetParam().scene(), "site");
  ASSERT_EQ(Import(doc, path, /*update=*/false), 0);
  const std::vector<Line> first = Lines(doc);
  ASSERT_GT(first.size(), 3u);
  ASSERT_EQ(Import(doc, path, /*update=*/true), 0);
  const std::vector<Line> second = Lines(doc);

  ASSERT_EQ(second.size(), first.size());
  size_t nulls = 0;
  size_t instances = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].name);
    EXPECT_EQ(second[i].depth, first[i].depth);
    EXPECT_EQ(second[i].type, first[i].type);
    EXPECT_EQ(second[i].name, first[i].name);
    // Nulls and polygon objects are found again by name; instance objects, cameras and lights
    // are made anew in the nulls found (the clear-out deletes them).
    if (first[i].type == host::Onull || first[i].type == host::Opolygon) {
      EXPECT_EQ(second[i].object, first[i].object) << "found again, not made anew";
      nulls += first[i].type == host::Onull;
    }
    // An instance links the source of its part, in the tree.
    if (second[i].type == host::Oinstance) {
      ++instances;
      const auto* source = static_cast<const host::Object*>(
          second[i].object->GetData().GetLink(host::INSTANCEOBJECT_LINK));
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(source->GetDocument(), doc);
      EXPECT_EQ(second[i].name.rfind(source->GetName().Utf8(), 0), 0u) << "the source of its own part";
    }
  }
  EXPECT_GT(nulls, 2u);
  EXPECT_EQ(instances > 0, GetParam().partsAs == IDC_INSTANCE_INSTANCES);
}

INSTANTIATE_TEST_SUITE_P(Scenes, UpdatedWithItsOwnFile, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
