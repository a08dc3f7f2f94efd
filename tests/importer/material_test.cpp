// The material side of the scene service: texture folder and material mode, materials of the
// shaders in the plain and internal ways (and the fallback of the material-file way), texture tags
// with their projection, and the images written into the texture folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "attrib_fixture.h"
#include "fifo_watchdog.h"
#include "host/testing_scene.h"
#include "host/undo.h"
#include "import_c4d_Loader.h"
#include "kelvo_symbols.h"

namespace {

using kelvo_test::AttribFixture;
namespace fs = std::filesystem;

// The bytes of the image every textured scene below carries; an image written into the texture
// folder is compared against them through ImageText.
const std::vector<uint8_t> kImage = {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 200, 100, 50};

// The same bytes as a string, so that FileText's result can be compared with EXPECT_EQ.
std::string ImageText() { return std::string(kImage.begin(), kImage.end()); }

// A scene whose shader 0 "Brick" has a texture (and bump, alpha and surface values) and whose
// shader 1 "Glass" is plain with a surface; textures as given.
testscene::SceneDesc MaterialScene(std::vector<testscene::Texture> textures,
                                   int32_t version = testscene::kV250) {
  // Starts from an empty scene of the given version with the file's material mode set to internal;
  // tests that need another mode either override desc.materialMode (PrepareModeTest) or set the
  // service's mode in Ready.
  testscene::SceneDesc s = testscene::EmptyScene(version);
  s.materialMode = MaterialMode::kInternal;
  // The colour of each shader is what the plain way writes into the colour channel: Brick's 0.75,
  // 0.25, 0.125 is checked there and again at parameter 2400 in the internal way.
  s.shaders = {{"Brick", 1, 2, {0.75, 0.25, 0.125}}, {"Glass", 3, 4, {0.5, 0.5, 1.0}}};
  s.textures = std::move(textures);
  // Shader 0's internal record; ModeTwoBuildsTheChannelsFromTheInternalRecords and PlacementTest
  // trace its values into the material and the texture tag.
  testscene::ShaderInternal brick;
  brick.hasTexture = true;
  brick.textureName = "brick";  // the texture's file name without its suffix
  // PlacementTest compares the tag's rotation with the loader's own textureRotation rather than
  // with this number, so whatever unit the reader converts to does not matter there.
  brick.rotation = 90;
  // With an import scale of 2 these sizes place the tag at U length 2, V length 0.5 and a tag
  // scale of 0.25, 0.25, 1 (the "internal" placement case).
  brick.textureSizeX = 2;
  brick.textureSizeY = 0.5;
  // Mirroring in X makes the tag's U length negative, which the mode-three fallback shows as -2.0;
  // PlacementTest resets this flag per case.
  brick.mirrorX = true;
  brick.hasSurface = true;
  // A surface1 of 0.25 lies above the alpha threshold, so the textured alpha also switches
  // parameter 2008 on.
  brick.surface1 = 0.25;
  brick.surface3 = 0.75;
  brick.surfaceColourA = {0.125, 0.25, 0.375};
  brick.surface7 = 7;
  brick.surface9 = 0.25;
  brick.surface10 = 0.5;
  brick.surfaceColourB = {0.5, 0.625, 0.75};
  // Shader 1's record has a surface but no texture, so Glass never needs an image; SpecularTest
  // varies its surface9 and surface10.
  testscene::ShaderInternal glass;
  glass.hasSurface = true;
  glass.surface1 = 1;
  // Records follow shader order, record k belonging to shader k, which is why popping the last
  // record leaves only Glass without one.
  s.internals = {brick, glass};
  return s;
}

// The texture's name "brick" matches the record's textureName, so the internal way finds it and
// writes it as brick.ppm.
testscene::SceneDesc BrickScene() { return MaterialScene({{"brick", "C:/textures/brick.ppm", kImage}}); }

// Fixture for the service tests: Ready loads a scene and builds the service, and the static
// helpers read back channel values and single parameters.
class MaterialTest : public AttribFixture {
 protected:
  // Loads the scene and makes the service with the texture folder of the test.
  cAttrib& Ready(const testscene::SceneDesc& desc, host::Int32 mode) {
    // Only expected, not asserted: ASSERT_ macros return void and cannot be used in a helper that
    // returns a reference.
    EXPECT_EQ(Load(desc), 0);
    // The folder is set before MakeAttrib so the service picks up the test's own folder; it holds
    // no entries until an image is written.
    settings.textureFolder = host::FileName(host::String(TexFolder()));
    cAttrib& attrib = MakeAttrib();
    // Sets the mode directly, bypassing Prepare's choice, so each test runs the way it names.
    attrib.materialMode = mode;
    return attrib;
  }
  std::string TexFolder() const { return Base() + "/textures"; }

