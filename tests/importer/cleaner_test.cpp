// The Cleaner: the removal of empty nulls and polygon objects, the update clear-out, the stripping
// of the NewNull tags and the command on the selected objects. Trees are written as indented
// text, built in a shown document, run through the Cleaner and compared as text again.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Cleaner.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Tag_NoUpdate.h"
#include "import_c4d_Tag_Null.h"
#include "import_fixture.h"
#include "scene_writer.h"

namespace {

using Lines = std::vector<std::string>;

// One line per object, two blanks of indent per level:
// "<kind> <name> [pN] [fN] [new] [keep] [sel] [->target] [~>target] [=>source]".
// kind is null, poly, light, camera or instance; pN/fN give a polygon object N points/polygons;
// new puts a NewNull tag on it, keep an UpdateTag; sel selects it; ->target gives it a target tag
// that links to the object named target, ~>target one that holds the link in a container of its
// data; =>source links an instance to its source in the instance's own data. A dump shows either
// tag's link as ->target, or ->? once the target is gone, and an instance's as =>source or =>?.
class TreeText {
 public:
  explicit TreeText(host::Document* doc) : doc_(doc) {}

  // Builds the objects as top-level objects of the document, after those it has already.
  void Build(const Lines& lines) {
    std::vector<host::Object*> stack;  // the last object of each level
    links_.clear();
    for (const std::string& line : lines) {
      const std::size_t indent = line.find_first_not_of(' ');
      ASSERT_NE(indent, std::string::npos) << line;
      const std::size_t level = indent / 2;
      ASSERT_LE(level, stack.size()) << "indent too deep: " << line;
      stack.resize(level);
      host::Object* object = Make(line.substr(indent));
      ASSERT_NE(object, nullptr) << line;
      if (level == 0) {
        host::Object* last = doc_->GetFirstObject();
        while (last != nullptr && last->GetNext() != nullptr) last = last->GetNext();
        doc_->InsertObject(object, nullptr, last);
      } else {
        object->InsertUnderLast(stack.back());
      }
      stack.push_back(object);
    }
    // Linked once every object exists: a tag may name an object further down the text.
    for (const PendingLink& link : links_) {
      host::Object* target = Find(link.target);
      ASSERT_NE(target, nullptr) << "no object " << link.target;
      if (link.own) {
        link.owner->GetDataInstance()->SetLink(host::INSTANCEOBJECT_LINK, target);
        continue;
      }
      host::Tag* tag = link.owner->MakeTag(host::Ttargetexpression);
      ASSERT_NE(tag, nullptr);
      if (link.nested) {
        host::Container holder;
        holder.SetLink(host::TARGETTAG_LINK, target);
        tag->GetDataInstance()->SetContainer(kNestedLinkHolder, holder);
      } else {
        tag->GetDataInstance()->SetLink(host::TARGETTAG_LINK, target);
      }
    }
  }

  // The whole document in the same form (without selection).
  Lines Dump() const {
    Lines out;
    for (const host::Object* o = doc_->GetFirstObject(); o != nullptr; o = o->GetNext()) Dump(o, 0, out);
    return out;
  }

  // The tree of one object in the same form.
  static Lines Dump(const host::Object* top) {
    Lines out;
    Dump(top, 0, out);
    return out;
  }

  // The object of that name anywhere in the document, nullptr when there is none.
  host::Object* Find(const std::string& name) const { return Find(doc_->GetFirstObject(), name); }

 private:
  // Any id of the tag's data that holds a container.
  static constexpr host::Int32 kNestedLinkHolder = 5000;

  struct PendingLink {
    host::Object* owner;
    std::string target;
    bool nested;
    bool own = false;  // in the object's own data, as an instance's source
  };

