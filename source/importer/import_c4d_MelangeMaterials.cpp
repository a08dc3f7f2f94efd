/*
 * Collects the material files that the sibling library writes and serves their materials by name.
 * The constructor puts one entry for MELANGE_FILE_VERSION into files. Write names each entry's
 * file in the per-user temp folder, reads the document's unit scale and has a fresh cMelangeDll
 * write the file. Load reads the written files back as materials-only documents. Search,
 * HasMaterial and FindMaterial walk the entries in order, looking names up through a
 * cMaterialIndex per entry that is built on first use, and Free releases the documents, the
 * indexes and the entries.
 */
#include "import_c4d_MelangeMaterials.h"

#include "import_c4d_MelangeDll.h"
#include "import_c4d_Settings.h"
#include "kelvo_symbols.h"
#include "velmar_Console.h"
#include "velmar_Owned.h"

namespace {

// The suffix of the material files.
constexpr const char* kMaterialFileSuffix = "c4d";
// Between the scene file's name and the resource text in a material file's name.
constexpr const char* kNameJoin = "_Kelvo_";

// Version 22 gives "_v22".
host::String VersionSuffix(host::Int32 version) { return host::String("_v") + host::String::FromInt(version); }

}  // namespace

cMelangeMaterials::cMelangeMaterials(cLoader* sceneLoader, cSettings* importSettings)
    : settings(importSettings), loader(sceneLoader) {
  MelangeFile entry;
  entry.version = MELANGE_FILE_VERSION;
  // If Add fails, there are no entries, fileCount stays 0 and Write returns false.
  if (files.Add(entry)) fileCount = files.count;
}

cMelangeMaterials::~cMelangeMaterials() { Free(); }

host::String cMelangeMaterials::MaterialFileStem(const host::FileName& sceneFile, host::Int32 version) {
  host::FileName base = sceneFile.GetFile();
  // Only the file's own name is kept, without its folder or suffix.
  base.ClearSuffix();
  // For scene "house.c4d" and version 22 this gives "house_Kelvo_" plus the resource text plus
  // "_v22".
  return base.GetString() + host::String(kNameJoin) + host::GetResString(IDS_MATERIALFILE) + VersionSuffix(version);
}

host::FileName cMelangeMaterials::MaterialFileName(const host::FileName& folder, const host::FileName& sceneFile,
                                                   host::Int32 version) {
  // The suffix is appended, not set: a stem with dots of its own keeps them.
  return folder + (MaterialFileStem(sceneFile, version) + host::String(".") + host::String(kMaterialFileSuffix));
}

bool cMelangeMaterials::Write() {
  if (settings == nullptr || settings->document == nullptr) return false;
  const host::FileName folder = host::GetHostFolder(host::HOSTFOLDER_USERDATA) + host::String(MELANGE_TEMP_FOLDER);
  // The folder is created when missing; if that fails, no file is written.
  if (!host::FileExists(folder, /*isFolder=*/true) && !host::CreateFolder(folder)) return false;

  const host::Container* docSettings = settings->document->GetSettingsInstance(host::DOCUMENTSETTINGS_DOCUMENT);
  const host::Value* entry = docSettings != nullptr ? docSettings->GetData(host::DOCUMENT_UNITSCALE) : nullptr;
  const host::CustomData* data = entry != nullptr ? entry->GetCustom() : nullptr;
  // The document's unit scale must be present and of the unit-scale type, because the library
  // needs it for every file.
  if (data == nullptr || data->GetType() != host::CUSTOMDATATYPE_UNITSCALE) return false;
  double unitScale = 1.0;
  host::Int32 unit = 0;
  if (!host::GetUnitScale(data, unitScale, unit)) return false;

  bool any = false;
  for (host::Int32 i = 0; i < files.count; ++i) {
    MelangeFile& file = files[i];
    file.suffix = VersionSuffix(file.version);
    file.stem = MaterialFileStem(settings->sceneFile, file.version);
    // These fields are set before the library runs, so Load later reads from the same path the
    // library wrote to.
    file.file = MaterialFileName(folder, settings->sceneFile, file.version);

    velmar_Owned<cMelangeDll> dll;
    // The && skips LoadAndCreate when Make fails.
    const bool written = dll.Make(loader, settings, file.version) && dll->LoadAndCreate(file.file, unitScale, unit);
    // The library of each version is released before the next one loads, so this loop never holds
    // two at once.
    dll.Reset();  // unloads the library
    ConsolePrint("CreateMaterialFile: %s", written ? "success" : "failed");
    file.written = written;
    // One written file is enough for success.
    any = any || written;
  }
  return any;
}

bool cMelangeMaterials::Load() {
  indexes_.clear();  // the documents are loaded anew
  bool any = false;
  for (host::Int32 i = 0; i < files.count; ++i) {
    MelangeFile& file = files[i];
    if (!file.written || !host::FileExists(file.file)) continue;
    // The previous document of the entry is freed before it is replaced.
    if (file.document != nullptr) host::Document::Free(file.document);
    file.document = host::LoadDocument(file.file, host::SCENEFILTER_MATERIALS);
    any = any || file.document != nullptr;
  }
  return any;
}

cMaterialIndex& cMelangeMaterials::IndexOf(host::Int32 i) const {
  // The index vector grows to files.count on first use. It is mutable so that the const lookups
  // can fill it; i must be below files.count.
  if (indexes_.size() < static_cast<size_t>(files.count)) indexes_.resize(static_cast<size_t>(files.count));
  return indexes_[static_cast<size_t>(i)];
}

host::Material* cMelangeMaterials::Search(const host::String& name) const {
  for (host::Int32 i = 0; i < files.count; ++i) {
    const MelangeFile& file = files[i];
    if (!file.written || file.document == nullptr) continue;
    // The first entry, in the order of files, that holds the name wins.
    if (host::Material* found = IndexOf(i).Find(file.document, name)) return found;
  }
  return nullptr;
}

bool cMelangeMaterials::HasMaterial(const host::String& name) const { return Search(name) != nullptr; }

host::Material* cMelangeMaterials::FindMaterial(const host::String& name) {
  for (host::Int32 i = 0; i < files.count; ++i) {
    const MelangeFile& file = files[i];
    if (!file.written || file.document == nullptr) continue;
    host::Material* found = IndexOf(i).Find(file.document, name);
    if (found == nullptr) continue;
    // If cloning fails, later entries are still tried before the warning.
    if (host::Material* copy = found->GetClone()) return copy;
  }
  ConsolePrintString(host::String("Warning: Material Idx ") + name + host::String(" not found in melange materials"));
  return nullptr;
}

void cMelangeMaterials::Free() {
  for (host::Int32 i = 0; i < files.count; ++i) {
    if (files[i].document != nullptr) host::Document::Free(files[i].document);
  }
  indexes_.clear();  // a later document may come to lie where a freed one lay
  // fileCount goes back to 0 together with the entries, as the constructor's Add had set it.
  fileCount = 0;
  files.FreeAll();
}