  // Precondition: the channel must exist, since the result of GetChannel is dereferenced without a
  // check.
  static host::Vector ChannelVector(host::Material* m, host::Int32 channel, host::Int32 id) {
    return m->GetChannel(channel)->GetData().GetVector(id);
  }
  static host::String ChannelString(host::Material* m, host::Int32 channel, host::Int32 id) {
    return m->GetChannel(channel)->GetData().GetString(id);
  }
  // True when the container holds any entry under id, whatever its value, which tells an unset
  // parameter from one set to zero.
  static bool HasParam(host::Node* node, host::Int32 id) { return node->GetData().GetData(id) != nullptr; }
};

// ---- Prepare: the texture folder ----

struct FolderCase {
  const char* name;
  bool savedDocument;
  const char* option;    // the texture folder option
  // For "=" the expected folder is the option string itself, unchanged.
  const char* expected;  // relative to the test's folder; "=" keeps the option
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

// An unsaved document puts the folder beside the scene file (scene/tex), a saved one under the
// document path (project/tex); an empty option behaves like "tex", while "Tex" in another letter
// case and an absolute folder are kept as given.
const FolderCase kFolderCases[] = {
    {"unsaved_default", false, "tex", "scene/tex"},
    {"unsaved_empty", false, "", "scene/tex"},
    {"saved_default", true, "tex", "project/tex"},
    {"saved_empty", true, "", "project/tex"},
    {"other_case_kept", true, "Tex", "="},
    {"own_folder_kept", false, "/somewhere/images", "="},
};

class PrepareFolderTest : public MaterialTest, public ::testing::WithParamInterface<FolderCase> {};

// Prepare is checked for the texture folder it settles on, the document folder it records and the
// console lines it prints.
TEST_P(PrepareFolderTest, ChoosesTheTextureFolder) {
  const FolderCase& c = GetParam();
  ASSERT_EQ(Load(testscene::EmptyScene()), 0);
  // The scene file sits in Base()/scene, which becomes the document folder when the document has
  // no path of its own.
  settings.sceneFile = host::FileName(host::String(Base() + "/scene/house.KELVO"));
  if (c.savedDocument) doc->SetDocumentPath(host::FileName(host::String(Base() + "/project")));
  settings.textureFolder = host::FileName(host::String(c.option));
  cAttrib& attrib = MakeAttrib();
  // Cleared after MakeAttrib so that the console counts below see only what Prepare prints.
  host::test::ClearConsole();
  EXPECT_EQ(attrib.Prepare(), 0);
  // Builds the expected absolute folder, or the option unchanged for "=".
  const std::string expected = std::string(c.expected) == "=" ? c.option : Base() + "/" + c.expected;
  EXPECT_EQ(settings.textureFolder.GetString().Utf8(), expected);
  EXPECT_EQ(attrib.documentFolder.GetString().Utf8(), Base() + (c.savedDocument ? "/project" : "/scene"));
  // The "previous texture path" notice is printed once for an unsaved document and never for a
  // saved one.
  EXPECT_EQ(ConsoleCount("Not found previous texture path"), c.savedDocument ? 0 : 1);
  EXPECT_TRUE(ConsoleHas({"Project texture path:" + expected}));
  // Prepare only settles the folder name; the checked flag stays false until an extraction looks
  // at the folder.
  EXPECT_FALSE(attrib.textureFolderChecked);  // Prepare creates no folder
}

// The case name becomes the test's suffix, so names must be unique and hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Folders, PrepareFolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- Prepare: the material mode ----

struct ModeCase {
  const char* name;
  host::Int32 version;
  host::Int32 fileMode;
  bool internalsComplete;  // a Shader Internal record for every shader
  host::Int32 expected;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// The table shows the rules: mode 0 in a new file becomes plain; internal needs a record for every
// shader, else plain; the material-file mode 3 falls back to internal when complete; an old file
// with mode 0 is internal when every record is there.
const ModeCase kModeCases[] = {
    {"new_file_mode_2", testscene::kV250, MaterialMode::kInternal, true, MaterialMode::kInternal},
    {"new_file_mode_1", testscene::kV250, MaterialMode::kPlain, true, MaterialMode::kPlain},
    {"new_file_mode_0", testscene::kV220, MaterialMode::kNone, true, MaterialMode::kPlain},
    {"new_file_internals_missing", testscene::kV250, MaterialMode::kInternal, false, MaterialMode::kPlain},
    // Without the plug-in's folder the material library is not found: the internal way stands.
    {"new_file_mode_3_falls_back", testscene::kV250, MaterialMode::kMaterialFile, true, MaterialMode::kInternal},
    {"new_file_mode_3_internals_missing", testscene::kV250, MaterialMode::kMaterialFile, false, MaterialMode::kPlain},
    {"old_file_internals", testscene::kV213, MaterialMode::kNone, true, MaterialMode::kInternal},
    {"old_file_internals_missing", testscene::kV211, MaterialMode::kNone, false, MaterialMode::kPlain},
};

class PrepareModeTest : public MaterialTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PrepareModeTest, ChoosesTheMaterialModeFromTheFile) {
  const ModeCase& c = GetParam();
  // No textures are needed: only the chosen mode is checked.
  testscene::SceneDesc desc = MaterialScene({}, c.version);
  desc.materialMode = c.fileMode;
  // Dropping the last record leaves Glass without one, so the records are incomplete.
  if (!c.internalsComplete) desc.internals.pop_back();
  // Files of the newer versions also carry one empty C4D block per shader, one for each of the two
  // shaders.
  if (c.version >= testscene::kV220) desc.shaderC4Ds = {{}, {}};
  ASSERT_EQ(Load(desc), 0);
  settings.sceneFile = host::FileName(host::String(Base() + "/house.KELVO"));
  cAttrib& attrib = MakeAttrib();
  host::test::ClearConsole();
  // The return value is ignored here; only the mode Prepare leaves and its console lines are
  // checked.
  attrib.Prepare();
  EXPECT_EQ(attrib.materialMode, c.expected);
  const auto& lines = host::test::ConsoleLines();
  // The internal mode's banner is the exact line "Internal Engine Material Mode!" framed by a line
  // of 55 dashes above and below.
  if (c.expected == MaterialMode::kInternal) {
    const auto at = std::find(lines.begin(), lines.end(), "Internal Engine Material Mode!");
    ASSERT_NE(at, lines.end());
    // Both neighbours must exist before they are dereferenced.
    ASSERT_TRUE(at != lines.begin() && at + 1 != lines.end());
    EXPECT_EQ(*(at - 1), std::string(55, '-'));
    EXPECT_EQ(*(at + 1), std::string(55, '-'));
  } else {
    // The plain mode prints no mode banner at all.
    EXPECT_EQ(ConsoleCount("Material Mode!"), 0);
  }
  // Even a file asking for the material-file mode never gets that mode's banner, because the
  // choice falls back.
  EXPECT_EQ(ConsoleCount("C4D Engine Material Mode!"), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PrepareModeTest, ::testing::ValuesIn(kModeCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- GetMaterial ----

TEST_F(MaterialTest, ModeOneMakesPlainMaterialsWhateverTheInternalRecordsHold) {
  // Undo is switched on so that making the material records exactly one undo entry.
  settings.undo = true;
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kPlain);
  // GetMaterial is called inside an open undo group, as an import would.
  ASSERT_TRUE(host::StartUndo(doc));
  host::Material* brick = attrib.GetMaterial(0);
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(brick->GetName(), host::String("Brick"));
  EXPECT_EQ(brick->GetDocument(), doc);
  EXPECT_EQ(ChannelVector(brick, host::CHANNEL_COLOR, host::CHANNEL_COLOR_VALUE), (host::Vector{0.75, 0.25, 0.125}));
  // The default of -1 proves that parameter 1134 is present and set to 0, not merely absent.
  EXPECT_EQ(brick->GetData().GetInt32(1134, -1), 0);
  EXPECT_TRUE(ChannelString(brick, host::CHANNEL_COLOR, host::CHANNEL_TEXTURE_NAME).IsEmpty());
  // No shader is attached: the plain way builds no bump wrapper whatever the record says.
  EXPECT_EQ(brick->GetFirstShader(), nullptr);
  EXPECT_FALSE(HasParam(brick, 2300));
  // The material is updated exactly once after it is filled.
  EXPECT_EQ(brick->GetUpdateCount(), 1);
  // The plain way extracts no image, so the texture folder stays empty.
  EXPECT_TRUE(FolderEntries(TexFolder()).empty());

  // The second request finds it by name: no second material, no second undo entry.
  EXPECT_EQ(attrib.GetMaterial(0), brick);
  // Only one material is in the document after both requests.
  EXPECT_EQ(brick->GetNext(), nullptr);
  const auto entries = host::test::UndoEntries(doc);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].nodeType, host::Mmaterial);
  EXPECT_EQ(entries[0].type, host::UNDOTYPE::NEWOBJ);
  host::EndUndo(doc);
}

TEST_F(MaterialTest, ModeTwoBuildsTheChannelsFromTheInternalRecords) {
  testscene::SceneDesc desc = BrickScene();
  // Both bump and alpha reuse the one texture, so one image file serves three uses.
  desc.internals[0].textureAsBump = true;
  desc.internals[0].textureAsAlpha = true;
  cAttrib& attrib = Ready(desc, MaterialMode::kInternal);
  host::Material* brick = attrib.GetMaterial(0);
  ASSERT_NE(brick, nullptr);
  EXPECT_TRUE(ConsoleHas({"Material Use texture: brick"}));
  // Exactly one file is written for the colour, the bump and the alpha together.
  EXPECT_EQ(FolderEntries(TexFolder()), (std::vector<std::string>{"brick.ppm"}));
  EXPECT_EQ(FileText(fs::path(TexFolder()) / "brick.ppm"), ImageText());

  const host::Container colour = brick->GetChannel(host::CHANNEL_COLOR)->GetData();
  EXPECT_EQ(colour.GetString(host::CHANNEL_TEXTURE_NAME), host::String("brick.ppm"));
  // The colour channel keeps the file's name and the folder apart; the folder is the test's
  // texture folder.
  EXPECT_EQ(colour.GetFileName(host::CHANNEL_TEXTURE_FOLDER).GetString().Utf8(), TexFolder());

  // Bump: a wrapper shader around a bitmap shader of the same file.
  EXPECT_EQ(brick->GetData().GetInt32(2007), 1);
  host::BaseShader* wrapper = brick->GetFirstShader();
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetType(), host::Xwrapper);
  EXPECT_EQ(brick->GetData().GetLink(8006), wrapper);
  host::BaseShader* bitmap = wrapper->GetDown();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetType(), host::Xbitmap);
  // The wrapper links its bitmap at 1001 and has 1005 set to 1.
  EXPECT_EQ(wrapper->GetData().GetLink(1001), bitmap);
  EXPECT_EQ(wrapper->GetData().GetInt32(1005), 1);
  // The bitmap shader gets the full path, folder and name joined, unlike the channel's split name
  // and folder.
  EXPECT_EQ(bitmap->GetData().GetFileName(host::BITMAPSHADER_FILENAME).GetString().Utf8(), TexFolder() + "/brick.ppm");
  // Colour B sums to 0.5 + 0.625 + 0.75 = 1.875, so the bump strength takes the value -0.4 instead
  // of 0.4.
  EXPECT_DOUBLE_EQ(brick->GetData().GetFloat(1009), -0.4);  // colour B adds up to more than 0.5

  // Alpha: the same file in channel 7; surface1 above the threshold switches 2008 on.
  EXPECT_EQ(ChannelString(brick, host::CHANNEL_ALPHA, host::CHANNEL_TEXTURE_NAME), host::String("brick.ppm"));
  EXPECT_EQ(brick->GetData().GetInt32(2008), 1);
  EXPECT_EQ(brick->GetData().GetInt32(1014), 1);

  // Surface values (s1 .25, s3 .75, s7 7, s9 .25, s10 .5).
  const host::Container& d = brick->GetData();
  // Each check below ties one record value to one parameter; a parameter left unset shows as
  // absent through HasParam, not as zero.
  EXPECT_EQ(d.GetInt32(1002), 1);
  EXPECT_FALSE(HasParam(brick, 1000));  // s8 is 0
  EXPECT_EQ(d.GetInt32(1001), 1);
  EXPECT_EQ(d.GetInt32(2002), 1);
  // Parameter 2300 takes colour A of the record, and 2301 the surface3 value of 0.75.
  EXPECT_EQ(d.GetVector(2300), (host::Vector{0.125, 0.25, 0.375}));
  EXPECT_DOUBLE_EQ(d.GetFloat(2301), 0.75);
  EXPECT_EQ(d.GetInt32(2003), 1);
  EXPECT_DOUBLE_EQ(d.GetFloat(1005), 1.45);
  // Parameter 2400 takes the shader's own colour.
  EXPECT_EQ(d.GetVector(2400), (host::Vector{0.75, 0.25, 0.125}));
  EXPECT_DOUBLE_EQ(d.GetFloat(2401), 0.25);
  EXPECT_EQ(d.GetInt32(2004), 1);  // s10 >= s9
  EXPECT_FALSE(HasParam(brick, 2010));
  // Parameter 2501 is s10 divided by three: 0.5 / 3.
  EXPECT_DOUBLE_EQ(d.GetFloat(2501), 0.5 / 3.0);
  EXPECT_EQ(d.GetVector(2500), (host::Vector{0.5, 0.625, 0.75}));
  EXPECT_EQ(d.GetInt32(2009), 1);
  EXPECT_DOUBLE_EQ(d.GetFloat(1016), 1.0 - std::tan(0.5));
  EXPECT_DOUBLE_EQ(d.GetFloat(1017), 0.5);
  // Parameter 3100 repeats colour B, as 2500 does.
  EXPECT_EQ(d.GetVector(3100), (host::Vector{0.5, 0.625, 0.75}));
}

