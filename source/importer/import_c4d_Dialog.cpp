/*
 * The modal options dialog of an import: it shows the scene file's facts and units, puts the
 * options of a preset or an update target into its gadgets and, on OK, writes them back into the
 * shared settings record together with the final scale. FillGadgets fills the screen once: file
 * information, unit names, presets and the update targets found in the active document.
 * ShowSettings writes every gadget from the record, ReadSettings reads them all back, and OnGadget
 * keeps dependent gadgets on or off as single options change. Presets sit in a container of the
 * host's world plugin data; presetModel mirrors the listed ones by popup index, so a popup value
 * maps back to a preset id.
 */
#include "import_c4d_Dialog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/unitscale.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Loader.h"
#include "import_c4d_OpenHelp.h"
#include "import_c4d_Settings.h"
#include "import_c4d_SettingsTable.h"
#include "import_c4d_Tag_Kelvo.h"
#include "kelvo_symbols.h"
#include "velmar_Console.h"

namespace {

constexpr const char* kTitle = "Kelvo importer for Cinema4D";
constexpr const char* kVersion = "2.60";
constexpr const char* kMakerLine1 = "Kelvo building models for Cinema4D";
constexpr const char* kMakerLine2 = "Import plug-in by Velmar Software";
constexpr const char* kMakerLinkText = "www.velmar-software.example";
constexpr const char* kMakerLink = "https://www.velmar-software.example/kelvo";

// The list's one column: the target's name.
constexpr host::Int32 kNameColumn = 0x6E616D65;  // 'name'
constexpr host::Int32 kListTextColumn = 0x74657874;  // 'text': a column of texts

// Keys of a preset popup model entry.
constexpr host::Int32 MODEL_INDEX = 0;
constexpr host::Int32 MODEL_NAME = 1;
constexpr host::Int32 MODEL_ID = 2;
constexpr host::Int32 MODEL_USER = 3;
// The child id given to separator lines in the preset popup and the file-information drop-down; no
// model entry is stored under it, so the popup entry ids stay consecutive.
constexpr host::Int32 kSeparatorEntry = -1;

// The smallest scale an import takes: the single-precision 1e-6, widened.
constexpr double kSmallestScale = static_cast<double>(1.0e-6f);
// Version code from which files hold the header number, and the one from which they group by element.
constexpr host::Int32 kVersionWithHeaderNumber = 20011;
constexpr host::Int32 kVersionWithElements = 20500;

// Ranges of the number gadgets, as the user sees them.
struct Range {
  // min, max and step are passed in that order to SetFloat.
  double min, max, step;
};
constexpr Range kScaleRange{0.0001, 1000.0, 0.1};
constexpr Range kUnitAmountRange{0.1, 1000.0, 0.1};
constexpr Range kTextureScaleRange{0.001, 10000.0, 0.001};
constexpr Range kToleranceRange{0.0, 10000.0, 0.01};
// Angles in degrees; the gadgets take radians.
constexpr Range kPhongAngleDegrees{0.0, 180.0, 1.0};
constexpr Range kQuadAngleDegrees{0.0, 90.0, 0.01};
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

// Metres per unit of the unit choice (index = unit-name string = document unit - 1).
constexpr double kMetresPerUnit[] = {1000.0, 1.0, 0.01, 0.001, 0.000001, 0.000000001, 1609.344, 0.9144, 0.3048, 0.0254};
// Ten entries, one per unit-name string from IDS_UNIT_KM on; the assert breaks the build if the
// table and UNIT_INDEX_LAST disagree. Example: index 2 is 0.01 metres per unit.
constexpr host::Int32 kUnitCount = static_cast<host::Int32>(std::size(kMetresPerUnit));
static_assert(kUnitCount == UNIT_INDEX_LAST + 1);

// How a scene file's unit code is shown: the unit-name string and whether the scale is the
// inverse of the file's unit factor (otherwise 1).
struct FileUnit {
  // The unit code as the loader reports it.
  host::Int32 code;
  host::Int32 nameString;
  // True only for code 6, which shows the metre name with the scale 1 / unit factor.
  bool inverseFactor;
};
// Codes missing from this table show an empty unit name and a scale of 1 in ShowFileUnit.
constexpr FileUnit kFileUnits[] = {{1, IDS_UNIT_M, false},  {2, IDS_UNIT_CM, false}, {3, IDS_UNIT_MM, false},
                                   {4, IDS_UNIT_IN, false}, {5, IDS_UNIT_FT, false}, {6, IDS_UNIT_M, true}};

// One line of the file-information drop-down: the label, a colon, the blanks, the value.
host::String InfoLine(host::Int32 label, int blanks, const host::String& value) {
  // FillGadgets passes a different blank count per label so that the values line up in the
  // drop-down.
  return host::GetResString(label) + ":" + host::String(std::string(static_cast<std::size_t>(blanks), ' ')) + value;
}

// An object counts as an import root if it carries the current root tag or any of the legacy root
// tag types.
bool HasRootTag(const host::Object* object) {
  if (object->GetTag(ID_KELVO_TAG) != nullptr) return true;
  for (host::Int32 type : ID_LEGACY_ROOT_TAGS) {
    if (object->GetTag(type) != nullptr) return true;
  }
  return false;
}

// A scale the import can use: NaN or infinity gives 1, anything below the floor the floor.
double UsableScale(double value) {
  // Examples: NaN gives 1.0; 0 or -3 give the floor; 2.5 stays 2.5.
  if (!std::isfinite(value)) return 1.0;
  return std::max(value, kSmallestScale);
}

}  // namespace

