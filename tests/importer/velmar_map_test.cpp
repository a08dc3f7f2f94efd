// The in-house hash map: its two key hashes, growth before the insertion that would overfill it,
// the bucket-by-bucket walk that growth reorders, exact key matching, deep copies in the same
// order, ownership of nodes and values, and a map that stays consistent when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "adversarial_scenes.h"
#include "host/host.h"
#include "host/testing.h"
#include "velmar_Map.h"
#include "velmar_Vector.h"

namespace {

using host::Int32;
using host::String;
using host::UInt32;

using IntMap = velmar_Map<Int32, Int32>;
using StringMap = velmar_Map<String, String>;

template <typename K, typename V>
std::vector<K> KeysInOrder(const velmar_Map<K, V>& map) {
  std::vector<K> keys;
  for (const auto& node : map) keys.push_back(node.key);
  return keys;
}

std::vector<std::string> Texts(const std::vector<String>& keys) {
  std::vector<std::string> texts;
  for (const String& key : keys) texts.push_back(key.Utf8());
  return texts;
}

bool IsBucketCountOfGrowth(UInt32 buckets) {
  for (UInt32 b = 4; b <= buckets; b = b * 3 / 2) {
    if (b == buckets) return true;
  }
  return buckets == 0;
}

// What every map must satisfy whatever happened to it: its count is its nodes, every node is
// found under its key where the walk met it, and the counts agree with each other.
template <typename K, typename V>
void ExpectConsistent(const velmar_Map<K, V>& map) {
  Int32 walked = 0;
  for (const auto& node : map) {
    ++walked;
    EXPECT_EQ(map.Find(node.key), &node);
    EXPECT_EQ(node.Hash(), (velmar_Map<K, V>::HashKey(node.key)));
  }
  EXPECT_EQ(walked, map.Count());
  EXPECT_EQ(map.IsEmpty(), map.Count() == 0);
  EXPECT_EQ(map.UsedBuckets() == 0, map.Count() == 0);
  EXPECT_LE(static_cast<UInt32>(map.Count()), map.BucketCount());
  EXPECT_TRUE(IsBucketCountOfGrowth(map.BucketCount())) << map.BucketCount();
}

// A value that counts how many are made and destroyed, to show that the map frees each once.
struct Tracked {
  Tracked() { ++made; }
  Tracked(const Tracked& other) : number(other.number), name(other.name) { ++made; }
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { ++destroyed; }
  Int32 number = 0;
  String name;
  static int made;
  static int destroyed;
};
int Tracked::made = 0;
int Tracked::destroyed = 0;

// A value that holds a map of its own and copies it deep, as the channel records do.
struct Channel {
  String name;
  StringMap params;
  bool CopyFrom(const Channel& other) {
    name = other.name;
    return params.CopyFrom(other.params);
  }
};
using ChannelMap = velmar_Map<String, Channel>;

class VelmarMap : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    Tracked::made = 0;
    Tracked::destroyed = 0;
  }
  void TearDown() override { host::test::Reset(); }
};

// ----------------------------------------------------------------------------- hashes

TEST_F(VelmarMap, HashesStringsOverTheirSignedEightBitBytes) {
  struct Case {
    const char* key;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 97},
      {"Aa", 65 * 31 + 97},
      {"BB", 66 * 31 + 66},  // the same as "Aa"
      {"KNOTS", 71666379},
      {"Knots", 72651467},
      {"\xC3\xA9", 0xFFFFFFFFFFFFFFE9u},     // e acute is the byte 0xE9, which adds 0xE9 - 256
      {"\xE2\x82\xAC", 63},                   // the euro sign has no 8-bit form: '?'
      {"abcdefghijklmnopqrstuvwxyz", 0x649DEFD3391A65ADu},  // wraps modulo 2^64
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(HashString(String(c.key)), c.hash);
  }
}