// The bump's strength turns negative only when colour B adds up to more than 0.5: exactly 0.5
// keeps it positive.
TEST_F(MaterialTest, ABumpOfColourBAddingUpToExactlyAHalfKeepsItsStrengthPositive) {
  testscene::SceneDesc desc = BrickScene();
  desc.internals[0].textureAsBump = true;
  // Colour B sums to 0.25 + 0.125 + 0.125 = 0.5 exactly, the edge that still keeps the strength
  // positive.
  desc.internals[0].surfaceColourB = {0.25, 0.125, 0.125};
  cAttrib& attrib = Ready(desc, MaterialMode::kInternal);
  host::Material* brick = attrib.GetMaterial(0);
  ASSERT_NE(brick, nullptr);
  EXPECT_DOUBLE_EQ(brick->GetData().GetFloat(1009), 0.4);
}

struct SpecularCase {
  const char* name;
  double s9, s10;
  bool specular;  // 2004 set, else 2010
};
void PrintTo(const SpecularCase& c, std::ostream* os) { *os << c.name; }

// The cases bound the rule: 2004 is set when neither value is zero and s10 is at least s9 or above
// 0.5; exactly 0.5 below s9, or either value zero, sets 2010 instead.
const SpecularCase kSpecularCases[] = {
    {"s10_at_least_s9", 0.25, 0.25, true},  {"s10_above_half", 0.75, 0.6, true},
    {"s10_below_s9", 0.75, 0.4, false},     {"s9_zero", 0.0, 0.6, false},
    {"s10_zero", 0.5, 0.0, false},          {"s10_half_below_s9", 0.75, 0.5, false},
};

class SpecularTest : public MaterialTest, public ::testing::WithParamInterface<SpecularCase> {};

