// The plug-in's own "res" folder, read through the host's resource loader: every text the code looks
// up is there, and the tag descriptions hold their parameters with the types the code stores.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "kelvo_symbols.h"

namespace {

class PluginResources : public ::testing::Test {
 protected:
  void TearDown() override { host::test::Reset(); }
  void SetUp() override {
    host::test::Reset();
    // Each test reloads the resources from the source tree's res folder after clearing the host
    // state.
    ASSERT_TRUE(host::InitResources(host::FileName(KELVO_SOURCE_DIR "/res")));
  }
};

TEST_F(PluginResources, EveryStringIdHasAText) {
  // The ranges that the result codes and the other lookups rely on, without gaps.
  const std::vector<std::pair<host::Int32, host::Int32>> ranges = {
      {0, 9},         {10002, 10043}, {10059, 10059}, {10800, 10812}, {10900, 10910}, {11202, 11213},
      {13000, 13008}, {14000, 14001}, {14900, 14904}, {15000, 15003}, {16001, 16004}, {17002, 17002},
      {18000, 18001}, {19000, 19001}, {20101, 20106}, {21000, 21003}, {42000, 42000},
  };
  for (const auto& [first, last] : ranges) {
    for (host::Int32 id = first; id <= last; ++id) {
      EXPECT_FALSE(host::GetResString(id).IsEmpty()) << id;
      EXPECT_EQ(host::GetResSymbol(id).Left(4), host::String("IDS_")) << id;
    }
  }
  // Every symbol of the code's header names its string in the table.
#define KELVO_ROW(symbol, id)                                      \
  EXPECT_FALSE(host::GetResString(symbol).IsEmpty()) << #symbol; \
  EXPECT_EQ(host::GetResSymbol(symbol), host::String(#symbol)) << id;
  // The header's list macro expands KELVO_ROW once per symbol and id. The stringized symbol must
  // match the name the table gives for that string.
  KELVO_STRING_SYMBOLS(KELVO_ROW)
#undef KELVO_ROW
}

TEST_F(PluginResources, TheTagDescriptionsHoldTheirParameters) {
  struct Desc {
    const char* name;
    host::Int32 id;
  };
  for (const Desc& d :
       {Desc{"tkelvotag", TKELVOTAG}, Desc{"tsorttag", TSORTTAG}, Desc{"tupdatetag", 0}, Desc{"tnewnulltag", 0}}) {
    host::Description description;
    ASSERT_TRUE(description.LoadDescription(host::String(d.name))) << d.name;
    if (d.id != 0) {
      EXPECT_EQ(description.GetLoadedId(), d.id) << d.name;
    }
  }

  host::Description sort;
  // Loading by id must find the same tag that loading by name found above.
  ASSERT_TRUE(sort.LoadDescription(TSORTTAG));
  ASSERT_NE(sort.Find(SORTTAG_KEEPCHILDREN), nullptr);
  EXPECT_EQ(sort.Find(SORTTAG_KEEPCHILDREN)->settings.GetInt32(host::DESC_TYPE), host::DTYPE_BOOL);

  // The settings tag: every stored option with the type it is stored as.
  host::Description kelvo;
  ASSERT_TRUE(kelvo.LoadDescription(TKELVOTAG));
  // The map holds each parameter id with its expected type; an id placed in two lists keeps the
  // type of the last one.
  std::map<host::Int32, host::Int32> types;
  for (host::Int32 id :
       {KELVOTAG_VERSIONTEXT, KELVOTAG_FILEFOLDER, KELVOTAG_FILENAME, KELVOTAG_HEADERTEXT, KELVOTAG_NAMESEPARATOR})
    types[id] = host::DTYPE_STRING;
  for (host::Int32 id : {KELVOTAG_GROUPBYSTORY, KELVOTAG_GROUPBYCLASS, KELVOTAG_GROUPBYLAYER, KELVOTAG_GROUPBYMATERIAL,
                         KELVOTAG_INSTANCES, KELVOTAG_GROUPBYELEMENT, KELVOTAG_SPACEAROUNDSEPARATOR,
                         KELVOTAG_ASSIGNMATERIALS, KELVOTAG_COLOURTEXTURES, KELVOTAG_LIGHTS, KELVOTAG_CAMERAS,
                         KELVOTAG_USECOMMAND217, KELVOTAG_PHONGTAG, KELVOTAG_UVWS, KELVOTAG_USEUNITS,
                         KELVOTAG_USECOMMAND227, KELVOTAG_COMMAND227OPT2078, KELVOTAG_COMMAND227OPT2079,
                         KELVOTAG_COMMAND227OPT2077, KELVOTAG_USECOMMAND222, KELVOTAG_COMMAND222OPT2121,
                         KELVOTAG_COMMAND222OPT2143, KELVOTAG_UNDO, KELVOTAG_SORT, KELVOTAG_SORTONLYNEW,
                         KELVOTAG_MOVETOORIGIN, KELVOTAG_CLEANAFTERUPDATE}) {
    types[id] = host::DTYPE_BOOL;
  }
  for (host::Int32 id : {KELVOTAG_MATERIALPLACEMENT, KELVOTAG_TEXTUREPROJECTION, KELVOTAG_UNITINDEX})
    types[id] = host::DTYPE_INT32;
  for (host::Int32 id :
       {KELVOTAG_PHONGANGLE, KELVOTAG_TEXTURESCALE, KELVOTAG_SCALE, KELVOTAG_UNITAMOUNT, KELVOTAG_COMMAND227TOLERANCE,
        KELVOTAG_COMMAND222ANGLE, KELVOTAG_ORIGINX, KELVOTAG_ORIGINY, KELVOTAG_ORIGINZ})
    types[id] = host::DTYPE_REAL;
  types[KELVOTAG_TEXTUREFOLDER] = host::DTYPE_FILENAME;
  for (const auto& [id, type] : types) {
    const host::DescParameter* p = kelvo.Find(id);
    ASSERT_NE(p, nullptr) << id;
    EXPECT_EQ(p->settings.GetInt32(host::DESC_TYPE), type) << id;
    EXPECT_FALSE(p->settings.GetString(host::DESC_NAME).IsEmpty()) << id;
    // Every stored parameter must sit under a parameter that exists and is a group.
    const host::DescParameter* group = kelvo.Find(p->group);
    ASSERT_NE(group, nullptr) << id;
    EXPECT_EQ(group->settings.GetInt32(host::DESC_TYPE), host::DTYPE_GROUP) << id;
  }

  struct Cycle {
    host::Int32 id, first, count;
  };
  // Each drop-down must have exactly count entries with consecutive ids from first; for example,
  // texture projection has 9 entries, SPHERICAL to SPHERICAL + 8.
  for (const Cycle& c : {Cycle{KELVOTAG_MATERIALPLACEMENT, KELVOTAG_MATERIALPLACEMENT_GROUPS, 2},
                         Cycle{KELVOTAG_TEXTUREPROJECTION, KELVOTAG_TEXTUREPROJECTION_SPHERICAL, 9},
                         Cycle{KELVOTAG_UNITINDEX, KELVOTAG_UNITINDEX_KM, 10}}) {
    const host::Container* entries = kelvo.Find(c.id)->settings.GetContainerInstance(host::DESC_CYCLE);
    ASSERT_NE(entries, nullptr) << c.id;
    ASSERT_EQ(entries->GetCount(), c.count) << c.id;
    for (host::Int32 i = 0; i < c.count; ++i) {
      EXPECT_EQ(entries->GetIndexId(i), c.first + i) << c.id;
      EXPECT_FALSE(entries->GetIndexData(i)->GetString().IsEmpty()) << c.id;
    }
  }
  // The unit drop-down names the units as the unit strings do.
  const host::Container* units = kelvo.Find(KELVOTAG_UNITINDEX)->settings.GetContainerInstance(host::DESC_CYCLE);
  // Unit entry KM + i must show the same text as string id i, so string ids 0 to 9 name the ten
  // units.
  for (host::Int32 i = 0; i < 10; ++i)
    EXPECT_EQ(units->GetString(KELVOTAG_UNITINDEX_KM + i), host::GetResString(i)) << i;
}

}  // namespace
