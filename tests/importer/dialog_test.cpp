// The import options dialog driven by the scripted user: file facts and units, enabling rules,
// presets, update targets, OK, Cancel and Help; and its header's bitmap areas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "host/unitscale.h"
#include "import_c4d_Dialog.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Loader.h"
#include "import_c4d_OpenHelp.h"
#include "import_c4d_Settings.h"
#include "import_c4d_Tag_Kelvo.h"
#include "import_fixture.h"
#include "kelvo_symbols.h"
#include "options_answer.h"
#include "plugin_folder.h"
#include "scene_writer.h"

namespace {

using host::Int32;
using host::Value;
using host::test::DialogAnswer;
using host::test::GadgetState;

// Tests of the import options dialog, driven through a scripted host. Each test queues a
// `DialogAnswer` (a list of gadget changes followed by a closing button), then builds a `cDialog`
// over the fixture's `cSettings` and `cLoader`. The host logs every dialog it ran in
// `host::test::Dialogs()`, with the gadget states at opening and at closing and the changes it
// refused. `SetUp` gives the loader fixed file facts and makes a fresh shown document active, so
// file-info lines, unit texts and earlier-import searches start from known data. Presets live in
// the world plugin container `ID_PRESET_STORE` and outlast a single open, so a later open in the
// same test sees what an earlier OK stored. Tests that need a missing resource or manual reset the
// host and restart the plugin from a temporary copy of its folder.
constexpr double kFloor = static_cast<double>(1.0e-6f);
constexpr double kPi = 3.14159265358979323846;

// Resource string by id as UTF-8; expectations use it so they hold whatever the resource text is.
std::string Text(Int32 id) { return host::GetResString(id).Utf8(); }

class OptionsDialog : public kelvo_test::ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    // Registering the legacy root tags lets `Root` and the target tests put them on nulls.
    for (Int32 legacy : ID_LEGACY_ROOT_TAGS) ASSERT_TRUE(host::test::RegisterPlainTag(legacy, "legacy root"));
    doc = ShownDocument("Untitled 1");
    host::SetActiveDocument(doc);
    // The info lines derive "/work/site" and "house.KELVO" from this path, and "house" is the name
    // an earlier import must carry to count as named after the file.
    settings.sceneFile = host::FileName("/work/site/house.KELVO");
    // Version 20011 is the 2.11 case; below 20500 the element grouping gadget stays disabled.
    loader.version = 20011;
    loader.versionText = "2.11";
    loader.headerText2 = "ArchiCAD";
    loader.headerNumber = 7;
    loader.unitCode = 1;
    loader.unitFactor = 1.0;
    loader.pointCount = 100;
    loader.polygonCount = 50;
    loader.elementCount = 5;
    loader.cameraCount = 2;
    loader.lightCount = 3;
  }

  // Opens the dialog once with the answer; true when it ended with OK.
  bool Open(const DialogAnswer& answer = {}) {
    // The answer must be queued before the dialog opens; nested dialogs, such as the rename
    // dialog, take the next queued answer.
    host::test::QueueDialogAnswer(answer);
    cDialog dialog(&settings, &loader);
    // An empty answer closes with OK, so `Open()` with no argument returns true.
    return dialog.Open();
  }
  // The most recent record the host logged.
  const host::test::DialogRecord& Last() const { return host::test::Dialogs().back(); }
  // Looks a gadget up in the opening snapshot; a gadget missing from it is reported as a test
  // failure.
  const GadgetState& AtOpen(Int32 id) const {
    const GadgetState* s = host::test::FindState(Last().atOpen, id);
    EXPECT_NE(s, nullptr) << id;
    return *s;
  }
  const GadgetState& AtClose(Int32 id) const {
    const GadgetState* s = host::test::FindState(Last().atClose, id);
    EXPECT_NE(s, nullptr) << id;
    return *s;
  }
  // A tagged null (an earlier import) under parent, or at the top.
  host::Object* Root(const char* name, host::Object* parent = nullptr, Int32 tag = ID_KELVO_TAG) {
    host::Object* o = host::Object::Alloc(host::Onull);
    o->SetName(name);
    if (tag != 0) o->MakeTag(tag);
    if (parent != nullptr) {
      o->InsertUnderLast(parent);
    } else {
      doc->InsertObject(o, nullptr, LastTop());
    }
    return o;
  }
  // Walks the top-level sibling chain to its end; returns null for an empty document.
  host::Object* LastTop() const {
    host::Object* last = doc->GetFirstObject();
    while (last != nullptr && last->GetNext() != nullptr) last = last->GetNext();
    return last;
  }
  static std::vector<std::string> PresetNames(const GadgetState& popup) {
    std::vector<std::string> names;
    // Children with a negative id are separators and appear as "--".
    for (const auto& [id, text] : popup.children) names.push_back(id < 0 ? "--" : text);
    return names;
  }
  // The popup's choice as a name: its value counts the presets listed, the separator not among them.
  static std::string ChosenPresetName(const GadgetState& popup) {
    std::vector<std::string> listed = PresetNames(popup);
    listed.erase(std::remove(listed.begin(), listed.end(), "--"), listed.end());
    const Int32 chosen = popup.value.GetInt32();
    // Example: the children Defaults, separator, Mine reduce to {Defaults, Mine}, so a value of 1
    // gives "Mine". A negative or too-large value gives "(none)".
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= listed.size()) return "(none)";
    return listed[static_cast<std::size_t>(chosen)];
  }

  host::Document* doc = nullptr;
  cSettings settings;
  // Declared after `settings` so that member is built before the loader receives it.
  cLoader loader{nullptr, settings};
};

// ---------------------------------------------------------------- file facts and units

