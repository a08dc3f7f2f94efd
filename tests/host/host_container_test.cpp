// Typed values, ordered containers with duplicate ids, and the preferences file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/container.h"
#include "host/document.h"
#include "host/testing.h"
#include "host/world.h"

namespace {

namespace fs = std::filesystem;
using host::Container;
using host::DA;
using host::Int32;
using host::Int64;
using host::String;
using host::Value;
using host::Vector;

class HostContainer : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
};

// Lists entry ids in position order, duplicates included, so a container's layout can be compared
// with an expected list.
std::vector<Int32> Ids(const Container& c) {
  std::vector<Int32> ids;
  for (Int32 i = 0; i < c.GetCount(); ++i) ids.push_back(c.GetIndexId(i));
  return ids;
}

// Reads each entry's text by position; every entry must hold a value, since the result of
// GetIndexData is used without a check.
std::vector<std::string> Texts(const Container& c) {
  std::vector<std::string> texts;
  for (Int32 i = 0; i < c.GetCount(); ++i) texts.push_back(c.GetIndexData(i)->GetString().Utf8());
  return texts;
}

TEST_F(HostContainer, KeepsOrderAndDuplicateIds) {
  Container c;
  c.InsData(5, Value("a"));
  c.InsData(3, Value("x"));
  // A second entry with id 5 keeps both entries, in the order they went in.
  c.InsData(5, Value("b"));
  EXPECT_EQ(Ids(c), (std::vector<Int32>{5, 3, 5}));
  EXPECT_EQ(c.GetString(5).Utf8(), "a");  // the first entry answers

  c.SetString(5, "c");  // replaces the first entry only, in place
  EXPECT_EQ(Texts(c), (std::vector<std::string>{"c", "x", "b"}));
  c.SetString(9, "new");  // a new id goes to the end
  EXPECT_EQ(Ids(c), (std::vector<Int32>{5, 3, 5, 9}));

  // RemoveData drops only the first entry with the id, so the later "b" now answers for 5; an
  // absent id gives false.
  EXPECT_TRUE(c.RemoveData(5));
  EXPECT_EQ(Texts(c), (std::vector<std::string>{"x", "b", "new"}));
  EXPECT_EQ(c.GetString(5).Utf8(), "b");
  EXPECT_FALSE(c.RemoveData(77));

  // Positions below 0 or at the count give -1 as id and null as data, from the const overload as
  // well.
  EXPECT_EQ(c.GetIndexId(-1), -1);
  EXPECT_EQ(c.GetIndexId(3), -1);
  EXPECT_EQ(c.GetIndexData(3), nullptr);
  const Container& view = c;
  EXPECT_EQ(view.GetIndexData(3), nullptr);
  EXPECT_EQ(view.GetIndexData(-1), nullptr);
  EXPECT_EQ(view.GetIndexData(2)->GetString().Utf8(), "new");
  // A single entry: the position past it is out of range too.
  Container one;
  one.InsData(4, Value("only"));
  EXPECT_EQ(one.GetIndexData(1), nullptr);
  EXPECT_EQ(static_cast<const Container&>(one).GetIndexData(1), nullptr);
  // FlushAll drops every entry.
  c.FlushAll();
  EXPECT_EQ(c.GetCount(), 0);
}