TEST_P(SpecularTest, ChoosesOneOfTheTwoSwitches) {
  testscene::SceneDesc desc = BrickScene();
  // Glass, shader 1, is used so that Brick's texture plays no part.
  desc.internals[1].surface9 = GetParam().s9;
  desc.internals[1].surface10 = GetParam().s10;
  cAttrib& attrib = Ready(desc, MaterialMode::kInternal);
  host::Material* glass = attrib.GetMaterial(1);
  ASSERT_NE(glass, nullptr);
  // Exactly one of the two switches is present in each case.
  EXPECT_EQ(HasParam(glass, 2004), GetParam().specular);
  EXPECT_EQ(HasParam(glass, 2010), !GetParam().specular);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SpecularTest, ::testing::ValuesIn(kSpecularCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MaterialTest, AMaterialOfTheSameNameIsTakenAsItStands) {
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  // A material of the shader's name inserted before the look-up is returned untouched: no update
  // and no image extracted.
  host::Material* mine = host::Material::Alloc();
  mine->SetName("Brick");
  doc->InsertMaterial(mine);
  EXPECT_EQ(attrib.GetMaterial(0), mine);
  EXPECT_EQ(mine->GetUpdateCount(), 0);
  EXPECT_TRUE(FolderEntries(TexFolder()).empty());
  host::Material* lower = host::Material::Alloc();
  lower->SetName("glass");  // letter case counts
  doc->InsertMaterial(lower);
  host::Material* glass = attrib.GetMaterial(1);
  ASSERT_NE(glass, nullptr);
  // The lower-case "glass" is not a match, so Glass gets a new material of its own.
  EXPECT_NE(glass, lower);
}

// What each shader's GetMaterial answers, in shader order: a material of the document from before
// (its place in the list), one that the shader made, the same as an earlier shader's, or the one
// someone else inserted after the first shader's look-up.
constexpr int kMade = -1;
// The encodings of the expected answers are all negative so that they never clash with indices
// into the before list.
constexpr int kMeanwhile = -2;
// Encodes "same as shader k" as -10 - k, so SameAs(0) is -10 and SameAs(2) is -12; the check
// decodes it as SameAs(0) - e, for example -10 - (-12) = 2.
constexpr int SameAs(int shader) { return -10 - shader; }

struct LookupCase {
  const char* label;
  std::vector<std::string> before;  // the document's materials, first to last
  std::vector<std::string> shaders;
  std::string meanwhile;            // inserted at the head after shader 0's look-up, unless empty
  std::vector<int> expected;
  // The number of materials in the document once every shader has been looked up.
  size_t materialsAfter;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.label; }

class MaterialLookupTest : public MaterialTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(MaterialLookupTest, AShaderGetsTheFirstMaterialOfItsNameInTheDocument) {
  const LookupCase& c = GetParam();
  testscene::SceneDesc desc = MaterialScene({});
  // Added shaders copy shader 0 and then take the case's names.
  desc.shaders.resize(c.shaders.size(), desc.shaders[0]);
  // Added records copy Glass's record, which has no texture, so no image is needed in any case.
  desc.internals.resize(c.shaders.size(), desc.internals[1]);
  for (size_t k = 0; k < c.shaders.size(); ++k) desc.shaders[k].name = c.shaders[k];
  cAttrib& attrib = Ready(desc, MaterialMode::kPlain);
  std::vector<host::Material*> before;
  host::Material* last = nullptr;
  for (const std::string& name : c.before) {
    before.push_back(host::Material::Alloc());
    before.back()->SetName(host::String(name));
    // Each material is inserted after the previous one, so the document lists them first to last
    // in the order given.
    doc->InsertMaterial(before.back(), last);
    last = before.back();
  }
  host::Material* meanwhile = nullptr;
  std::vector<host::Material*> got;
  for (size_t k = 0; k < c.shaders.size(); ++k) {
    got.push_back(attrib.GetMaterial(static_cast<host::Int32>(k)));
    ASSERT_NE(got.back(), nullptr) << "shader " << k;
    // Inserted between shader 0's look-up and shader 1's, to show that every look-up searches the
    // document afresh rather than a list kept by the service.
    if (k == 0 && !c.meanwhile.empty()) {
      meanwhile = host::Material::Alloc();
      meanwhile->SetName(host::String(c.meanwhile));
      doc->InsertMaterial(meanwhile);
    }
  }
  for (size_t k = 0; k < c.shaders.size(); ++k) {
    const int e = c.expected[k];
    if (e >= 0) {
      EXPECT_EQ(got[k], before[static_cast<size_t>(e)]) << "shader " << k;
    } else if (e == kMeanwhile) {
      EXPECT_EQ(got[k], meanwhile) << "shader " << k;
    } else if (e == kMade) {
      // A made material is none of those from before, differs from every earlier answer and bears
      // its shader's name.
      EXPECT_EQ(std::find(before.begin(), before.end(), got[k]), before.end()) << "shader " << k;
      for (size_t j = 0; j < k; ++j) EXPECT_NE(got[k], got[j]) << "shader " << k;
      EXPECT_EQ(got[k]->GetName().Utf8(), c.shaders[k]);
    } else {
      // Decodes the SameAs encoding into the index of the earlier shader.
      EXPECT_EQ(got[k], got[static_cast<size_t>(SameAs(0) - e)]) << "shader " << k;
    }
  }
  size_t materials = 0;
  // Walks the document's material list to count what exists after the look-ups.
  for (host::Material* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext()) ++materials;
  EXPECT_EQ(materials, c.materialsAfter);
}

// In the last case the material inserted meanwhile sits at the head, ahead of the one from before,
// so Brick's shader gets it: the first of its name wins.
INSTANTIATE_TEST_SUITE_P(
    Names, MaterialLookupTest,
    ::testing::Values(
        LookupCase{"two_shaders_of_one_name_share_one_material", {}, {"Brick", "Brick"}, "", {kMade, SameAs(0)}, 1},
        LookupCase{"three_shaders_two_names", {}, {"Brick", "Glass", "Brick"}, "", {kMade, kMade, SameAs(0)}, 2},
        LookupCase{"the_first_of_two_in_the_document", {"Glass", "Brick", "Brick"}, {"Brick"}, "", {1}, 3},
        LookupCase{"one_found_then_one_made", {"Glass"}, {"Glass", "Brick", "Glass"}, "", {0, kMade, 0}, 2},
        LookupCase{"letter_case_counts", {"brick"}, {"Brick"}, "", {kMade}, 2},
        LookupCase{"a_material_inserted_meanwhile_is_found", {}, {"Brick", "Glass"}, "Glass", {kMade, kMeanwhile}, 2},
        LookupCase{"one_inserted_meanwhile_comes_first", {"Brick"}, {"Glass", "Brick"}, "Brick", {kMade, kMeanwhile},
                   3}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(MaterialTest, AMissingTextureFailsTheMaterialOnlyWithColourTextures) {
  // The only texture is "wood", while the Brick record asks for "brick", so the texture is
  // missing.
  testscene::SceneDesc desc = MaterialScene({{"wood", "C:/textures/wood.ppm", kImage}});
  {
    settings.colourTextures = true;
    cAttrib& attrib = Ready(desc, MaterialMode::kInternal);
    host::Object* wall = AddNull("Wall");
    // With colour textures on, the missing texture fails the whole assignment and no tag is added.
    EXPECT_EQ(attrib.AssignMaterial(wall, 0), IDS_ERR_NOMATERIAL);
    EXPECT_EQ(wall->GetTag(host::Ttexture), nullptr);
    // The material begun before the failure goes again: a later import would take it as it stands.
    EXPECT_EQ(doc->SearchMaterial("Brick"), nullptr);
  }
  settings.colourTextures = false;
  cAttrib& attrib = Ready(desc, MaterialMode::kInternal);
  // With colour textures off, the material is made without the texture.
  host::Material* brick = attrib.GetMaterial(0);
  ASSERT_NE(brick, nullptr);
  EXPECT_TRUE(ChannelString(brick, host::CHANNEL_COLOR, host::CHANNEL_TEXTURE_NAME).IsEmpty());
  EXPECT_TRUE(HasParam(brick, 2300));  // the surface still applies
}

TEST_F(MaterialTest, NoMaterialWhenMaterialsAreNotAssigned) {
  // With materials not assigned, GetMaterial makes nothing and returns null.
  settings.assignMaterials = false;
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  EXPECT_EQ(attrib.GetMaterial(0), nullptr);
  EXPECT_EQ(doc->GetFirstMaterial(), nullptr);
}

TEST_F(MaterialTest, AShaderWithoutItsRecordsHasNoTextureSurfaceOrParameters) {
  testscene::SceneDesc desc = BrickScene();
  // Without records the material has no texture, surface or placement, even in the material-file
  // mode.
  desc.internals.clear();  // the file holds no Shader Internal records
  // The newer version keeps the empty internals from counting as an old file's.
  desc.header.version = testscene::kV250;
  cAttrib& attrib = Ready(desc, MaterialMode::kMaterialFile);
  host::Material* brick = attrib.GetMaterial(0);
  ASSERT_NE(brick, nullptr);
  EXPECT_TRUE(ChannelString(brick, host::CHANNEL_COLOR, host::CHANNEL_TEXTURE_NAME).IsEmpty());
  EXPECT_FALSE(HasParam(brick, 2300));
  // BrickScene carries no C4D blocks, so there is no material-file data for the shader.
  EXPECT_EQ(attrib.ShaderMaterialData(0), nullptr);
  // No block means no material-file attempt and therefore no fallback warning.
  EXPECT_EQ(ConsoleCount("Warning: Import C4D material failed"), 0);
  host::Object* wall = AddNull("Wall");
  EXPECT_EQ(attrib.AssignMaterial(wall, 0), 0);
  auto* tag = static_cast<host::TextureTag*>(wall->GetTag(host::Ttexture));
  ASSERT_NE(tag, nullptr);
  // Without a record the tag keeps a zero rotation.
  EXPECT_EQ(tag->GetRot(), host::Vector{});
  // A shader index beyond the shaders read has no material at all.
  EXPECT_EQ(attrib.GetMaterial(2), nullptr);
  EXPECT_EQ(attrib.GetMaterial(-1), nullptr);
}

// ---- the material-file way and its fallback ----

testscene::SceneDesc MaterialFileScene(std::vector<testscene::Param> params) {
  // Shader 0 gets the given parameters; shader 1 gets a block whose only parameter has no C4D
  // name.
  testscene::SceneDesc s = BrickScene();
  s.materialMode = MaterialMode::kMaterialFile;
  testscene::ParamBlock plain;
  plain.params = {testscene::Param::Real("note", 1)};
  s.shaderC4Ds = {{std::move(params)}, plain};
  return s;
}

std::vector<testscene::Param> SizeParams() {
  using testscene::Param;
  // The first eight are the counted size parameters that SizeCountTest trims; the grass state is
  // last so that pop_back can remove it. The RANDORIG value of 1e-7 lies below the switch
  // threshold.
  return {Param::Real("C4D_VER_MAIN", 2.9),       Param::Real("C4D_VER_SUB", 1),
          Param::Real("C4D_CHSIZE_HORSIZE", 3),   Param::Real("C4D_CHSIZE_VERSIZE", 4),
          Param::Real("C4D_CHSIZE_DEPSIZE", 5),   Param::Real("C4D_CHSIZE_ANGLE", 90),
          Param::Real("C4D_CHSIZE_KEEPPROP", 1),  Param::Real("C4D_CHSIZE_RANDORIG", 1e-7),
          Param::Real("C4D_CHGRA_STATE", 1)};
}

// With fileScale 2 and scale 4 the sizes 3, 4 and 5 are read as 1.5, 2.0 and 2.5, and the angle of
// 90 as pi / 2 radians.
TEST_F(MaterialTest, ModeThreeFallsBackToTheInternalWayPerShader) {
  settings.fileScale = 2.0;
  settings.scale = 4.0;
  cAttrib& attrib = Ready(MaterialFileScene(SizeParams()), MaterialMode::kMaterialFile);
  host::Object* wall = AddNull("Wall");
  EXPECT_EQ(attrib.AssignMaterial(wall, 0), 0);
  // The material file cannot be used here, so exactly one warning is printed and the internal way
  // builds the material instead.
  EXPECT_EQ(ConsoleCount("Warning: Import C4D material failed, use internal material"), 1);
  host::Material* brick = doc->SearchMaterial("Brick");
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(ChannelString(brick, host::CHANNEL_COLOR, host::CHANNEL_TEXTURE_NAME), host::String("brick.ppm"));

  const AcShaderC4D& c4d = loader->shaderC4Ds[0];
  EXPECT_FALSE(c4d.fromMaterialFile);
  EXPECT_TRUE(c4d.sizeValid);
  // The main version of 2.9 is kept as the whole number 2.
  EXPECT_EQ(c4d.verMain, 2);
  EXPECT_EQ(c4d.verSub, 1);
  EXPECT_DOUBLE_EQ(c4d.horSize, 1.5);
  EXPECT_DOUBLE_EQ(c4d.verSize, 2.0);
  EXPECT_DOUBLE_EQ(c4d.depSize, 2.5);
  EXPECT_DOUBLE_EQ(c4d.angle, std::acos(-1.0) / 2);
  EXPECT_TRUE(c4d.keepProp);
  // The RANDORIG value of 1e-7 is under the threshold, so that switch stays off.
  EXPECT_FALSE(c4d.randOrig);
  EXPECT_TRUE(c4d.grassState);

  // The fallback places the texture as the internal way does.
  auto* tag = static_cast<host::TextureTag*>(wall->GetTag(host::Ttexture));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetMaterial(), brick);
  // Negative because the Brick record mirrors X.
  EXPECT_DOUBLE_EQ(tag->GetData().GetFloat(host::TEXTURETAG_LENGTH_U), -2.0);

  // A shader whose block has no C4D-named parameter never asks the material file.
  host::test::ClearConsole();
  // The Window's shader 1 has no C4D-named parameter, so no material-file attempt is made and no
  // warning is printed.
  EXPECT_EQ(attrib.AssignMaterial(AddNull("Window"), 1), 0);
  EXPECT_EQ(ConsoleCount("Warning: Import C4D material failed"), 0);
}

TEST_F(MaterialTest, MaterialFileDataIsTheSameWhoeverAsksFirst) {
  cAttrib& attrib = Ready(MaterialFileScene(SizeParams()), MaterialMode::kMaterialFile);
  // The polygon builder may read the data before any material of the shader is made.
  const AcShaderC4D* early = attrib.ShaderMaterialData(0);
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(early->sizeValid);
  const double angle = early->angle;
  ASSERT_NE(attrib.GetMaterial(0), nullptr);
  // Making the material afterwards returns the same record with the same angle, so reading twice
  // gives one result whatever the order.
  EXPECT_EQ(attrib.ShaderMaterialData(0), early);
  EXPECT_EQ(early->angle, angle);
  EXPECT_TRUE(early->sizeValid);
  // Outside mode 3 the record is left as the reader made it.
  attrib.materialMode = MaterialMode::kInternal;
  EXPECT_FALSE(attrib.ShaderMaterialData(1)->sizeValid);
}

struct CountCase {
  const char* name;
  size_t keep;  // the first keep of the eight counted parameters
  bool sizeValid;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

// Seven of the eight counted parameters are enough for valid sizes; six are not.
const CountCase kCountCases[] = {{"eight", 8, true}, {"seven", 7, true}, {"six", 6, false}, {"none", 0, false}};

class SizeCountTest : public MaterialTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SizeCountTest, SevenOfTheEightSizeParametersMakeTheSizesValid) {
  std::vector<testscene::Param> params = SizeParams();
  // Removing the grass state first makes keep count only size parameters.
  params.pop_back();  // the grass state counts toward nothing
  params.resize(GetParam().keep);
  params.push_back(testscene::Param::Real("C4D_CHGRA_STATE", 1));
  // A second angle of type 0 is skipped and counts toward nothing, so it cannot lift six
  // parameters up to seven.
  params.push_back(testscene::Param::None("C4D_CHSIZE_ANGLE"));  // a parameter of type 0 is skipped
  cAttrib& attrib = Ready(MaterialFileScene(params), MaterialMode::kMaterialFile);
  // Reading the parameters succeeds whatever their count; only the sizes' validity follows the
  // count.
  ASSERT_TRUE(attrib.ReadC4DMaterialParams(0));
  EXPECT_EQ(loader->shaderC4Ds[0].sizeValid, GetParam().sizeValid);
}

INSTANTIATE_TEST_SUITE_P(Counts, SizeCountTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The switches of the material file's data: on only above the threshold (1e-6 as a
// single-precision number), either sign; the grass state only from a number.
struct SwitchCase {
  const char* name;
  std::vector<testscene::Param> params;
  bool keepProp;
  bool grassState;
};
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

// The float value nearest 1e-6, widened to double, is the exact threshold.
const double kSwitchThreshold = static_cast<double>(1e-6f);
// The next double above the threshold, the smallest value that must switch on.
const double kAboveThreshold = std::nextafter(kSwitchThreshold, 1.0);

// At the threshold a switch is off, just above it or below its negative it is on; a text grass
// state after a number leaves the number's state in place, and keepProp, never given, stays off.
const SwitchCase kSwitchCases[] = {
    {"at_the_threshold",
     {testscene::Param::Real("C4D_CHSIZE_KEEPPROP", kSwitchThreshold),
      testscene::Param::Real("C4D_CHGRA_STATE", kSwitchThreshold)},
     false,
     false},
    {"just_above_it",
     {testscene::Param::Real("C4D_CHSIZE_KEEPPROP", kAboveThreshold),
      testscene::Param::Real("C4D_CHGRA_STATE", kAboveThreshold)},
     true,
     true},
    {"negative_beyond_it",
     {testscene::Param::Real("C4D_CHSIZE_KEEPPROP", -kAboveThreshold),
      testscene::Param::Real("C4D_CHGRA_STATE", -kAboveThreshold)},
     true,
     true},
    {"grass_state_as_text_changes_nothing",
     {testscene::Param::Real("C4D_CHGRA_STATE", 1), testscene::Param::Text("C4D_CHGRA_STATE", "0")},
     false,
     true},
};

class SwitchTest : public MaterialTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, ASwitchIsOnOnlyBeyondTheThreshold) {
  cAttrib& attrib = Ready(MaterialFileScene(GetParam().params), MaterialMode::kMaterialFile);
  ASSERT_TRUE(attrib.ReadC4DMaterialParams(0));
  EXPECT_EQ(loader->shaderC4Ds[0].keepProp, GetParam().keepProp);
  EXPECT_EQ(loader->shaderC4Ds[0].grassState, GetParam().grassState);
}

INSTANTIATE_TEST_SUITE_P(Values, SwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MaterialTest, ImageParametersAreExtractedOnlyWithAnIndex) {
  using testscene::Param;
  // "C4D_SHIMAGE_FILE" without an index extracts nothing though "brick" exists; "_2" names a
  // missing image; "_1" on the grass state is not the grass state.
  cAttrib& attrib = Ready(MaterialFileScene({Param::Text("C4D_SHIMAGE_FILE", "brick"),
                                             Param::Text("C4D_SHIMAGE_FILE_2", "missing.ppm"),
                                             Param::Real("C4D_CHGRA_STATE_1", 1),
                                             // a number names no image: nothing to extract
                                             Param::Real("C4D_SHIMAGE_FILE_3", 1)}),
                          MaterialMode::kMaterialFile);
  attrib.ReadC4DMaterialParams(0);
  EXPECT_TRUE(FolderEntries(TexFolder()).empty());
  EXPECT_TRUE(ConsoleHas({"Warning: Extract texture failed: missing.ppm"}));
  // Only the indexed text parameter naming a missing image warns.
  EXPECT_EQ(ConsoleCount("Warning: Extract texture failed"), 1);
  EXPECT_FALSE(loader->shaderC4Ds[0].grassState);

  // An indexed name matches the texture's file name whatever its letter case, so "BRICK" writes
  // brick.ppm.
  Ready(MaterialFileScene({Param::Text("C4D_SHIMAGE_FILE_1", "BRICK")}), MaterialMode::kMaterialFile)
      .ReadC4DMaterialParams(0);
  EXPECT_EQ(FolderEntries(TexFolder()), (std::vector<std::string>{"brick.ppm"}));
}

TEST_F(MaterialTest, GrassWithoutAMaterialFileCopyLinksTheShaderMaterial) {
  // The grass tag is registered so that the service sees it as available.
  ASSERT_TRUE(host::test::RegisterPlainTag(host::Tgrass, "Grass"));
  cAttrib& attrib = Ready(MaterialFileScene(SizeParams()), MaterialMode::kMaterialFile);
  ASSERT_TRUE(attrib.grassTagAvailable);
  host::Object* lawn = AddNull("Lawn");
  EXPECT_EQ(attrib.AssignMaterial(lawn, 0), 0);
  // The material file was not used, so no grass tag is added; the texture tag links the material
  // made by the fallback.
  EXPECT_EQ(lawn->GetTag(host::Tgrass), nullptr);
  auto* tag = static_cast<host::TextureTag*>(lawn->GetTag(host::Ttexture));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetMaterial(), doc->SearchMaterial("Brick"));
}

// ---- AssignMaterial and texture tags ----

TEST_F(MaterialTest, AnObjectWithATextureTagKeepsIt) {
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  host::Object* wall = AddNull("Wall");
  // An object that already carries a texture tag keeps it as its only tag, and no material is made
  // for it.
  host::Tag* own = wall->MakeTag(host::Ttexture);
  EXPECT_EQ(attrib.AssignMaterial(wall, 0), 0);
  EXPECT_EQ(wall->GetTagCount(), 1);
  EXPECT_EQ(wall->GetFirstTag(), own);
  EXPECT_EQ(doc->GetFirstMaterial(), nullptr);
}

TEST_F(MaterialTest, EveryObjectOfAShaderSharesItsMaterial) {
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  host::Object* a = AddNull("A");
  host::Object* b = AddNull("B");
  // B already has a tag, so its new texture tag goes after it, at index 1.
  b->MakeTag(host::Tphong);
  EXPECT_EQ(attrib.AssignMaterial(a, 0), 0);
  EXPECT_EQ(attrib.AssignMaterial(b, 0), 0);
  auto* tagA = static_cast<host::TextureTag*>(a->GetTag(host::Ttexture));
  auto* tagB = static_cast<host::TextureTag*>(b->GetTag(host::Ttexture));
  ASSERT_NE(tagA, nullptr);
  ASSERT_NE(tagB, nullptr);
  EXPECT_EQ(tagA->GetMaterial(), tagB->GetMaterial());
  EXPECT_EQ(b->GetTagAt(1), tagB);  // after the object's last tag
  // Both objects share one material: the document holds exactly one.
  EXPECT_EQ(doc->GetFirstMaterial()->GetNext(), nullptr);
}

struct PlacementCase {
  const char* name;
  host::Int32 mode;
  double sizeX, sizeY;
  bool mirrorX, mirrorY;
  bool placed;  // lengths and scale set
  double u, v;
  host::Vector scale;
  bool rotated;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// The import scale is 2; the texture is rotated by 90 degrees in the file.
const PlacementCase kPlacementCases[] = {
    {"internal", MaterialMode::kInternal, 2, 0.5, false, false, true, 2, 0.5, {0.25, 0.25, 1.0}, true},
    {"mirrored_x", MaterialMode::kInternal, 2, 0.5, true, false, true, -2, 0.5, {-0.25, -0.25, 1.0}, true},
    {"mirrored_y", MaterialMode::kInternal, 2, 0.5, false, true, true, 2, -0.5, {0.25, 0.25, -1.0}, true},
    {"zero_width_keeps_the_default", MaterialMode::kInternal, 0, 0.5, false, false, false, 1, 1, {1, 1, 1}, true},
    {"zero_height_keeps_the_default", MaterialMode::kInternal, 2, 0, false, false, false, 1, 1, {1, 1, 1}, true},
    // Sizes that are not numbers, or so small that one over them is not one, place nothing either.
    {"width_not_a_number_keeps_the_default", MaterialMode::kInternal, std::numeric_limits<double>::quiet_NaN(), 0.5,
     false, false, false, 1, 1, {1, 1, 1}, true},
    {"infinite_height_keeps_the_default", MaterialMode::kInternal, 2, std::numeric_limits<double>::infinity(), false,
     false, false, 1, 1, {1, 1, 1}, true},
    {"tiny_width_keeps_the_default", MaterialMode::kInternal, 1e-310, 0.5, false, false, false, 1, 1, {1, 1, 1},
     true},
    {"plain_mode", MaterialMode::kPlain, 2, 0.5, false, false, false, 1, 1, {1, 1, 1}, false},
    {"fallback_mode_3", MaterialMode::kMaterialFile, 2, 0.5, false, false, true, 2, 0.5, {0.25, 0.25, 1.0}, true},
};

class PlacementTest : public MaterialTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, TheTextureTagTakesThePlacementOfItsMode) {
  const PlacementCase& c = GetParam();
  testscene::SceneDesc desc = BrickScene();
  desc.internals[0].textureSizeX = c.sizeX;
  desc.internals[0].textureSizeY = c.sizeY;
  desc.internals[0].mirrorX = c.mirrorX;
  desc.internals[0].mirrorY = c.mirrorY;
  settings.scale = 2.0;
  // The projection setting is written into the tag as it stands, whatever the mode.
  settings.textureProjection = 3;
  cAttrib& attrib = Ready(desc, c.mode);
  host::Object* wall = AddNull("Wall");
  host::Material* brick = attrib.GetMaterial(0);
  ASSERT_NE(brick, nullptr);
  ASSERT_EQ(attrib.CreateTextureTag(wall, 0, brick), 0);
  auto* tag = static_cast<host::TextureTag*>(wall->GetTag(host::Ttexture));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetMaterial(), brick);
  EXPECT_EQ(tag->GetData().GetInt32(host::TEXTURETAG_PROJECTION), 3);
  // Lengths are read through GetParameter, which must succeed even when nothing was placed.
  host::Value u, v;
  ASSERT_TRUE(tag->GetParameter(host::DescID(host::TEXTURETAG_LENGTH_U), u));
  ASSERT_TRUE(tag->GetParameter(host::DescID(host::TEXTURETAG_LENGTH_V), v));
  if (c.placed) {
    EXPECT_DOUBLE_EQ(u.GetFloat(), c.u);
    EXPECT_DOUBLE_EQ(v.GetFloat(), c.v);
  } else {
    // When nothing is placed only finiteness is checked, not the default lengths' values.
    EXPECT_TRUE(std::isfinite(u.GetFloat()) && std::isfinite(v.GetFloat())) << u.GetFloat() << " " << v.GetFloat();
  }
  const host::Vector scale = tag->GetScale();
  EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z));
  EXPECT_DOUBLE_EQ(scale.x, c.scale.x);
  EXPECT_DOUBLE_EQ(scale.y, c.scale.y);
  EXPECT_DOUBLE_EQ(scale.z, c.scale.z);
  const double rotation = loader->shaderInternals[0].textureRotation;
  // The tag turns by the negative of the record's rotation about Z, and not at all in the plain
  // mode.
  EXPECT_EQ(tag->GetRot(), (host::Vector{0, 0, c.rotated ? -rotation : 0.0}));
}

