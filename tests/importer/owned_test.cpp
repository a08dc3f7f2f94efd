// Owned memory of the in-house library: the object and array handles and the vector free what
// they hold exactly once, moves leave the source empty, a failed allocation is reported and leaves
// the handle empty, and new memory is zero-filled.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <utility>

#include "host/host.h"
#include "host/testing.h"
#include "velmar_Owned.h"
#include "velmar_Vector.h"

namespace {

// A record that counts how often one is made and destroyed.
struct Tracked {
  // The copy constructor counts too, so every copy shows up in made. Because a copy constructor
  // and a destructor are declared, no move constructor is generated, and a moved record is copied
  // and counted as well.
  Tracked() { ++made; }
  explicit Tracked(int v) : value(v) { ++made; }
  Tracked(const Tracked& other) : value(other.value) { ++made; }
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { ++destroyed; }
  int value = 0;
  host::String name;
  // These counters are shared by every case and set back to zero in the fixture's SetUp, so each
  // case's expected made count starts from zero.
  static int made;
  static int destroyed;
};
int Tracked::made = 0;
int Tracked::destroyed = 0;

// Each case names itself, runs its handles inside a lambda, and gives the record count and the
// out-of-memory report count that the fixture then checks.
struct OwnershipCase {
  const char* what;
  // Runs with every handle inside it, so they are all gone when it returns.
  std::function<void()> run;
  int made;  // every record made is destroyed exactly once
  // This is how many out-of-memory reports the host's test layer should have counted once run
  // returns.
  host::Int64 outOfMemoryReports;
};
// PrintTo lets the test framework show a failing case by its description instead of raw bytes.
void PrintTo(const OwnershipCase& c, std::ostream* os) { *os << c.what; }

std::vector<OwnershipCase> OwnershipCases() {
  return {
      {"an array frees its records when it is destroyed",
       [] {
         // Allocate(3) constructs three records, and none is destroyed until the lambda's scope
         // ends, so made and destroyed both come to 3.
         velmar_OwnedArray<Tracked> a;
         ASSERT_TRUE(a.Allocate(3));
         EXPECT_EQ(a.size(), 3);
         EXPECT_EQ(Tracked::destroyed, 0);
       },
       3, 0},
      {"a moved array is empty and its records move with it",
       [] {
         velmar_OwnedArray<Tracked> a;
         ASSERT_TRUE(a.Allocate(2));
         Tracked* records = a.get();
         velmar_OwnedArray<Tracked> b(std::move(a));
         EXPECT_EQ(a, nullptr);
         EXPECT_EQ(a.size(), 0);
         EXPECT_EQ(b.get(), records);
         EXPECT_EQ(b.size(), 2);
         EXPECT_EQ(Tracked::destroyed, 0);
       },
       2, 0},
      {"move assignment frees what the target held",
       [] {
         velmar_OwnedArray<Tracked> a;
         velmar_OwnedArray<Tracked> b;
         ASSERT_TRUE(a.Allocate(2));
         ASSERT_TRUE(b.Allocate(3));
         b = std::move(a);
         // b's three records are destroyed by the move assignment itself, before the lambda ends.
         // Made is 2 + 3 = 5.
         EXPECT_EQ(Tracked::destroyed, 3);
         EXPECT_FALSE(a);
         EXPECT_EQ(b.size(), 2);
       },
       5, 0},
      {"a new allocation frees the old records first",
       [] {
         velmar_OwnedArray<Tracked> a;
         ASSERT_TRUE(a.Allocate(2));
         // Allocating again destroys the two old records before building one new one, so made is 3
         // and destroyed reaches 2 here.
         ASSERT_TRUE(a.Allocate(1));
         EXPECT_EQ(Tracked::destroyed, 2);
       },
       3, 0},
      {"a reset array is empty and resets again harmlessly",
       [] {
         velmar_OwnedArray<Tracked> a;
         ASSERT_TRUE(a.Allocate(2));
         a.Reset();
         // A second Reset on an empty array must destroy nothing more; the fixture checks
         // destroyed stays equal to the 2 made.
         a.Reset();
         EXPECT_EQ(a, nullptr);
         EXPECT_EQ(a.size(), 0);
       },
       2, 0},
      {"a failed allocation is reported and leaves the array empty",
       [] {
         velmar_OwnedArray<Tracked> a;
         ASSERT_TRUE(a.Allocate(2));
         host::test::FailAllocations(0, 1);
         // The forced failure still leaves the two old records destroyed and the array empty, with
         // one out-of-memory report.
         EXPECT_FALSE(a.Allocate(4));
         EXPECT_EQ(a, nullptr);
         EXPECT_EQ(a.size(), 0);
       },
       2, 1},
      {"a failed plain allocation is reported and leaves the array empty",
       [] {
         // An element type with no constructor takes the same failure path and reports once.
         velmar_OwnedArray<host::Int32> a;
         host::test::FailAllocations(0, 1);
         EXPECT_FALSE(a.Allocate(4));
         EXPECT_EQ(a, nullptr);
       },
       0, 1},
      {"a negative count is reported as out of memory",
       [] {
         velmar_OwnedArray<Tracked> a;
         // A negative count counts as one out-of-memory report and leaves the handle null.
         EXPECT_FALSE(a.Allocate(-1));
         EXPECT_EQ(a, nullptr);
       },
       0, 1},
      {"no records still take a block, as the host gives one",
       [] {
         velmar_OwnedArray<Tracked> a;
         // A zero count still gives a non-null block of size 0. The second Allocate(0), under a
         // forced failure, shows that even an empty request reaches the host allocator and can
         // fail.
         ASSERT_TRUE(a.Allocate(0));
         EXPECT_NE(a, nullptr);
         EXPECT_EQ(a.size(), 0);
         host::test::FailAllocations(0, 1);
         EXPECT_FALSE(a.Allocate(0));
         EXPECT_EQ(a, nullptr);
       },
       0, 1},
      {"an array of arrays frees every inner array",
       [] {
         // The inner arrays start null because new memory is zero-filled (outer[1] stays
         // unallocated). Destroying outer frees the 2 + 1 = 3 inner records.
         velmar_OwnedArray<velmar_OwnedArray<Tracked>> outer;
         ASSERT_TRUE(outer.Allocate(3));
         ASSERT_TRUE(outer[0].Allocate(2));
         ASSERT_TRUE(outer[2].Allocate(1));
         EXPECT_EQ(outer[1], nullptr);
       },
       3, 0},
      {"an object is freed when its handle is destroyed",
       [] {
         velmar_Owned<Tracked> o;
         // Make forwards its argument to Tracked(int), so the object holds 7.
         ASSERT_TRUE(o.Make(7));
         EXPECT_EQ(o->value, 7);
         EXPECT_EQ((*o).value, 7);
       },
       1, 0},
      {"a moved object is held by the new handle only",
       [] {
         velmar_Owned<Tracked> o;
         ASSERT_TRUE(o.Make(1));
         Tracked* object = o.get();
         velmar_Owned<Tracked> p(std::move(o));
         EXPECT_EQ(o, nullptr);
         EXPECT_EQ(p.get(), object);
         velmar_Owned<Tracked> q;
         ASSERT_TRUE(q.Make(2));
         q = std::move(p);  // frees q's own object
         // The one destroyed record is q's Tracked(2); the object moved in still holds 1.
         EXPECT_EQ(Tracked::destroyed, 1);
         EXPECT_FALSE(p);
         EXPECT_EQ(q->value, 1);
       },
       2, 0},
      {"a failed object is reported and leaves the handle empty",
       [] {
         velmar_Owned<Tracked> o;
         ASSERT_TRUE(o.Make(3));
         host::test::FailAllocations(0, 1);
         // The old object is destroyed before the failed Make, so destroyed is 1 with no object
         // left.
         EXPECT_FALSE(o.Make(4));
         EXPECT_EQ(o, nullptr);
         EXPECT_EQ(Tracked::destroyed, 1);
       },
       1, 1},
      {"a vector frees its cells when it is destroyed",
       [] {
         velmar_Vector<Tracked> v;
         for (int i = 0; i < 5; ++i) ASSERT_TRUE(v.Add(Tracked(i)));
         // Made stays at 10 even though capacity grew to 8, so the three spare cells construct no
         // records.
         EXPECT_EQ(v.capacity, 8);
       },
       10, 0},  // five temporaries and five cells
      {"a moved vector is empty and its cells move with it",
       [] {
         velmar_Vector<Tracked> v;
         ASSERT_TRUE(v.Add(Tracked(1)));
         ASSERT_TRUE(v.Add(Tracked(2)));
         velmar_Vector<Tracked> w(std::move(v));
         EXPECT_EQ(v.count, 0);
         EXPECT_EQ(v.capacity, 0);
         EXPECT_EQ(v.items, nullptr);
         ASSERT_EQ(w.count, 2);
         EXPECT_EQ(w[1].value, 2);
         velmar_Vector<Tracked> x;
         ASSERT_TRUE(x.Add(Tracked(3)));
         // Taking the count here leaves out the temporaries already destroyed. The only new
         // destruction is x's own cell, freed by the move. Made is 3 temporaries plus 3 cells = 6.
         const int before = Tracked::destroyed;
         x = std::move(w);  // frees x's own cell
         EXPECT_EQ(Tracked::destroyed, before + 1);
         EXPECT_EQ(x[0].value, 1);
       },
       6, 0},
      {"a vector emptied by hand is not freed again",
       [] {
         velmar_Vector<Tracked> v;
         ASSERT_TRUE(v.Add(Tracked(1)));
         // FreeAll destroys the cell and nulls items. If the destructor destroyed it again,
         // destroyed would be 3 against the 2 made.
         v.FreeAll();
         EXPECT_EQ(v.items, nullptr);
       },
       2, 0},
  };
}

// SetUp clears the host test state and the counters so each case starts from zero. TearDown clears
// again so a pending forced failure cannot reach the next test.
class OwnedMemory : public ::testing::TestWithParam<OwnershipCase> {
 protected:
  void SetUp() override {
    host::test::Reset();
    Tracked::made = 0;
    Tracked::destroyed = 0;
  }
  void TearDown() override { host::test::Reset(); }
};

TEST_P(OwnedMemory, FreesEveryRecordExactlyOnce) {
  const OwnershipCase& c = GetParam();
  // Every handle lives inside run, so once it returns, made equal to destroyed means each record
  // was destroyed exactly once.
  c.run();
  EXPECT_EQ(Tracked::made, c.made);
  EXPECT_EQ(Tracked::destroyed, c.made);
  EXPECT_EQ(host::test::OutOfMemoryReports(), c.outOfMemoryReports);
}

// The test framework accepts only letters, digits and underscores in parameter names, so the
// generator turns every other character of the description into '_'.
INSTANTIATE_TEST_SUITE_P(Handles, OwnedMemory, ::testing::ValuesIn(OwnershipCases()),
                         [](const ::testing::TestParamInfo<OwnershipCase>& param_info) {
                           std::string n = param_info.param.what;
                           for (char& ch : n) {
                             // The cast to unsigned char keeps isalnum defined for chars with the
                             // high bit set.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// ----------------------------------------------------------------------------- zero-filled

struct PlainRecord {
  // PlainRecord has no constructor, so zero fields can only come from the block itself being
  // zero-filled.
  host::Int32 number;
  double real;
  char text[16];
  void* pointer;
};

TEST(OwnedMemoryContents, NewRecordsAndObjectsStartZeroFilled) {
  host::test::Reset();
  velmar_OwnedArray<PlainRecord> plain;
  ASSERT_TRUE(plain.Allocate(4));
  for (host::Int64 i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].number, 0);
    EXPECT_EQ(plain[i].real, 0.0);
    // An empty C string here means the first byte of text is zero.
    EXPECT_STREQ(plain[i].text, "");
    EXPECT_EQ(plain[i].pointer, nullptr);
  }
  velmar_OwnedArray<Tracked> built;
  ASSERT_TRUE(built.Allocate(2));
  EXPECT_EQ(built[1].value, 0);
  // Tracked's value of 0 comes from its member initializer, and name from its default constructor.
  EXPECT_TRUE(built[1].name.IsEmpty());
  velmar_Owned<PlainRecord> object;
  ASSERT_TRUE(object.Make());
  EXPECT_EQ(object->number, 0);
  EXPECT_EQ(object->pointer, nullptr);
  // A new block after a used one starts zero-filled too.
  plain[0].number = 5;
  // Reallocating after writing 5 into the old block must give a zeroed block again.
  ASSERT_TRUE(plain.Allocate(1));
  EXPECT_EQ(plain[0].number, 0);
}

}  // namespace