TEST_F(OptionsDialog, TheFileInformationLinesFollowTheVersion) {
  const struct {
    Int32 version;
    std::vector<Int32> ids;
  } cases[] = {{20010, {0, 1, 2, 3, -1, 4, 5, 6, 7, 8}}, {20011, {0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    loader.version = c.version;
    EXPECT_TRUE(Open());
    const GadgetState& info = AtOpen(IDC_FILEINFO);
    std::vector<Int32> ids;
    for (const auto& [id, text] : info.children) ids.push_back(id);
    EXPECT_EQ(ids, c.ids);
    // The labels are padded with spaces so the values line up; the folder and file are split from
    // `sceneFile`.
    EXPECT_EQ(info.children[0].second, Text(IDS_INFO_FOLDER) + ":              /work/site");
    EXPECT_EQ(info.children[1].second, Text(IDS_INFO_FILE) + ":                house.KELVO");
    // The last line is always the light count, here 3 from `SetUp`.
    EXPECT_EQ(info.children.back().second, Text(IDS_INFO_LIGHTS) + ":           3");
    EXPECT_EQ(AtOpen(IDC_FILENAME).text, "house.KELVO");
    EXPECT_EQ(AtOpen(IDC_GROUPBYELEMENT).enabled, false) << "element grouping needs 2.50";
  }
  loader.version = 20500;
  EXPECT_TRUE(Open());
  // At 20500 entry 4 is the header number line, showing `headerNumber` 7 from `SetUp`.
  EXPECT_EQ(AtOpen(IDC_FILEINFO).children[4].second, Text(IDS_INFO_NUMBER) + ":   7");
  EXPECT_TRUE(AtOpen(IDC_GROUPBYELEMENT).enabled);
}

TEST_F(OptionsDialog, TheFileUnitIsShownByItsCode) {
  const struct {
    Int32 code;
    double factor;
    // A `name` of -1 means the unit name gadget is expected to be empty.
    Int32 name;  // -1: no name
    const char* scale;
  } cases[] = {{1, 1.0, IDS_UNIT_M, "1"},    {2, 1.0, IDS_UNIT_CM, "1"},  {3, 1.0, IDS_UNIT_MM, "1"},
               {4, 1.0, IDS_UNIT_IN, "1"},   {5, 1.0, IDS_UNIT_FT, "1"},  {6, 0.3, IDS_UNIT_M, "3.333"},
               {6, 8.0, IDS_UNIT_M, "0.125"}, {9, 1.0, -1, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    loader.unitCode = c.code;
    loader.unitFactor = c.factor;
    EXPECT_TRUE(Open());
    EXPECT_EQ(AtOpen(IDC_FILEUNITNAME).text, c.name < 0 ? "" : Text(c.name));
    EXPECT_EQ(AtOpen(IDC_FILEUNITSCALE).text, c.scale);
  }
}

TEST_F(OptionsDialog, TheSceneUnitComesFromTheActiveDocument) {
  EXPECT_TRUE(Open());
  // A document without its own unit setting shows centimetres at scale 1.
  EXPECT_EQ(AtOpen(IDC_SCENEUNITNAME).text, Text(IDS_UNIT_CM)) << "a new document is in centimetres";
  EXPECT_EQ(AtOpen(IDC_SCENEUNITSCALE).text, "1");
  doc->GetSettingsInstance(host::DOCUMENTSETTINGS_DOCUMENT)
      ->SetData(host::DOCUMENT_UNITSCALE, Value(host::UnitScaleData(2.5, 10)));
  EXPECT_TRUE(Open());
  EXPECT_EQ(AtOpen(IDC_SCENEUNITNAME).text, Text(IDS_UNIT_IN));
  EXPECT_EQ(AtOpen(IDC_SCENEUNITSCALE).text, "2.5");
  // With the unit data removed the name gadget keeps the resource's placeholder "-".
  doc->GetSettingsInstance(host::DOCUMENTSETTINGS_DOCUMENT)->RemoveData(host::DOCUMENT_UNITSCALE);
  EXPECT_TRUE(Open());
  EXPECT_EQ(AtOpen(IDC_SCENEUNITNAME).text, "-") << "without a unit the resource's text stays";
}

// The scale from units: 1 / (amount x metres per unit x the file's factor).
TEST_F(OptionsDialog, UnitsGiveTheScaleAndItsText) {
  const struct {
    Int32 index;
    double amount;
    double factor;
    double scale;
    const char* text;
  } cases[] = {{2, 1.0, 1.0, 100.0, "x100.00000"},      {1, 1.0, 1.0, 1.0, "x1.00000"},
               {0, 2.0, 1.0, 0.0005, "x0.00050"},     {8, 1.0, 1.0, 1.0 / 0.3048, "x3.28084"},
               {9, 1.0, 0.5, 1.0 / 0.0127, "x78.74016"}, {3, 10.0, 1.0, 100.0, "x100.00000"},
               {6, 1.0, 1.0, 1.0 / 1609.344, "x0.00062"}, {2, 1.0, 0.0, 100.0, "x100.00000"},  // factor 0 taken as 1
               {2, 1.0, std::nan(""), 100.0, "x100.00000"}, {2, 1.0, -2.0, 100.0, "x100.00000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.amount) + " " + std::to_string(c.factor));
    loader.unitFactor = c.factor;
    // Clearing the console first means the count below sees only this open's messages.
    host::test::ClearConsole();
    EXPECT_TRUE(Open({{{IDC_USEUNITS, Value(true)}, {IDC_UNITINDEX, Value(c.index)}, {IDC_UNITAMOUNT, Value(c.amount)}},
                      host::DIALOG_OK}));
    // The tolerance is relative, so it scales with values from 0.0005 up to 100.
    EXPECT_NEAR(settings.unitScale, c.scale, 1e-9 * c.scale);
    EXPECT_NEAR(settings.scale, c.scale, 1e-9 * c.scale) << "with units the scale is the unit scale";
    EXPECT_EQ(AtClose(IDC_UNITSCALE).text, c.text);
    // With units on, the free scale field is disabled.
    EXPECT_FALSE(AtClose(IDC_SCALE).enabled);
    // `!(factor > 0)` also catches NaN, which compares false with everything. Such a factor writes
    // one console line and uses 1 in the file scale.
    const bool broken = !(c.factor > 0.0);
    EXPECT_EQ(host::test::ConsoleLines().size(), broken ? 1u : 0u);
    EXPECT_DOUBLE_EQ(settings.fileScale, settings.scale * (broken ? 1.0 : c.factor));
  }
}

TEST_F(OptionsDialog, AUnitAmountOfZeroKeepsTheLastScale) {
  // An amount of 0 would make the unit formula divide by zero; the scale must instead stay finite
  // and at least `kFloor`.
  EXPECT_TRUE(Open({{{IDC_USEUNITS, Value(true)}, {IDC_UNITAMOUNT, Value(0)}}, host::DIALOG_OK}));
  EXPECT_TRUE(std::isfinite(settings.unitScale));
  EXPECT_TRUE(std::isfinite(settings.scale));
  EXPECT_GE(settings.scale, kFloor);
}

// ---------------------------------------------------------------- enabling rules

TEST_F(OptionsDialog, EachOptionEnablesItsDependentGadgets) {
  // `uses` are applied in order as the user's changes, and `enabled` is checked in the closing
  // snapshot.
  struct Rule {
    const char* label;
    std::vector<std::pair<Int32, Value>> uses;
    std::vector<std::pair<Int32, bool>> enabled;  // at closing
  };
  const Rule rules[] = {
      {"defaults", {},
       {{IDC_MATERIALPLACEMENT, true}, {IDC_CLEANAFTERUPDATE, false}, {IDC_TEXTUREFOLDER, true}, {IDC_SCALE, true},
        {IDC_UNITAMOUNT, false}, {IDC_TOLERANCELABEL, true}, {IDC_COMMAND222OPT2121, true}, {IDC_SORTONLYNEW, true},
        {IDC_PRESET_DELETE, false}, {IDC_MODE_UPDATE, false}, {IDC_TARGETS, false}}},
      {"no material groups", {{IDC_GROUPBYMATERIAL, Value(false)}},
       {{IDC_MATERIALPLACEMENT, false}, {IDC_CLEANAFTERUPDATE, true}}},
      {"materials on polygons", {{IDC_MATERIALPLACEMENT, Value(1)}}, {{IDC_CLEANAFTERUPDATE, true}}},
      {"no materials", {{IDC_IMPORTMATERIALS, Value(false)}},
       {{IDC_ASSIGNMATERIALS, false}, {IDC_COLOURTEXTURES, false}, {IDC_PROJECTIONLABEL, false},
        {IDC_TEXTUREPROJECTION, false}, {IDC_TEXTUREFOLDER, false}}},
      {"not assigned", {{IDC_ASSIGNMATERIALS, Value(false)}},
       {{IDC_ASSIGNMATERIALS, true}, {IDC_COLOURTEXTURES, false}, {IDC_TEXTUREFOLDER, false}}},
      {"no colour textures", {{IDC_COLOURTEXTURES, Value(false)}}, {{IDC_TEXTUREFOLDER, false}, {IDC_TEXTUREPROJECTION, true}}},
      {"no phong", {{IDC_PHONGTAG, Value(false)}}, {{IDC_PHONGANGLELABEL, false}, {IDC_PHONGANGLE, true}}},
      {"no uvws", {{IDC_UVWS, Value(false)}}, {{IDC_TEXTURESCALELABEL, false}, {IDC_TEXTURESCALE, true}}},
      {"units", {{IDC_USEUNITS, Value(true)}}, {{IDC_SCALE, false}, {IDC_UNITAMOUNT, true}, {IDC_UNITINDEX, true}}},
      {"no optimize", {{IDC_USECOMMAND227, Value(false)}},
       {{IDC_OPTIMIZELABEL, false}, {IDC_COMMAND227OPT2077, false}, {IDC_TOLERANCELABEL, false},
        {IDC_COMMAND227TOLERANCE, true}}},
      {"no point welding", {{IDC_COMMAND227OPT2077, Value(false)}}, {{IDC_TOLERANCELABEL, false}, {IDC_OPTIMIZELABEL, true}}},
      {"no quads", {{IDC_USECOMMAND222, Value(false)}},
       {{IDC_QUADSLABEL, false}, {IDC_COMMAND222OPT2121, false}, {IDC_COMMAND222OPT2143, false}}},
      {"n-gon edges", {{IDC_COMMAND222OPT2143, Value(true)}}, {{IDC_COMMAND222OPT2121, false}}},
      {"n-gon edges and back", {{IDC_COMMAND222OPT2143, Value(true)}, {IDC_COMMAND222OPT2143, Value(false)}},
       {{IDC_COMMAND222OPT2121, true}}},
      {"no sorting", {{IDC_SORT, Value(false)}}, {{IDC_SORTONLYNEW, false}}},
  };
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.label);
    // Each rule starts from a reset host and a restarted plugin, so a last-used preset stored by
    // one rule's OK cannot change the next rule's starting options.
    host::test::Reset();
    kelvo_test::UnloadPlugin();
    ASSERT_EQ(kelvo_test::StartPlugin(KELVO_PLUGIN_DIR), host::ENTRY_OK);
    // The reset dropped the fixture's document, so a new shown document is made.
    doc = ShownDocument("Untitled 1");
    // Fresh settings carry only the scene file, so each rule begins from the defaults.
    cSettings fresh;
    fresh.sceneFile = settings.sceneFile;
    cDialog dialog(&fresh, &loader);
    host::test::QueueDialogAnswer({r.uses, host::DIALOG_OK});
    EXPECT_TRUE(dialog.Open());
    // No change of a rule may be refused. The streamed `front()` is evaluated only when the list
    // is not empty.
    EXPECT_TRUE(Last().refused.empty()) << Last().refused.front();
    for (const auto& [id, on] : r.enabled) EXPECT_EQ(AtClose(id).enabled, on) << id;
  }
}

// The last confirmed options come back with the dialog, and the gadgets that hang on them are set
// as the user's own changes set them.
TEST_F(OptionsDialog, TheLastUsedOptionsSetTheirDependentGadgetsAtOpening) {
  cSettings stored;
  stored.groupByMaterial = false;
  stored.materialPlacement = MaterialPlacement::kOnMaterialGroups;
  stored.uvws = false;
  stored.sort = false;
  stored.command227Opt2077 = false;
  stored.command222Opt2143 = true;
  stored.command222Opt2121 = false;
  // Saved as the last-used preset, which the dialog loads at opening.
  ASSERT_TRUE(stored.SavePreset(PRESET_LAST_USED, true, "L"));
  EXPECT_TRUE(Open());
  EXPECT_FALSE(AtOpen(IDC_GROUPBYMATERIAL).value.GetBool());
  EXPECT_FALSE(AtOpen(IDC_MATERIALPLACEMENT).enabled);
  // The stored placement was on material groups, yet with material grouping off the shown value is
  // placement on polygon objects.
  EXPECT_EQ(AtOpen(IDC_MATERIALPLACEMENT).value.GetInt32(), MaterialPlacement::kOnPolygonObjects)
      << "without material groups the materials go on the polygon objects";
  EXPECT_TRUE(AtOpen(IDC_CLEANAFTERUPDATE).enabled);
  EXPECT_FALSE(AtOpen(IDC_TEXTURESCALELABEL).enabled);
  EXPECT_FALSE(AtOpen(IDC_SORTONLYNEW).enabled);
  EXPECT_FALSE(AtOpen(IDC_TOLERANCELABEL).enabled);
  // Because n-gon edges (2143) are stored on, convex quads (2121) show on and locked even though
  // the preset stored them off.
  EXPECT_TRUE(AtOpen(IDC_COMMAND222OPT2121).value.GetBool()) << "n-gon edges need convex quads";
  EXPECT_FALSE(AtOpen(IDC_COMMAND222OPT2121).enabled);
}

TEST_F(OptionsDialog, NGonEdgesForceConvexQuadsWhichStayOnWhenTurnedOff) {
  // Order matters: 2121 is turned off, 2143 on forces 2121 back on, then 2143 is turned off again
  // while 2121 stays on.
  EXPECT_TRUE(Open({{{IDC_COMMAND222OPT2121, Value(false)},
                     {IDC_COMMAND222OPT2143, Value(true)},
                     {IDC_COMMAND222OPT2143, Value(false)}},
                    host::DIALOG_OK}));
  EXPECT_TRUE(settings.command222Opt2121);
  EXPECT_FALSE(settings.command222Opt2143);
}

TEST_F(OptionsDialog, AnEmptiedSeparatorIsPutBackAtOnce) {
  // An empty separator is replaced by "::" as soon as it is emptied, so OK reads "::". A non-empty
  // text such as "-" is kept.
  EXPECT_TRUE(Open({{{IDC_NAMESEPARATOR, Value("")}}, host::DIALOG_OK}));
  EXPECT_EQ(settings.nameSeparator.Utf8(), "::");
  EXPECT_TRUE(Open({{{IDC_NAMESEPARATOR, Value("-")}}, host::DIALOG_OK}));
  EXPECT_EQ(settings.nameSeparator.Utf8(), "-");
}

// Turning units on shows the settings again: what the user changed before stays changed.
TEST_F(OptionsDialog, TurningUnitsOnKeepsTheOtherChanges) {
  // Units are turned on last, after the other changes, so the refresh it causes must not undo
  // them.
  EXPECT_TRUE(Open({{{IDC_GROUPBYSTORY, Value(true)}, {IDC_CAMERAS, Value(false)}, {IDC_USEUNITS, Value(true)}},
                    host::DIALOG_OK}));
  EXPECT_TRUE(settings.groupByStory);
  EXPECT_FALSE(settings.cameras);
  EXPECT_TRUE(settings.useUnits);
}

// ---------------------------------------------------------------- OK and Cancel

TEST_F(OptionsDialog, OkReadsEveryOptionAndRaisesTheScalesToTheirFloor) {
  // A scale of 0 and a texture scale of -3 test the floor. A phong angle of 45 tests the
  // degree-to-radian conversion, and "Cubic" tests the choice index.
  EXPECT_TRUE(Open({{{IDC_GROUPBYSTORY, Value(true)},
                     {IDC_MODE_NEWDOC, Value(true)},
                     {IDC_SCALE, Value(0)},
                     {IDC_TEXTURESCALE, Value(-3.0)},
                     {IDC_PHONGANGLE, Value(45.0)},
                     {IDC_TEXTUREPROJECTION, Value("Cubic")},
                     {IDC_TEXTUREFOLDER, Value("maps")},
                     {IDC_MOVETOORIGIN, Value(true)}},
                    host::DIALOG_OK}));
  EXPECT_EQ(settings.importMode, ImportMode::kNewDocument);
  EXPECT_TRUE(settings.groupByStory);
  // `kFloor` is 1e-6 as a float widened to double, so exact equality holds only if the dialog
  // raises values to that same float-derived floor.
  EXPECT_EQ(settings.scale, kFloor);
  EXPECT_EQ(settings.textureScale, kFloor);
  EXPECT_NEAR(settings.phongAngle, 45.0 * kPi / 180.0, 1e-12);
  // The projection popup's "Cubic" entry reads back as 3.
  EXPECT_EQ(settings.textureProjection, 3);
  EXPECT_EQ(settings.textureFolder.Native(), "maps");
  EXPECT_TRUE(settings.moveToOrigin);
  // OK stores the options under the last-used preset as typed, before any floor is applied.
  const host::Container* last = host::GetWorldPluginData(ID_PRESET_STORE)->GetContainerInstance(PRESET_LAST_USED);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetFloat(IDC_SCALE, -1.0), 0.0) << "the preset keeps the scale as typed";

  // A new settings object and dialog with no answer of their own show that the next open loads the
  // last-used preset.
  cSettings again;
  again.sceneFile = settings.sceneFile;
  cDialog next(&again, &loader);
  EXPECT_TRUE(next.Open());
  EXPECT_TRUE(again.groupByStory) << "the next dialog starts from the last confirmed options";
  // Once a last-used preset exists, the popup lists Defaults, a separator, and Last used.
  EXPECT_EQ(PresetNames(AtOpen(IDC_PRESET)),
            (std::vector<std::string>{Text(IDS_PRESET_DEFAULTS), "--", Text(IDS_PRESET_LASTUSED)}));
}

TEST_F(OptionsDialog, CancelAnswersFalse) {
  // Both the host's cancel code and the dialog's own Cancel button make `Open` return false.
  EXPECT_FALSE(Open({{}, host::DIALOG_CANCEL}));
  EXPECT_FALSE(Open({{}, IDC_CANCEL}));
  EXPECT_TRUE(Open({{}, IDC_OK}));
  EXPECT_TRUE(Last().result);
}

TEST_F(OptionsDialog, WithoutItsResourceTheDialogDoesNotOpen) {
  host::test::Reset();
  kelvo_test::UnloadPlugin();
  kelvo_test::TempPluginFolder folder(KELVO_PLUGIN_DIR);
  // Without the dialogs resource, `Open` fails and the record shows the dialog never opened.
  folder.RemoveResource("dialogs");
  ASSERT_EQ(kelvo_test::StartPlugin(folder.Path()), host::ENTRY_OK);
  EXPECT_FALSE(Open());
  EXPECT_FALSE(Last().opened);
}

// ---------------------------------------------------------------- Help

TEST_F(OptionsDialog, HelpOpensTheManualBesideTheModuleEachTimeOrSaysItIsMissing) {
  // Two Help presses each launch the manual, so two files are executed.
  EXPECT_TRUE(Open({{{IDC_HELP, Value()}, {IDC_HELP, Value()}}, host::DIALOG_OK}));
  ASSERT_EQ(host::test::ExecutedFiles().size(), 2u);
  for (const std::string& opened : host::test::ExecutedFiles()) {
    // `equivalent` compares file identity, so different spellings of the same path still match.
    EXPECT_TRUE(std::filesystem::equivalent(opened, std::filesystem::path(KELVO_PLUGIN_DIR) / kManualFile)) << opened;
  }
  EXPECT_TRUE(host::test::MessageBoxes().empty());

  // Without the manual beside the module, a copy among the resources is not taken for it.
  host::test::Reset();
  kelvo_test::UnloadPlugin();
  kelvo_test::TempPluginFolder folder(KELVO_PLUGIN_DIR);
  // The manual is copied into `res` and then removed from the module folder, leaving only the copy
  // among the resources.
  std::filesystem::copy(std::filesystem::path(KELVO_PLUGIN_DIR) / kManualFile,
                        std::filesystem::path(folder.Path()) / "res" / kManualFile);
  folder.RemoveFile(kManualFile);
  ASSERT_EQ(kelvo_test::StartPlugin(folder.Path()), host::ENTRY_OK);
  doc = ShownDocument("Untitled 1");
  // Help failing does not close the dialog; the queued OK still ends it.
  EXPECT_TRUE(Open({{{IDC_HELP, Value()}}, host::DIALOG_OK})) << "the dialog stays open";
  EXPECT_TRUE(host::test::ExecutedFiles().empty());
  ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
  EXPECT_EQ(host::test::MessageBoxes()[0].text, Text(IDS_NOMANUAL));
  // The missing-manual message is an OK box with an exclamation icon.
  EXPECT_EQ(host::test::MessageBoxes()[0].flags, host::GEMB::OK | host::GEMB::ICONEXCLAMATION);
}

TEST_F(OptionsDialog, HelpSaysTheManualIsMissingWhenAFolderStandsInItsPlace) {
  host::test::Reset();
  kelvo_test::UnloadPlugin();
  kelvo_test::TempPluginFolder folder(KELVO_PLUGIN_DIR);
  folder.RemoveFile(kManualFile);
  // A directory carrying the manual's file name must not be taken for the manual.
  ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::path(folder.Path()) / kManualFile));
  ASSERT_EQ(kelvo_test::StartPlugin(folder.Path()), host::ENTRY_OK);
  doc = ShownDocument("Untitled 1");
  EXPECT_TRUE(Open({{{IDC_HELP, Value()}}, host::DIALOG_OK}));
  EXPECT_TRUE(host::test::ExecutedFiles().empty());
  ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
  EXPECT_EQ(host::test::MessageBoxes()[0].text, Text(IDS_NOMANUAL));
}