INSTANTIATE_TEST_SUITE_P(Modes, PlacementTest, ::testing::ValuesIn(kPlacementCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MaterialTest, TextureTagWithoutMaterialsSetsOnlyTheProjection) {
  settings.assignMaterials = false;
  settings.textureProjection = 5;
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  host::Object* wall = AddNull("Wall");
  // With materials not assigned the tag is still made, carrying only the projection.
  ASSERT_EQ(attrib.CreateTextureTag(wall, 0, nullptr), 0);
  auto* tag = static_cast<host::TextureTag*>(wall->GetTag(host::Ttexture));
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetMaterial(), nullptr);
  EXPECT_EQ(tag->GetRot(), host::Vector{});
  EXPECT_EQ(tag->GetData().GetInt32(host::TEXTURETAG_PROJECTION), 5);
}

TEST_F(MaterialTest, AssignMaterialFailureCodes) {
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kPlain);
  host::Object* wall = AddNull("Wall");
  // The first allocation, the material, fails.
  host::test::FailAllocations(0, 1);  // the material
  EXPECT_EQ(attrib.AssignMaterial(wall, 0), IDS_ERR_NOMATERIAL);
  // On the retry the material is allocated again, as the first attempt left none, and then the
  // tag's allocation fails.
  host::test::FailAllocations(1, 1);  // the texture tag after the material
  EXPECT_EQ(attrib.AssignMaterial(wall, 0), IDS_ERR_TEXTURETAG);
  // A failed tag leaves the object without one.
  EXPECT_EQ(wall->GetTagCount(), 0);
}