  host::Object* Make(const std::string& text) {
    std::istringstream in(text);
    std::string kind;
    std::string name;
    in >> kind >> name;
    host::Int32 points = 0;
    host::Int32 polygons = 0;
    std::vector<std::string> flags;
    for (std::string flag; in >> flag;) {
      if (flag[0] == 'p' && flag.size() > 1) {
        points = std::stoi(flag.substr(1));
      } else if (flag[0] == 'f' && flag.size() > 1) {
        polygons = std::stoi(flag.substr(1));
      } else {
        flags.push_back(flag);
      }
    }
    host::Object* object = nullptr;
    if (kind == "poly") {
      object = host::PolygonObject::Alloc(points, polygons);
    } else if (kind == "null") {
      object = host::Object::Alloc(host::Onull);
    } else if (kind == "light") {
      object = host::Object::Alloc(host::Olight);
    } else if (kind == "camera") {
      object = host::Object::Alloc(host::Ocamera);
    } else if (kind == "instance") {
      object = host::Object::Alloc(host::Oinstance);
    }
    if (object == nullptr) return nullptr;
    object->SetName(host::String(name));
    for (const std::string& flag : flags) {
      if (flag == "new") {
        EXPECT_NE(object->MakeTag(ID_NEWNULL_TAG), nullptr);
      } else if (flag == "keep") {
        EXPECT_NE(object->MakeTag(ID_UPDATE_TAG), nullptr);
      } else if (flag == "sel") {
        object->SetBit(host::BIT_ACTIVE);
      } else if (flag.rfind("->", 0) == 0 || flag.rfind("~>", 0) == 0) {
        links_.push_back({object, flag.substr(2), flag[0] == '~'});
      } else if (flag.rfind("=>", 0) == 0) {
        links_.push_back({object, flag.substr(2), false, true});
      } else {
        ADD_FAILURE() << "unknown flag " << flag;
      }
    }
    return object;
  }

  static std::string Kind(const host::Object* o) {
    switch (o->GetType()) {
      case host::Onull: return "null";
      case host::Opolygon: return "poly";
      case host::Olight: return "light";
      case host::Ocamera: return "camera";
      case host::Oinstance: return "instance";
      default: return "type" + std::to_string(o->GetType());
    }
  }

  static void Dump(const host::Object* o, std::size_t level, Lines& out) {
    std::string line = std::string(level * 2, ' ') + Kind(o) + " " + o->GetName().Utf8();
    if (const host::PolygonObject* poly = host::ToPoly(o)) {
      if (poly->GetPointCount() != 0) line += " p" + std::to_string(poly->GetPointCount());
      if (poly->GetPolygonCount() != 0) line += " f" + std::to_string(poly->GetPolygonCount());
    }
    for (host::Int32 i = 0; i < o->GetTagCount(); ++i) {
      const host::Int32 type = o->GetTagAt(i)->GetType();
      if (type == ID_NEWNULL_TAG) line += " new";
    }
    if (o->GetTag(ID_UPDATE_TAG) != nullptr) line += " keep";
    if (const host::Tag* tag = o->GetTag(host::Ttargetexpression)) {
      const host::Container* holder = tag->GetData().GetContainerInstance(kNestedLinkHolder);
      const host::Node* target = (holder != nullptr ? *holder : tag->GetData()).GetLink(host::TARGETTAG_LINK);
      line.append(" ->").append(target != nullptr ? static_cast<const host::Object*>(target)->GetName().Utf8() : "?");
    }
    if (o->GetType() == host::Oinstance) {
      const host::Node* source = o->GetData().GetLink(host::INSTANCEOBJECT_LINK);
      line.append(" =>").append(source != nullptr ? static_cast<const host::Object*>(source)->GetName().Utf8() : "?");
    }
    out.push_back(line);
    for (const host::Object* c = o->GetDown(); c != nullptr; c = c->GetNext()) Dump(c, level + 1, out);
  }

  static host::Object* Find(host::Object* o, const std::string& name) {
    for (; o != nullptr; o = o->GetNext()) {
      if (o->GetName().Utf8() == name) return o;
      if (host::Object* found = Find(o->GetDown(), name)) return found;
    }
    return nullptr;
  }

  host::Document* doc_;
  std::vector<PendingLink> links_;
};

// An undo entry as "<type> <kind id> <name>".
Lines UndoText(const host::Document* doc) {
  Lines out;
  for (const host::test::UndoRecord& r : host::test::UndoEntries(doc)) {
    out.push_back(std::to_string(static_cast<int>(r.type)) + " " + std::to_string(r.nodeType) + " " + r.name);
  }
  return out;
}

// Test names from the cases' labels.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.label;
}

class CleanerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    ASSERT_TRUE(host::InitResources(host::FileName(KELVO_SOURCE_DIR "/res")));
    ASSERT_TRUE(RegisterNewNullTag());
    ASSERT_TRUE(RegisterUpdateTag());
    doc = host::Document::Alloc();
    ASSERT_NE(doc, nullptr);
    host::InsertDocument(doc);
    tree = TreeText(doc);
    cleaner.document = doc;
  }
  void TearDown() override { host::test::Reset(); }

  // Builds the tree; its first top-level object is the one the Cleaner works on.
  host::Object* Build(const Lines& lines) {
    tree.Build(lines);
    return doc->GetFirstObject();
  }

  // Objects that received the geometry message, by name (only while they still exist).
  static Lines GeometryMessages() {
    Lines out;
    for (const host::test::NodeMessageRecord& m : host::test::NodeMessages()) {
      if (m.id != host::MSG_GEOMETRY_CHANGED) continue;
      const auto* object = static_cast<const host::Object*>(m.node.Get());
      out.push_back(object != nullptr ? object->GetName().Utf8() : "<gone>");
    }
    return out;
  }

  host::Document* doc = nullptr;
  TreeText tree{nullptr};
  cCleaner cleaner;
};

