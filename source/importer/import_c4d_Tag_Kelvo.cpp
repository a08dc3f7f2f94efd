/*
 * Implements the settings tag that records an import's options on its root. InitParams fills a
 * fresh tag with the defaults of a new cSettings and a zero origin. BuildDescription loads the
 * tag's description resource and adds two static texts above it. StoreSettings writes the loader's
 * texts, the scene file's folder and name, the options and the origin. LoadSettings reads the same
 * option keys and the origin back into a cSettings. Both walk the same OptionTable with the same
 * tagKey and tagEntryBase, so whatever StoreSettings writes, LoadSettings finds under the same
 * parameter.
 */
#include "import_c4d_Tag_Kelvo.h"

#include "import_c4d_Ids.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "import_c4d_SettingsTable.h"
#include "import_c4d_TagRegister.h"

namespace {

// The settings tag's description goes by the tag's plug-in id.
static_assert(TKELVOTAG == ID_KELVO_TAG);

// The two static texts above the tag's parameters.
constexpr host::Int32 DESC_TITLE = 2;
constexpr host::Int32 DESC_NOTE = 3;
constexpr const char* kTitleText = "Kelvo importer for Cinema4D v2.60";
constexpr const char* kNoteText = "Options of the import that made this object (read only)";

bool AddStaticText(host::Description* description, host::Int32 id, const char* text) {
  host::Container settings = host::GetCustomDataTypeDefault(host::DTYPE_STATICTEXT);
  settings.SetString(host::DESC_NAME, host::String(text));
  return description->SetParameter(id, settings, 0);
}

// A single id of -1 means the whole description is being built, so every text is wanted; otherwise
// only the one asked for is added.
bool Wanted(const host::Description* description, host::Int32 id) {
  const host::Int32 single = description->GetSingleDescId();
  return single == -1 || single == id;
}

}  // namespace

bool cTagKelvoPlugin::InitParams(host::Node* node) {
  host::Container* data = node == nullptr ? nullptr : node->GetDataInstance();
  if (data == nullptr) return false;
  // The defaults of a fresh cSettings are the values a hand-made tag shows.
  const cSettings defaults;
  // Only options marked tagInit get a default here, while StoreSettings and LoadSettings touch
  // every option with a nonzero tagKey.
  for (const OptionDescriptor& option : OptionTable()) {
    if (option.tagInit) WriteOption(*data, option.tagKey, option.tagEntryBase, defaults, option);
  }
  data->SetFloat(KELVOTAG_ORIGINX, 0.0);
  data->SetFloat(KELVOTAG_ORIGINY, 0.0);
  data->SetFloat(KELVOTAG_ORIGINZ, 0.0);
  return true;
}

bool cTagKelvoPlugin::BuildDescription(host::Tag* tag, host::Description* description,
                                       host::DESCFLAGS_DESC& flags) {
  if (description == nullptr || !description->LoadDescription(TKELVOTAG)) return false;
  // A static text that cannot be added leaves the description incomplete: that is a failure.
  if (Wanted(description, DESC_TITLE) && !AddStaticText(description, DESC_TITLE, kTitleText)) return false;
  if (Wanted(description, DESC_NOTE) && !AddStaticText(description, DESC_NOTE, kNoteText)) return false;
  flags = flags | host::DESCFLAGS_DESC::LOADED;
  return DefaultBuildDescription(tag, description, flags);
}

bool cTagKelvoPlugin::ParamEnabled(host::Tag* /*tag*/, host::Int32 /*paramId*/) { return false; }

bool cTagKelvoPlugin::StoreSettings(host::Tag* tag, const cSettings& settings, const cLoader& loader) {
  host::Container* data = tag == nullptr ? nullptr : tag->GetDataInstance();
  if (data == nullptr) return false;
  data->SetString(KELVOTAG_VERSIONTEXT, loader.versionText);
  // The scene path is split into its folder and its file name, which are kept as two separate
  // string parameters.
  data->SetString(KELVOTAG_FILEFOLDER, settings.sceneFile.GetDirectory().GetString());
  data->SetString(KELVOTAG_FILENAME, settings.sceneFile.GetFile().GetString());
  data->SetString(KELVOTAG_HEADERTEXT, loader.headerText2);
  for (const OptionDescriptor& option : OptionTable()) {
    // A tagKey of 0 marks an option that has no parameter on the tag, and it is skipped.
    if (option.tagKey != 0) WriteOption(*data, option.tagKey, option.tagEntryBase, settings, option);
  }
  data->SetFloat(KELVOTAG_ORIGINX, settings.origin.x);
  data->SetFloat(KELVOTAG_ORIGINY, settings.origin.y);
  data->SetFloat(KELVOTAG_ORIGINZ, settings.origin.z);
  return true;
}

bool cTagKelvoPlugin::LoadSettings(host::Tag* tag, cSettings& settings) {
  const host::Container* data = tag == nullptr ? nullptr : tag->GetDataInstance();
  if (data == nullptr) return false;
  for (const OptionDescriptor& option : OptionTable()) {
    if (option.tagKey != 0) ReadOption(*data, option.tagKey, option.tagEntryBase, settings, option);
  }
  // A missing origin value reads as 0.0, which is the same value that InitParams writes.
  settings.origin.x = data->GetFloat(KELVOTAG_ORIGINX, 0.0);
  settings.origin.y = data->GetFloat(KELVOTAG_ORIGINY, 0.0);
  settings.origin.z = data->GetFloat(KELVOTAG_ORIGINZ, 0.0);
  return true;
}

bool RegisterKelvoTag() {
  // The info word 1 and the icon file name are passed through RegisterTagRow unchanged.
  return RegisterTagRow({ID_KELVO_TAG, IDS_TAG_KELVO, 1, "tkelvotag", "Kelvo_tag.tif"}, AllocNodeData<cTagKelvoPlugin>);
}