TEST_F(VelmarMap, HashesIntegersAsTheirUnsignedThirtyTwoBitValues) {
  struct Case {
    Int32 key;
    UInt32 hash;
  };
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {15, 15},
      {16, 16 ^ 1},
      {128, 128 ^ 8 ^ 1},
      {4096, 4097 ^ 256 ^ 32},
      {-1, 0xF1F0EF1Fu},
      {std::numeric_limits<Int32>::min(), 0x89089890u},
      {std::numeric_limits<Int32>::max(), 0x78F8778Fu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(HashInt(c.key), c.hash);
  }
}

// ----------------------------------------------------------------------------- growth and order

TEST_F(VelmarMap, GrowsByHalfJustBeforeAnInsertionThatWouldPutMoreNodesThanBuckets) {
  struct Step {
    Int32 upToCount;  // every count from the previous row's up to this one
    UInt32 buckets;
  };
  const Step steps[] = {{4, 4},   {6, 6},   {9, 9},   {13, 13},   {19, 19},   {28, 28},
                        {42, 42}, {63, 63}, {94, 94}, {141, 141}, {142, 211}};
  IntMap map;
  EXPECT_EQ(map.BucketCount(), 0u);
  Int32 key = 0;
  for (const Step& step : steps) {
    while (key < step.upToCount) {
      bool inserted = false;
      ASSERT_NE(map.FindOrInsert(key * 7, inserted), nullptr);
      EXPECT_TRUE(inserted);
      ++key;
      EXPECT_EQ(map.Count(), key);
      EXPECT_EQ(map.BucketCount(), step.buckets) << "after " << key << " insertions";
    }
  }
  ExpectConsistent(map);
}

TEST_F(VelmarMap, WalksIntKeysInTheOrderThatTailInsertionAndGrowthGiveThem) {
  // Below 16 an int key's hash is the key itself, so the buckets are key mod bucket count.
  struct Step {
    Int32 key;
    UInt32 buckets;
    std::vector<Int32> order;
  };
  const Step steps[] = {
      {3, 4, {3}},
      {12, 4, {12, 3}},
      {7, 4, {12, 3, 7}},
      {11, 4, {12, 3, 7, 11}},
      // 6 buckets: old bucket 0 (12) then 3 (3, 7, 11) relinked; 1 goes behind 7 in bucket 1.
      {1, 6, {12, 7, 1, 3, 11}},
      {9, 6, {12, 7, 1, 3, 9, 11}},
      // 9 buckets: 12 (from old bucket 0) lands before 3 (old bucket 3) in bucket 3, although 3
      // was inserted first.
      {15, 9, {9, 1, 11, 12, 3, 15, 7}},
      {-1, 9, {9, 1, -1, 11, 12, 3, 15, 7}},  // 0xF1F0EF1F mod 9 is 1
      {0, 9, {9, 0, 1, -1, 11, 12, 3, 15, 7}},
      {4, 13, {0, 1, 15, 3, 4, 7, 9, -1, 11, 12}},  // 0xF1F0EF1F mod 13 is 10
  };
  IntMap map;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    ASSERT_NE(map.Set(step.key, step.key * 10), nullptr);
    EXPECT_EQ(map.BucketCount(), step.buckets);
    EXPECT_EQ(KeysInOrder(map), step.order);
  }
  for (const auto& node : map) EXPECT_EQ(node.value, node.key * 10);
  ExpectConsistent(map);
}

TEST_F(VelmarMap, WalksStringKeysInTheOrderThatTailInsertionAndGrowthGiveThem) {
  // One-letter keys hash to their letter's code; "Aa" and "BB" both to 2112, the euro sign and
  // "?" both to 63.
  struct Step {
    const char* key;
    UInt32 buckets;
    std::vector<std::string> order;
  };
  const Step steps[] = {
      {"A", 4, {"A"}},
      {"E", 4, {"A", "E"}},
      {"Aa", 4, {"Aa", "A", "E"}},
      {"BB", 4, {"Aa", "BB", "A", "E"}},
      {"C", 6, {"Aa", "BB", "C", "E", "A"}},
      {"", 6, {"Aa", "BB", "", "C", "E", "A"}},
      // 9 buckets: E, inserted before "Aa", now follows "Aa" and "BB" in bucket 6, as old
      // bucket 0 was walked before old bucket 3.
      {"a", 9, {"", "A", "C", "Aa", "BB", "E", "a"}},
      {"\xE2\x82\xAC", 9, {"", "\xE2\x82\xAC", "A", "C", "Aa", "BB", "E", "a"}},
      {"?", 9, {"", "\xE2\x82\xAC", "?", "A", "C", "Aa", "BB", "E", "a"}},
  };
  StringMap map;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    ASSERT_NE(map.Set(String(step.key), String(step.key) + "!"), nullptr);
    EXPECT_EQ(map.BucketCount(), step.buckets);
    EXPECT_EQ(Texts(KeysInOrder(map)), step.order);
  }
  ExpectConsistent(map);
}