// ---- RemoveEmpty ----

struct RemoveEmptyCase {
  const char* label;
  Lines before;
  bool onlyTagged, polygons, undo;
  Lines after;
  host::Int32 removedNulls, removedPolygons, polygonsSeen;
  Lines undoEntries;  // "45 <kind id> <name>" in order of removal
};
void PrintTo(const RemoveEmptyCase& c, std::ostream* os) { *os << c.label; }

class RemoveEmpty : public CleanerTest, public ::testing::WithParamInterface<RemoveEmptyCase> {};

TEST_P(RemoveEmpty, RemovesWhatIsEmpty) {
  const RemoveEmptyCase& c = GetParam();
  host::Object* top = Build(c.before);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(host::StartUndo(doc));
  cleaner.RemoveEmpty(top, c.onlyTagged, c.polygons, c.undo);
  ASSERT_TRUE(host::EndUndo(doc));
  EXPECT_EQ(tree.Dump(), c.after);
  EXPECT_EQ(cleaner.removedNulls, c.removedNulls);
  EXPECT_EQ(cleaner.removedPolygons, c.removedPolygons);
  EXPECT_EQ(cleaner.polygonsSeen, c.polygonsSeen);
  EXPECT_EQ(cleaner.deleted, 0);
  EXPECT_EQ(UndoText(doc), c.undoEntries);
  // The undo entries outlive the objects they name.
  for (const host::test::UndoRecord& r : host::test::UndoEntries(doc)) EXPECT_EQ(r.node.Get(), nullptr) << r.name;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, RemoveEmpty,
    ::testing::Values(
        RemoveEmptyCase{"NestedEmptyNulls",
                        {"null a", "  null b", "    null c", "  null d"},
                        false, false, false,
                        {},
                        4, 0, 0, {}},
        RemoveEmptyCase{"NullWithPolygonObjectStays",
                        {"null a", "  poly p p3 f1"},
                        false, true, false,
                        {"null a", "  poly p p3 f1"},
                        0, 0, 1, {}},
        RemoveEmptyCase{"PointsWithoutPolygonsAreNotEmpty",
                        {"null a", "  poly p p4", "  poly q f2", "  poly r"},
                        false, true, false,
                        {"null a", "  poly p p4", "  poly q f2"},
                        0, 1, 2, {}},
        RemoveEmptyCase{"EmptyPolygonObjectTakesItsNullAlong",
                        {"null a", "  null b", "    poly p"},
                        false, true, true,
                        {},
                        2, 1, 0,
                        {"45 5100 p", "45 5140 b", "45 5140 a"}},
        RemoveEmptyCase{"PolygonObjectsLeftAloneAreCounted",
                        {"null a", "  null b", "    poly p", "  poly q p3 f1"},
                        false, false, false,
                        {"null a", "  null b", "    poly p", "  poly q p3 f1"},
                        0, 0, 2, {}},
        RemoveEmptyCase{"PolygonObjectWithChildIsNotCounted",
                        {"null a", "  poly p", "    null keepme"},
                        true, false, false,
                        {"null a", "  poly p", "    null keepme"},
                        0, 0, 0, {}},
        RemoveEmptyCase{"OnlyNullsTheImportMade",
                        {"null root", "  null a new", "    null b new", "  null old", "  null c new"},
                        true, false, false,
                        {"null root", "  null old"},
                        3, 0, 0, {}},
        RemoveEmptyCase{"TaggedNullAroundAnOldOneStays",
                        {"null root new", "  null a new", "    null old"},
                        true, false, false,
                        {"null root new", "  null a new", "    null old"},
                        0, 0, 0, {}},
        RemoveEmptyCase{"TaggedTopGoesWhenEmptied",
                        {"null root new", "  null a new", "  null b new"},
                        true, false, false,
                        {},
                        3, 0, 0, {}},
        RemoveEmptyCase{"RowOfEmptySiblings",
                        {"null root", "  null a", "  null b", "  null c", "  null d", "  null e"},
                        false, false, true,
                        {},
                        6, 0, 0,
                        {"45 5140 a", "45 5140 b", "45 5140 c", "45 5140 d", "45 5140 e", "45 5140 root"}},
        RemoveEmptyCase{"RowOfAlternatingTaggedSiblings",
                        {"null root", "  null a new", "  null b", "  null c new", "  null d", "  null e new"},
                        true, false, false,
                        {"null root", "  null b", "  null d"},
                        3, 0, 0, {}},
        RemoveEmptyCase{"OtherObjectsStayAndKeepTheirParent",
                        {"null root", "  camera cam", "  null n", "    light l", "  null gone"},
                        false, true, true,
                        {"null root", "  camera cam", "  null n", "    light l"},
                        1, 0, 0, {"45 5140 gone"}},
        RemoveEmptyCase{"UndoOff",
                        {"null root", "  null a", "  poly p"},
                        false, true, false,
                        {},
                        2, 1, 0, {}},
        // The import's own pass may meet a linked null that carries the tag: in update mode a
        // camera finds its target by name among the nulls below its group.
        RemoveEmptyCase{"LinkedNullStaysInTheImportsPass",
                        {"null root new", "  camera cam ->aim", "  null aim new", "  null gone new"},
                        true, false, false,
                        {"null root new", "  camera cam ->aim", "  null aim new"},
                        1, 0, 0, {}},
        RemoveEmptyCase{"LinkedEmptyPolygonObjectStays",
                        {"null root", "  camera cam ->hollow", "  poly hollow", "  poly other"},
                        false, true, false,
                        {"null root", "  camera cam ->hollow", "  poly hollow"},
                        0, 1, 1, {}},
        // An instance holds its link in its own data: the import's empty source of a part with no
        // polygons stays, and its instances keep showing it.
        RemoveEmptyCase{"InstanceSourceStaysInTheImportsPass",
                        {"null root new", "  null Sources new", "    null part new", "    null unused new",
                         "  null Instances new", "    null part new", "      instance part::0 =>part"},
                        true, false, false,
                        {"null root new", "  null Sources new", "    null part new", "  null Instances new",
                         "    null part new", "      instance part::0 =>part"},
                        1, 0, 0, {}}),
    CaseName<RemoveEmptyCase>);