// fileTitle is the scene file's path without its suffix; FindUpdateTargets matches object names
// against its file part.
cDialog::cDialog(cSettings* importSettings, cLoader* sceneLoader) : settings(importSettings), loader(sceneLoader) {
  if (settings != nullptr) {
    fileTitle = settings->sceneFile;
    fileTitle.ClearSuffix();
  }
  if (loader != nullptr) {
    // The factor is copied once; the scale methods below use it through UnitFactor.
    unitFactor_ = loader->unitFactor;
    if (!std::isfinite(unitFactor_) || unitFactor_ <= 0.0) {
      // Every scale below divides or multiplies by it: a broken factor would poison them all.
      ConsolePrintString("Warning: the scene file's unit factor " + host::String::FromFloat(unitFactor_) +
                         " is not usable; 1.0 is taken instead");
      unitFactor_ = 1.0;
    }
  }
  // The normal pointer shows while the dialog is open; the destructor turns the busy pointer back
  // on for the rest of the import.
  host::SetMousePointer(host::MOUSE_NORMAL);
}

cDialog::~cDialog() { host::SetMousePointer(host::MOUSE_BUSY); }

// Answers whether the dialog resource loaded; the target list is attached only then, since its
// gadget comes from that resource.
bool cDialog::BuildLayout() {
  if (!GeModalDialog::BuildLayout()) return false;
  const bool loaded = LoadDialogResource(DLG_KELVO_IMPORT);
  SetTitle(kTitle);
  SetString(IDC_VERSION, host::String(" v ") + kVersion);
  SetString(IDC_MAKERLINE1, kMakerLine1);
  SetString(IDC_MAKERLINE2, kMakerLine2);
  SetHyperlink(this, IDC_MAKERLINK, kMakerLinkText, kMakerLink);
  if (loaded) targetList.AttachListView(this, IDC_TARGETS);
  logo.LoadImage(kLogoImage);
  name.LoadImage(kNameImage);
  AttachUserArea(logo, IDC_LOGO, host::USERAREA_COREMESSAGE);
  AttachUserArea(name, IDC_NAMEIMAGE, host::USERAREA_COREMESSAGE);
  return loaded;
}

bool cDialog::FillGadgets() {
  if (!GeModalDialog::FillGadgets()) return false;
  // Every method below dereferences both pointers, so without them the dialog fills nothing.
  if (settings == nullptr || loader == nullptr) return false;
  // The dialog opens in current-document mode; update mode and the target list stay off unless
  // FindUpdateTargets finds a target.
  SetBool(IDC_MODE_NEWDOC, false);
  SetBool(IDC_MODE_CURRENTDOC, true);
  SetBool(IDC_MODE_UPDATE, false);
  Enable(IDC_MODE_UPDATE, false);
  Enable(IDC_TARGETS, false);

  const host::String file = settings->sceneFile.GetFile().GetString();
  SetString(IDC_FILENAME, file);

  // The entry ids count up only for real lines; the optional header-number line shifts the ids of
  // those after it by one.
  host::Int32 entry = 0;
  AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_FOLDER, 14, settings->sceneFile.GetDirectory().GetString()));
  AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_FILE, 16, file));
  AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_SOURCE, 10, loader->headerText2));
  AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_VERSION, 9, loader->versionText));
  // Only files of version code 20011 or later hold the header number.
  if (loader->version >= kVersionWithHeaderNumber) {
    AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_NUMBER, 3, host::String::FromInt(loader->headerNumber)));
  }
  AddChild(IDC_FILEINFO, kSeparatorEntry, host::String());
  AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_POINTS, 10, host::String::FromInt(loader->pointCount)));
  AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_POLYGONS, 6, host::String::FromInt(loader->polygonCount)));
  AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_ELEMENTS, 6, host::String::FromInt(loader->elementCount)));
  AddChild(IDC_FILEINFO, entry++, InfoLine(IDS_INFO_CAMERAS, 7, host::String::FromInt(loader->cameraCount)));
  // The last line takes entry as it stands, without advancing it.
  AddChild(IDC_FILEINFO, entry, InfoLine(IDS_INFO_LIGHTS, 11, host::String::FromInt(loader->lightCount)));

  // The unit names are consecutive string ids from IDS_UNIT_KM, one per kMetresPerUnit entry.
  for (host::Int32 i = 0; i < kUnitCount; ++i) AddChild(IDC_UNITINDEX, i, host::GetResString(IDS_UNIT_KM + i));
  ShowFileUnit();
  ShowSceneUnit();

  // The defaults preset is saved from the record before the last-used preset is loaded into it, so
  // these two calls must keep this order.
  settings->SavePreset(PRESET_DEFAULTS, true, host::GetResString(IDS_PRESET_DEFAULTS));
  settings->LoadPreset(PRESET_LAST_USED);
  ShowSettings();
  BuildPresetPopup();
  SelectPreset(PRESET_LAST_USED);
  EnablePresetButtons(false);

  ClearTargetList();
  host::Container layout;
  // One text column named kNameColumn, which FindUpdateTargets fills per row.
  layout.SetInt32(kNameColumn, kListTextColumn);
  targetList.SetLayout(1, layout);
  host::Document* doc = host::GetActiveDocument();
  if (doc != nullptr) FindUpdateTargets(doc->GetFirstObject());
  targetList.DataChanged();
  // Update mode is offered only when some target was found; the list turns on only if
  // FindUpdateTargets already switched the record to update mode.
  if (targetCount > 0) {
    Enable(IDC_TARGETS, settings->importMode == ImportMode::kUpdate);
    Enable(IDC_MODE_UPDATE, true);
  }
  // If a target was chosen, its options replace the shown ones and the popup is rebuilt to list
  // and select the update-target preset.
  TakeTargetPreset();
  KeepPresetChoice();
  return true;
}