// ---------------------------------------------------------------- presets

TEST_F(OptionsDialog, UserPresetsAreMadeRenamedOverwrittenAndDeleted) {
  // New: the rename dialog names it; it is chosen and its buttons are enabled.
  host::test::QueueDialogAnswer({{{IDC_GROUPBYCLASS, Value(true)}, {IDC_PRESET_NEW, Value()}}, host::DIALOG_OK});
  host::test::QueueDialogAnswer({{{host::RENAMEDIALOG_TEXT, Value("Mine")}}, host::DIALOG_OK});
  {
    // The braces end the dialog's life before the records and store are checked.
    cDialog dialog(&settings, &loader);
    EXPECT_TRUE(dialog.Open());
  }
  // The options dialog's record sits at index 1, after the rename dialog's record.
  const host::test::DialogRecord& made = host::test::Dialogs()[1];
  EXPECT_EQ(PresetNames(*host::test::FindState(made.atClose, IDC_PRESET)),
            (std::vector<std::string>{Text(IDS_PRESET_DEFAULTS), "--", "Mine"}));
  // Value 1 counts the listed presets without the separator, so it is "Mine".
  EXPECT_EQ(host::test::FindState(made.atClose, IDC_PRESET)->value.GetInt32(), 1) << "the new preset is chosen";
  const host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE);
  // The first user preset takes id 1010 and holds the options current when New was pressed.
  ASSERT_NE(store->GetContainerInstance(1010), nullptr);
  EXPECT_TRUE(store->GetContainerInstance(1010)->GetBool(IDC_GROUPBYCLASS));
  EXPECT_TRUE(host::test::FindState(made.atClose, IDC_PRESET_DELETE)->enabled);

  // Rename, then overwrite it with other options.
  EXPECT_TRUE(Open({{{IDC_PRESET, Value("Mine")},
                     {IDC_PRESET_RENAME, Value()},
                     {IDC_GROUPBYLAYER, Value(false)},
                     {IDC_PRESET_OVERWRITE, Value()}},
                    host::DIALOG_OK}));
  // (the rename dialog had no answer of its own: OK with the text unchanged)
  EXPECT_FALSE(store->GetContainerInstance(1010)->GetBool(IDC_GROUPBYLAYER, true));

  // This time the rename dialog gets its own answer, "Ours".
  host::test::QueueDialogAnswer({{{IDC_PRESET, Value("Mine")}, {IDC_PRESET_RENAME, Value()}}, host::DIALOG_OK});
  host::test::QueueDialogAnswer({{{host::RENAMEDIALOG_TEXT, Value("Ours")}}, host::DIALOG_OK});
  {
    cDialog dialog(&settings, &loader);
    EXPECT_TRUE(dialog.Open());
  }
  EXPECT_EQ(store->GetContainerInstance(1010)->GetString(PRESET_KEY_NAME).Utf8(), "Ours");

  // Delete: gone from the store and the popup, entry 0 chosen, the options not reloaded.
  EXPECT_TRUE(Open({{{IDC_PRESET, Value("Ours")}, {IDC_PRESET_DELETE, Value()}}, host::DIALOG_OK}));
  // Delete removes the store entry and resets the popup. The list falls back to Defaults,
  // separator and Last used, where Last used exists from the earlier OKs.
  EXPECT_EQ(store->GetContainerInstance(1010), nullptr);
  EXPECT_EQ(PresetNames(AtClose(IDC_PRESET)),
            (std::vector<std::string>{Text(IDS_PRESET_DEFAULTS), "--", Text(IDS_PRESET_LASTUSED)}));
  EXPECT_EQ(AtClose(IDC_PRESET).value.GetInt32(), 0);
  EXPECT_FALSE(AtClose(IDC_PRESET_DELETE).enabled);
  // `groupByClass` came from the first open, and deleting does not reload options.
  EXPECT_TRUE(settings.groupByClass) << "the deleted preset's options stay on screen";
}