TEST_F(VelmarMap, KeepsNodesWhereTheyAreWhileItGrows) {
  velmar_Map<String, Tracked> map;
  bool inserted = false;
  auto* first = map.FindOrInsert("first", inserted);
  ASSERT_NE(first, nullptr);
  first->value.number = 1;
  for (Int32 i = 0; i < 100; ++i) ASSERT_NE(map.FindOrInsert(String::FromInt(i), inserted), nullptr);
  EXPECT_EQ(map.BucketCount(), 141u);
  EXPECT_EQ(map.Find("first"), first);
  EXPECT_EQ(first->value.number, 1);
}

// ----------------------------------------------------------------------------- keys

TEST_F(VelmarMap, FindsKeysThatShareAHashInTheOrderTheyWereInserted) {
  StringMap map;
  ASSERT_NE(map.Set("BB", "second"), nullptr);
  ASSERT_NE(map.Set("Aa", "first"), nullptr);
  ASSERT_NE(map.Find("Aa"), nullptr);
  ASSERT_NE(map.Find("BB"), nullptr);
  EXPECT_EQ(map.Find("Aa")->value, String("first"));
  EXPECT_EQ(map.Find("BB")->value, String("second"));
  EXPECT_EQ(Texts(KeysInOrder(map)), (std::vector<std::string>{"BB", "Aa"}));
  EXPECT_EQ(map.UsedBuckets(), 1);
  EXPECT_EQ(map.Find("Ab"), nullptr);
}

TEST_F(VelmarMap, InsertingAPresentKeyReturnsItsNodeAndLeavesTheCountAlone) {
  StringMap map;
  bool inserted = false;
  auto* node = map.FindOrInsert("Knots", inserted);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(inserted);
  EXPECT_TRUE(node->value.IsEmpty());  // a new node's value is the default
  EXPECT_EQ(map.FindOrInsert("Knots", inserted), node);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(map.Set("Knots", "12"), node);
  EXPECT_EQ(map.Set("Knots", node->value), node);  // its own value: nothing changes
  EXPECT_EQ(node->value, String("12"));
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(map.UsedBuckets(), 1);
}