// The import's own removal keeps what the scene held before: an empty null without the tag, the
// import root, and every polygon object, empty or not.
TEST_F(CleanerTest, AfterAnImportOnlyItsOwnEmptyGroupsGo) {
  host::Object* root = Build({"null Building", "  null Storey new", "    null Class new", "      poly wall p4 f1 new",
                              "    null Empty new", "  null Mine", "  poly hollow new"});
  cleaner.RemoveEmpty(root, true, false, false);
  EXPECT_EQ(tree.Dump(), (Lines{"null Building", "  null Storey new", "    null Class new",
                                "      poly wall p4 f1 new", "  null Mine", "  poly hollow new"}));
  EXPECT_EQ(cleaner.removedNulls, 1);
  EXPECT_EQ(cleaner.polygonsSeen, 2);
  EXPECT_TRUE(host::test::UndoLog().empty());
}

TEST_F(CleanerTest, CountersAddUpOverCallsUntilReset) {
  Build({"null a", "null b", "  poly p"});
  cleaner.RemoveEmpty(tree.Find("a"), false, true, false);
  cleaner.RemoveEmpty(tree.Find("b"), false, true, false);
  EXPECT_EQ(cleaner.removedNulls, 2);
  EXPECT_EQ(cleaner.removedPolygons, 1);
  cleaner.Reset();
  EXPECT_EQ(cleaner.removedNulls, 0);
  EXPECT_EQ(cleaner.removedPolygons, 0);
  EXPECT_EQ(cleaner.document, nullptr);
}

// A tree that no document holds: the links come from its own tags.
TEST_F(CleanerTest, ATreeInNoDocumentKeepsWhatItsOwnTagsLink) {
  host::Object* top = Build({"null root", "  camera cam ->aim", "  null aim", "  null gone"});
  top->Remove();
  cleaner.RemoveEmpty(top, false, false, false);
  EXPECT_EQ(TreeText::Dump(top), (Lines{"null root", "  camera cam ->aim", "  null aim"}));
  EXPECT_EQ(cleaner.removedNulls, 1);
  host::Object::Free(top);
}

// ---- ClearPrevious ----