// ---- Options on screen ----

void cDialog::ShowSettings() {
  cSettings& s = *settings;
  SetBool(IDC_USEUNITS, s.useUnits);
  SetFloat(IDC_UNITAMOUNT, s.unitAmount, kUnitAmountRange.min, kUnitAmountRange.max, kUnitAmountRange.step);
  SetInt32(IDC_UNITINDEX, s.unitIndex);
  SetFloat(IDC_SCALE, s.scale, kScaleRange.min, kScaleRange.max, kScaleRange.step);
  if (s.useUnits) {
    // ComputeUnitScale reads back the four unit gadgets written just above, then the result is
    // shown as "x" followed by the scale.
    ComputeUnitScale();
    SetString(IDC_UNITSCALE, host::String("x") + host::FloatToString(s.unitScale, -1, 5));
  } else {
    SetString(IDC_UNITSCALE, host::String());
  }
  ApplyUnitRules();

  SetBool(IDC_GROUPBYSTORY, s.groupByStory);
  SetBool(IDC_GROUPBYCLASS, s.groupByClass);
  SetBool(IDC_GROUPBYLAYER, s.groupByLayer);
  SetBool(IDC_GROUPBYELEMENT, s.groupByElement);
  // Files older than version code 20500 have no elements: the box keeps the record's value but
  // cannot be changed.
  if (loader->version < kVersionWithElements) Enable(IDC_GROUPBYELEMENT, false);

  SetBool(IDC_GROUPBYMATERIAL, s.groupByMaterial);
  SetString(IDC_NAMESEPARATOR, s.nameSeparator);
  SetBool(IDC_SPACEAROUNDSEPARATOR, s.spaceAroundSeparator);
  SetInt32(IDC_MATERIALPLACEMENT, s.materialPlacement);
  SetBool(IDC_INSTANCES, s.instances);
  SetBool(IDC_LIGHTS, s.lights);
  SetBool(IDC_CAMERAS, s.cameras);
  SetBool(IDC_IMPORTMATERIALS, s.importMaterials);
  SetBool(IDC_ASSIGNMATERIALS, s.assignMaterials);
  SetInt32(IDC_TEXTUREPROJECTION, s.textureProjection);
  SetBool(IDC_COLOURTEXTURES, s.colourTextures);
  SetFilename(IDC_TEXTUREFOLDER, s.textureFolder);
  EnableMaterialGadgets();

  Enable(IDC_MATERIALPLACEMENT, s.groupByMaterial);
  // Without material groups the materials can only go on the polygon objects.
  if (!s.groupByMaterial) SetInt32(IDC_MATERIALPLACEMENT, MaterialPlacement::kOnPolygonObjects);

  SetBool(IDC_UVWS, s.uvws);
  SetFloat(IDC_TEXTURESCALE, s.textureScale, kTextureScaleRange.min, kTextureScaleRange.max, kTextureScaleRange.step);
  Enable(IDC_TEXTURESCALELABEL, s.uvws);

  SetBool(IDC_PHONGTAG, s.phongTag);
  // The record holds radians; the degree range is converted, e.g. a step of 1 degree becomes about
  // 0.01745 radians.
  SetFloat(IDC_PHONGANGLE, s.phongAngle, kPhongAngleDegrees.min * kRadiansPerDegree,
           kPhongAngleDegrees.max * kRadiansPerDegree, kPhongAngleDegrees.step * kRadiansPerDegree, host::FORMAT_DEGREE);
  SetBool(IDC_USECOMMAND255, s.useCommand255);
  Enable(IDC_PHONGANGLELABEL, s.phongTag);

  SetBool(IDC_USECOMMAND217, s.useCommand217);
  SetBool(IDC_USECOMMAND227, s.useCommand227);
  SetBool(IDC_COMMAND227OPT2077, s.command227Opt2077);
  SetBool(IDC_COMMAND227OPT2079, s.command227Opt2079);
  SetFloat(IDC_COMMAND227TOLERANCE, s.command227Tolerance, kToleranceRange.min, kToleranceRange.max,
           kToleranceRange.step, host::FORMAT_METER);
  SetBool(IDC_COMMAND227OPT2078, s.command227Opt2078);

  SetBool(IDC_USECOMMAND222, s.useCommand222);
  SetBool(IDC_COMMAND222OPT2121, s.command222Opt2121);
  SetBool(IDC_COMMAND222OPT2143, s.command222Opt2143);
  SetFloat(IDC_COMMAND222ANGLE, s.command222Angle, kQuadAngleDegrees.min * kRadiansPerDegree,
           kQuadAngleDegrees.max * kRadiansPerDegree, kQuadAngleDegrees.step * kRadiansPerDegree, host::FORMAT_DEGREE);
  ApplyCommand222Rules();
  ApplyCommand227Rules();

  SetBool(IDC_UNDO, s.undo);
  SetBool(IDC_CLEANAFTERUPDATE, s.cleanAfterUpdate);
  SetBool(IDC_SORT, s.sort);
  SetBool(IDC_SORTONLYNEW, s.sortOnlyNew);
  SetBool(IDC_MOVETOORIGIN, s.moveToOrigin);
  Enable(IDC_SORTONLYNEW, s.sort);
  EnableCleanAfterUpdate();
}