TEST_F(VelmarMap, MatchesStringKeysByTheirExactCharactersOnly) {
  // Pairs of different keys: each pair makes two nodes, and neither finds the other.
  struct Case {
    const char* a;
    const char* b;
  };
  const Case cases[] = {
      {"Knots", "KNOTS"},                    // letter case counts
      {"Aa", "BB"},                          // the same hash
      {"\xE2\x82\xAC", "?"},                 // the same 8-bit form
      {"\xE2\x82\xAC", "\xE2\x82\xA4"},      // two characters without an 8-bit form
      {"7", "07"},                           // the same number
      {"", " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    StringMap map;
    auto* a = map.Set(c.a, "a");
    auto* b = map.Set(c.b, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(map.Find(c.a), a);
    EXPECT_EQ(map.Find(c.b), b);
  }
  StringMap map;
  ASSERT_NE(map.Set("Knots", "x"), nullptr);
  EXPECT_EQ(map.Find("knots"), nullptr);
}

TEST_F(VelmarMap, TakesTheEmptyStringAsAKeyWithHashZero) {
  StringMap map;
  EXPECT_EQ(map.Find(""), nullptr);
  auto* node = map.Set("", "nothing");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->Hash(), 0u);
  EXPECT_EQ(map.Find(""), node);
  EXPECT_EQ(map.Find(String()), node);
}

TEST_F(VelmarMap, TakesZeroAndNegativeIntKeys) {
  const Int32 keys[] = {0, -1, std::numeric_limits<Int32>::min(), std::numeric_limits<Int32>::max(), 1};
  IntMap map;
  for (Int32 key : keys) ASSERT_NE(map.Set(key, key / 2), nullptr);
  EXPECT_EQ(map.Count(), 5);
  for (Int32 key : keys) {
    SCOPED_TRACE(key);
    ASSERT_NE(map.Find(key), nullptr);
    EXPECT_EQ(map.Find(key)->value, key / 2);
    EXPECT_EQ(map.Find(key)->Hash(), HashInt(key));
  }
  EXPECT_EQ(map.Find(2), nullptr);
  ExpectConsistent(map);
}

// ----------------------------------------------------------------------------- clear, copy, move

TEST_F(VelmarMap, ClearLeavesANewMapThatStartsAgainAtFourBuckets) {
  IntMap map;
  for (Int32 key = 0; key < 7; ++key) ASSERT_NE(map.Set(key, key), nullptr);
  ASSERT_EQ(map.BucketCount(), 9u);
  map.Clear();
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.BucketCount(), 0u);
  EXPECT_EQ(map.UsedBuckets(), 0);
  EXPECT_TRUE(KeysInOrder(map).empty());
  EXPECT_EQ(map.Find(3), nullptr);
  map.Clear();  // again, harmlessly
  ASSERT_NE(map.Set(5, 50), nullptr);
  EXPECT_EQ(map.BucketCount(), 4u);
  EXPECT_EQ(map.Count(), 1);
  EXPECT_EQ(map.UsedBuckets(), 1);
  EXPECT_EQ(KeysInOrder(map), std::vector<Int32>{5});
}

// A map of channels whose own maps have grown, with keys that share buckets.
void FillChannels(ChannelMap& map) {
  const char* names[] = {"A", "E", "Aa", "BB", "C", "", "a"};
  for (const char* name : names) {
    bool inserted = false;
    auto* node = map.FindOrInsert(name, inserted);
    ASSERT_NE(node, nullptr);
    node->value.name = String("channel ") + name;
    ASSERT_NE(node->value.params.Set("Aa", "1"), nullptr);
    ASSERT_NE(node->value.params.Set("BB", "2"), nullptr);
  }
}

TEST_F(VelmarMap, CopiesDeepWithTheSameBucketsAndOrder) {
  ChannelMap source;
  FillChannels(source);
  ChannelMap copy;
  ASSERT_NE(copy.Set("old", Channel{}), nullptr);
  ASSERT_TRUE(copy.CopyFrom(source));
  EXPECT_EQ(copy.Count(), source.Count());
  EXPECT_EQ(copy.BucketCount(), source.BucketCount());
  EXPECT_EQ(copy.UsedBuckets(), source.UsedBuckets());
  EXPECT_EQ(Texts(KeysInOrder(copy)), Texts(KeysInOrder(source)));
  EXPECT_EQ(copy.Find("old"), nullptr);
  for (const auto& node : source) {
    SCOPED_TRACE(node.key.Utf8());
    const auto* copied = copy.Find(node.key);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &node);
    EXPECT_EQ(copied->value.name, node.value.name);
    EXPECT_EQ(Texts(KeysInOrder(copied->value.params)), Texts(KeysInOrder(node.value.params)));
  }
  ExpectConsistent(copy);

  // The copy is its own: changing it, down to the maps inside its values, leaves the source.
  copy.Find("A")->value.name = "changed";
  ASSERT_NE(copy.Find("A")->value.params.Set("Aa", "changed"), nullptr);
  ASSERT_NE(copy.Find("A")->value.params.Set("new", "3"), nullptr);
  ASSERT_NE(copy.Set("new", Channel{}), nullptr);
  EXPECT_EQ(source.Find("A")->value.name, String("channel A"));
  EXPECT_EQ(source.Find("A")->value.params.Find("Aa")->value, String("1"));
  EXPECT_EQ(source.Find("A")->value.params.Count(), 2);
  EXPECT_EQ(source.Find("new"), nullptr);
  source.Clear();
  EXPECT_EQ(copy.Find("E")->value.params.Find("BB")->value, String("2"));
}