// The dialog opens on the last used options, and an earlier update target's preset is dropped; the
// popup keeps its choice. Where the target's own entry was the choice (the dialog had chosen the
// target, and the user leaves update mode) the popup moves on to the user preset before it, whose
// options are not the ones shown: its buttons stay off until the user loads it.
TEST_F(OptionsDialog, PresetButtonsStayOffWhereTheTargetsPresetIsDropped) {
  cSettings stored;
  // The popup lists the presets in the order they were stored: the target's last.
  ASSERT_TRUE(stored.SavePreset(PRESET_DEFAULTS, true, "D"));
  ASSERT_TRUE(stored.SavePreset(PRESET_LAST_USED, true, "L"));
  ASSERT_TRUE(stored.SavePreset(1010, true, "A"));
  ASSERT_TRUE(stored.SavePreset(PRESET_UPDATE_TARGET, true, "T"));
  // The dialog opens on the last-used preset, which is built in, so overwrite, rename and delete
  // are off.
  EXPECT_TRUE(Open({{}, host::DIALOG_OK}));
  EXPECT_EQ(ChosenPresetName(AtClose(IDC_PRESET)), "L");
  for (const Int32 id : {IDC_PRESET_OVERWRITE, IDC_PRESET_RENAME, IDC_PRESET_DELETE}) {
    EXPECT_FALSE(AtClose(id).enabled) << id;
  }

  Root("house");  // an earlier import named after the file: the dialog chooses it as the target
  // The file-named earlier import puts the dialog in update mode with the target's preset chosen.
  // Leaving for the current document drops that preset, so the popup moves to "A", the entry
  // before it.
  EXPECT_TRUE(Open({{{IDC_MODE_CURRENTDOC, Value(true)}}, host::DIALOG_OK}));
  EXPECT_EQ(ChosenPresetName(AtClose(IDC_PRESET)), "A");
  for (const Int32 id : {IDC_PRESET_OVERWRITE, IDC_PRESET_RENAME, IDC_PRESET_DELETE}) {
    EXPECT_FALSE(AtClose(id).enabled) << id;
  }
}