TEST_F(HostContainer, InsDataAfterPlacesTheEntryBehindTheGivenOne) {
  Container c;
  // InsData answers a pointer to the stored value, and InsDataAfter takes such a pointer as the
  // place to insert behind.
  Value* first = c.InsData(1, Value("one"));
  c.InsData(2, Value("two"));
  Value* last = c.InsData(3, Value("three"));

  Value* inserted = c.InsDataAfter(7, Value("after one"), first);
  EXPECT_EQ(Texts(c), (std::vector<std::string>{"one", "after one", "two", "three"}));
  c.InsDataAfter(8, Value("after inserted"), inserted);
  c.InsDataAfter(9, Value("after last"), last);
  EXPECT_EQ(Ids(c), (std::vector<Int32>{1, 7, 8, 2, 3, 9}));

  // Pointers handed out earlier stay valid while entries go in before them.
  EXPECT_EQ(first->GetString().Utf8(), "one");
  EXPECT_EQ(last->GetString().Utf8(), "three");

  Container other;
  Value* foreign = other.InsData(1, Value("elsewhere"));
  // A value from another container, or null, matches no entry here, so the new entry goes to the
  // end.
  c.InsDataAfter(10, Value("foreign"), foreign);
  c.InsDataAfter(11, Value("none"), nullptr);
  EXPECT_EQ(Ids(c), (std::vector<Int32>{1, 7, 8, 2, 3, 9, 10, 11}));
}

TEST_F(HostContainer, TypedGetsGiveTheDefaultForMissingOrOtherTypes) {
  Container c;
  c.SetInt32(1, 42);
  c.SetBool(2, true);
  c.SetInt64(3, Int64{1} << 40);
  c.SetFloat(4, 2.5);
  c.SetVector(5, Vector{1, 2, 3});
  c.SetString(6, "text");
  c.SetFileName(7, host::FileName("a/b.tif"));
  // Each type is set once under its own id, so the table below can try every typed getter on every
  // stored type.
  c.SetContainer(8, Container(88));

  struct Case {
    Int32 id;
    DA type;
    Int32 asInt32;   // default 11
    double asFloat;  // default 0.5
    const char* asString;  // default "d"
  };
  // The getters do not convert between types: the bool under id 2 reads as the int32 1 because it
  // is stored as DA::INT32, but the int64 under id 3 gives the int32 default, and only the string
  // answers GetString.
  const Case cases[] = {
      {1, DA::INT32, 42, 0.5, "d"},  {2, DA::INT32, 1, 0.5, "d"},      {3, DA::INT64, 11, 0.5, "d"},
      {4, DA::FLOAT, 11, 2.5, "d"},  {5, DA::VECTOR, 11, 0.5, "d"},    {6, DA::STRING, 11, 0.5, "text"},
      {7, DA::FILENAME, 11, 0.5, "d"}, {8, DA::CONTAINER, 11, 0.5, "d"}, {99, DA::NIL, 11, 0.5, "d"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.id);
    const Value* v = c.GetData(k.id);
    EXPECT_EQ(v == nullptr ? DA::NIL : v->GetType(), k.type);
    EXPECT_EQ(c.GetInt32(k.id, 11), k.asInt32);
    EXPECT_EQ(c.GetFloat(k.id, 0.5), k.asFloat);
    EXPECT_EQ(c.GetString(k.id, "d").Utf8(), k.asString);
  }
  EXPECT_TRUE(c.GetBool(2));
  EXPECT_TRUE(c.GetBool(1));  // any non-zero integer reads as true
  EXPECT_TRUE(c.GetBool(99, true));
  EXPECT_FALSE(c.GetBool(6, false));
  EXPECT_TRUE(c.GetBool(6, true));  // a text is not read as false either
  EXPECT_EQ(c.GetInt64(3), Int64{1} << 40);
  EXPECT_EQ(c.GetInt64(1, -1), -1);
  EXPECT_EQ(c.GetVector(5), (Vector{1, 2, 3}));
  EXPECT_EQ(c.GetVector(4, Vector{9, 9, 9}), (Vector{9, 9, 9}));
  EXPECT_EQ(c.GetFileName(7).GetString().Utf8(), "a/b.tif");
  EXPECT_EQ(c.GetFileName(6, host::FileName("def")).GetString().Utf8(), "def");
  EXPECT_EQ(c.GetContainer(8).GetId(), 88);
  // A missing or other-typed container gives an empty container from GetContainer but null from
  // GetContainerInstance, and an entry that is not a link gives no link.
  EXPECT_EQ(c.GetContainer(1).GetCount(), 0);
  EXPECT_EQ(c.GetContainerInstance(1), nullptr);
  EXPECT_EQ(c.GetContainerInstance(99), nullptr);
  EXPECT_EQ(c.GetLink(1), nullptr);
  EXPECT_EQ(c.GetData(1)->GetCustom(), nullptr);
}