TEST_F(VelmarMap, CopiesAnEmptyMapAndIgnoresACopyOntoItself) {
  StringMap map;
  for (const char* key : {"A", "E", "Aa", "BB", "C"}) ASSERT_NE(map.Set(key, key), nullptr);
  const std::vector<String> order = KeysInOrder(map);
  auto* node = map.Find("BB");
  auto& self = map;
  EXPECT_TRUE(map.CopyFrom(self));
  EXPECT_EQ(KeysInOrder(map), order);
  EXPECT_EQ(map.Find("BB"), node);
  EXPECT_EQ(map.BucketCount(), 6u);

  const StringMap empty;
  EXPECT_TRUE(map.CopyFrom(empty));
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.BucketCount(), 0u);
  EXPECT_EQ(map.UsedBuckets(), 0);
}

TEST_F(VelmarMap, MovingHandsTheNodesOverAndLeavesTheSourceEmpty) {
  StringMap map;
  for (const char* key : {"A", "E", "Aa", "BB", "C"}) ASSERT_NE(map.Set(key, key), nullptr);
  const std::vector<String> order = KeysInOrder(map);
  auto* node = map.Find("C");
  StringMap moved(std::move(map));
  EXPECT_EQ(map.Count(), 0);  // NOLINT(bugprone-use-after-move): a moved map is empty
  EXPECT_EQ(map.BucketCount(), 0u);
  EXPECT_EQ(map.UsedBuckets(), 0);
  EXPECT_EQ(map.Find("C"), nullptr);
  EXPECT_EQ(moved.Find("C"), node);
  EXPECT_EQ(KeysInOrder(moved), order);
  StringMap target;
  ASSERT_NE(target.Set("x", "y"), nullptr);
  target = std::move(moved);
  EXPECT_EQ(KeysInOrder(target), order);
  EXPECT_EQ(target.Find("x"), nullptr);
  ASSERT_NE(map.Set("again", "1"), nullptr);  // a moved-from map is a new one
  EXPECT_EQ(map.BucketCount(), 4u);
}

TEST_F(VelmarMap, FreesEveryValueExactlyOnce) {
  {
    velmar_Map<Int32, Tracked> map;
    bool inserted = false;
    for (Int32 key = 0; key < 10; ++key) ASSERT_NE(map.FindOrInsert(key, inserted), nullptr);
    velmar_Map<Int32, Tracked> copy;
    ASSERT_TRUE(copy.CopyFrom(map));
    ASSERT_TRUE(copy.CopyFrom(map));  // over a copy: the first copy's values go
    map.Clear();
    velmar_Map<Int32, Tracked> moved(std::move(copy));
    ASSERT_NE(copy.FindOrInsert(99, inserted), nullptr);
    moved = std::move(copy);
    EXPECT_EQ(Tracked::made - Tracked::destroyed, 1);
    // Values that own cells: the map frees the vector, which frees its cells.
    velmar_Map<String, velmar_Vector<Int32>> groups;
    auto* group = groups.FindOrInsert("1", inserted);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->value.Add(1));
    ASSERT_TRUE(group->value.Add(2));
  }
  EXPECT_EQ(Tracked::made, 31);  // 10, twice 10 copies, 1
  EXPECT_EQ(Tracked::destroyed, Tracked::made);
}

// ----------------------------------------------------------------------------- out of memory