// Choosing a target moves the popup onto the target's preset, a built-in one: overwrite, rename and
// delete go off with it, though the user's preset loaded before had turned them on.
TEST_F(OptionsDialog, ChoosingATargetTurnsThePresetButtonsOffAgain) {
  cSettings stored;
  ASSERT_TRUE(stored.SavePreset(PRESET_DEFAULTS, true, "D"));
  ASSERT_TRUE(stored.SavePreset(PRESET_LAST_USED, true, "L"));
  ASSERT_TRUE(stored.SavePreset(1010, true, "A"));
  Root("earlier");  // an earlier import, not named after the file: not chosen at opening
  // Value 2 counts D, L, A without the separator and loads "A". Update mode then chooses the first
  // target and moves the popup onto its preset.
  EXPECT_TRUE(Open({{{IDC_PRESET, Value(2)}, {IDC_MODE_UPDATE, Value(true)}}, host::DIALOG_OK}));
  EXPECT_TRUE(Last().refused.empty()) << Last().refused.front();
  // The dropped or chosen target preset shows under the resource's update-target name, not the
  // stored "T".
  EXPECT_EQ(ChosenPresetName(AtClose(IDC_PRESET)), Text(IDS_PRESET_UPDATETARGET));
  for (const Int32 id : {IDC_PRESET_OVERWRITE, IDC_PRESET_RENAME, IDC_PRESET_DELETE}) {
    EXPECT_FALSE(AtClose(id).enabled) << id;
  }
}