struct ClearCase {
  const char* label;
  Lines before;
  bool top, undo;
  Lines after;
  host::Int32 deleted;
  Lines undoEntries;
  Lines emptied;  // polygon objects told that their geometry changed
};
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.label; }

class ClearPrevious : public CleanerTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearPrevious, ClearsByType) {
  const ClearCase& c = GetParam();
  host::Object* top = Build(c.before);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(host::StartUndo(doc));
  cleaner.ClearPrevious(top, c.top, c.undo);
  ASSERT_TRUE(host::EndUndo(doc));
  EXPECT_EQ(tree.Dump(), c.after);
  EXPECT_EQ(cleaner.deleted, c.deleted);
  EXPECT_EQ(UndoText(doc), c.undoEntries);
  EXPECT_EQ(GeometryMessages(), c.emptied);
  EXPECT_EQ(cleaner.removedNulls + cleaner.removedPolygons + cleaner.polygonsSeen, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ClearPrevious,
    ::testing::Values(
        ClearCase{"EachKindByItsType",
                  {"null root", "  light lamp", "  poly wall p4 f2", "  null group", "    camera cam",
                   "    poly slab p8 f6", "  camera view"},
                  true, true,
                  {"null root", "  poly wall", "  null group", "    poly slab"},
                  3,
                  {"45 5102 lamp", "45 5103 cam", "45 5103 view"},
                  {"wall", "slab"}},
        ClearCase{"UpdateTagKeepsTheWholeSubtree",
                  {"null root", "  null kept keep", "    light lamp", "    poly wall p4 f2", "    null inner",
                   "      camera cam", "  poly keptwall p3 f1 keep", "  light gone"},
                  true, true,
                  {"null root", "  null kept keep", "    light lamp", "    poly wall p4 f2", "    null inner",
                   "      camera cam", "  poly keptwall p3 f1 keep"},
                  1,
                  {"45 5102 gone"},
                  {}},
        ClearCase{"TaggedPolygonRootIsEmptiedWhenTop",
                  {"poly root p3 f1 keep", "  light lamp"},
                  true, true,
                  {"poly root keep"},
                  1,
                  {"45 5102 lamp"},
                  {"root"}},
        ClearCase{"TaggedNullRootStaysAndIsCleared",
                  {"null root keep", "  light lamp", "  null group"},
                  true, false,
                  {"null root keep", "  null group"},
                  1, {}, {}},
        // The import goes on to build under the object it clears out, whatever its kind.
        ClearCase{"TaggedLightRootStaysWhenTop",
                  {"light root keep", "  light lamp"},
                  true, true,
                  {"light root keep"},
                  1,
                  {"45 5102 lamp"},
                  {}},
        ClearCase{"UntaggedCameraRootStaysWhenTop",
                  {"camera root"},
                  true, true,
                  {"camera root"},
                  0, {}, {}},
        ClearCase{"ObjectHoldingAProtectedOneStays",
                  {"null root", "  light lamp", "    null inner", "      poly kept p3 f1 keep", "    light bulb",
                   "  light gone"},
                  true, true,
                  {"null root", "  light lamp", "    null inner", "      poly kept p3 f1 keep"},
                  2,
                  {"45 5102 bulb", "45 5102 gone"},
                  {}},
        ClearCase{"TaggedObjectBelowTheTopKeepsItself",
                  {"poly below p3 f1 keep", "  light lamp"},
                  false, true,
                  {"poly below p3 f1 keep"},
                  1,
                  {"45 5102 lamp"},
                  {}},
        ClearCase{"RowOfLightsWithoutUndo",
                  {"null root", "  light a", "  light b", "  light c", "  null n"},
                  true, false,
                  {"null root", "  null n"},
                  3, {}, {}},
        ClearCase{"DeletedObjectTakesItsChildren",
                  {"null root", "  light lamp", "    null target"},
                  true, true,
                  {"null root"},
                  1,
                  {"45 5102 lamp"},
                  {}}),
    CaseName<ClearCase>);

// ---- RemoveEmptyPolygons ----

TEST_F(CleanerTest, RemoveEmptyPolygonsKeepsTheObjectItselfAndEveryNull) {
  host::Object* top = Build({"poly root", "  poly hollow", "  null group", "    poly a", "    poly b p3 f1",
                             "    poly c p2", "  poly outer", "    poly inner", "  null empty"});
  ASSERT_TRUE(host::StartUndo(doc));
  cleaner.RemoveEmptyPolygons(top);
  ASSERT_TRUE(host::EndUndo(doc));
  // A polygon object that becomes childless once its empty child is gone goes as well.
  EXPECT_EQ(tree.Dump(), (Lines{"poly root", "  null group", "    poly b p3 f1", "    poly c p2", "  null empty"}));
  EXPECT_EQ(cleaner.removedPolygons, 4);
  EXPECT_EQ(cleaner.removedNulls, 0);
  EXPECT_TRUE(host::test::UndoEntries(doc).empty());
}

// What the user protected is the user's, empty polygon objects in it too, as the clear-out before
// the build leaves it.
TEST_F(CleanerTest, RemoveEmptyPolygonsLeavesWhatIsProtected) {
  host::Object* top = Build({"null root", "  null mine keep", "    poly placeholder", "    null inner",
                             "      poly hollow", "  poly kept keep", "  poly gone"});
  cleaner.RemoveEmptyPolygons(top);
  EXPECT_EQ(tree.Dump(), (Lines{"null root", "  null mine keep", "    poly placeholder", "    null inner",
                                "      poly hollow", "  poly kept keep"}));
  EXPECT_EQ(cleaner.removedPolygons, 1);
}

TEST_F(CleanerTest, RemoveEmptyPolygonsKeepsAnEmptyOneThatHoldsOthers) {
  host::Object* top = Build({"null root", "  poly hollow", "    poly full p3 f1", "    light lamp"});
  cleaner.RemoveEmptyPolygons(top);
  EXPECT_EQ(tree.Dump(), (Lines{"null root", "  poly hollow", "    poly full p3 f1", "    light lamp"}));
  EXPECT_EQ(cleaner.removedPolygons, 0);
}

// An earlier import's object emptied by the clear-out may still hold the target null of its deleted
// light: it goes with what is left below it, where that is nothing but unprotected nulls.
TEST_F(CleanerTest, RemoveEmptyPolygonsTakesAnEmptyOneThatHoldsOnlyBareNulls) {
  host::Object* top = Build({"null root", "  poly stale", "    null target", "      null deeper", "  poly mine",
                             "    null marker keep", "  poly lit", "    null group", "      light lamp",
                             "  poly aimed", "    null aim", "  light spot ->aim"});
  cleaner.RemoveEmptyPolygons(top);
  // A null that the user protected or that a tag still aims at keeps the object that holds it.
  EXPECT_EQ(tree.Dump(), (Lines{"null root", "  poly mine", "    null marker keep", "  poly lit", "    null group",
                                "      light lamp", "  poly aimed", "    null aim", "  light spot ->aim"}));
  EXPECT_EQ(cleaner.removedPolygons, 1);
}

// ---- StripNewNullTags ----

TEST_F(CleanerTest, StripNewNullTagsOverTheWholeTree) {
  host::Object* top = Build({"null root new", "  null a new keep", "    poly p p3 f1 new", "    null b",
                             "  light l", "  null c new", "null other new"});
  cleaner.StripNewNullTags(top);
  // Only the tree below the given object loses the tags; other tags stay.
  EXPECT_EQ(tree.Dump(), (Lines{"null root", "  null a keep", "    poly p p3 f1", "    null b", "  light l",
                                "  null c", "null other new"}));
  EXPECT_EQ(tree.Find("a")->GetTagCount(), 1);
}

TEST_F(CleanerTest, OperationsWithoutAnObjectDoNothing) {
  cleaner.ClearPrevious(nullptr, true, true);
  cleaner.RemoveEmptyPolygons(nullptr);
  cleaner.RemoveEmpty(nullptr, false, true, true);
  cleaner.StripNewNullTags(nullptr);
  EXPECT_EQ(cleaner.deleted + cleaner.removedNulls + cleaner.removedPolygons + cleaner.polygonsSeen, 0);
}

// ---- The command ----

const Lines kNoReport;
Lines Report(int count) {
  return {"=====================================", "Removed empty Null Objects:   " + std::to_string(count),
          "====================================="};
}

struct CommandCase {
  const char* label;
  Lines before;
  Lines after;
  int reported;
  bool updated;       // message 5 to the document and the update event
  Lines undoEntries;
};
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.label; }