TEST_F(VelmarMap, LeavesTheMapAsItWasWhenItsBucketsCannotGrow) {
  struct Case {
    const char* what;
    Int32 nodes;  // nodes before the insertion that needs the growth
  };
  const Case cases[] = {{"the first bucket array", 0}, {"four buckets to six", 4}, {"six to nine", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host::test::Reset();
    IntMap map;
    for (Int32 key = 0; key < c.nodes; ++key) ASSERT_NE(map.Set(key * 5, key), nullptr);
    const std::vector<Int32> order = KeysInOrder(map);
    const UInt32 buckets = map.BucketCount();
    const Int32 used = map.UsedBuckets();
    host::test::FailAllocations(0, 1);
    bool inserted = true;
    EXPECT_EQ(map.FindOrInsert(100, inserted), nullptr);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(host::test::OutOfMemoryReports(), 1);
    EXPECT_EQ(map.Count(), c.nodes);
    EXPECT_EQ(map.BucketCount(), buckets);
    EXPECT_EQ(map.UsedBuckets(), used);
    EXPECT_EQ(KeysInOrder(map), order);
    EXPECT_EQ(map.Find(100), nullptr);
    ExpectConsistent(map);
    // Memory back: the same insertion grows and succeeds.
    EXPECT_NE(map.FindOrInsert(100, inserted), nullptr);
    EXPECT_TRUE(inserted);
    EXPECT_EQ(map.Count(), c.nodes + 1);
    ExpectConsistent(map);
  }
}

TEST_F(VelmarMap, KeepsTheGrowthBeforeANodeThatCannotBeHad) {
  IntMap map;
  for (Int32 key : {3, 12, 7, 11}) ASSERT_NE(map.Set(key, key), nullptr);
  host::test::FailAllocations(1, 1);  // the bucket array comes, the node does not
  EXPECT_EQ(map.Set(1, 1), nullptr);
  EXPECT_EQ(map.BucketCount(), 6u);
  EXPECT_EQ(map.Count(), 4);
  EXPECT_EQ(KeysInOrder(map), (std::vector<Int32>{12, 7, 3, 11}));
  ExpectConsistent(map);
  // No growth is due now: the node alone fails.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(map.Set(1, 1), nullptr);
  EXPECT_EQ(map.BucketCount(), 6u);
  ASSERT_NE(map.Set(1, 1), nullptr);
  EXPECT_EQ(KeysInOrder(map), (std::vector<Int32>{12, 7, 1, 3, 11}));

  IntMap fresh;
  host::test::FailAllocations(1, 1);
  EXPECT_EQ(fresh.Set(0, 0), nullptr);
  EXPECT_EQ(fresh.BucketCount(), 4u);
  EXPECT_EQ(fresh.Count(), 0);
  EXPECT_EQ(fresh.UsedBuckets(), 0);
  EXPECT_TRUE(KeysInOrder(fresh).empty());
  EXPECT_EQ(host::test::OutOfMemoryReports(), 3);
}

TEST_F(VelmarMap, StaysConsistentWhicheverAllocationOfItsInsertionsFails) {
  // Twelve insertions take four bucket arrays (4, 6, 9, 13) and twelve nodes.
  constexpr Int32 kKeys = 12;
  constexpr host::Int64 kAllocations = 16;
  for (host::Int64 failAt = 0; failAt <= kAllocations; ++failAt) {
    SCOPED_TRACE(failAt);
    host::test::Reset();
    Tracked::made = 0;
    Tracked::destroyed = 0;
    {
      velmar_Map<Int32, Tracked> map;
      host::test::FailAllocations(failAt, 1);
      std::vector<Int32> refused;
      for (Int32 key = 0; key < kKeys; ++key) {
        bool inserted = false;
        auto* node = map.FindOrInsert(-key, inserted);
        if (node == nullptr) {
          refused.push_back(-key);
        } else {
          EXPECT_TRUE(inserted);
          node->value.number = key;
        }
      }
      const bool failed = failAt < kAllocations;
      EXPECT_EQ(refused.size(), failed ? 1u : 0u);
      EXPECT_EQ(host::test::OutOfMemoryReports(), failed ? 1 : 0);
      EXPECT_EQ(map.Count(), kKeys - static_cast<Int32>(refused.size()));
      for (Int32 key = 0; key < kKeys; ++key) {
        const bool wasRefused = !refused.empty() && refused[0] == -key;
        EXPECT_EQ(map.Find(-key) == nullptr, wasRefused) << key;
      }
      ExpectConsistent(map);
    }
    EXPECT_EQ(Tracked::destroyed, Tracked::made);
  }
}

TEST_F(VelmarMap, ACopyThatFailsPartWayHoldsWholeNodesWhoseCountsAgree) {
  ChannelMap source;
  FillChannels(source);
  const std::vector<String> order = KeysInOrder(source);
  // One bucket array, then per channel its node, its params' bucket array and two param nodes.
  const host::Int64 allocations = 1 + 4 * source.Count();
  for (host::Int64 failAt = 0; failAt <= allocations; ++failAt) {
    SCOPED_TRACE(failAt);
    host::test::Reset();
    ChannelMap copy;
    ASSERT_NE(copy.Set("old", Channel{}), nullptr);
    host::test::FailAllocations(failAt, 1);
    const bool copied = copy.CopyFrom(source);
    EXPECT_EQ(copied, failAt == allocations);
    EXPECT_EQ(copy.Find("old"), nullptr);
    ExpectConsistent(copy);
    // The nodes copied are the source's first ones in its order, each with all its params.
    const std::vector<String> got = KeysInOrder(copy);
    ASSERT_LE(got.size(), order.size());
    EXPECT_EQ(got, std::vector<String>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(got.size())));
    EXPECT_EQ(static_cast<host::Int64>(got.size()), failAt == 0 ? 0 : (failAt - 1) / 4);
    for (const auto& node : copy) {
      EXPECT_EQ(node.value.params.Count(), 2);
      ExpectConsistent(node.value.params);
    }
    EXPECT_EQ(copy.BucketCount(), failAt == 0 ? 0u : source.BucketCount());
    // With memory back, a second copy is whole.
    host::test::FailAllocations(0, 0);
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(KeysInOrder(copy), order);
    EXPECT_EQ(copy.UsedBuckets(), source.UsedBuckets());
  }
}