// An earlier import named after the file opens the dialog in update mode, with the target's preset
// listed last. Leaving update mode drops that entry: the popup stays on the user's preset, and
// Overwrite writes that preset, not its neighbour.
TEST_F(OptionsDialog, LeavingUpdateModeKeepsThePopupOnTheChosenPresetForOverwrite) {
  cSettings stored;
  ASSERT_TRUE(stored.SavePreset(PRESET_DEFAULTS, true, "D"));
  ASSERT_TRUE(stored.SavePreset(PRESET_LAST_USED, true, "L"));
  ASSERT_TRUE(stored.SavePreset(1010, true, "A"));
  ASSERT_TRUE(stored.SavePreset(1011, true, "B"));
  Root("house");
  // "B" is loaded while the target preset is still listed after it. Leaving update mode drops that
  // entry, and Overwrite must then write "B".
  EXPECT_TRUE(Open({{{IDC_PRESET, Value("B")},
                     {IDC_MODE_CURRENTDOC, Value(true)},
                     {IDC_GROUPBYSTORY, Value(true)},
                     {IDC_PRESET_OVERWRITE, Value()}},
                    host::DIALOG_OK}));
  EXPECT_TRUE(Last().refused.empty());
  const GadgetState& popup = AtClose(IDC_PRESET);
  std::string shown;
  // Takes the child whose id equals the popup's value.
  for (const auto& [id, text] : popup.children) {
    if (id == popup.value.GetInt32()) shown = text;
  }
  EXPECT_EQ(shown, "B");
  const host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE);
  // The message prints only on failure, meaning "A" was wrongly overwritten.
  EXPECT_FALSE(store->GetContainerInstance(1010)->GetBool(IDC_GROUPBYSTORY)) << "A was overwritten";
  EXPECT_TRUE(store->GetContainerInstance(1011)->GetBool(IDC_GROUPBYSTORY)) << "B was not";
}

// A second import of a file moved to the origin, into the current document: the dialog chooses the
// first import as the update target (and shows its options); the user leaves update mode. The new
// root lands where the first one did, its contents placed alike.
TEST_F(OptionsDialog, LeavingTheChosenTargetCarriesNoOriginIntoANewImport) {
  // The first import runs the real loader command on a saved small scene, with options set to move
  // the scene to the origin in the current document.
  const std::string path = SaveScene(testscene::SmallScene());
  cSettings wanted;
  wanted.moveToOrigin = true;
  wanted.importMode = ImportMode::kCurrentDocument;
  kelvo_test::AnswerOptionsDialog(wanted);
  host::test::QueueFileChoice(host::FileName(host::String(path)));
  ASSERT_TRUE(host::CallCommand(ID_LOADER_COMMAND, doc));
  host::Object* first = doc->GetFirstObject();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->GetTag(ID_KELVO_TAG), nullptr);
  const host::Vector firstPos = first->GetRelPos();
  // A non-zero root position shows the move-to-origin offset took effect, so matching it below is
  // meaningful.
  ASSERT_NE(firstPos, host::Vector{}) << "the scene's centre is not the origin";

  // The second import keeps the dialog's preselected target options except the mode, which goes to
  // the current document.
  host::test::QueueDialogAnswer({{{IDC_MODE_CURRENTDOC, Value(true)}}, host::DIALOG_OK});
  host::test::QueueFileChoice(host::FileName(host::String(path)));
  ASSERT_TRUE(host::CallCommand(ID_LOADER_COMMAND, doc));
  host::Object* second = nullptr;
  for (host::Object* o = doc->GetFirstObject(); o != nullptr; o = o->GetNext()) {
    // Keeps the last tagged top object other than the first root, which is the new import.
    if (o != first && o->GetTag(ID_KELVO_TAG) != nullptr) second = o;
  }
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetRelPos(), firstPos);
  // The new root's tag records move-to-origin as on, carried over from the target's options.
  EXPECT_TRUE(second->GetTag(ID_KELVO_TAG)->GetData().GetBool(KELVOTAG_MOVETOORIGIN, false));
  ASSERT_NE(first->GetDown(), nullptr);
  ASSERT_NE(second->GetDown(), nullptr);
  EXPECT_EQ(second->GetDown()->GetRelPos(), first->GetDown()->GetRelPos());
}

TEST_F(OptionsDialog, BuiltInPresetsCannotBeOverwrittenRenamedOrDeleted) {
  // Delete and Overwrite on Defaults, and choosing the separator (-1), are each expected to be
  // refused, giving three refusals.
  EXPECT_TRUE(Open({{{IDC_PRESET, Value(Text(IDS_PRESET_DEFAULTS))},
                     {IDC_PRESET_DELETE, Value()},
                     {IDC_PRESET_OVERWRITE, Value()},
                     {IDC_PRESET, Value(-1)}},  // the separator
                    host::DIALOG_OK}));
  EXPECT_EQ(Last().refused.size(), 3u);
  EXPECT_NE(host::GetWorldPluginData(ID_PRESET_STORE)->GetContainerInstance(PRESET_DEFAULTS), nullptr);
}