// The counterpart of ShowSettings: every gadget back into the record, with no unit scale computed
// and no value clamped; Confirm does both afterwards.
void cDialog::ReadSettings() {
  cSettings& s = *settings;
  GetFloat(IDC_SCALE, s.scale);
  GetBool(IDC_USEUNITS, s.useUnits);
  GetFloat(IDC_UNITAMOUNT, s.unitAmount);
  GetInt32(IDC_UNITINDEX, s.unitIndex);
  GetBool(IDC_GROUPBYSTORY, s.groupByStory);
  GetBool(IDC_GROUPBYCLASS, s.groupByClass);
  GetBool(IDC_GROUPBYLAYER, s.groupByLayer);
  GetBool(IDC_GROUPBYMATERIAL, s.groupByMaterial);
  GetBool(IDC_GROUPBYELEMENT, s.groupByElement);
  GetInt32(IDC_MATERIALPLACEMENT, s.materialPlacement);
  GetString(IDC_NAMESEPARATOR, s.nameSeparator);
  GetBool(IDC_SPACEAROUNDSEPARATOR, s.spaceAroundSeparator);
  GetBool(IDC_INSTANCES, s.instances);
  GetBool(IDC_LIGHTS, s.lights);
  GetBool(IDC_CAMERAS, s.cameras);
  GetBool(IDC_IMPORTMATERIALS, s.importMaterials);
  GetBool(IDC_ASSIGNMATERIALS, s.assignMaterials);
  GetInt32(IDC_TEXTUREPROJECTION, s.textureProjection);
  GetBool(IDC_COLOURTEXTURES, s.colourTextures);
  GetFilename(IDC_TEXTUREFOLDER, s.textureFolder);
  GetBool(IDC_UVWS, s.uvws);
  GetFloat(IDC_TEXTURESCALE, s.textureScale);
  GetBool(IDC_PHONGTAG, s.phongTag);
  GetFloat(IDC_PHONGANGLE, s.phongAngle);
  GetBool(IDC_USECOMMAND255, s.useCommand255);
  GetBool(IDC_USECOMMAND217, s.useCommand217);
  GetBool(IDC_USECOMMAND227, s.useCommand227);
  GetBool(IDC_COMMAND227OPT2077, s.command227Opt2077);
  GetBool(IDC_COMMAND227OPT2079, s.command227Opt2079);
  GetFloat(IDC_COMMAND227TOLERANCE, s.command227Tolerance);
  GetBool(IDC_COMMAND227OPT2078, s.command227Opt2078);
  GetBool(IDC_USECOMMAND222, s.useCommand222);
  GetBool(IDC_COMMAND222OPT2121, s.command222Opt2121);
  GetBool(IDC_COMMAND222OPT2143, s.command222Opt2143);
  GetFloat(IDC_COMMAND222ANGLE, s.command222Angle);
  GetBool(IDC_UNDO, s.undo);
  GetBool(IDC_CLEANAFTERUPDATE, s.cleanAfterUpdate);
  GetBool(IDC_SORT, s.sort);
  GetBool(IDC_SORTONLYNEW, s.sortOnlyNew);
  GetBool(IDC_MOVETOORIGIN, s.moveToOrigin);
}

// Reads the four unit gadgets first so the scale follows what is on screen. Example: unit index 1
// (1 metre per unit), amount 2 and a unit factor of 100 give a divisor of 200 and a unit scale of
// 0.005.
void cDialog::ComputeUnitScale() {
  cSettings& s = *settings;
  GetFloat(IDC_SCALE, s.scale);
  GetBool(IDC_USEUNITS, s.useUnits);
  GetFloat(IDC_UNITAMOUNT, s.unitAmount);
  GetInt32(IDC_UNITINDEX, s.unitIndex);
  if (!s.useUnits) return;
  double metres = 1.0;
  // A unit index outside the table counts as 1 metre, and the amount is then not used.
  if (s.unitIndex >= 0 && s.unitIndex < kUnitCount) metres = s.unitAmount * kMetresPerUnit[s.unitIndex];
  const double divisor = metres * UnitFactor();
  // An amount of 0 (typed, or from an old preset) or a runaway product has no scale: keep the last one.
  if (!std::isfinite(divisor) || divisor <= 0.0 || !std::isfinite(1.0 / divisor)) return;
  s.unitScale = 1.0 / divisor;
}

// Finds the loader's unit code in kFileUnits; for code 6 with a unit factor of 1000 the scale
// shown is 0.001.
void cDialog::ShowFileUnit() {
  host::String unitName;
  double scale = 1.0;
  for (const FileUnit& unit : kFileUnits) {
    if (unit.code != loader->unitCode) continue;
    unitName = host::GetResString(unit.nameString);
    if (unit.inverseFactor) scale = 1.0 / UnitFactor();
  }
  SetString(IDC_FILEUNITNAME, unitName);
  SetString(IDC_FILEUNITSCALE, host::FloatToString(scale, -1, -3));
}

// Leaves both gadgets untouched when there is no active document or its unit scale cannot be read.
void cDialog::ShowSceneUnit() {
  host::Document* doc = host::GetActiveDocument();
  if (doc == nullptr) return;
  const host::Container* docSettings = doc->GetSettingsInstance(host::DOCUMENTSETTINGS_DOCUMENT);
  const host::Value* value = docSettings != nullptr ? docSettings->GetData(host::DOCUMENT_UNITSCALE) : nullptr;
  double scale = 1.0;
  host::Int32 unit = 0;
  if (value == nullptr || !host::GetUnitScale(value->GetCustom(), scale, unit)) return;
  // Document units count from 1, unit names from 0: unit 2 shows the name at IDS_UNIT_KM + 1;
  // units outside 1..10 show an empty name.
  const host::Int32 index = unit - 1;
  SetString(IDC_SCENEUNITNAME, index >= 0 && index < kUnitCount ? host::GetResString(IDS_UNIT_KM + index) : host::String());
  SetString(IDC_SCENEUNITSCALE, host::FloatToString(scale, -1, -3));
}