// ----------------------------------------------------------------------------- long chains

// The map as its buckets alone define it, written out plainly: keys appended at their chain's
// tail, growth just before the insertion that would overfill it, relinking the old buckets in
// order. Its walk is the order any map of the same insertions must walk in.
template <typename K>
class PlainChains {
 public:
  void Insert(const K& key) {
    for (const auto& chain : buckets_) {
      for (const K& k : chain) {
        if (k == key) return;
      }
    }
    if (count_ == buckets_.size()) {
      std::vector<std::vector<K>> grown(buckets_.empty() ? 4 : buckets_.size() * 3 / 2);
      for (const auto& chain : buckets_) {
        for (const K& k : chain) grown[velmar_Map<K, Int32>::HashKey(k) % grown.size()].push_back(k);
      }
      buckets_ = std::move(grown);
    }
    buckets_[velmar_Map<K, Int32>::HashKey(key) % buckets_.size()].push_back(key);
    ++count_;
  }
  std::vector<K> Order() const {
    std::vector<K> order;
    for (const auto& chain : buckets_) order.insert(order.end(), chain.begin(), chain.end());
    return order;
  }

 private:
  std::vector<std::vector<K>> buckets_;
  size_t count_ = 0;
};

// n int keys that all fall into one bucket of 63, the bucket count of a map of 42 to 63 keys.
std::vector<Int32> IntsOfOneBucket(int n) {
  std::vector<Int32> keys;
  for (Int32 k = 0; static_cast<int>(keys.size()) < n; ++k) {
    if (IntMap::HashKey(k) % 63 == 0) keys.push_back(k);
  }
  return keys;
}

