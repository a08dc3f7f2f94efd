/*
 * Tests how cXmlValue turns a parameter, as the scene reader leaves it, into a host value. Each
 * case builds an in-memory XmlParam through Shape::Make, passes a numeric kind to GetXmlValue, and
 * checks three things: the returned flag, the output value and the console lines. The kinds
 * covered are scalars, vectors taken from tables, and file names for 1 to 13; enumeration words
 * for 101 to 999; and shader lists from 1001. The fixture resets the host test state, builds the
 * map and converter with scale 0.01 and texture folder "tex", and then clears the console, so only
 * conversion messages are compared. Further tests cover GetEnumValue, the kind-range predicates
 * and parameters read back from a written scene file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host_values.h"
#include "import_XmlMap.h"
#include "import_XmlValue.h"
#include "loader_fixture.h"
#include "scene_writer.h"

namespace {

using kelvo_test::SameValue;
using Lines = std::vector<std::string>;

// Length factor shared by the map and the converter, so 250.0 read for a length kind (4) becomes
// 2.5 and a table of 100, 200, 300 for kind 11 becomes (1, 2, 3).
constexpr double kScale = 0.01;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A parameter as the reader leaves it, built in memory: its full name, its type and value, and
// for tables the cells (held by the shape itself, which outlives the conversion).
struct Shape {
  // The default name is the one quoted in kNotFound, so every failing case built with the defaults
  // expects that exact console line.
  std::string fullName = "C4D_GEN_TEST";
  // With PARAM_NONE a default Shape{} carries no usable value, which the flag_without_value case
  // relies on.
  host::Int32 type = PARAM_NONE;
  double real = 0.0;
  std::string text;
  long rows = 0;
  long cols = 0;
  std::vector<double> cells;
  bool withoutTable = false;  // rows and columns set, but no cells were read

  // The returned XmlParam points into storage for its cells, so storage must outlive it and must
  // not be reassigned while it is in use. Because p is value-initialised and each strncpy copies
  // at most size - 1 bytes, the last byte of each text field stays zero: a name that is too long
  // is cut short but still terminated.
  XmlParam Make(std::vector<XmlParamValue>& storage) const {
    XmlParam p{};
    std::strncpy(p.nameParts.fullName, fullName.c_str(), sizeof p.nameParts.fullName - 1);
    p.nameParts.valid = 1;
    p.type = type;
    p.value.real = real;
    std::strncpy(p.value.text, text.c_str(), sizeof p.value.text - 1);
    p.rows = rows;
    p.cols = cols;
    storage.assign(cells.size(), XmlParamValue{});
    for (size_t i = 0; i < cells.size(); ++i) storage[i].real = cells[i];
    // Reads as (withoutTable || storage.empty()) ? nullptr : data, so a shape with no cells, or
    // one marked withoutTable, hands over a null table while rows and cols stay as given.
    p.table = withoutTable || storage.empty() ? nullptr : storage.data();
    return p;
  }
};

Shape Real(double v, std::string name = "C4D_GEN_TEST") {
  return Shape{std::move(name), PARAM_REAL, v, {}, 0, 0, {}, false};
}
Shape Text(std::string v, std::string name = "C4D_GEN_TEST") {
  return Shape{std::move(name), PARAM_TEXT, 0.0, std::move(v), 0, 0, {}, false};
}
Shape Table(long rows, long cols, std::vector<double> cells, host::Int32 type = PARAM_REAL_TABLE) {
  return Shape{"C4D_GEN_TEST", type, 0.0, {}, rows, cols, std::move(cells), false};
}
// Keeps a row and column count but drops the cells, to check that the converter does not trust the
// counts alone.
Shape NoCells(long rows, long cols) {
  Shape s = Table(rows, cols, {});
  s.withoutTable = true;
  return s;
}

const std::string kNotFound = "Warning: Not found GetXmlValue: 'C4D_GEN_TEST'";

// kind is what GetXmlValue is asked to make; result is its expected return (1 made, 0 refused);
// value and lines are the expected output value and console.
struct ConvertCase {
  const char* name;
  host::Int32 kind;
  Shape shape;
  host::Int32 result;
  host::Value value;
  Lines lines;
};
// Lets gtest print a failing case by its name rather than by a byte dump of the struct.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class XmlValueTest : public ::testing::Test {
 protected:
  // Reset runs before the map is built and ClearConsole after, so anything the map or converter
  // prints while being constructed is not counted against a case.
  void SetUp() override {
    host::test::Reset();
    map_ = std::make_unique<cXmlMap>(kScale);
    // The converter keeps the raw map pointer; map_ is declared before converter_, so it is
    // destroyed after the converter that uses it.
    converter_ = std::make_unique<cXmlValue>(map_.get(), kScale, host::FileName("tex"));
    host::test::ClearConsole();
  }

  std::unique_ptr<cXmlMap> map_;
  std::unique_ptr<cXmlValue> converter_;
};

class XmlConvertTest : public XmlValueTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(XmlConvertTest, MakesTheValueOfTheKind) {
  const ConvertCase& c = GetParam();
  std::vector<XmlParamValue> cells;
  const XmlParam param = c.shape.Make(cells);
  host::Value out;
  EXPECT_EQ(converter_->GetXmlValue(c.kind, param, out), c.result);
  EXPECT_TRUE(SameValue(out, c.value));
  EXPECT_EQ(host::test::ConsoleLines(), c.lines);
}

// Failing cases expect the output to stay a default host value, with one exception: the empty
// shader list leaves an empty string behind.
const host::Value kNothing;
host::Value V(double x, double y, double z) { return host::Value(host::Vector{x, y, z}); }
host::Value File(const char* path) { return host::Value(host::FileName(path)); }

// The numbers are truncated toward zero and saturated at the int range. For example, -1.5 gives -1
// and 3.0e10 gives INT_MAX; infinity gives INT_MAX even for kind 1, and NaN gives 0. A flag is not
// clamped to one, so 2.9 gives 2. Kinds 3, 5 and 6 pass the number through unchanged. Kind 7 turns
// degrees into radians, so 180 gives pi. Any text, or no value at all, is refused with kNotFound.
INSTANTIATE_TEST_SUITE_P(
    Scalars, XmlConvertTest,
    ::testing::Values(
        ConvertCase{"flag_truncates", 1, Real(0.7), 1, host::Value(0), {}},
        ConvertCase{"flag_is_not_reduced_to_one", 1, Real(2.9), 1, host::Value(2), {}},
        ConvertCase{"integer_truncates_toward_zero", 2, Real(-1.5), 1, host::Value(-1), {}},
        ConvertCase{"integer_saturates_above", 2, Real(3.0e10), 1, host::Value(INT_MAX), {}},
        ConvertCase{"integer_saturates_below", 2, Real(-3.0e10), 1, host::Value(INT_MIN), {}},
        ConvertCase{"integer_of_infinity_saturates", 1, Real(kInfinity), 1, host::Value(INT_MAX), {}},
        ConvertCase{"integer_of_nan_is_zero", 2, Real(kNaN), 1, host::Value(0), {}},
        ConvertCase{"integer_just_inside_the_range", 2, Real(2147483646.9), 1, host::Value(2147483646), {}},
        ConvertCase{"number_as_read", 3, Real(1.25), 1, host::Value(1.25), {}},
        ConvertCase{"number_5_as_read", 5, Real(-7.5), 1, host::Value(-7.5), {}},
        ConvertCase{"number_6_as_read", 6, Real(0.125), 1, host::Value(0.125), {}},
        ConvertCase{"length_is_scaled", 4, Real(250.0), 1, host::Value(2.5), {}},
        ConvertCase{"angle_becomes_radians", 7, Real(180.0), 1, host::Value(3.141592653589793), {}},
        ConvertCase{"real_kind_with_text", 3, Text("1.5"), 0, kNothing, {kNotFound}},
        ConvertCase{"flag_without_value", 1, Shape{}, 0, kNothing, {kNotFound}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Kinds 8 to 12 need a real table with at least three rows whose column count is one or below;
// zero or negative columns count as one. The first three stored cells are used, not the first
// column: a 3x2 table 1..6 gives (1, 2, 3), and 4 rows with no columns gives (4, 5, 6). A 4x3
// table, a 1x3 table, two rows, negative rows, a text table, a null table, and 3 by LONG_MAX
// (whose cell count overflows) are all refused.
INSTANTIATE_TEST_SUITE_P(
    Vectors, XmlConvertTest,
    ::testing::Values(
        ConvertCase{"three_rows_one_column", 8, Table(3, 1, {1.0, 2.0, 3.0}), 1, V(1.0, 2.0, 3.0), {}},
        ConvertCase{"three_rows_no_columns", 10, Table(3, 0, {1.0, 2.0, 3.0}), 1, V(1.0, 2.0, 3.0), {}},
        ConvertCase{"negative_columns_count_as_one", 12, Table(3, -4, {0.1, 0.2, 0.3}), 1, V(0.1, 0.2, 0.3), {}},
        ConvertCase{"three_rows_two_columns_take_the_first_cells", 12, Table(3, 2, {1, 2, 3, 4, 5, 6}), 1,
                    V(1.0, 2.0, 3.0), {}},
        ConvertCase{"four_rows_no_columns", 8, Table(4, 0, {4, 5, 6, 7}), 1, V(4.0, 5.0, 6.0), {}},
        ConvertCase{"four_rows_three_columns", 8, Table(4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 0, kNothing,
                    {kNotFound}},
        ConvertCase{"angles_become_radians", 9, Table(3, 1, {180.0, 90.0, 0.0}), 1,
                    V(3.141592653589793, 1.5707963267948966, 0.0), {}},
        ConvertCase{"lengths_are_scaled", 11, Table(3, 1, {100.0, 200.0, 300.0}), 1, V(1.0, 2.0, 3.0), {}},
        ConvertCase{"one_row_three_columns", 8, Table(1, 3, {1.0, 2.0, 3.0}), 0, kNothing, {kNotFound}},
        ConvertCase{"two_rows_no_columns", 8, Table(2, 0, {1.0, 2.0}), 0, kNothing, {kNotFound}},
        ConvertCase{"empty_table", 12, Table(0, 0, {}), 0, kNothing, {kNotFound}},
        ConvertCase{"table_of_texts", 12, Table(3, 1, {1.0, 2.0, 3.0}, PARAM_TEXT_TABLE), 0, kNothing,
                    {kNotFound}},
        ConvertCase{"table_of_another_type", 12, Table(3, 1, {1.0, 2.0, 3.0}, 7), 0, kNothing, {kNotFound}},
        ConvertCase{"vector_kind_with_a_real", 12, Real(1.0), 0, kNothing, {kNotFound}},
        ConvertCase{"table_whose_cells_were_not_read", 12, NoCells(3, 1), 0, kNothing, {kNotFound}},
        ConvertCase{"negative_rows", 8, Table(-3, 0, {1.0, 2.0, 3.0}), 0, kNothing, {kNotFound}},
        ConvertCase{"cell_count_beyond_64_bits", 8, Table(3, LONG_MAX, {1.0, 2.0, 3.0}), 0, kNothing,
                    {kNotFound}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// For kind 13, a parameter whose name ends in a recognised FILE field is joined onto the texture
// folder "tex". A relative path keeps its folders, including a leading "./". An absolute path, a
// drive, a backslash root, or any ".." or "..." climb keeps only its last component, so
// "ies/../../lamp.ies" gives "tex/lamp.ies". An empty name gives the folder itself, and ".." alone
// gives "tex/texture". Any other text parameter becomes a plain string and logs a warning.
INSTANTIATE_TEST_SUITE_P(
    Files, XmlConvertTest,
    ::testing::Values(
        ConvertCase{"photometric_file_in_the_texture_folder", 13, Text("lamp.ies", "C4D_PHO_FILE"), 1,
                    File("tex/lamp.ies"), {}},
        ConvertCase{"image_file_keeps_its_sub_folder", 13, Text("maps/wood.jpg", "C4D_SHIMAGE_FILE"), 1,
                    File("tex/maps/wood.jpg"), {}},
        ConvertCase{"empty_file_name_is_the_folder", 13, Text("", "C4D_PHO_FILE"), 1, File("tex"), {}},
        ConvertCase{"absolute_path_keeps_its_last_component", 13, Text("/etc/lights/lamp.ies", "C4D_PHO_FILE"), 1,
                    File("tex/lamp.ies"), {}},
        ConvertCase{"climbing_path_keeps_its_last_component", 13, Text("../../lamp.ies", "C4D_PHO_FILE"), 1,
                    File("tex/lamp.ies"), {}},
        ConvertCase{"climbing_inside_a_path", 13, Text("ies/../../lamp.ies", "C4D_PHO_FILE"), 1,
                    File("tex/lamp.ies"), {}},
        ConvertCase{"windows_drive_keeps_its_last_component", 13, Text("C:\\Lights\\lamp.ies", "C4D_PHO_FILE"),
                    1, File("tex/lamp.ies"), {}},
        ConvertCase{"windows_climb", 13, Text("..\\lamp.ies", "C4D_SHIMAGE_FILE"), 1, File("tex/lamp.ies"), {}},
        ConvertCase{"windows_root_keeps_its_last_component", 13, Text("\\Lights\\lamp.ies", "C4D_PHO_FILE"), 1,
                    File("tex/lamp.ies"), {}},
        ConvertCase{"a_dot_component_keeps_the_path", 13, Text("./maps/wood.jpg", "C4D_SHIMAGE_FILE"), 1,
                    File("tex/./maps/wood.jpg"), {}},
        ConvertCase{"dots_alone_climb_too", 13, Text("ies/.../lamp.ies", "C4D_PHO_FILE"), 1,
                    File("tex/lamp.ies"), {}},
        ConvertCase{"a_climb_with_nothing_after_it", 13, Text("..", "C4D_PHO_FILE"), 1, File("tex/texture"), {}},
        ConvertCase{"other_text_parameter_is_a_string", 13, Text("hello", "C4D_GEN_NOTE"), 1,
                    host::Value("hello"), {"Warning: String value set: 'C4D_GEN_NOTE' 'hello'"}},
        ConvertCase{"file_kind_with_a_real", 13, Real(1.0, "C4D_PHO_FILE"), 0, kNothing,
                    {"Warning: Not found GetXmlValue: 'C4D_PHO_FILE'"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Kinds 101 to 999 copy the text as read, even when it is empty. Kind 1001 does the same for a
// shader list, but an empty list (1003) returns 0, logs kNotFound and still leaves "" in the
// output. Kinds 0, -3, 14, 100 and 1000 fall outside every range and are refused.
INSTANTIATE_TEST_SUITE_P(
    Words, XmlConvertTest,
    ::testing::Values(
        ConvertCase{"enumeration_name", 205, Text("Linear"), 1, host::Value("Linear"), {}},
        ConvertCase{"enumeration_name_may_be_empty", 101, Text(""), 1, host::Value(""), {}},
        ConvertCase{"last_enumeration_kind", 999, Text("x"), 1, host::Value("x"), {}},
        ConvertCase{"enumeration_with_a_real", 205, Real(1.0), 0, kNothing, {kNotFound}},
        ConvertCase{"enumeration_with_a_text_table", 205, Table(1, 1, {0.0}, PARAM_TEXT_TABLE), 0, kNothing,
                    {kNotFound}},
        ConvertCase{"shader_list", 1001, Text("LightGRRGB"), 1, host::Value("LightGRRGB"), {}},
        ConvertCase{"empty_shader_list_leaves_the_empty_string", 1003, Text(""), 0, host::Value(""), {kNotFound}},
        ConvertCase{"shader_list_with_a_real", 1001, Real(1.0), 0, kNothing, {kNotFound}},
        ConvertCase{"kind_0", 0, Real(1.0), 0, kNothing, {kNotFound}},
        ConvertCase{"negative_kind", -3, Real(1.0), 0, kNothing, {kNotFound}},
        ConvertCase{"kind_14", 14, Real(1.0), 0, kNothing, {kNotFound}},
        ConvertCase{"kind_100", 100, Text("x"), 0, kNothing, {kNotFound}},
        ConvertCase{"kind_1000", 1000, Text("x"), 0, kNothing, {kNotFound}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Text fields that fill their whole size without a terminator are read up to their size.
TEST_F(XmlValueTest, FullFieldsWithoutTerminatorAreReadWithinTheirSize) {
  // Value-initialising p first leaves every other field zero; only the two text fields are then
  // filled edge to edge with no terminator.
  XmlParam p{};
  std::memset(p.nameParts.fullName, 'N', sizeof p.nameParts.fullName);
  std::memset(p.value.text, 'a', sizeof p.value.text);
  p.type = PARAM_TEXT;
  host::Value out;
  EXPECT_EQ(converter_->GetXmlValue(13, p, out), 1);
  // The expected 256 'a' characters and 64 'N' characters show that each field is read only up to
  // its own size, with nothing past the end.
  EXPECT_TRUE(SameValue(out, host::Value(std::string(256, 'a'))));
  EXPECT_EQ(host::test::ConsoleLines(),
            Lines{"Warning: String value set: '" + std::string(64, 'N') + "' '" + std::string(256, 'a') + "'"});
  host::Value word;
  // Enumeration kind 201 takes the same bounded text path, so the unterminated value again yields
  // exactly 256 characters.
  EXPECT_EQ(converter_->GetXmlValue(201, p, word), 1);
  EXPECT_EQ(word.GetString().Length(), 256);
}

// Unlike GetXmlValue, the scalar path is refused for an enumeration kind (205), for kind 14 and
// for text given to a length kind. Each time it returns 0, leaves out NIL and prints nothing.
TEST_F(XmlValueTest, ScalarConversionIsSilentAndLimitedToKinds1To13) {
  std::vector<XmlParamValue> cells;
  const XmlParam text = Text("x").Make(cells);
  host::Value out;
  EXPECT_EQ(converter_->GetXmlScalarValue(205, text, out), 0);
  // Make reassigns cells here; the earlier text parameter had no cells and so holds a null table,
  // which this reassignment does not affect.
  EXPECT_EQ(converter_->GetXmlScalarValue(14, Real(1.0).Make(cells), out), 0);
  EXPECT_EQ(converter_->GetXmlScalarValue(4, text, out), 0);
  EXPECT_EQ(out.GetType(), host::DA::NIL);
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

// ---- enumeration values ----

struct EnumValueCase {
  const char* name;
  host::Int32 kind;
  host::Value value;
  // The expected index of the named entry, or -1 when the value cannot be resolved.
  host::Int32 result;
  Lines lines;
};
void PrintTo(const EnumValueCase& c, std::ostream* os) { *os << c.name; }

class XmlEnumValueTest : public XmlValueTest, public ::testing::WithParamInterface<EnumValueCase> {};

TEST_P(XmlEnumValueTest, AnswersTheValueOrMinusOne) {
  const EnumValueCase& c = GetParam();
  EXPECT_EQ(converter_->GetEnumValue(MapFamily{}, c.kind, c.value), c.result);
  EXPECT_EQ(host::test::ConsoleLines(), c.lines);
}

// Names are matched ignoring letter case and blanks, so "inverse Volumetric" and
// "InverseVolumetric" both give 3. A digit string such as "1750" is matched as a name, giving
// index 6. An unknown name or enumeration gives -1 with an error line. A non-string value,
// including a FileName or nil, gives -1 with a warning; an empty string gives -1 with its own
// warning.
INSTANTIATE_TEST_SUITE_P(
    Enumerations, XmlEnumValueTest,
    ::testing::Values(
        EnumValueCase{"name_in_any_letter_case", 202, host::Value("inverse Volumetric"), 3, {}},
        EnumValueCase{"name_without_blanks", 202, host::Value("InverseVolumetric"), 3, {}},
        EnumValueCase{"shadow_map_size", 210, host::Value("1750"), 6, {}},
        EnumValueCase{"knot_interpolation", 101, host::Value("LINEAR KNOT"), 3, {}},
        EnumValueCase{"unknown_name", 202, host::Value("Nope"), -1, {"Error: Cannot find Channel Enum: 202 Nope"}},
        EnumValueCase{"unknown_enumeration", 213, host::Value("Omni"), -1,
                      {"Error: Cannot find Channel Enum: 213 Omni"}},
        EnumValueCase{"not_a_string", 201, host::Value(0), -1, {"Warning: Enum value is not string:"}},
        EnumValueCase{"a_file_name_is_not_a_string", 201, host::Value(host::FileName("Omni")), -1,
                      {"Warning: Enum value is not string:"}},
        EnumValueCase{"nothing", 201, host::Value(), -1, {"Warning: Enum value is not string:"}},
        EnumValueCase{"empty_string", 201, host::Value(""), -1, {"Warning: Enum value is empty:"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Checks each range at its edges: enumerations 101 to 999, shader lists from 1001, and base
// shaders 1901 to 1999.
TEST_F(XmlValueTest, KindPredicatesHoldAtTheirBounds) {
  EXPECT_FALSE(cXmlValue::IsEnumKind(100));
  EXPECT_TRUE(cXmlValue::IsEnumKind(101));
  EXPECT_TRUE(cXmlValue::IsEnumKind(999));
  EXPECT_FALSE(cXmlValue::IsEnumKind(1000));
  EXPECT_FALSE(cXmlValue::IsShaderKind(1000));
  EXPECT_TRUE(cXmlValue::IsShaderKind(1001));
  EXPECT_FALSE(cXmlValue::IsBaseShaderKind(1900));
  EXPECT_TRUE(cXmlValue::IsBaseShaderKind(1901));
  EXPECT_TRUE(cXmlValue::IsBaseShaderKind(1999));
  EXPECT_FALSE(cXmlValue::IsBaseShaderKind(2000));

  // The map must hold an ALL/PHO/FILE light entry, or the test stops here rather than
  // dereferencing null.
  const MatParamValue* file = map_->FindLightParam(host::String("ALL"), host::String("PHO"), host::String("FILE"));
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(cXmlValue::IsFileParam(host::String("FILE"), *file));
  // The name comparison is case-sensitive: "File" is not accepted against the same entry.
  EXPECT_FALSE(cXmlValue::IsFileParam(host::String("File"), *file));
  const MatParamValue* unit = map_->FindLightParam(host::String("ALL"), host::String("PHO"), host::String("UNIT"));
  ASSERT_NE(unit, nullptr);
  // The name alone is not enough: the UNIT entry is not a file parameter even when it is called
  // FILE.
  EXPECT_FALSE(cXmlValue::IsFileParam(host::String("FILE"), *unit));
}

// ---- parameters as the reader leaves them ----

class XmlValueFromFileTest : public kelvo_test::SceneFileTest {};

// The reader upper-cases the parameter's name, so the file parameter is recognised whatever case
// the exporter wrote, and its text lands in the texture folder without a warning.
TEST_F(XmlValueFromFileTest, PhotometricFileWrittenInMixedCaseIsAFileInTheTextureFolder) {
  // Builds a scene with one light whose three parameter names are written in mixed case, then
  // loads it through the fixture's real reader.
  testscene::SceneDesc desc = testscene::EmptyScene(testscene::kV250);
  testscene::Light light;
  light.name = "Lamp";
  light.params.params = {testscene::Param::Text("C4D_Pho_file", "spot.ies"),
                         testscene::Param::RealTable("C4D_gen_Color", 3, 1, {0.5, 0.25, 1.0}),
                         testscene::Param::Real("C4D_det_Radius", 300.0)};
  desc.lights.push_back(light);
  ASSERT_EQ(Load(desc), 0);
  ASSERT_EQ(loader->lightRead, 1);
  const AcParamBlock& block = loader->lights[0].params;
  ASSERT_EQ(block.paramCount, 3);

  // This map and converter are built apart from any fixture, with a converter scale of 0.5, so a
  // radius of 300 read for a length kind becomes 150.
  const cXmlMap map(1.0);
  const cXmlValue converter(&map, 0.5, host::FileName("tex"));
  host::test::ClearConsole();
  // The reader has already upper-cased the name, which is what lets kind 13 recognise it as a file
  // field.
  EXPECT_STREQ(block.params[0].nameParts.fullName, "C4D_PHO_FILE");
  host::Value photometric;
  EXPECT_EQ(converter.GetXmlValue(13, block.params[0], photometric), 1);
  EXPECT_TRUE(SameValue(photometric, File("tex/spot.ies")));
  host::Value colour;
  EXPECT_EQ(converter.GetXmlValue(12, block.params[1], colour), 1);
  EXPECT_TRUE(SameValue(colour, V(0.5, 0.25, 1.0)));
  host::Value radius;
  EXPECT_EQ(converter.GetXmlValue(4, block.params[2], radius), 1);
  EXPECT_TRUE(SameValue(radius, host::Value(150.0)));
  // No "String value set" warning appears, because the text was taken as a file and not as a plain
  // string.
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

}  // namespace