// Exactly one way of scaling is editable: the amount and unit with units on, the plain scale with
// them off.
void cDialog::ApplyUnitRules() {
  Enable(IDC_UNITAMOUNT, settings->useUnits);
  Enable(IDC_UNITINDEX, settings->useUnits);
  Enable(IDC_SCALE, !settings->useUnits);
}

// A chain: assigning needs importing, projection and colour textures need both, and the texture
// folder needs colour textures as well.
void cDialog::EnableMaterialGadgets() {
  const cSettings& s = *settings;
  const bool assigned = s.importMaterials && s.assignMaterials;
  Enable(IDC_ASSIGNMATERIALS, s.importMaterials);
  Enable(IDC_COLOURTEXTURES, assigned);
  Enable(IDC_PROJECTIONLABEL, assigned);
  Enable(IDC_TEXTUREPROJECTION, assigned);
  Enable(IDC_TEXTUREFOLDER, assigned && s.colourTextures);
}

// Off only when materials are grouped and placed on the material groups.
void cDialog::EnableCleanAfterUpdate() {
  Enable(IDC_CLEANAFTERUPDATE,
         !settings->groupByMaterial || settings->materialPlacement != MaterialPlacement::kOnMaterialGroups);
}

void cDialog::ApplyCommand222Rules() {
  cSettings& s = *settings;
  Enable(IDC_QUADSLABEL, s.useCommand222);
  Enable(IDC_QUADANGLELABEL, s.useCommand222);
  Enable(IDC_COMMAND222OPT2121, s.useCommand222);
  Enable(IDC_COMMAND222OPT2143, s.useCommand222);
  if (s.command222Opt2143) {
    // Keeping n-gon edges needs convex quads.
    SetBool(IDC_COMMAND222OPT2121, true);
    // The record is set along with the gadget so that both agree before ReadSettings runs again.
    s.command222Opt2121 = true;
    Enable(IDC_COMMAND222OPT2121, false);
  }
}

void cDialog::ApplyCommand227Rules() {
  const cSettings& s = *settings;
  // Every gadget of the 227 group follows its main switch; the tolerance label then also needs
  // option 2077.
  for (host::Int32 id : {IDC_OPTIMIZELABEL, IDC_COMMAND227OPT2078, IDC_COMMAND227OPT2079, IDC_COMMAND227OPT2077,
                         IDC_TOLERANCELABEL}) {
    Enable(id, s.useCommand227);
  }
  if (!s.command227Opt2077) Enable(IDC_TOLERANCELABEL, false);
}

// ---- Presets ----

void cDialog::BuildPresetPopup() {
  // Lists stored presets in store order, skipping entries that are not containers or not marked as
  // listed. The popup child id and the model key are the same counter i, so a popup value is
  // directly a model index.
  host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE);
  presetModel.FlushAll();
  host::Int32 i = 0;
  host::Int32 first = 0;
  host::Int32 last = 0;
  if (store != nullptr) {
    for (host::Int32 at = 0; at < store->GetCount(); ++at) {
      const host::Container* preset = store->GetIndexData(at)->GetContainer();
      if (preset == nullptr || !preset->GetBool(PRESET_KEY_LISTED)) continue;
      const host::String presetName = preset->GetString(PRESET_KEY_NAME);
      const host::Int32 id = preset->GetInt32(PRESET_KEY_ID);
      AddChild(IDC_PRESET, i, presetName);
      host::Container entry;
      entry.SetInt32(MODEL_INDEX, i);
      entry.SetString(MODEL_NAME, presetName);
      entry.SetInt32(MODEL_ID, id);
      entry.SetBool(MODEL_USER, id >= PRESET_FIRST_USER);
      presetModel.SetContainer(i, entry);
      // A separator between the built-in presets and what follows them.
      if (id == PRESET_DEFAULTS) AddChild(IDC_PRESET, kSeparatorEntry, host::String());
      // first stays 0 until a listed preset is met, and then holds that preset's id.
      if (first == 0) first = id;
      last = id;
      ++i;
    }
  }
  // The count, first and last ids go into the record and the store alike.
  settings->presetCount = i;
  settings->presetFirst = first;
  settings->presetLast = last;
  if (store != nullptr) {
    store->SetInt32(PRESET_KEY_COUNT, i);
    store->SetInt32(PRESET_KEY_FIRST, first);
    store->SetInt32(PRESET_KEY_LAST, last);
  }
}

void cDialog::RebuildPresetPopup() {
  // BuildPresetPopup only adds children, so the old ones must go first.
  FreeChildren(IDC_PRESET);
  BuildPresetPopup();
}

// Maps a preset id to its popup index; the loop ends at the first index with no model entry, and
// an unknown id leaves the popup as it is.
void cDialog::SelectPreset(host::Int32 presetId) {
  for (host::Int32 i = 0; const host::Container* entry = presetModel.GetContainerInstance(i); ++i) {
    if (entry->GetInt32(MODEL_ID) == presetId) {
      SetInt32(IDC_PRESET, entry->GetInt32(MODEL_INDEX));
      return;
    }
  }
}

const host::Container* cDialog::ChosenPreset() const {
  host::Int32 chosen = -1;
  // Answers nullptr if the popup cannot be read or its value is no model key, as for the
  // separator.
  if (!GetInt32(IDC_PRESET, chosen)) return nullptr;
  return presetModel.GetContainerInstance(chosen);
}

void cDialog::EnablePresetButtons(bool userPreset) {
  Enable(IDC_PRESET_RENAME, userPreset);
  Enable(IDC_PRESET_DELETE, userPreset);
  Enable(IDC_PRESET_OVERWRITE, userPreset);
}