TEST_F(MaterialTest, AFailedBumpShaderFailsTheMaterialAndTakesItAway) {
  testscene::SceneDesc desc = BrickScene();
  desc.internals[0].textureAsBump = true;
  cAttrib& attrib = Ready(desc, MaterialMode::kInternal);
  // The third allocation fails; the half-made material is taken out of the document, so a later
  // look-up does not find it incomplete.
  host::test::FailAllocations(2, 1);  // material, wrapper shader, then the bitmap shader
  EXPECT_EQ(attrib.GetMaterial(0), nullptr);
  EXPECT_EQ(doc->SearchMaterial("Brick"), nullptr);
  // Asked again with memory to spare, the material is made whole.
  host::Material* brick = attrib.GetMaterial(0);
  ASSERT_NE(brick, nullptr);
  EXPECT_NE(brick->GetFirstShader(), nullptr);
}

// ---- extracting images ----

struct LeafCase {
  std::string name;
  std::string path;
  std::string leaf;  // the name the image takes in the texture folder
};
void PrintTo(const LeafCase& c, std::ostream* os) { *os << c.name; }

// Long names: 246 bytes before the suffix make 250 in all, the most a name may have.
const std::string kLong246(246, 'a');
const std::string kE = "\xC3\xA9";  // e with acute accent, two bytes
// Joins times copies of part; used to build names of many two-byte characters.
std::string Repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

// Devices get an underscore after their device part; control and refused characters become
// underscores; a name left empty becomes "texture". Cutting keeps whole characters and the suffix:
// 200 two-byte characters plus ".jpg" make 404 bytes, cut to 123 characters, 246 bytes, plus 4.
const std::vector<LeafCase> kLeafCases = {
    {"windows_path", "C:\\textures\\brick.ppm", "brick.ppm"},
    {"forward_slashes", "C:/textures/brick.ppm", "brick.ppm"},
    {"parent_folders", "../../outside.ppm", "outside.ppm"},
    {"mixed_parents", "..\\../..\\outside.ppm", "outside.ppm"},
    {"absolute", "/etc/hosts", "hosts"},
    {"drive_relative", "D:outside.ppm", "outside.ppm"},
    {"plain", "brick.ppm", "brick.ppm"},
    {"ends_in_parent", "textures/..", "texture"},
    {"ends_in_dot", "textures/.", "texture"},
    {"ends_in_separator", "textures/", "texture"},
    {"empty", "", "texture"},
    {"only_dots_and_spaces", "lib/. . ..", "texture"},
    {"trailing_dots_and_spaces", "lib/wood.jpg. .", "wood.jpg"},
    {"device", "CON", "CON_"},
    {"device_mixed_case", "Lib\\Con.jpg", "Con_.jpg"},
    {"device_with_suffix", "textures/nul.ppm", "nul_.ppm"},
    {"device_before_spaces", "aux .tif", "aux_ .tif"},
    {"numbered_device", "COM1.png", "COM1_.png"},
    {"numbered_device_zero", "lpt0.png", "lpt0_.png"},
    {"superscript_device", "com\xC2\xB9.png", "com\xC2\xB9_.png"},
    {"not_a_device", "com10.ppm", "com10.ppm"},
    {"device_inside_a_name", "console.ppm", "console.ppm"},
    {"control_character", "bad\nname.ppm", "bad_name.ppm"},
    {"second_set_control", "bad\xC2\x85name.ppm", "bad_name.ppm"},
    {"latin1_letter_kept", "caf\xC3\xA9.ppm", "caf\xC3\xA9.ppm"},
    {"characters_windows_refuses", "a<b>c\"d|e?f*g.ppm", "a_b_c_d_e_f_g.ppm"},
    {"longest_kept", kLong246 + ".jpg", kLong246 + ".jpg"},
    {"too_long_cut_before_suffix", std::string(300, 'a') + ".jpg", kLong246 + ".jpg"},
    {"too_long_cut_between_characters", Repeat(kE, 200) + ".jpg", Repeat(kE, 123) + ".jpg"},
    {"too_long_without_suffix", std::string(300, 'b'), std::string(250, 'b')},
    {"too_long_suffix_is_name", "a." + std::string(300, 'x'), "a." + std::string(248, 'x')},
    {"too_long_device", "CON" + std::string(246, ' ') + ".jpg", "CON_" + std::string(242, ' ') + ".jpg"},
};

class LeafNameTest : public ::testing::TestWithParam<LeafCase> {};

// Whatever the path, the leaf never exceeds 250 bytes.
TEST_P(LeafNameTest, KeepsASafeLastComponentAndMendsTheRest) {
  const host::String leaf = SafeTextureLeafName(host::String(GetParam().path));
  EXPECT_EQ(leaf.Utf8(), GetParam().leaf);
  EXPECT_LE(leaf.Utf8().size(), 250u);
}

INSTANTIATE_TEST_SUITE_P(Names, LeafNameTest, ::testing::ValuesIn(kLeafCases),
                         [](const auto& tc) { return tc.param.name; });