// Inserts keys (each twice, the second time a lookup that finds it) into a map and a plain model,
// then checks the walk, every key's node and absent keys.
template <typename K>
void ExpectPlainOrder(const std::vector<K>& keys, const std::vector<K>& absent, bool indexed) {
  velmar_Map<K, Int32> map;
  PlainChains<K> plain;
  Int32 value = 0;
  for (const K& key : keys) {
    bool inserted = false;
    auto* node = map.FindOrInsert(key, inserted);
    ASSERT_NE(node, nullptr);
    if (inserted) node->value = value++;
    plain.Insert(key);
    bool again = true;
    ASSERT_EQ(map.FindOrInsert(key, again), node);
    EXPECT_FALSE(again);
  }
  EXPECT_EQ(map.HasKeyIndex(), indexed);
  EXPECT_EQ(KeysInOrder(map), plain.Order());
  ExpectConsistent(map);
  for (const K& key : absent) EXPECT_EQ(map.Find(key), nullptr);
  // A deep copy walks alike and finds alike, and so does a map moved over.
  velmar_Map<K, Int32> copy;
  ASSERT_TRUE(copy.CopyFrom(map));
  EXPECT_EQ(KeysInOrder(copy), plain.Order());
  ExpectConsistent(copy);
  velmar_Map<K, Int32> moved(std::move(map));
  EXPECT_EQ(KeysInOrder(moved), plain.Order());
  ExpectConsistent(moved);
  for (const K& key : absent) EXPECT_EQ(moved.Find(key), nullptr);
}

TEST_F(VelmarMap, KeysOfOneChainAreFoundAndWalkedInTheOrderOfThePlainChains) {
  // Names of one hash (each pair of bytes "AB" or "B#"), alone, mixed with ordinary ones, and
  // more of them than make a long chain only after growth.
  const auto colliding = [](int from, int n) {
    std::vector<String> keys;
    for (int i = from; i < from + n; ++i) keys.emplace_back(testscene::CollidingGroupName(i, 12));
    return keys;
  };
  std::vector<String> mixed;
  for (int i = 0; i < 300; ++i) {
    mixed.push_back(String(testscene::CollidingGroupName(i, 12)));
    mixed.push_back(String::FromInt(i));
  }
  std::vector<String> reversed = colliding(0, 700);
  std::reverse(reversed.begin(), reversed.end());
  const struct {
    const char* name;
    std::vector<String> keys;
    bool indexed;
  } cases[] = {
      {"a few of one hash (no long chain)", colliding(0, 20), false},
      {"many of one hash", colliding(0, 700), true},
      {"many of one hash, in another order", reversed, true},
      {"one hash mixed with others", mixed, true},
      {"ordinary keys", [] {
         std::vector<String> keys;
         for (int i = 0; i < 2000; ++i) keys.push_back(String("Key ") + String::FromInt(i * 7));
         return keys;
       }(), false},
  };
  const std::vector<String> absent = {String(testscene::CollidingGroupName(4000, 12)), String("B#"), String("")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPlainOrder(c.keys, absent, c.indexed);
  }
}

TEST_F(VelmarMap, IntKeysOfOneBucketAreFoundAndWalkedInTheOrderOfThePlainChains) {
  const std::vector<Int32> keys = IntsOfOneBucket(60);
  const std::vector<Int32> absent = {IntsOfOneBucket(61).back(), -1, 1};
  ExpectPlainOrder(keys, absent, true);
  // Growth beyond: the chains split, and the index follows them.
  std::vector<Int32> more = keys;
  for (Int32 k = 0; k < 500; ++k) more.push_back(k * 3);
  ExpectPlainOrder(more, std::vector<Int32>{-7, 1 << 30}, true);
}

TEST_F(VelmarMap, ClearForgetsTheIndexAndTheMapStartsAgainPlain) {
  StringMap map;
  for (int i = 0; i < 100; ++i) ASSERT_NE(map.Set(String(testscene::CollidingGroupName(i, 8)), String("v")), nullptr);
  EXPECT_TRUE(map.HasKeyIndex());
  map.Clear();
  EXPECT_FALSE(map.HasKeyIndex());
  EXPECT_EQ(map.Find(String(testscene::CollidingGroupName(3, 8))), nullptr);
  ASSERT_NE(map.Set("A", "a"), nullptr);
  EXPECT_EQ(map.Find("A")->value, String("a"));
  ExpectConsistent(map);
}

}  // namespace