// Records the popup index and the update-target entry's index before the rebuild, because
// TakeTargetPreset may have removed that preset. Example: defaults 0, last used 1, update target
// 2, a user preset 3 chosen; the target preset is gone after the rebuild, the user preset is now
// at 2, and 3 - 1 = 2 is selected.
void cDialog::KeepPresetChoice() {
  host::Int32 chosen = 0;
  GetInt32(IDC_PRESET, chosen);
  host::Int32 old = -1;
  for (host::Int32 i = 0; const host::Container* entry = presetModel.GetContainerInstance(i); ++i) {
    if (entry->GetInt32(MODEL_ID) == PRESET_UPDATE_TARGET) {
      old = i;
      break;
    }
  }
  RebuildPresetPopup();
  bool found = false;
  for (host::Int32 i = 0; const host::Container* entry = presetModel.GetContainerInstance(i); ++i) {
    if (entry->GetInt32(MODEL_ID) == PRESET_UPDATE_TARGET) {
      SetInt32(IDC_PRESET, i);
      found = true;
      break;
    }
  }
  // The entries after the one taken out move up by one; those before it stay where they are (the
  // user's preset before it moved onto its neighbour, and Overwrite then wrote that one).
  if (!found) SetInt32(IDC_PRESET, std::max(old >= 0 && old <= chosen ? chosen - 1 : chosen, 0));
  // The choice may have moved to a built-in preset: overwrite, rename and delete go off with it.
  // A move to a user preset turns nothing on: the options shown are not that preset's until the
  // user loads it from the popup.
  const host::Container* entry = ChosenPreset();
  if (entry == nullptr || !entry->GetBool(MODEL_USER)) EnablePresetButtons(false);
}

// Acts only in update mode with a selection: the rows are checked in ascending order and the first
// selected one decides. In every other case the update-target preset is removed from the store.
void cDialog::TakeTargetPreset() {
  bool update = false;
  GetBool(IDC_MODE_UPDATE, update);
  if (update && targetList.GetSelection(&targetSelection) > 0) {
    for (host::Int32 i = 0; i < targetCount; ++i) {
      if (!targetSelection.IsSelected(i)) continue;
      host::Object* target = targets[static_cast<std::size_t>(i)];
      host::Tag* tag = target != nullptr ? target->GetTag(ID_KELVO_TAG) : nullptr;
      if (tag != nullptr) {
        // The target's options, not its origin: an update reads that from the target itself, and
        // carried into an ordinary import (the user leaving update mode) it placed the new root
        // as if the scene had not moved since.
        const host::Vector origin = settings->origin;
        // This overwrites the whole record, origin included, so the origin is saved first and put
        // back afterwards.
        cTagKelvoPlugin::LoadSettings(tag, *settings);
        settings->origin = origin;
        // Saved as a preset so that the popup can list and select it; KeepPresetChoice does that
        // after this call.
        settings->SavePreset(PRESET_UPDATE_TARGET, true, host::GetResString(IDS_PRESET_UPDATETARGET));
        ShowSettings();
        return;
      }
      break;  // the lowest selected row decides
    }
  }
  if (host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE)) store->RemoveData(PRESET_UPDATE_TARGET);
}

void cDialog::OverwritePreset() {
  const host::Container* entry = ChosenPreset();
  // Only user presets can be overwritten.
  if (entry == nullptr || !entry->GetBool(MODEL_USER)) return;
  const host::Int32 id = entry->GetInt32(MODEL_ID);
  const host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE);
  const host::Container* stored = store != nullptr ? store->GetContainerInstance(id) : nullptr;
  // The stored name is kept; the model's copy is used only when the store has no such preset.
  const host::String storedName = stored != nullptr ? stored->GetString(PRESET_KEY_NAME) : entry->GetString(MODEL_NAME);
  // The preset gets what is on screen, not the record's possibly older values.
  ReadSettings();
  settings->SavePreset(id, true, storedName);
}

void cDialog::RenamePreset() {
  const host::Container* entry = ChosenPreset();
  if (entry == nullptr || !entry->GetBool(MODEL_USER)) return;
  const host::Int32 index = entry->GetInt32(MODEL_INDEX);
  const host::Int32 id = entry->GetInt32(MODEL_ID);
  host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE);
  host::Container* stored = store != nullptr ? store->GetContainerInstance(id) : nullptr;
  if (stored == nullptr) return;
  host::String text = stored->GetString(PRESET_KEY_NAME);
  // A cancelled rename dialog changes nothing.
  if (!host::RenameDialog(&text)) return;
  stored->SetString(PRESET_KEY_NAME, text);
  // The popup shows names, so it is rebuilt; renaming moves no entry, so the same index is
  // selected again.
  RebuildPresetPopup();
  SetInt32(IDC_PRESET, index);
}

void cDialog::NewPreset() {
  host::String text = host::GetResString(IDS_PRESET_NEWPRESET);
  if (!host::RenameDialog(&text)) return;
  // One above the highest stored user preset, so that no stored preset is ever replaced (the
  // last listed id can be a built-in one stored after the user presets).
  host::Int32 highest = PRESET_FIRST_USER - 1;
  if (const host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE)) {
    for (host::Int32 at = 0; at < store->GetCount(); ++at) {
      const host::Int32 key = store->GetIndexId(at);
      if (store->GetIndexData(at)->GetContainer() != nullptr) highest = std::max(highest, key);
    }
  }
  if (highest == std::numeric_limits<host::Int32>::max()) return;  // no id is left
  const host::Int32 id = highest + 1;
  // The count stops at the largest Int32 rather than wrapping around.
  if (settings->presetCount < std::numeric_limits<host::Int32>::max()) settings->presetCount += 1;
  settings->presetLast = id;
  if (host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE)) {
    store->SetInt32(PRESET_KEY_COUNT, settings->presetCount);
    store->SetInt32(PRESET_KEY_FIRST, settings->presetFirst);
    store->SetInt32(PRESET_KEY_LAST, settings->presetLast);
  }
  ReadSettings();
  settings->SavePreset(id, true, text);
  // Rebuilding recounts the listed presets from the store and selects the new one by its id.
  RebuildPresetPopup();
  SelectPreset(id);
  EnablePresetButtons(true);
}