TEST(NumberedTextureNameTest, PutsTheNumberBeforeTheSuffixAndStaysWithinTheLimit) {
  struct Case {
    std::string name;
    int number;
    std::string expected;
  };
  // The number goes before the last suffix; ".hidden", and a name whose long tail is not taken as
  // a suffix, get it at the end. To stay within 250, 246 a's lose two for "_2", and 123 two-byte
  // characters keep 121, since 122 would make 244 + 7 = 251 bytes.
  const Case cases[] = {
      {"wood.jpg", 2, "wood_2.jpg"},
      {"wood_2.jpg", 2, "wood_2_2.jpg"},
      {"archive.tar.gz", 3, "archive.tar_3.gz"},
      {"CON_", 2, "CON__2"},
      {".hidden", 2, ".hidden_2"},
      {"a." + std::string(20, 'x'), 12, "a." + std::string(20, 'x') + "_12"},
      {kLong246 + ".jpg", 2, std::string(244, 'a') + "_2.jpg"},
      {Repeat(kE, 123) + ".jpg", 10, Repeat(kE, 121) + "_10.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NumberedTextureName(host::String(c.name), c.number).Utf8(), c.expected);
  }
}

class UnsafeTextureTest : public MaterialTest, public ::testing::WithParamInterface<LeafCase> {};

TEST_P(UnsafeTextureTest, ImagesGoIntoTheTextureFolderUnderASafeName) {
  const LeafCase& c = GetParam();
  // The path serves both as the texture's path and as the name the record asks for.
  testscene::SceneDesc desc = MaterialScene({{"t", c.path, kImage}});
  desc.internals[0].textureName = c.path;
  cAttrib& attrib = Ready(desc, MaterialMode::kInternal);
  host::FileName written;
  // The texture is found by its path and written under its mended leaf.
  EXPECT_TRUE(attrib.ExtractTexture(host::String(c.path), written));
  // Nothing lands beside the texture folder or in the test's folder.
  EXPECT_EQ(FolderEntries(Base()), std::vector<std::string>{"textures"});
  EXPECT_EQ(written.GetString().Utf8(), c.leaf);
  EXPECT_EQ(FolderEntries(TexFolder()), (std::vector<std::string>{c.leaf}));
  EXPECT_EQ(FileText(fs::path(TexFolder()) / c.leaf), ImageText());
  // The material refers to the file that was written, and the import goes on.
  EXPECT_EQ(attrib.AssignMaterial(AddNull("Wall"), 0), 0);
  host::Material* brick = doc->SearchMaterial("Brick");
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(ChannelString(brick, host::CHANNEL_COLOR, host::CHANNEL_TEXTURE_NAME).Utf8(), c.leaf);
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeTextureTest, ::testing::ValuesIn(kLeafCases),
                         [](const auto& tc) { return tc.param.name; });

struct MatchCase {
  const char* name;
  const char* asked;
  const char* file;  // the file written, "" for no match
  const char* content;
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

// Textures: 0 at path "b" (file name "b"), 1 at "C:/textures/b.ppm" (file name "b"),
// 2 at "X:/a.ppm" (file name "a"), 3 at "X:/Façade.ppm" (file name "Façade"), 4 at
// "c:/Textures/B.PPM" (texture 1's path but for letter case).
const MatchCase kMatchCases[] = {
    {"path_exact", "C:/textures/b.ppm", "b.ppm", "22"},
    {"path_other_case", "c:/TEXTURES/B.PPM", "b.ppm", "22"},
    {"the_first_of_two_paths_equal_but_for_case", "c:/Textures/B.PPM", "b.ppm", "22"},
    {"letters_beyond_ascii_in_other_case", "x:/FAÇADE.PPM", "Façade.ppm", "4444"},
    {"file_name_with_letters_beyond_ascii", "FAÇADE", "Façade.ppm", "4444"},
    {"file_name_other_case", "A", "a.ppm", "333"},
    {"every_path_before_any_file_name", "B", "b", "1"},
    {"leaf_with_suffix_is_no_name", "a.ppm", "", ""},
    {"unknown", "c", "", ""},
};

class TextureMatchTest : public MaterialTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(TextureMatchTest, NamesMatchPathsFirstThenFileNamesIgnoringCase) {
  const MatchCase& c = GetParam();
  cAttrib& attrib = Ready(MaterialScene({{"t0", "b", {'1'}},
                                         {"t1", "C:/textures/b.ppm", {'2', '2'}},
                                         {"t2", "X:/a.ppm", {'3', '3', '3'}},
                                         {"t3", "X:/Façade.ppm", {'4', '4', '4', '4'}},
                                         {"t4", "c:/Textures/B.PPM", {'5'}}}),
                          MaterialMode::kInternal);
  host::FileName written;
  // An empty file in the case marks a name that matches nothing.
  const bool matched = std::string(c.file) != "";
  EXPECT_EQ(attrib.ExtractTexture(host::String(c.asked), written), matched);
  if (!matched) {
    // Without a match nothing is written.
    EXPECT_TRUE(FolderEntries(TexFolder()).empty());
    return;
  }
  EXPECT_EQ(written.GetString().Utf8(), c.file);
  EXPECT_EQ(FolderEntries(TexFolder()), (std::vector<std::string>{c.file}));
  // The content shows which texture was chosen.
  EXPECT_EQ(FileText(fs::path(TexFolder()) / c.file), c.content);
}

INSTANTIATE_TEST_SUITE_P(Names, TextureMatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- several images, and what others left in the texture folder ----

// A scene whose shader k ("Material k") is textured with the image at paths[k], whose bytes are
// the letter 'A' + k.
testscene::SceneDesc TexturedScene(const std::vector<std::string>& paths) {
  testscene::SceneDesc s = testscene::EmptyScene();
  s.materialMode = 2;
  for (size_t k = 0; k < paths.size(); ++k) {
    s.shaders.push_back({"Material " + std::to_string(k), static_cast<int32_t>(k), 0, {0.5, 0.5, 0.5}});
    // Texture k's single byte, 'A' + k, tells afterwards which file holds which image.
    s.textures.push_back({"t" + std::to_string(k), paths[k], {static_cast<uint8_t>('A' + k)}});
    testscene::ShaderInternal in;
    in.hasTexture = true;
    in.textureName = paths[k];
    s.internals.push_back(in);
  }
  return s;
}

std::string ImageOf(size_t k) { return std::string(1, static_cast<char>('A' + k)); }

struct SharedNameCase {
  std::string name;
  std::vector<std::string> paths;
  std::vector<std::string> files;  // the file of each texture
};
void PrintTo(const SharedNameCase& c, std::ostream* os) { *os << c.name; }

// Names that clash, ignoring case, are numbered in the file's texture order: a unique "wood_2.jpg"
// keeps its name, so the second "wood.jpg" takes wood_3; mended names clash too, as "con_.jpg"
// with "Con_.jpg" and two empty leaves as "texture".
const std::vector<SharedNameCase> kSharedNameCases = {
    {"same_last_component", {"Lib\\Oak\\wood.jpg", "Lib\\Pine\\wood.jpg"}, {"wood.jpg", "wood_2.jpg"}},
    {"names_that_differ_in_case", {"Lib\\Oak\\Wood.jpg", "Lib\\Pine\\wood.jpg"}, {"Wood.jpg", "wood_2.jpg"}},
    {"three_alike", {"a/wood.jpg", "b/WOOD.JPG", "c/wood.jpg"}, {"wood.jpg", "WOOD_2.JPG", "wood_3.jpg"}},
    {"a_unique_name_is_kept_by_its_texture",
     {"a/wood.jpg", "b/wood.jpg", "c/wood_2.jpg"},
     {"wood.jpg", "wood_3.jpg", "wood_2.jpg"}},
    {"mended_names_alike", {"a/Con.jpg", "b/con_.jpg", "", "x/.."}, {"Con_.jpg", "con__2.jpg", "texture", "texture_2"}},
};

class SharedNameTest : public MaterialTest, public ::testing::WithParamInterface<SharedNameCase> {};

TEST_P(SharedNameTest, EveryTextureGetsAFileOfItsOwnUnderTheSameNameOnEveryImport) {
  const SharedNameCase& c = GetParam();
  cAttrib& attrib = Ready(TexturedScene(c.paths), 2);
  const size_t count = c.paths.size();
  // Made last first: which texture gets which name does not hang on the order of use.
  for (size_t k = count; k-- > 0;) {
    SCOPED_TRACE(c.paths[k]);
    ASSERT_EQ(attrib.AssignMaterial(AddNull("Object"), static_cast<host::Int32>(k)), 0);
    host::Material* material = doc->SearchMaterial(host::String("Material " + std::to_string(k)));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(ChannelString(material, host::CHANNEL_COLOR, host::CHANNEL_TEXTURE_NAME).Utf8(), c.files[k]);
  }
  std::vector<std::string> expected = c.files;
  // Sorted to compare with the folder's entries.
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(FolderEntries(TexFolder()), expected);
  for (size_t k = 0; k < count; ++k) EXPECT_EQ(FileText(fs::path(TexFolder()) / c.files[k]), ImageOf(k)) << c.files[k];

  // A second import of the file, in file order, finds the same files and writes no others.
  cAttrib& again = MakeAttrib();
  for (size_t k = 0; k < count; ++k) {
    host::FileName written;
    EXPECT_TRUE(again.ExtractTexture(host::String(c.paths[k]), written));
    EXPECT_EQ(written.GetString().Utf8(), c.files[k]);
  }
  EXPECT_EQ(FolderEntries(TexFolder()), expected);
  for (size_t k = 0; k < count; ++k) EXPECT_EQ(FileText(fs::path(TexFolder()) / c.files[k]), ImageOf(k));
}

INSTANTIATE_TEST_SUITE_P(Names, SharedNameTest, ::testing::ValuesIn(kSharedNameCases),
                         [](const auto& tc) { return tc.param.name; });

// What a folder entry is, seen without following it: a changed description means the entry was
// replaced, written or written through.
std::string Describe(const fs::path& path) {
  // lstat does not follow links, so a link is described rather than its target; for a file the
  // inode, size, change time and content together make any replacement or write show.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link to " + fs::read_symlink(path).string();
  if (S_ISFIFO(info.st_mode)) return "pipe";
  if (S_ISDIR(info.st_mode)) return "folder";
  std::ifstream in(path, std::ios::binary);  // unreadable without permission unless run as root
  return "file " + std::to_string(info.st_ino) + " of " + std::to_string(info.st_size) + " bytes, changed " +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + ": " +
         std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  // With an error code a missing folder yields an empty snapshot instead of throwing.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    entries[entry.path().filename().string()] = Describe(entry.path());
  }
  return entries;
}

// Takes the link first, the reverse of create_symlink's order.
void Link(const fs::path& link, const fs::path& target) { fs::create_symlink(target, link); }
// ASSERT in a void helper only returns from it; the test goes on after a failure.
void Pipe(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }
// Creates or truncates a plain file holding text.
void Plain(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// What a test leaves in the texture folder (tex) before "brick.ppm" is extracted; outside holds
// the user's file "victim.ppm". The image must take the name file; reused: that is the file
// planted there, else a new one with the image.
struct PlantedCase {
  const char* name;
  std::function<void(const fs::path& tex, const fs::path& outside)> plant;
  const char* file;
  bool reused;
};
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

// Anything at the temporary ".part" name leaves the image's name unchanged; a link, folder, pipe
// or other letter case at the image's name moves the image to a numbered name; an exact plain
// file, even one that cannot be read, is reused.
const PlantedCase kPlantedCases[] = {
    {"link_at_the_temporary_name",
     [](const fs::path& tex, const fs::path& outside) { Link(tex / "brick.ppm.part", outside / "victim.ppm"); },
     "brick.ppm", false},
    {"dangling_link_at_the_temporary_name",
     [](const fs::path& tex, const fs::path& outside) { Link(tex / "brick.ppm.part", outside / "new.ppm"); },
     "brick.ppm", false},
    {"file_at_the_temporary_name",
     [](const fs::path& tex, const fs::path&) { Plain(tex / "brick.ppm.part", "someone's"); }, "brick.ppm", false},
    {"link_at_the_image_name",
     [](const fs::path& tex, const fs::path& outside) { Link(tex / "brick.ppm", outside / "victim.ppm"); },
     "brick_2.ppm", false},
    {"dangling_link_at_the_image_name",
     [](const fs::path& tex, const fs::path& outside) { Link(tex / "brick.ppm", outside / "new.ppm"); },
     "brick_2.ppm", false},
    {"folder_at_the_image_name", [](const fs::path& tex, const fs::path&) { fs::create_directory(tex / "brick.ppm"); },
     "brick_2.ppm", false},
    {"pipe_at_the_image_name", [](const fs::path& tex, const fs::path&) { Pipe(tex / "brick.ppm"); }, "brick_2.ppm",
     false},
    {"other_letter_case_at_the_image_name",
     [](const fs::path& tex, const fs::path&) { Plain(tex / "BRICK.PPM", "someone's"); }, "brick_2.ppm", false},
    {"the_exact_name_beside_another_case",
     [](const fs::path& tex, const fs::path&) {
       Plain(tex / "BRICK.PPM", "someone's");
       Plain(tex / "brick.ppm", "user's own");
     },
     "brick.ppm", true},
    {"image_that_cannot_be_read",
     [](const fs::path& tex, const fs::path&) {
       Plain(tex / "brick.ppm", "user's own");
       // The file is left with no permissions at all.
       fs::permissions(tex / "brick.ppm", fs::perms::none);
       // Permissions do not stop root from reading: the host's refusal of the next open stands
       // in, so that a writer that opens the file to see whether it is there finds it missing.
       if (::geteuid() == 0) host::test::FailNextFileOpen(host::FILEERROR::OPEN);
     },
     "brick.ppm", true},
    {"numbered_name_taken_as_well",
     [](const fs::path& tex, const fs::path& outside) {
       Link(tex / "brick.ppm", outside / "victim.ppm");
       Pipe(tex / "brick_2.ppm");
     },
     "brick_3.ppm", false},
    {"link_at_the_numbered_temporary_name",
     [](const fs::path& tex, const fs::path& outside) {
       Link(tex / "brick.ppm", outside / "victim.ppm");
       Link(tex / "brick_2.ppm.part", outside / "victim.ppm");
     },
     "brick_2.ppm", false},
};

class PlantedTextureTest : public MaterialTest, public ::testing::WithParamInterface<PlantedCase> {
 protected:
  // Extracts "brick" as an import would; a pipe that the writer opens fails the test rather than
  // hanging it.
  host::String Extract(cAttrib& attrib) {
    // Pipes are gathered before extracting so that the watchdog can tell whether any of them was
    // opened.
    std::vector<std::string> pipes;
    for (const auto& entry : fs::directory_iterator(TexFolder())) {
      if (entry.is_fifo()) pipes.push_back(entry.path().string());
    }
    kelvo_test::FifoWatchdog watchdog(pipes);
    host::FileName written;
    EXPECT_TRUE(attrib.ExtractTexture("brick", written));
    // Stop reports whether any watched pipe was opened.
    EXPECT_FALSE(watchdog.Stop()) << "the writer opened a named pipe";
    return written.GetString();
  }
};

TEST_P(PlantedTextureTest, NothingInTheFolderIsFollowedOpenedOrReplaced) {
  const PlantedCase& c = GetParam();
  cAttrib& attrib = Ready(BrickScene(), 2);
  const fs::path tex = TexFolder();
  const fs::path outside = fs::path(Base()) / "outside";
  fs::create_directories(tex);
  fs::create_directories(outside);
  Plain(outside / "victim.ppm", "victim");
  c.plant(tex, outside);
  // Both folders are described before extracting, to prove afterwards that nothing was touched.
  const auto texBefore = Snapshot(tex);
  const auto outsideBefore = Snapshot(outside);

  EXPECT_EQ(Extract(attrib).Utf8(), c.file);
  EXPECT_EQ(Snapshot(outside), outsideBefore);
  auto texAfter = Snapshot(tex);
  // For a new file, its name was free before, it holds the image, and removing it must leave the
  // folder as it was.
  if (!c.reused) {
    EXPECT_EQ(texBefore.count(c.file), 0u);
    EXPECT_EQ(FileText(tex / c.file), ImageText());
    texAfter.erase(c.file);
  }
  EXPECT_EQ(texAfter, texBefore);
  // The material refers to the image's file.
  ASSERT_EQ(attrib.AssignMaterial(AddNull("Wall"), 0), 0);
  EXPECT_EQ(ChannelString(doc->SearchMaterial("Brick"), host::CHANNEL_COLOR, host::CHANNEL_TEXTURE_NAME).Utf8(),
            c.file);

  // A second import finds the same file and changes nothing.
  const auto written = Snapshot(tex);
  cAttrib& again = MakeAttrib();
  EXPECT_EQ(Extract(again).Utf8(), c.file);
  EXPECT_EQ(Snapshot(tex), written);
  EXPECT_EQ(Snapshot(outside), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(Folders, PlantedTextureTest, ::testing::ValuesIn(kPlantedCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(MaterialTest, AnExistingImageIsNeverRewritten) {
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  fs::create_directories(TexFolder());
  // The existing file holds other content than the image, which must survive.
  std::ofstream(fs::path(TexFolder()) / "brick.ppm") << "user's own";
  host::FileName written;
  EXPECT_TRUE(attrib.ExtractTexture("brick", written));
  EXPECT_EQ(FileText(fs::path(TexFolder()) / "brick.ppm"), "user's own");
  // Finding the image needs no check of the folder, so the flag stays false.
  EXPECT_FALSE(attrib.textureFolderChecked);  // found without looking at the folder
}

TEST_F(MaterialTest, AFailedWriteLeavesNoImageAndIsRetried) {
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  host::FileName written;
  // The write fails partway, and no file, finished or temporary, is left.
  host::test::FailFileWritesAfter(5);
  EXPECT_FALSE(attrib.ExtractTexture("brick", written));
  EXPECT_TRUE(FolderEntries(TexFolder()).empty());
  // With writes failing at once, the extraction fails again.
  host::test::FailFileWritesAfter(0);
  EXPECT_FALSE(attrib.ExtractTexture("brick", written));
  EXPECT_TRUE(FolderEntries(TexFolder()).empty());

  // -1 lets writes succeed again, and the next request writes the image: a failure is not
  // remembered.
  host::test::FailFileWritesAfter(-1);
  EXPECT_TRUE(attrib.ExtractTexture("brick", written));
  EXPECT_EQ(FolderEntries(TexFolder()), (std::vector<std::string>{"brick.ppm"}));
  EXPECT_EQ(FileText(fs::path(TexFolder()) / "brick.ppm"), ImageText());
}

TEST_F(MaterialTest, AnEmptyImageIsWrittenAsAnEmptyFile) {
  // The texture's image has no bytes; it still gives a file.
  cAttrib& attrib = Ready(MaterialScene({{"brick", "brick.ppm", {}}}), MaterialMode::kInternal);
  host::FileName written;
  EXPECT_TRUE(attrib.ExtractTexture("brick", written));
  EXPECT_EQ(FolderEntries(TexFolder()), (std::vector<std::string>{"brick.ppm"}));
  EXPECT_EQ(FileText(fs::path(TexFolder()) / "brick.ppm"), "");
}

TEST_F(MaterialTest, AnUnusableTextureFolderIsReplacedOnce) {
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  // A plain file stands where the texture folder's parent should be, so the folder cannot be made.
  std::ofstream(Base() + "/blocked") << "a file, not a folder";
  settings.textureFolder = host::FileName(host::String(Base() + "/blocked/tex"));
  attrib.documentFolder = host::FileName(host::String(Base() + "/project"));
  host::FileName written;
  EXPECT_TRUE(attrib.ExtractTexture("brick", written));
  // The folder is replaced by "tex" under the document folder, and the change is printed.
  EXPECT_EQ(settings.textureFolder.GetString().Utf8(), Base() + "/project/tex");
  EXPECT_TRUE(ConsoleHas({"Texture Location Changed:" + Base() + "/project/tex"}));
  EXPECT_EQ(FileText(fs::path(Base()) / "project/tex/brick.ppm"), ImageText());
  // After the replacement the folder counts as checked and present.
  EXPECT_TRUE(attrib.textureFolderChecked && attrib.textureFolderExists);
}

TEST_F(MaterialTest, ATextureFolderThatCannotBeMadeFailsAndIsCheckedAgain) {
  cAttrib& attrib = Ready(BrickScene(), MaterialMode::kInternal);
  std::ofstream(Base() + "/blocked") << "a file, not a folder";
  settings.textureFolder = host::FileName(host::String(Base() + "/blocked/tex"));
  // The document folder is the blocked file itself, so the replacement cannot be made either.
  attrib.documentFolder = host::FileName(host::String(Base() + "/blocked"));
  host::FileName written;
  EXPECT_FALSE(attrib.ExtractTexture("brick", written));
  // A failed check is not remembered, so the next request checks the folder again.
  EXPECT_FALSE(attrib.textureFolderChecked);
  EXPECT_EQ(attrib.AssignMaterial(AddNull("Wall"), 0), IDS_ERR_NOMATERIAL);
  // Two notices: one from the extraction above and one from AssignMaterial's attempt.
  EXPECT_EQ(ConsoleCount("Texture Location Changed:"), 2);
}

}  // namespace