TEST_F(OptionsDialog, ANewPresetNeverReplacesAStoredOne) {
  // 1010 and 1011 stored, then 1001 stored last: the last listed id is 1001's.
  cSettings user;
  user.groupByStory = true;
  ASSERT_TRUE(user.SavePreset(1010, true, "A"));
  ASSERT_TRUE(user.SavePreset(1011, true, "B"));
  // The update-target preset is stored last, so the last listed id is not the highest user id; a
  // new preset must still avoid 1010 and 1011.
  ASSERT_TRUE(user.SavePreset(PRESET_UPDATE_TARGET, true, "T"));
  host::test::QueueDialogAnswer({{{IDC_PRESET_NEW, Value()}}, host::DIALOG_OK});
  host::test::QueueDialogAnswer({{{host::RENAMEDIALOG_TEXT, Value("C")}}, host::DIALOG_OK});
  cDialog dialog(&settings, &loader);
  EXPECT_TRUE(dialog.Open());
  const host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE);
  EXPECT_EQ(store->GetContainerInstance(1010)->GetString(PRESET_KEY_NAME).Utf8(), "A");
  EXPECT_EQ(store->GetContainerInstance(1011)->GetString(PRESET_KEY_NAME).Utf8(), "B");
  // The new preset gets 1012, one past the highest user id, leaving "A" and "B" intact.
  ASSERT_NE(store->GetContainerInstance(1012), nullptr);
  EXPECT_EQ(store->GetContainerInstance(1012)->GetString(PRESET_KEY_NAME).Utf8(), "C");
}

TEST_F(OptionsDialog, ACancelledNameMakesNoPreset) {
  host::test::QueueDialogAnswer({{{IDC_PRESET_NEW, Value()}}, host::DIALOG_OK});
  // Cancelling the rename dialog makes no preset, while the options dialog itself still closes
  // with OK.
  host::test::QueueDialogAnswer({{}, host::DIALOG_CANCEL});
  cDialog dialog(&settings, &loader);
  EXPECT_TRUE(dialog.Open());
  EXPECT_EQ(host::GetWorldPluginData(ID_PRESET_STORE)->GetContainerInstance(1010), nullptr);
}

// ---------------------------------------------------------------- update targets

TEST_F(OptionsDialog, WithoutEarlierImportsTheUpdateChoiceIsOff) {
  // An untagged null is not an earlier import, so the document has no targets.
  Root("plain", nullptr, 0);
  EXPECT_TRUE(Open({{{IDC_MODE_UPDATE, Value(true)}}, host::DIALOG_OK}));
  EXPECT_FALSE(AtOpen(IDC_MODE_UPDATE).enabled);
  EXPECT_FALSE(AtOpen(IDC_TARGETS).enabled);
  // Turning update mode on while it is disabled is the one refused change, and the mode stays on
  // the current document.
  EXPECT_EQ(Last().refused.size(), 1u);
  EXPECT_EQ(settings.importMode, ImportMode::kCurrentDocument);
}

TEST_F(OptionsDialog, TargetsAreFoundInUntaggedNullsButNotInsideTaggedOnesOrOtherObjects) {
  // Built tree: group (untagged) > deeper (untagged) > inner (tagged); tagged > hidden; polygon >
  // under polygon; plus a legacy-tagged top null.
  host::Object* group = Root("group", nullptr, 0);
  Root("inner", Root("deeper", group, 0));
  host::Object* tagged = Root("tagged");
  Root("hidden", tagged);
  host::Object* polygon = host::PolygonObject::Alloc(0, 0);
  doc->InsertObject(polygon, nullptr, LastTop());
  Root("under polygon", polygon);
  Root("legacy", nullptr, ID_LEGACY_ROOT_TAGS[1]);
  EXPECT_TRUE(Open());
  std::vector<std::string> rows;
  for (const auto& [id, text] : AtOpen(IDC_TARGETS).rows) rows.push_back(text);
  // The search descends through untagged nulls but not into tagged nulls or other objects, and it
  // accepts legacy tags.
  EXPECT_EQ(rows, (std::vector<std::string>{"inner", "tagged", "legacy"}));
  EXPECT_TRUE(AtOpen(IDC_MODE_UPDATE).enabled);
  // Targets exist, so update mode is enabled, but with no file-named target the list stays
  // disabled.
  EXPECT_FALSE(AtOpen(IDC_TARGETS).enabled) << "no target is named after the file";
}

TEST_F(OptionsDialog, AnEarlierImportNamedAfterTheFileIsPreselectedWithItsOptions) {
  settings.sceneFile = host::FileName("/work/site/Wall10.KELVO");
  Root("Wall9");
  // "Wall010" has the same number as "Wall10" but a different name, so it must not match; only the
  // exact name "Wall10" matches.
  Root("Wall010");  // the same number, but not the same name
  host::Object* first = Root("Wall10");
  Root("Wall10");   // only the first in search order
  cSettings stored;
  stored.groupByStory = true;
  stored.cameras = false;
  // Writes these options onto the first match's tag, so they should appear as the target's
  // options.
  ASSERT_TRUE(cTagKelvoPlugin::StoreSettings(first->GetTag(ID_KELVO_TAG), stored, loader));
  EXPECT_TRUE(Open());
  // Rows count from 0 (Wall9, Wall010, Wall10), so the first "Wall10" is row 2.
  EXPECT_EQ(AtOpen(IDC_TARGETS).selectedRow, 2);
  EXPECT_TRUE(AtOpen(IDC_MODE_UPDATE).value.GetBool());
  EXPECT_TRUE(AtOpen(IDC_TARGETS).enabled);
  EXPECT_EQ(settings.importMode, ImportMode::kUpdate);
  EXPECT_EQ(settings.importRoot, first);
  EXPECT_TRUE(settings.groupByStory) << "the target's own options";
  EXPECT_FALSE(settings.cameras);
  const GadgetState& popup = AtOpen(IDC_PRESET);
  std::string shown;
  for (const auto& [id, text] : popup.children) {
    if (id == popup.value.GetInt32()) shown = text;
  }
  EXPECT_EQ(shown, Text(IDS_PRESET_UPDATETARGET));
}

TEST_F(OptionsDialog, ATargetsStoredOptionsPassTheSameChecksAsPresets) {
  host::Object* root = Root("house");
  host::Container* data = root->GetTag(ID_KELVO_TAG)->GetDataInstance();
  // Invalid stored values: a negative scale, an out-of-range unit index and a NaN amount.
  data->SetFloat(KELVOTAG_SCALE, -5.0);
  data->SetInt32(KELVOTAG_UNITINDEX, 99999);
  data->SetFloat(KELVOTAG_UNITAMOUNT, std::nan(""));
  data->SetBool(KELVOTAG_GROUPBYSTORY, true);
  EXPECT_TRUE(Open());
  EXPECT_EQ(settings.importRoot, root);
  EXPECT_TRUE(settings.groupByStory);
  // Invalid values fall back to scale 1.0, unit index 2 and amount 1.0, while the valid
  // `groupByStory` is kept.
  EXPECT_EQ(settings.scale, 1.0);
  EXPECT_EQ(settings.unitIndex, 2);
  EXPECT_EQ(settings.unitAmount, 1.0);
}