void cDialog::DeletePreset() {
  const host::Container* entry = ChosenPreset();
  if (entry == nullptr || !entry->GetBool(MODEL_USER)) return;
  const host::Int32 id = entry->GetInt32(MODEL_ID);
  // Only user presets reach this point; the popup then returns to its first entry, and the buttons
  // go off with it.
  if (host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE)) store->RemoveData(id);
  RebuildPresetPopup();
  SetInt32(IDC_PRESET, 0);
  EnablePresetButtons(false);
}

// ---- Update targets ----

void cDialog::ClearTargetList() {
  // Removes rows from the last one down, so the rows still to remove keep their indices.
  for (host::Int32 row = targetList.GetItemCount() - 1; row >= 0; --row) targetList.RemoveItem(row);
}

// Walks first, its siblings and their descendants, and stops on climbing back to first's parent.
// Only null objects count: one with a root tag becomes a row and is not entered, so a root inside
// a root is never listed; other null objects are entered. At most kMaxUpdateTargets rows are
// added.
void cDialog::FindUpdateTargets(host::Object* first) {
  if (first == nullptr) return;
  const host::String wanted = fileTitle.GetFile().GetString();
  const host::Object* top = first->GetUp();
  // Depth first, siblings in order, without recursion: a deep tree cannot exhaust the stack.
  host::Object* object = first;
  while (object != nullptr && targetCount < kMaxUpdateTargets) {
    bool descend = false;
    if (object->GetType() == host::Onull) {
      if (HasRootTag(object)) {
        const host::Int32 row = targetCount;
        targets[static_cast<std::size_t>(row)] = object;
        host::Container data;
        data.SetString(kNameColumn, object->GetName());
        targetList.SetItem(row, data);
        // A root named like the scene file, e.g. "house" for a file house.ext, switches the dialog
        // to update mode with that row selected; after the first such match the mode is update, so
        // later matches select nothing.
        if (object->GetName().Compare(wanted, host::STRINGCOMPARE_NATURAL) == 0 &&
            settings->importMode != ImportMode::kUpdate) {
          targetSelection.DeselectAll();
          targetSelection.Select(row);
          targetList.SetSelection(&targetSelection);
          Enable(IDC_TARGETS, true);
          SetBool(IDC_MODE_NEWDOC, false);
          SetBool(IDC_MODE_CURRENTDOC, false);
          SetBool(IDC_MODE_UPDATE, true);
          settings->importMode = ImportMode::kUpdate;
        }
        ++targetCount;
      } else {
        descend = object->GetDown() != nullptr;
      }
    }
    if (descend) {
      object = object->GetDown();
      continue;
    }
    // With no next sibling, climb until an ancestor has one or the walk's start level is passed.
    while (object != nullptr && object->GetNext() == nullptr) {
      object = object->GetUp();
      if (object == top) object = nullptr;
    }
    if (object != nullptr) object = object->GetNext();
  }
}

// ---- The user's changes ----

void cDialog::Confirm() {
  // Turns the radio buttons into the import mode; update mode with no selected target falls back
  // to the current document.
  cSettings& s = *settings;
  bool update = false;
  bool current = false;
  GetBool(IDC_MODE_UPDATE, update);
  GetBool(IDC_MODE_CURRENTDOC, current);
  s.importMode = update ? ImportMode::kUpdate : current ? ImportMode::kCurrentDocument : ImportMode::kNewDocument;
  if (s.importMode == ImportMode::kUpdate) {
    host::Object* chosen = nullptr;
    if (targetList.GetSelection(&targetSelection) > 0) {
      // Scans from the last row down and keeps the first selected target it meets.
      for (host::Int32 i = targetCount - 1; i >= 0 && chosen == nullptr; --i) {
        if (targetSelection.IsSelected(i)) chosen = targets[static_cast<std::size_t>(i)];
      }
    }
    if (chosen != nullptr) {
      s.importRoot = chosen;
    } else {
      s.importMode = ImportMode::kCurrentDocument;  // nothing chosen to update
    }
  }
  ReadSettings();
  ComputeUnitScale();
  // The last-used preset is saved before the unit scale replaces the manual one and before
  // clamping, so it keeps the values as the user entered them.
  s.SavePreset(PRESET_LAST_USED, true, host::GetResString(IDS_PRESET_LASTUSED));
  if (s.useUnits) s.scale = s.unitScale;
  s.scale = UsableScale(s.scale);
  s.textureScale = UsableScale(s.textureScale);
  // Example: a scale of 0.01 with a unit factor of 100 gives a file scale of 1.
  s.fileScale = s.scale * UnitFactor();
  ClearTargetList();
  Close(true);
}