// What a value holds, whatever its kind, as one text.
std::string Describe(const Value& v) {
  // Calls every getter on the one value, so each case shows what it holds and that the other
  // getters give their zero or empty results.
  const Vector vec = v.GetVector();
  return std::to_string(static_cast<Int32>(v.GetType())) + " " + std::to_string(v.GetInt32()) + " " +
         std::to_string(v.GetFloat()) + " " + std::to_string(vec.x) + "," + std::to_string(vec.y) + "," +
         std::to_string(vec.z) + " '" + v.GetString().Utf8() + "' '" + v.GetFileName().GetString().Utf8() + "'";
}

TEST_F(HostContainer, BareValuesReportTheHostsTypeNumbersAndCopyIndependently) {
  struct Case {
    Value value;
    Int32 type;  // the host's number for the kind
    const char* described;
  };
  // The numbers are the host's type numbers as given; an empty string is still a string value, and
  // a file name joined with a string puts '/' between them.
  const Case cases[] = {
      {Value(), 0, "0 0 0.000000 0.000000,0.000000,0.000000 '' ''"},
      {Value(Int32{-3}), 15, "15 -3 0.000000 0.000000,0.000000,0.000000 '' ''"},
      {Value(2.5), 19, "19 0 2.500000 0.000000,0.000000,0.000000 '' ''"},
      {Value(Vector{1, -2, 0.5}), 23, "23 0 0.000000 1.000000,-2.000000,0.500000 '' ''"},
      {Value(String("")), 130, "130 0 0.000000 0.000000,0.000000,0.000000 '' ''"},
      {Value(String("Spot")), 130, "130 0 0.000000 0.000000,0.000000,0.000000 'Spot' ''"},
      {Value(host::FileName("tex") + String("ies/a.ies")), 131,
       "131 0 0.000000 0.000000,0.000000,0.000000 '' 'tex/ies/a.ies'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.described);
    EXPECT_EQ(static_cast<Int32>(c.value.GetType()), c.type);
    EXPECT_EQ(Describe(c.value), c.described);
    Value copy(c.value);
    // Starting from a container value checks that assignment drops the old kind's contents, so
    // GetContainer answers null afterwards.
    Value assigned(Container(5));  // assigned over a value of another kind
    assigned = c.value;
    EXPECT_EQ(Describe(copy), c.described);
    EXPECT_EQ(Describe(assigned), c.described);
    EXPECT_EQ(assigned.GetContainer(), nullptr);
    // Changing the copies afterwards must leave the case's own value as it was.
    copy = Value(String("changed"));
    assigned = Value();
    EXPECT_EQ(Describe(c.value), c.described);
  }
}

// Custom data whose Clone makes a new Marker with the same value, so a copy can be told apart from
// the original by its pointer and changed on its own.
class Marker : public host::CustomData {
 public:
  explicit Marker(int v) : value(v) {}
  Int32 GetType() const override { return 4711; }
  std::unique_ptr<host::CustomData> Clone() const override { return std::make_unique<Marker>(value); }
  int value;
};

TEST_F(HostContainer, CopiesAreDeep) {
  Container inner(2);
  inner.SetString(1, "inner");
  Container original(1);
  original.SetContainer(10, inner);
  original.SetData(11, Value(Marker(5)));

  // Changes to the copy's nested container and custom data must not reach the original; the custom
  // pointers differ, while the type survives the clone.
  Container copy(original);
  ASSERT_NE(copy.GetContainerInstance(10), nullptr);
  copy.GetContainerInstance(10)->SetString(1, "changed");
  static_cast<Marker*>(copy.GetDataPointer(11)->GetCustom())->value = 6;
  EXPECT_EQ(original.GetContainerInstance(10)->GetString(1).Utf8(), "inner");
  EXPECT_EQ(static_cast<const Marker*>(original.GetData(11)->GetCustom())->value, 5);
  EXPECT_NE(copy.GetData(11)->GetCustom(), original.GetData(11)->GetCustom());
  EXPECT_EQ(copy.GetData(11)->GetCustom()->GetType(), 4711);

  Container assigned;
  assigned = original;
  assigned.GetContainerInstance(10)->SetString(1, "again");
  EXPECT_EQ(original.GetContainerInstance(10)->GetString(1).Utf8(), "inner");
  // Assignment takes over the source's id as well as its entries.
  EXPECT_EQ(assigned.GetId(), 1);

  // Writing through the instance pointer changes the container that holds it.
  original.GetContainerInstance(10)->SetInt32(2, 3);
  EXPECT_EQ(original.GetContainer(10).GetInt32(2), 3);

  // A Value that holds a container copies it deeply on assignment too.
  Value v(inner);
  Value w;
  w = v;
  w.GetContainer()->SetString(1, "w");
  EXPECT_EQ(v.GetContainer()->GetString(1).Utf8(), "inner");
}

TEST_F(HostContainer, AssigningFromItsOwnPartsIsSafe) {
  Container c(1);
  Container inner(2);
  inner.SetString(1, "kept");
  c.SetContainer(5, inner);
  // The result takes the inner container's id and entries, although that container lives inside
  // the target being overwritten.
  c = *c.GetContainerInstance(5);  // the source lives inside the target
  EXPECT_EQ(c.GetId(), 2);
  EXPECT_EQ(c.GetString(1).Utf8(), "kept");

  c.SetContainer(6, inner);
  // SetData with a value from the same container, under the same id and under a new one, keeps the
  // nested text.
  c.SetData(6, *c.GetData(6));
  EXPECT_EQ(c.GetContainer(6).GetString(1).Utf8(), "kept");
  c.SetData(7, *c.GetData(6));
  EXPECT_EQ(c.GetContainer(7).GetString(1).Utf8(), "kept");
}

TEST_F(HostContainer, LinksFadeWhenTheNodeGoes) {
  host::Object* obj = host::Object::Alloc(host::Onull);
  ASSERT_NE(obj, nullptr);
  Container c;
  // Links to obj and to null are set and then copied, so both containers refer to the same node.
  c.SetLink(1, obj);
  c.SetLink(2, nullptr);
  const Container copy(c);
  EXPECT_EQ(c.GetLink(1), obj);
  EXPECT_EQ(copy.GetLink(1), obj);
  EXPECT_EQ(c.GetData(1)->GetType(), DA::LINK);
  EXPECT_EQ(c.GetLink(2), nullptr);
  // Once the node is freed, the links in the original and in the copy answer null.
  host::Object::Free(obj);
  EXPECT_EQ(c.GetLink(1), nullptr);
  EXPECT_EQ(copy.GetLink(1), nullptr);
  // A default Link points at nothing.
  EXPECT_EQ(host::Link().Get(), nullptr);
}

// Containers of more entries than a lookup compares in one step, changed in every way, against a
// plain list of (id, text) that is changed alike: after each change every id finds the first entry
// of the list with that id (or none), the order is the list's, and every value handed out earlier
// still holds its own text.
struct ContainerChange {
  // Each change is applied to the container and to the model alike; kInsAfter inserts behind the
  // entry at position after, and kCopy uses no id.
  enum Kind { kIns, kInsAfter, kSet, kRemove, kCopy } kind;
  Int32 id = 0;
  Int32 after = -1;  // kInsAfter: the position of the entry to follow (-1: none given)
};

// count changes of one kind on consecutive ids from first; for example Appended(0, 100, kSet) sets
// the ids 0 to 99.
std::vector<ContainerChange> Appended(Int32 first, Int32 count, ContainerChange::Kind kind = ContainerChange::kIns) {
  std::vector<ContainerChange> changes;
  for (Int32 id = first; id < first + count; ++id) changes.push_back({kind, id});
  return changes;
}

// Concatenates the parts, in order, into one list of changes.
std::vector<ContainerChange> Joined(std::initializer_list<std::vector<ContainerChange>> parts) {
  std::vector<ContainerChange> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(HostContainer, LookupsFindTheFirstEntryOfAnIdAfterEveryKindOfChange) {
  using C = ContainerChange;
  struct Case {
    const char* name;
    std::vector<ContainerChange> changes;
  };
  const Case cases[] = {
      {"new ids set one by one go to the end, and setting them again replaces them in place",
       Joined({Appended(0, 100, C::kSet), Appended(0, 100, C::kSet), Appended(50, 70, C::kSet)})},
      {"an id repeated far apart answers with its first entry until that one is removed",
       Joined({Appended(0, 40), {{C::kIns, 7}, {C::kIns, 70}}, Appended(40, 40), {{C::kIns, 7}},
               {{C::kRemove, 7}, {C::kRemove, 7}, {C::kRemove, 7}, {C::kSet, 7}}})},
      {"entries put in after others in the first, middle and last places move the later ones along",
       Joined({Appended(0, 70), {{C::kInsAfter, 100, 0}, {C::kInsAfter, 101, 35}, {C::kInsAfter, 102, 71}},
               {{C::kInsAfter, 5, 2}, {C::kInsAfter, 103, -1}, {C::kSet, 5}, {C::kSet, 69}}})},
      {"removals in front of, inside and behind later entries leave every other id found",
       Joined({Appended(0, 90), {{C::kRemove, 0}, {C::kRemove, 31}, {C::kRemove, 32}, {C::kRemove, 89}},
               {{C::kRemove, 1000}, {C::kInsAfter, 31, 30}, {C::kSet, 32}, {C::kRemove, 64}}})},
      {"a copy finds what its original found and changes on its own",
       Joined({Appended(0, 50), {{C::kIns, 3}, {C::kCopy}, {C::kRemove, 3}, {C::kInsAfter, 200, 10}},
               Appended(50, 30, C::kSet)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held through a pointer so that kCopy can replace it with its copy and let the original be
    // destroyed.
    auto container = std::make_unique<Container>();
    std::vector<std::pair<Int32, std::string>> model;  // id and text of each entry, in order
    // Values the container handed out, each with the text it must still show; pointers into a
    // removed entry or into a destroyed container are dropped.
    std::vector<std::pair<const Value*, std::string>> handedOut;
    Int32 largestId = 0;
    int step = 0;
    for (const ContainerChange& change : c.changes) {
      // Each change writes its own text, so a lookup that finds a stale or wrong entry shows a
      // different text.
      const std::string text = "change " + std::to_string(++step);
      // The model's first entry with the id, found before the change; kSet and kRemove decide by
      // it.
      const auto first = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == change.id; });
      switch (change.kind) {
        case C::kIns:
          handedOut.emplace_back(container->InsData(change.id, Value(text)), text);
          model.emplace_back(change.id, text);
          break;
        case C::kInsAfter: {
          // The entry to follow is looked up by position in the container before the insert; -1
          // passes null, which appends.
          const Value* after = change.after >= 0 ? container->GetIndexData(change.after) : nullptr;
          handedOut.emplace_back(container->InsDataAfter(change.id, Value(text), after), text);
          // The model inserts behind that position, or appends when no position or one past the
          // end is given; for example after 71 in a list of 72 entries goes to the end.
          const auto at = change.after >= 0 && change.after < static_cast<Int32>(model.size())
                              ? model.begin() + change.after + 1
                              : model.end();
          model.insert(at, {change.id, text});
          break;
        }
        case C::kSet:
          // SetString replaces the first entry with the id in place, so any handed-out pointer to
          // that entry now shows the new text; an absent id is appended.
          container->SetString(change.id, text);
          if (first != model.end()) {
            for (auto& [value, held] : handedOut) {
              if (value == container->GetData(change.id)) held = text;
            }
            first->second = text;
          } else {
            model.emplace_back(change.id, text);
          }
          break;
        case C::kRemove: {
          // The pointer of the first entry is taken before the removal so the handed-out list can
          // forget it; RemoveData must succeed exactly when the model has the id.
          const Value* removed = container->GetData(change.id);
          EXPECT_EQ(container->RemoveData(change.id), first != model.end());
          if (first != model.end()) model.erase(first);
          std::erase_if(handedOut, [&](const auto& h) { return h.first == removed; });
          break;
        }
        case C::kCopy:
          // Pointers into the destroyed original are no longer valid, so none are checked after a
          // copy.
          container = std::make_unique<Container>(*container);  // the original goes, the copy goes on
          handedOut.clear();
          break;
      }
      // Ids from -1 to one past the largest seen are looked up below, which covers absent ids on
      // both sides.
      largestId = std::max(largestId, change.id);
      // After every change the container must match the model: the same count, the same id at each
      // position, the model's first text for every id, and every kept pointer still showing its
      // text.
      ASSERT_EQ(container->GetCount(), static_cast<Int32>(model.size())) << text;
      for (Int32 i = 0; i < container->GetCount(); ++i) {
        ASSERT_EQ(container->GetIndexId(i), model[static_cast<size_t>(i)].first) << text << ", position " << i;
      }
      for (Int32 id = -1; id <= largestId + 1; ++id) {
        const auto expected = std::find_if(model.begin(), model.end(), [&](const auto& e) { return e.first == id; });
        const Value* found = container->GetData(id);
        ASSERT_EQ(found != nullptr, expected != model.end()) << text << ", id " << id;
        if (found != nullptr) {
          ASSERT_EQ(found->GetString().Utf8(), expected->second) << text << ", id " << id;
        }
      }
      for (const auto& [value, held] : handedOut) ASSERT_EQ(value->GetString().Utf8(), held) << text;
    }
  }
}

// Reuses the reset of HostContainer and adds a folder per test and process for the preferences
// file.
class HostPreferences : public HostContainer {
 protected:
  void SetUp() override {
    HostContainer::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("host_prefs_") + info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(dir_, ec);
  }
  host::FileName Prefs() const { return host::FileName(String((dir_ / "prefs.json").string())); }
  // Writes the text byte for byte, so damaged files can be planted as they are.
  void WritePrefs(const std::string& text) const {
    std::ofstream out(dir_ / "prefs.json", std::ios::binary);
    out << text;
  }
  fs::path dir_;
};

TEST_F(HostPreferences, EveryPersistentTypeRoundTripsWithOrderAndDuplicates) {
  host::Object* obj = host::Object::Alloc(host::Onull);
  ASSERT_NE(obj, nullptr);
  Container nested(300);
  // UTF-8 text nested two containers deep checks that strings and inner ids survive.
  nested.SetString(1, "deep \xC3\xA9");
  Container sub(200);
  sub.SetContainer(3, nested);
  sub.InsData(4, Value(Int32{-1}));

  Container presets(1027288);
  presets.InsData(10, Value(Int32{7}));
  presets.InsData(11, Value(Int64{-5000000000LL}));
  presets.InsData(12, Value(0.1));
  presets.InsData(13, Value(Vector{1.5, -2.25, 1e300}));
  presets.InsData(14, Value(String("Haus \"A\" \\ \xE2\x82\xAC")));
  presets.InsData(15, Value(host::FileName("C:\\tex\\wood.jpg")));
  presets.InsData(16, Value(sub));
  presets.InsData(10, Value(Int32{8}));  // a duplicate id keeps its place
  presets.InsData(17, Value(host::Link(obj)));
  presets.InsData(18, Value(Marker(1)));
  presets.InsData(19, Value(true));
  presets.InsData(20, Value());
  presets.InsData(21, Value(std::nan("")));
  presets.InsData(22, Value(-HUGE_VAL));
  // Two plug-in containers under different ids show that each one is saved and loaded apart.
  ASSERT_TRUE(host::SetWorldPluginData(1027288, presets));
  Container other(5);
  other.SetString(1, "second plug-in");
  ASSERT_TRUE(host::SetWorldPluginData(1027287, other));

  ASSERT_TRUE(host::SavePreferences(Prefs()));
  // A finished save leaves no temporary file beside the target.
  EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
  // Reset drops the world data and the node is freed, so the load must rebuild everything from the
  // file alone.
  host::test::Reset();
  host::Object::Free(obj);
  ASSERT_EQ(host::GetWorldPluginData(1027288), nullptr);
  ASSERT_TRUE(host::LoadPreferences(Prefs()));

  const Container* loaded = host::GetWorldPluginData(1027288);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetId(), 1027288);
  // Links and custom data do not outlive the run.
  EXPECT_EQ(Ids(*loaded), (std::vector<Int32>{10, 11, 12, 13, 14, 15, 16, 10, 19, 20, 21, 22}));
  // The duplicate id 10 keeps its place: position 0 holds 7 and position 7 holds 8.
  EXPECT_EQ(loaded->GetIndexData(0)->GetInt32(), 7);
  EXPECT_EQ(loaded->GetIndexData(7)->GetInt32(), 8);
  EXPECT_EQ(loaded->GetData(11)->GetType(), DA::INT64);
  EXPECT_EQ(loaded->GetInt64(11), -5000000000LL);
  EXPECT_EQ(loaded->GetFloat(12), 0.1);
  EXPECT_EQ(loaded->GetVector(13), (Vector{1.5, -2.25, 1e300}));
  EXPECT_EQ(loaded->GetString(14).Utf8(), "Haus \"A\" \\ \xE2\x82\xAC");
  EXPECT_EQ(loaded->GetData(15)->GetType(), DA::FILENAME);
  EXPECT_EQ(loaded->GetFileName(15).GetString().Utf8(), "C:\\tex\\wood.jpg");
  const Container* loadedSub = loaded->GetContainerInstance(16);
  ASSERT_NE(loadedSub, nullptr);
  EXPECT_EQ(loadedSub->GetId(), 200);
  EXPECT_EQ(Ids(*loadedSub), (std::vector<Int32>{3, 4}));
  EXPECT_EQ(loadedSub->GetContainer(3).GetId(), 300);
  EXPECT_EQ(loadedSub->GetContainer(3).GetString(1).Utf8(), "deep \xC3\xA9");
  EXPECT_EQ(loadedSub->GetInt32(4), -1);
  // The bool comes back as an int32 that reads as true.
  EXPECT_EQ(loaded->GetData(19)->GetType(), DA::INT32);
  EXPECT_TRUE(loaded->GetBool(19));
  EXPECT_EQ(loaded->GetData(20)->GetType(), DA::NIL);
  // NaN and negative infinity survive the round trip.
  EXPECT_TRUE(std::isnan(loaded->GetFloat(21)));
  EXPECT_EQ(loaded->GetFloat(22), -HUGE_VAL);
  ASSERT_NE(host::GetWorldPluginData(1027287), nullptr);
  EXPECT_EQ(host::GetWorldPluginData(1027287)->GetString(1).Utf8(), "second plug-in");
}

TEST_F(HostPreferences, AMissingFileGivesEmptyPreferences) {
  // Data set before the load is gone after it, so loading replaces world data rather than merging
  // into it.
  host::SetWorldPluginData(1027288, Container(1));
  EXPECT_TRUE(host::LoadPreferences(Prefs()));
  EXPECT_EQ(host::GetWorldPluginData(1027288), nullptr);
}

TEST_F(HostPreferences, ADamagedFileIsReportedAndIgnored) {
  // 200 nested container entries inside one plug-in, built by repeating the opening and closing
  // text, which the load must refuse as nesting too deep.
  std::string deep = R"({"version":1,"plugins":[{"id":1,"container":)";
  for (int i = 0; i < 200; ++i) deep += R"({"id":0,"entries":[{"id":1,"type":"container","value":)";
  deep += R"({"id":0,"entries":[]})";
  for (int i = 0; i < 200; ++i) deep += "}]}";
  deep += "}]}";
  // head and tail wrap one entry in an otherwise valid plug-in container, so each case that uses
  // them is damaged only in that entry.
  const std::string head = R"({"version":1,"plugins":[{"id":1027288,"container":{"id":1,"entries":[)";
  const std::string tail = "]}}]}";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"cut short", R"({"version":1,"plugins":[{"id":1)"},
      {"not an object", "[]"},
      {"no plug-in list", R"({"version":1})"},
      {"unknown version", R"({"version":99,"plugins":[]})"},
      {"plug-in id is text", R"({"version":1,"plugins":[{"id":"x","container":{"id":1,"entries":[]}}]})"},
      {"entries not a list", R"({"version":1,"plugins":[{"id":1,"container":{"id":1,"entries":5}}]})"},
      {"unknown type", head + R"({"id":1,"type":"pointer","value":1})" + tail},
      {"int32 out of range", head + R"({"id":1,"type":"int32","value":4294967296})" + tail},
      {"int32 given as real", head + R"({"id":1,"type":"int32","value":1.5})" + tail},
      {"int64 too large", head + R"({"id":1,"type":"int64","value":18446744073709551615})" + tail},
      {"string given as number", head + R"({"id":1,"type":"string","value":3})" + tail},
      {"short vector", head + R"({"id":1,"type":"vector","value":[1,2]})" + tail},
      {"value missing", head + R"({"id":1,"type":"float"})" + tail},
      {"entry not an object", head + "7" + tail},
      {"nesting too deep", deep},
      {"broken UTF-8", head + "{\"id\":1,\"type\":\"string\",\"value\":\"\xC3\"}" + tail},
      {"binary junk", std::string("\x00\xFF\x10{", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::Reset();
    // The failed load must clear data set before it, and stderr must contain "damaged".
    host::SetWorldPluginData(1027288, Container(1));
    WritePrefs(c.text);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(host::LoadPreferences(Prefs()));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
    EXPECT_EQ(host::GetWorldPluginData(1027288), nullptr);
  }
}

TEST_F(HostPreferences, SavingReplacesTheOldFileWholly) {
  Container first(1);
  // A 5000-character first save and then a much shorter second one: the load must see only the
  // second's entry, so no tail of the first file is left.
  first.SetString(1, std::string(5000, 'x'));
  host::SetWorldPluginData(1027288, first);
  ASSERT_TRUE(host::SavePreferences(Prefs()));
  host::test::Reset();
  Container second(1);
  second.SetInt32(2, 3);
  host::SetWorldPluginData(1027288, second);
  ASSERT_TRUE(host::SavePreferences(Prefs()));

  ASSERT_TRUE(host::LoadPreferences(Prefs()));
  const Container* loaded = host::GetWorldPluginData(1027288);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Ids(*loaded), (std::vector<Int32>{2}));
  std::vector<std::string> left;
  // Only prefs.json remains in the folder, with no temporary file beside it.
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"prefs.json"}));

  ::testing::internal::CaptureStderr();
  // Saving into a folder that does not exist fails, and its stderr output is discarded; an empty
  // file name fails as well.
  EXPECT_FALSE(host::SavePreferences(host::FileName(String((dir_ / "missing" / "prefs.json").string()))));
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(host::SavePreferences(host::FileName()));
}

}  // namespace