class CleanerCommand : public CleanerTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CleanerCommand, CleansTheSelectedTrees) {
  const CommandCase& c = GetParam();
  Build(c.before);
  host::test::ClearConsole();
  cCommandCleaner command;
  EXPECT_EQ(command.MenuState(doc), cCommandCleaner::kMenuEnabled);
  ASSERT_TRUE(command.Run(doc));

  EXPECT_EQ(tree.Dump(), c.after);
  EXPECT_EQ(host::test::ConsoleLines(), Report(c.reported));
  EXPECT_EQ(host::test::StopThreadCalls(), (std::vector<host::Int32>{7}));
  EXPECT_EQ(host::test::MousePointerLog(), (std::vector<host::Int32>{host::MOUSE_BUSY, host::MOUSE_NORMAL}));
  EXPECT_EQ(host::test::UndoGroupCount(doc), 1);
  EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
  EXPECT_EQ(UndoText(doc), c.undoEntries);

  int updates = 0;
  for (const host::test::NodeMessageRecord& m : host::test::NodeMessages()) {
    if (m.id == host::MSG_UPDATE) {
      EXPECT_EQ(m.node.Get(), doc);
      EXPECT_FALSE(m.withData);
      ++updates;
    }
  }
  EXPECT_EQ(updates, c.updated ? 1 : 0);
  EXPECT_EQ(host::test::Events().size(), c.updated ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, CleanerCommand,
    ::testing::Values(
        CommandCase{"NullWithOnlyNullsBelow",
                    {"null keep", "null sel sel", "  null a", "    null b", "  null c"},
                    {"null keep"},
                    4, true,
                    {"45 5140 b", "45 5140 a", "45 5140 c", "45 5140 sel"}},
        CommandCase{"NullWithPolygonObjectWithPoints",
                    {"null sel sel", "  poly p p3 f1"},
                    {"null sel", "  poly p p3 f1"},
                    0, false, {}},
        CommandCase{"CameraStays",
                    {"camera cam sel"},
                    {"camera cam"},
                    0, false, {}},
        CommandCase{"EmptyPolygonObjectsGoButAreNotReported",
                    {"null sel sel", "  poly hollow", "  poly solid p3 f1", "  poly hollow2"},
                    {"null sel", "  poly solid p3 f1"},
                    0, true,
                    {"45 5100 hollow", "45 5100 hollow2"}},
        CommandCase{"SelectedPolygonObjectAlone",
                    {"poly hollow sel"},
                    {},
                    0, true,
                    {"45 5100 hollow"}},
        CommandCase{"NullsWithoutTheTagGoToo",
                    {"null root", "  null a new sel", "  null b sel", "  null c"},
                    {"null root", "  null c"},
                    2, true,
                    {"45 5140 a", "45 5140 b"}},
        // Earlier selected objects are freed before later ones are reached; selected objects
        // below a selected object are not collected on their own.
        CommandCase{"SeveralSelectedEarlierOnesRemoved",
                    {"null a sel", "null b sel", "  null b1 sel", "    null b2 sel", "camera cam sel", "null c sel",
                     "  poly p p3 f1 sel", "null d sel", "  null d1"},
                    {"camera cam", "null c", "  poly p p3 f1"},
                    6, true,
                    {"45 5140 a", "45 5140 b2", "45 5140 b1", "45 5140 b", "45 5140 d1", "45 5140 d"}},
        // A null that a tag links to is in use: removing it would leave the tag pointing nowhere.
        CommandCase{"CameraKeepsItsTarget",
                    {"null set sel", "  camera cam ->cam_target", "  null cam_target"},
                    {"null set", "  camera cam ->cam_target", "  null cam_target"},
                    0, false, {}},
        CommandCase{"InstanceKeepsItsSource",
                    {"null group sel", "  null source", "  instance copy =>source"},
                    {"null group", "  null source", "  instance copy =>source"},
                    0, false, {}},
        CommandCase{"NullLinkedFromOutsideTheSelection",
                    {"camera cam ->aim", "null sel sel", "  null aim"},
                    {"camera cam ->aim", "null sel", "  null aim"},
                    0, false, {}},
        CommandCase{"LinkedNullKeepsItsOtherwiseEmptyGroup",
                    {"camera cam ->aim", "null group sel", "  null empty", "  null inner", "    null aim"},
                    {"camera cam ->aim", "null group", "  null inner", "    null aim"},
                    1, true,
                    {"45 5140 empty"}},
        CommandCase{"LinkInAContainerOfTheTagCounts",
                    {"camera cam ~>aim", "null aim sel"},
                    {"camera cam ->aim", "null aim"},
                    0, false, {}},
        CommandCase{"UnlinkedEmptyNullStillGoes",
                    {"camera cam ->aim", "null aim", "null sel sel", "  null lone"},
                    {"camera cam ->aim", "null aim"},
                    2, true,
                    {"45 5140 lone", "45 5140 sel"}}),
    CaseName<CommandCase>);

TEST_F(CleanerTest, CommandWithNothingSelectedChangesNothing) {
  Build({"null a", "  null b", "poly hollow"});
  host::test::ClearConsole();
  cCommandCleaner command;
  EXPECT_EQ(command.MenuState(doc), 0);
  EXPECT_TRUE(command.Run(doc));
  EXPECT_EQ(tree.Dump(), (Lines{"null a", "  null b", "poly hollow"}));
  EXPECT_EQ(host::test::ConsoleLines(), kNoReport);
  EXPECT_TRUE(host::test::MousePointerLog().empty());
  EXPECT_EQ(host::test::UndoGroupCount(doc), 0);
  EXPECT_TRUE(host::test::NodeMessages().empty());
  EXPECT_TRUE(host::test::Events().empty());
}

TEST_F(CleanerTest, CommandWithoutDocumentFails) {
  cCommandCleaner command;
  EXPECT_FALSE(command.Run(nullptr));
  EXPECT_EQ(command.MenuState(nullptr), 0);
  EXPECT_TRUE(host::test::StopThreadCalls().empty());
  EXPECT_TRUE(host::test::MousePointerLog().empty());
}

TEST_F(CleanerTest, MenuEnabledByAnySelectedObject) {
  Build({"null a", "  null b", "    camera deep"});
  cCommandCleaner command;
  EXPECT_EQ(command.MenuState(doc), 0);
  tree.Find("deep")->SetBit(host::BIT_ACTIVE);
  EXPECT_EQ(command.MenuState(doc), cCommandCleaner::kMenuEnabled);
  doc->SetActiveObject(tree.Find("a"));
  EXPECT_EQ(command.MenuState(doc), cCommandCleaner::kMenuEnabled);
}

// The command reached through the host, as the menu runs it.
TEST_F(CleanerTest, RegisteredCommandRunsOnTheDocument) {
  ASSERT_TRUE(RegisterCleaner());
  Build({"null a sel", "  null b"});
  host::test::ClearConsole();
  EXPECT_TRUE(host::CallCommand(ID_CLEANER, doc));
  EXPECT_TRUE(tree.Dump().empty());
  EXPECT_EQ(host::test::ConsoleLines(), Report(2));
}

// ---- An imported tree ----

// The cameras of a tree with the null each one's target tag links to (nullptr when gone).
std::vector<std::pair<const host::Object*, const host::Node*>> CameraTargets(const host::Object* o) {
  std::vector<std::pair<const host::Object*, const host::Node*>> out;
  for (; o != nullptr; o = o->GetNext()) {
    if (o->GetType() == host::Ocamera) {
      const host::Tag* tag = o->GetTag(host::Ttargetexpression);
      out.emplace_back(o, tag != nullptr ? tag->GetData().GetLink(host::TARGETTAG_LINK) : nullptr);
    }
    const auto below = CameraTargets(o->GetDown());
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

class CleanerOnAnImport : public kelvo_test::ImportFixture {};

// The import's own clean-up and then the command on the whole import leave every camera aiming
// at its target null.
TEST_F(CleanerOnAnImport, EveryCameraKeepsItsTarget) {
  const testscene::SceneDesc scene = testscene::SmallScene();
  ASSERT_FALSE(scene.cameras.empty());
  host::Document* doc = ShownDocument("Untitled 1");
  host::test::QueueFileChoice(host::FileName(host::String(SaveScene(scene))));
  ASSERT_TRUE(host::CallCommand(ID_LOADER_COMMAND, doc));
  host::Object* root = doc->GetFirstObject();
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->GetTag(ID_KELVO_TAG), nullptr) << "the import root";

  for (const bool afterCommand : {false, true}) {
    SCOPED_TRACE(afterCommand ? "after the command" : "after the import");
    if (afterCommand) {
      doc->SetActiveObject(root);
      host::test::ClearConsole();
      ASSERT_TRUE(host::CallCommand(ID_CLEANER, doc));
      EXPECT_EQ(host::test::ConsoleLines(), Report(0)) << "an imported tree holds no empty null";
    }
    const auto cameras = CameraTargets(root);
    EXPECT_EQ(cameras.size(), scene.cameras.size());
    for (const auto& [camera, target] : cameras) {
      ASSERT_NE(target, nullptr) << camera->GetName().Utf8();
      const auto* null = static_cast<const host::Object*>(target);
      EXPECT_EQ(null->GetType(), host::Onull);
      EXPECT_EQ(null->GetName().Utf8(), camera->GetName().Utf8() + " :: Target");
    }
  }
}

}  // namespace