// On every message the target list is first turned on or off to match the update radio button. The
// handlers below write single record fields directly, so a cancelled dialog still leaves those
// fields changed in the record.
bool cDialog::OnGadget(host::Int32 id, const host::Container& message) {
  cSettings& s = *settings;
  bool update = false;
  GetBool(IDC_MODE_UPDATE, update);
  Enable(IDC_TARGETS, update);

  switch (id) {
    case host::DIALOG_OK:
    case IDC_OK:
      Confirm();
      break;
    case host::DIALOG_CANCEL:
    case IDC_CANCEL:
      ClearTargetList();
      Close(false);
      break;
    case IDC_HELP: {
      cOpenHelp help;
      help.Run(nullptr);
      break;
    }
    case IDC_MODE:
      // Entering update mode with targets but none selected selects the first row, so that its
      // options can be taken.
      if (update && targetList.GetSelection(&targetSelection) == 0 && targetList.GetItemCount() > 0) {
        targetSelection.DeselectAll();
        targetSelection.Select(0);
        targetList.SetSelection(&targetSelection);
      }
      TakeTargetPreset();
      KeepPresetChoice();
      break;
    case IDC_TARGETS:
      if (message.GetInt32(host::DIALOG_ACTION_VALUE) == host::LV_SIMPLE_SELECTIONCHANGED) {
        TakeTargetPreset();
        KeepPresetChoice();
      }
      break;
    case IDC_PRESET:
    case IDC_PRESET_LOAD: {
      // The separator and values outside the model are no preset.
      const host::Container* entry = ChosenPreset();
      if (entry == nullptr) break;
      const bool user = entry->GetBool(MODEL_USER);
      s.LoadPreset(entry->GetInt32(MODEL_ID));
      ShowSettings();
      EnablePresetButtons(user);
      break;
    }
    case IDC_PRESET_OVERWRITE:
      OverwritePreset();
      break;
    case IDC_PRESET_RENAME:
      RenamePreset();
      break;
    case IDC_PRESET_NEW:
      NewPreset();
      break;
    case IDC_PRESET_DELETE:
      DeletePreset();
      break;
    case IDC_GROUPBYMATERIAL:
      GetBool(IDC_GROUPBYMATERIAL, s.groupByMaterial);
      Enable(IDC_MATERIALPLACEMENT, s.groupByMaterial);
      EnableCleanAfterUpdate();
      break;
    case IDC_MATERIALPLACEMENT:
      GetInt32(IDC_MATERIALPLACEMENT, s.materialPlacement);
      EnableCleanAfterUpdate();
      break;
    case IDC_NAMESEPARATOR: {
      host::String separator;
      GetString(IDC_NAMESEPARATOR, separator);
      // An empty separator is replaced on screen with "::"; the record takes it from ReadSettings.
      if (separator.IsEmpty()) SetString(IDC_NAMESEPARATOR, "::");
      break;
    }
    case IDC_ASSIGNMATERIALS:
    case IDC_IMPORTMATERIALS:
    case IDC_COLOURTEXTURES:
      GetBool(IDC_IMPORTMATERIALS, s.importMaterials);
      GetBool(IDC_ASSIGNMATERIALS, s.assignMaterials);
      GetBool(IDC_COLOURTEXTURES, s.colourTextures);
      // Colour textures affects only the folder; the other two switches reapply the whole material
      // chain.
      if (id == IDC_COLOURTEXTURES) {
        Enable(IDC_TEXTUREFOLDER, s.importMaterials && s.assignMaterials && s.colourTextures);
      } else {
        EnableMaterialGadgets();
      }
      break;
    case IDC_PHONGTAG:
      GetBool(IDC_PHONGTAG, s.phongTag);
      Enable(IDC_PHONGANGLELABEL, s.phongTag);
      break;
    case IDC_UVWS:
      GetBool(IDC_UVWS, s.uvws);
      Enable(IDC_TEXTURESCALELABEL, s.uvws);
      break;
    case IDC_SCALE:
      GetFloat(IDC_SCALE, s.scale);
      break;
    case IDC_USEUNITS:
    case IDC_UNITAMOUNT:
    case IDC_UNITINDEX:
      // Showing the settings writes every gadget from the record: take the user's other changes
      // into it first, or they would be undone.
      ReadSettings();
      ApplyUnitRules();
      ShowSettings();
      break;
    case IDC_USECOMMAND227:
    case IDC_COMMAND227OPT2077:
      GetBool(IDC_USECOMMAND227, s.useCommand227);
      GetBool(IDC_COMMAND227OPT2077, s.command227Opt2077);
      if (id == IDC_USECOMMAND227) {
        ApplyCommand227Rules();
      } else {
        // The tolerance label needs both the main switch and option 2077.
        Enable(IDC_TOLERANCELABEL, s.useCommand227 && s.command227Opt2077);
      }
      break;
    case IDC_USECOMMAND222:
      GetBool(IDC_COMMAND222OPT2143, s.command222Opt2143);
      GetBool(IDC_USECOMMAND222, s.useCommand222);
      ApplyCommand222Rules();
      break;
    case IDC_COMMAND222OPT2143:
      GetBool(IDC_COMMAND222OPT2143, s.command222Opt2143);
      GetBool(IDC_USECOMMAND222, s.useCommand222);
      // Unlike ApplyCommand222Rules, only the gadget is forced on here; the record gets it from
      // ReadSettings at Confirm.
      if (s.command222Opt2143) {
        SetBool(IDC_COMMAND222OPT2121, true);
        Enable(IDC_COMMAND222OPT2121, false);
      } else {
        Enable(IDC_COMMAND222OPT2121, s.useCommand222);
      }
      break;
    case IDC_SORT:
      GetBool(IDC_SORT, s.sort);
      Enable(IDC_SORTONLYNEW, s.sort);
      break;
    default:
      break;
  }
  // Every message is reported as handled, whatever its id.
  return true;
}
