/*
 * Tests for cLightData, which turns a block of named, typed parameters into a new light object.
 * Block makes the block from LightParams records, Build processes it and writes console lines for
 * each problem it meets, and TakeLightObject hands the light to the caller, who must free it. The
 * block points into records_, so each block stays valid only until the next call to Block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/host.h"
#include "host/light.h"
#include "host/testing.h"
#include "host_values.h"
#include "import_XmlMap.h"
#include "import_XmlValue.h"
#include "import_c4d_LightData.h"
#include "light_tree_fixture.h"

namespace {

using kelvo_test::Given;
using kelvo_test::SameValue;

class LightDataTest : public ::testing::Test {
 protected:
  // A parameter block of the given parameters, in that order.
  AcParamBlock Block(const std::vector<Given>& given) {
    // Clearing and refilling records_ moves its storage, so a block from an earlier call is left
    // pointing at stale records.
    records_.clear();
    for (const Given& g : given) records_.push_back(params_.Add(g));
    AcParamBlock block{};
    block.paramCount = static_cast<long>(records_.size());
    block.params = records_.data();
    return block;
  }
  bool HasLine(const std::string& line) const {
    const auto& lines = host::test::ConsoleLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // value_ keeps a pointer to map_, so map_ must stay declared first: members are built in
  // declaration order.
  cXmlMap map_{1.0};
  cXmlValue value_{&map_, 1.0, host::FileName("/textures")};
  kelvo_test::LightParams params_;
  std::vector<XmlParam> records_;
};

TEST_F(LightDataTest, MappedParametersAreSetOnANewLight) {
  const AcParamBlock block = Block({{"C4D_GEN_INTENSITY", 2.0},
                                    {"C4D_GEN_TYPE", std::string("Spot")},
                                    {"C4D_VER_MAIN", 3.0},
                                    {"C4D_DET_INNERANGLE", 90.0}});
  host::test::ClearConsole();
  // The last argument is echoed in the first console line, "Process light: 4".
  cLightData data(&value_, nullptr, &block, 4);
  data.Build();
  host::Object* light = data.TakeLightObject();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(host::test::ConsoleLines().front(), "Process light: 4");

  struct Case {
    host::Int32 id;
    host::Value expected;
  };
  // The inner angle is given as 90 degrees and read back in radians: 90 * pi / 180 =
  // 1.5707963267948966.
  const Case cases[] = {
      {host::LIGHT_BRIGHTNESS, host::Value(2.0)},
      {host::LIGHT_TYPE, host::Value(host::LIGHT_TYPE_SPOT)},
      {host::LIGHT_INNER_ANGLE, host::Value(1.5707963267948966)},
      {90015, host::Value(host::Int32{0})},  // a default of the tables
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    host::Value set;
    ASSERT_TRUE(light->GetParameter(host::DescID(c.id), set));
    EXPECT_TRUE(SameValue(set, c.expected));
  }
  // None of the four parameters given is a gradient, yet the light carries one with two knots.
  host::Value gradient;
  ASSERT_TRUE(light->GetParameter(host::DescID(100025), gradient));
  ASSERT_NE(host::GetGradient(gradient), nullptr);
  EXPECT_EQ(host::GetGradient(gradient)->GetKnotCount(), 2);
  host::Object::Free(light);
}

// The version parameters fill no channel: the light comes out as the host makes a new one.
TEST_F(LightDataTest, ABlockOfVersionsAloneGivesALightWithTheHostsDefaults) {
  const AcParamBlock block = Block({{"C4D_VER_MAIN", 2.0}, {"C4D_VER_SUB", 1.0}});
  cLightData data(&value_, nullptr, &block, 0);
  data.Build();
  host::Object* light = data.TakeLightObject();
  ASSERT_NE(light, nullptr);
  host::Object* fresh = host::Object::Alloc(host::Olight);
  ASSERT_NE(fresh, nullptr);
  // The container's ids are sorted so that the comparison ignores the order in which values were
  // stored.
  const auto ids = [](const host::Object* o) {
    std::vector<host::Int32> out;
    const host::Container values = o->GetData();
    for (host::Int32 i = 0; i < values.GetCount(); ++i) out.push_back(values.GetIndexId(i));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(ids(light), ids(fresh));
  host::Value type;
  ASSERT_TRUE(light->GetParameter(host::DescID(host::LIGHT_TYPE), type));
  // GetInt32 falls back to -1, so reading 0 shows the type was really stored.
  EXPECT_EQ(type.GetInt32(-1), 0);
  host::Object::Free(fresh);
  host::Object::Free(light);
}

TEST_F(LightDataTest, ProblemsOfSingleParametersAreReported) {
  struct Case {
    const char* title;
    Given given;
    const char* line;
    bool withoutType = false;  // the record's type is 0 (none), whatever its value
  };
  const Case cases[] = {
      {"two references where one gradient is due", {"C4D_DET_COLOR", std::string("LIGHTGRRGB,LIGHTGRRGB")},
       "Error: Wrong root shader count: DET_COLOR 2"},
      {"an unknown enumeration name", {"C4D_GEN_TYPE", std::string("Laser")}, "Error: Not found enum value: GEN_TYPE"},
      {"a name that did not parse", {"C4D_BROKEN", 1.0}, "Warning: Parameter not valid: "},
      {"a reference the tree lacks", {"C4D_DET_COLOR", std::string("NOPE")}, "Error: Cannot set shader: DET_COLOR NOPE"},
      {"a parameter without a type whose name parsed", {"C4D_GEN_INTENSITY", 2.0},
       "Warning: Parameter not valid: C4D_GEN_INTENSITY", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const AcParamBlock block = Block({c.given});
    // This must come after Block, which rebuilds records_; the block points at this record, so
    // Build sees the changed type.
    if (c.withoutType) records_.front().type = PARAM_NONE;
    host::test::ClearConsole();
    cLightData data(&value_, nullptr, &block, 0);
    data.Build();
    // Only the presence of the expected line is checked, not its position or the absence of other
    // lines.
    EXPECT_TRUE(HasLine(c.line));
    host::Object* light = data.TakeLightObject();
    host::Object::Free(light);
  }
}

TEST_F(LightDataTest, APhotometricFileNameIsKeptFromItsParameter) {
  // A later parameter of the name replaces an earlier one.
  const AcParamBlock block =
      Block({{"C4D_PHO_FILE", std::string("first.ies")}, {"C4D_PHO_FILE", std::string("lamp.ies")}});
  // Build is not called: the name is already there once the object is constructed.
  cLightData data(&value_, nullptr, &block, 0);
  EXPECT_EQ(data.PhotometricFileName().Utf8(), "lamp.ies");
  EXPECT_TRUE(data.PhotometricFilePath().IsEmpty());  // nothing to extract it from
}

}  // namespace