TEST_F(OptionsDialog, APopupValueOutsideThePresetsLoadsNothing) {
  // Driven without `Open`: the layout is built and filled directly, then gadget events are sent by
  // hand.
  cDialog dialog(&settings, &loader);
  ASSERT_TRUE(dialog.BuildLayout());
  ASSERT_TRUE(dialog.FillGadgets());
  // Set after filling, so any load would overwrite it and the check would catch it.
  settings.groupByStory = true;
  // -1 and 99 lie outside the listed presets and must load nothing.
  for (Int32 value : {-1, 99}) {
    dialog.SetInt32(IDC_PRESET, value);
    dialog.OnGadget(IDC_PRESET, host::Container());
    EXPECT_TRUE(settings.groupByStory) << value;
  }
  // With the store flushed, the rebuilt popup has no presets, so loading entry 0 also loads
  // nothing.
  host::GetWorldPluginData(ID_PRESET_STORE)->FlushAll();  // an emptied store leaves the model empty
  dialog.FreeChildren(IDC_PRESET);
  dialog.BuildPresetPopup();
  dialog.SetInt32(IDC_PRESET, 0);
  dialog.OnGadget(IDC_PRESET_LOAD, host::Container());
  EXPECT_TRUE(settings.groupByStory);
}

TEST_F(OptionsDialog, ChoosingATargetWithoutASettingsTagDropsTheTargetPreset) {
  settings.sceneFile = host::FileName("/work/site/a.KELVO");
  Root("a");
  // "b" has only a legacy tag and carries no stored options, so choosing it leaves no target
  // preset.
  Root("b", nullptr, ID_LEGACY_ROOT_TAGS[0]);
  // "a" is named after the file and preselected, and the user switches the target to "b".
  EXPECT_TRUE(Open({{{IDC_TARGETS, Value("b")}}, host::DIALOG_OK}));
  EXPECT_EQ(host::GetWorldPluginData(ID_PRESET_STORE)->GetContainerInstance(PRESET_UPDATE_TARGET), nullptr);
  EXPECT_EQ(settings.importRoot->GetName().Utf8(), "b");
  EXPECT_FALSE(AtClose(IDC_PRESET_DELETE).enabled);
}

TEST_F(OptionsDialog, TheUpdateChoiceSelectsTheFirstTargetAndLeavingItDropsItsPreset) {
  Root("one");
  Root("two");
  // Turning update mode on picks the first target in search order, "one".
  EXPECT_TRUE(Open({{{IDC_MODE_UPDATE, Value(true)}}, host::DIALOG_OK}));
  EXPECT_EQ(settings.importMode, ImportMode::kUpdate);
  EXPECT_EQ(settings.importRoot->GetName().Utf8(), "one");
  const auto names = PresetNames(AtClose(IDC_PRESET));
  EXPECT_NE(std::find(names.begin(), names.end(), Text(IDS_PRESET_UPDATETARGET)), names.end()) << "the target preset is listed";

  // Entering update mode and leaving it for a new document removes the target preset from the
  // store.
  EXPECT_TRUE(Open({{{IDC_MODE_UPDATE, Value(true)}, {IDC_MODE_NEWDOC, Value(true)}}, host::DIALOG_OK}));
  EXPECT_EQ(settings.importMode, ImportMode::kNewDocument);
  EXPECT_EQ(host::GetWorldPluginData(ID_PRESET_STORE)->GetContainerInstance(PRESET_UPDATE_TARGET), nullptr);
}

TEST_F(OptionsDialog, AtMostFiveHundredTargetsAreListed) {
  host::Object* group = Root("group", nullptr, 0);
  // 300 tagged nulls under an untagged group plus 300 at the top make 600 targets, more than the
  // cap.
  for (int i = 0; i < 300; ++i) Root("deep", group);
  for (int i = 0; i < 300; ++i) Root("top");
  EXPECT_TRUE(Open());
  EXPECT_EQ(AtOpen(IDC_TARGETS).rows.size(), static_cast<std::size_t>(kMaxUpdateTargets));
}

// ---------------------------------------------------------------- the header

TEST_F(OptionsDialog, TheHeaderAreasShowTheirImagesCentred) {
  EXPECT_TRUE(Open());
  const auto& drawn = AtOpen(IDC_LOGO).displayList;
  // Four draw records are expected: entry 1 fills with the background colour and entry 3 draws the
  // bitmap.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[1].colour, host::COLOR_BG);
  const host::DrawRecord& bitmap = drawn[3];
  EXPECT_GT(bitmap.bitmapWidth, 0);
  // The area is sized to the image, so the centring offset is 0 and the bitmap spans 0 to its
  // width.
  EXPECT_EQ(bitmap.x1, 0) << "the area is sized to the image";
  EXPECT_EQ(bitmap.x2, bitmap.bitmapWidth);
  EXPECT_EQ(bitmap.mode, host::BMP_ALLOWALPHA);
  EXPECT_EQ(AtOpen(IDC_VERSION).text, " v 2.60");
  EXPECT_EQ(Last().title, "Kelvo importer for Cinema4D");
}

TEST_F(OptionsDialog, ALogoAreaCentresItsImageOnAnyAreaAndKeepsItsSizeOnAFailedLoad) {
  LogoBmp area;
  Int32 w = 0;
  Int32 h = 0;
  // Before any image is loaded, the minimum width is 32.
  area.GetMinSize(w, h);
  EXPECT_EQ(w, 32);
  area.HostRedraw();
  // The area has width 0 before any resize, so centring gives (0 − 32) / 2 = −16.
  EXPECT_EQ(area.GetDisplayList().back().x1, -16) << "not sized yet: minus half the image";
  ASSERT_TRUE(area.LoadImage("Kelvo_logo.tif"));
  const Int32 imageW = area.bitmapWidth;
  area.HostResize(imageW / 2, 10);
  area.HostRedraw();
  // With the area at half the image width, the offset is (imageW/2 − imageW) / 2. This is
  // negative, so the image overhangs both sides equally, up to integer truncation.
  EXPECT_EQ(area.GetDisplayList().back().x1, (imageW / 2 - imageW) / 2);
  // A failed load returns false and keeps the previous image width.
  EXPECT_FALSE(area.LoadImage("missing.tif"));
  EXPECT_EQ(area.bitmapWidth, imageW);
}

}  // namespace
