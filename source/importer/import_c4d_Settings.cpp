/*
 * Sets up one import's options from the option table together with its run state, and saves and
 * loads the options as presets in the plug-in's world container. SavePreset creates the store when
 * it is absent, writes every table option under its preset key into the preset's sub-container,
 * and for a listed preset extends the store's list bookkeeping. LoadPreset reads every option
 * back, and each one falls to its default when its stored value is unusable.
 */
#include "import_c4d_Settings.h"

#include <limits>

#include "import_c4d_SettingsTable.h"

cSettings::cSettings() {
  SetDefaults();
  // SetDefaults covers only the table's options and the two scales, so the run state outside the
  // table is set here.
  importMode = ImportMode::kCurrentDocument;
  importRoot = nullptr;
  instancePass = false;
  splitByMaterial = false;
  joinGroupNames = true;
  groupLevelNulls = true;
  originMoved = false;
  originShifted = false;
  previousMoveToOrigin = false;
}

cSettings::~cSettings() { Release(); }

void cSettings::SetDefaults() {
  for (const OptionDescriptor& option : OptionTable()) SetOptionDefault(*this, option);
  fileScale = 1.0;
  unitScale = 1.0;
}

bool cSettings::SavePreset(host::Int32 id, bool listed, const host::String& name) {
  host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE);
  if (store == nullptr) {
    host::Container fresh;
    fresh.SetInt32(PRESET_KEY_FIRST, PRESET_LAST_USED);
    fresh.SetInt32(PRESET_KEY_LAST, PRESET_DEFAULTS);
    fresh.SetInt32(PRESET_KEY_COUNT, 1);
    host::SetWorldPluginData(ID_PRESET_STORE, fresh);
    // The store is fetched again because only a local container was handed over; a store that
    // still cannot be had fails the save.
    store = host::GetWorldPluginData(ID_PRESET_STORE);
    if (store == nullptr) return false;
  }

  host::Container preset = store->GetContainer(id);
  preset.SetString(PRESET_KEY_NAME, name);
  preset.SetInt32(PRESET_KEY_ID, id);
  preset.SetBool(PRESET_KEY_LISTED, listed);
  for (const OptionDescriptor& option : OptionTable()) WriteOption(preset, option.presetKey, 0, *this, option);
  store->SetContainer(id, preset);

  if (!listed) return true;
  presetCount = store->GetInt32(PRESET_KEY_COUNT, 0);
  presetFirst = store->GetInt32(PRESET_KEY_FIRST, 0);
  presetLast = store->GetInt32(PRESET_KEY_LAST, 0);
  // Only an id above the highest listed one extends the list: with last 1003 and id 1010, the
  // count goes from 1 to 2 and last becomes 1010, while saving 1002 again changes nothing here.
  if (presetLast >= id) return true;

  // The count stops at the Int32 maximum instead of overflowing.
  if (presetCount < std::numeric_limits<host::Int32>::max()) presetCount += 1;
  presetFirst = PRESET_LAST_USED;
  presetLast = id;
  store->SetInt32(PRESET_KEY_COUNT, presetCount);
  store->SetInt32(PRESET_KEY_FIRST, presetFirst);
  store->SetInt32(PRESET_KEY_LAST, presetLast);
  const host::Container copy = *store;
  host::SetWorldPluginData(ID_PRESET_STORE, copy);
  return true;
}

bool cSettings::LoadPreset(host::Int32 id) {
  const host::Container* store = host::GetWorldPluginData(ID_PRESET_STORE);
  if (store == nullptr) return false;
  const host::Container* preset = store->GetContainerInstance(id);
  if (preset == nullptr) {
    // A missing preset resets every option before failing, whereas a missing store fails and
    // leaves the options untouched.
    SetDefaults();
    return false;
  }
  for (const OptionDescriptor& option : OptionTable()) ReadOption(*preset, option.presetKey, 0, *this, option);
  // unitScale is not a table option, so it is reset by hand on every successful load.
  unitScale = 1.0;
  return true;
}

void cSettings::Release() {
  textureFolder = host::FileName();
  nameSeparator = host::String();
  nameJoiner = host::String();
  sceneFile = host::FileName();
}
