#include "import_c4d_Controller.h"

#include <cmath>
#include <new>
#include <utility>

#include "import_c4d_Attrib.h"
#include "import_c4d_Camera.h"
#include "import_c4d_Cleaner.h"
#include "import_c4d_Dialog.h"
#include "import_c4d_DlgInstance.h"
#include "import_c4d_Hierarchy.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Light.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Polygon.h"
#include "import_c4d_Settings.h"
#include "import_c4d_Sort.h"
#include "import_c4d_StageFault.h"
#include "import_c4d_Tag_Kelvo.h"
#include "import_c4d_Updater.h"
#include "kelvo_symbols.h"
#include "velmar_Console.h"

namespace {

constexpr const char* kSceneSuffix = "KELVO";

// Parameters of the settings tag that an update reads back.

// The smallest shift of the origin that counts: the single-precision 1e-6, widened.
constexpr double kSmallestShift = static_cast<double>(1.0e-6f);

constexpr host::Int64 kProbeSize = 64;

constexpr const char* kIntervalLabels[] = {
    "File Load Time:         ", "Prepare File Time:      ", "Matrix Create Time:     ",
    "Polygons Create Time:   ", "Objects Create Time:    ", "Lights Create Time:     ",
    "Cameras Create Time:    ", "Hierarchy Clean Time:   ", "Optimizing Time:        ",
    "Sort Time:              ", "Refresh Time:           ", "Total Run Time:         ",
};

// File errors of the host and the string that describes each.
struct FileErrorText {
  host::FILEERROR error;
  host::Int32 stringId;
};
constexpr FileErrorText kFileErrorTexts[] = {
    {host::FILEERROR::OPEN, IDS_FILEERR_OPEN},
    {host::FILEERROR::CLOSE, IDS_FILEERR_CLOSE},
    {host::FILEERROR::READ, IDS_FILEERR_READ},
    {host::FILEERROR::WRITE, IDS_FILEERR_WRITE},
    {host::FILEERROR::SEEK, IDS_FILEERR_SEEK},
    {host::FILEERROR::INVALID, IDS_FILEERR_INVALID},
    {host::FILEERROR::OUTOFMEMORY, IDS_FILEERR_OUTOFMEMORY},
    {host::FILEERROR::USERBREAK, IDS_FILEERR_USERBREAK},
    {host::FILEERROR::WRONG_VALUE, IDS_FILEERR_WRONGVALUE},
    {host::FILEERROR::CHUNK_NUMBER, IDS_FILEERR_CHUNKNUMBER},
    {host::FILEERROR::VALUE_NO_CHUNK, IDS_FILEERR_VALUENOCHUNK},
    {host::FILEERROR::FILEEND, IDS_FILEERR_FILEEND},
    {host::FILEERROR::UNKNOWN_VALUE, IDS_FILEERR_UNKNOWNVALUE},
};

host::Int32 MessageTextId(host::Int32 code) {
  for (const FileErrorText& entry : kFileErrorTexts) {
    if (static_cast<host::Int32>(entry.error) == code) return entry.stringId;
  }
  return code;
}

// A stage answers what a test's hook makes it answer instead of running; without a hook it runs.
template <typename Work>
host::Int32 RunStage(eImportStage stage, Work&& work) {
  const host::Int32 fault = gImportStageHook != nullptr ? gImportStageHook(stage) : 0;
  return fault != 0 ? fault : std::forward<Work>(work)();
}

void SetStatus(host::Int32 stringId) { host::StatusSetText(host::GetResString(stringId)); }

}  // namespace

cController::cController() {
  settings = host::NewObj<cSettings>();
  file = host::File::Alloc();
  // The reader and the index tables need the settings and the reader they work on.
  if (settings != nullptr) loader = host::NewObj<cLoader>(file, *settings);
  attrib = host::NewObj<cAttrib>(loader, settings);
  cleaner = host::NewObj<cCleaner>();
  if (cleaner != nullptr) cleaner->Reset();
  if (loader != nullptr && settings != nullptr) memory = host::NewObj<cMemory>(*loader, *settings, attrib);
  stats = host::NewObj<cPolygonStats>();
  camera = host::NewObj<cCamera>(loader, attrib, settings);
  light = host::NewObj<cLight>(loader, attrib, settings);
  hierarchy = host::NewObj<cHierarchy>(loader, settings, attrib, memory, stats, light);
}

cController::~cController() { FreeMembers(); }

void cController::FreeMembers() {
  host::DeleteObj(hierarchy);
  host::DeleteObj(stats);
  host::DeleteObj(memory);
  host::DeleteObj(light);
  host::DeleteObj(camera);
  host::DeleteObj(cleaner);
  host::DeleteObj(attrib);
  host::DeleteObj(loader);
  host::DeleteObj(settings);
  host::File::Free(file);
}

void cController::Release() {
  FreeMembers();
  host::SetMousePointer(host::MOUSE_NORMAL);
  host::StatusClear();
}

bool cController::MembersComplete() const {
  return file != nullptr && loader != nullptr && settings != nullptr && attrib != nullptr && cleaner != nullptr &&
         light != nullptr && camera != nullptr && hierarchy != nullptr && memory != nullptr && stats != nullptr;
}

void cController::AddUndo(host::UNDOTYPE type, host::Node* node) {
  if (settings->undo) host::AddUndo(settings->document, type, node);
}

host::Int32 cController::Run(host::Document* doc, bool fromHidden, host::FileName fileName) {
  host::Int32 code = 0;
  // The host's copies of values (containers, gradients) throw where memory fails; the run ends
  // with the memory code and its clean-up below, and nothing but the code goes back to the host.
  try {
    code = Import(doc, fromHidden, fileName);
  } catch (const std::bad_alloc&) {
    code = IDS_ERR_MEMORY;
  }
  // A run that stops half-way leaves no mark of what it made: the next update of this root would
  // take the marked objects for its own (removing them when empty, passing the user's protection
  // on them by).
  if (code != 0 && cleaner != nullptr) {
    if (auto* root = static_cast<host::Object*>(builtRoot_.Get())) cleaner->StripNewNullTags(root);
  }
  if (code != 0) KeepStoredOriginTrue();
  builtRoot_ = host::Link();
  // A run that stops half-way still closes its undo group: the user's undo stack stays whole.
  if (undoDocument_ != nullptr) {
    host::EndUndo(undoDocument_);
    undoDocument_ = nullptr;
  }
  return code;
}

host::Int32 cController::Import(host::Document* doc, bool fromHidden, host::FileName& fileName) {
  if (host::GetResString(IDS_IMPORTTITLE).IsEmpty()) return IDS_ERR_MISSINGTEXT;
  if (!MembersComplete()) return IDS_ERR_MEMORY;

  host::Int32 code = ChooseAndOpenFile(fromHidden, fileName);
  if (code != 0) return code;
  settings->sceneFile = fileName;
  code = RunStage(eImportStage::ReadInfo, [&] { return loader->ReadInfo(); });
  if (code != 0) return code;
  code = AskOptions();
  if (code != 0) return code;

  const host::Int32 readStart = host::GetTimer();
  host::SetMousePointer(host::MOUSE_BUSY);
  code = RunStage(eImportStage::ReadScene, [&] { return loader->ReadScene(); });
  if (code != 0) return code;
  if (loader->uvwStored != loader->polygonStored) return IDS_ERR_UVWCOUNT;
  file->Close();
  times_[kFileLoad] = host::GetTimer() - readStart;

  code = TargetDocument(doc, fileName);
  if (code != 0) return code;

  host::FileName rootPath = fileName;
  rootPath.ClearSuffix();
  const host::String rootName = rootPath.GetFile().GetString();
  ConsoleRule();

  if (settings->undo && host::StartUndo(settings->document)) undoDocument_ = settings->document;

  host::Tag* settingsTag = nullptr;
  code = settings->importMode == ImportMode::kUpdate ? UpdateImportRoot(settingsTag)
                                                     : NewImportRoot(rootName, fileName, settingsTag);
  if (code != 0) return code;
  builtRoot_ = host::Link(settings->importRoot);
  WorkOutOrigin();

  AddUndo(host::UNDOTYPE::CHANGE, settings->importRoot);
  cTagKelvoPlugin::StoreSettings(settingsTag, *settings, *loader);
  AddUndo(host::UNDOTYPE::CHANGE, settingsTag);

  code = ChooseInstances();
  if (code != 0) return code;

  const host::Int32 buildStart = host::GetTimer();
  host::SetMousePointer(host::MOUSE_BUSY);
  FixOptions();
  code = RunStage(eImportStage::Prepare, [&] { return attrib->Prepare(); });
  if (code != 0) return code;
  // The scale and the texture folder are final now; the lights' tables were built before them.
  light->UpdateTables();
  settings->presetFlag12106 = false;
  settings->fileNormals = false;
  if (settings->nameSeparator.IsEmpty()) settings->nameSeparator = "::";
  const host::String blank = settings->spaceAroundSeparator ? host::String(" ") : host::String();
  settings->nameJoiner = blank + settings->nameSeparator + blank;

  code = BuildScene();
  if (code != 0) return code;

  const host::Int32 start = host::GetTimer();
  Refresh();
  times_[kRefresh] = host::GetTimer() - start;
  if (settings->importMode != ImportMode::kUpdate) FixDocumentName();
  if (undoDocument_ != nullptr) {
    host::EndUndo(undoDocument_);
    undoDocument_ = nullptr;
  }
  PrintTimes(host::GetTimer(), buildStart);
  return 0;
}

host::Int32 cController::ChooseAndOpenFile(bool fromHidden, host::FileName& fileName) {
  if (!fromHidden) {
    const host::String title = host::GetResString(IDS_IMPORTTITLE);
    if (!host::FileSelect(fileName, host::FILESELECTTYPE::SCENES, host::FILESELECT::LOAD, title)) {
      return IDS_CANCELLED;
    }
  }
  if (!file->Open(fileName, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL)) {
    const host::Int32 error = static_cast<host::Int32>(file->GetError());
    // A failed open is a failure even when the host names no error for it.
    return error != 0 ? error : static_cast<host::Int32>(host::FILEERROR::OPEN);
  }
  // A file shorter than the probe is judged on the bytes it has; the rest stays zero.
  unsigned char probe[kProbeSize] = {};
  file->ReadBytes(probe, kProbeSize, /*justTry=*/true);
  if (!cLoader::IsSceneFile(fileName, probe, kProbeSize)) return IDS_ERR_NOSCENEFILE;
  return 0;
}

host::Int32 cController::AskOptions() {
  cDialog* dialog = host::NewObj<cDialog>(settings, loader);
  if (dialog == nullptr) return IDS_ERR_OPTIONSDIALOG;
  const bool confirmed = dialog->Open(-1, -1, -1, -1);
  host::DeleteObj(dialog);
  return confirmed ? 0 : IDS_CANCELLED;
}

host::Int32 cController::TargetDocument(host::Document* doc, const host::FileName& fileName) {
  if (settings->importMode != ImportMode::kNewDocument) {
    settings->document = doc;
    // Without a document there is nothing to import into.
    return doc != nullptr ? 0 : IDS_ERR_NEWDOCUMENT;
  }
  host::Document* fresh = host::Document::Alloc();
  if (fresh == nullptr) return IDS_ERR_NEWDOCUMENT;
  fresh->SetDocumentName(fileName.GetFile().GetString());
  host::InsertDocument(fresh);
  host::SetActiveDocument(fresh);
  settings->document = fresh;
  host::PrepareViews(fresh);
  return 0;
}

host::Int32 cController::NewImportRoot(const host::String& rootName, const host::FileName& fileName,
                                       host::Tag*& settingsTag) {
  host::Document* doc = settings->document;
  if (doc->GetFirstObject() == nullptr) doc->SetDocumentName(fileName.GetFile().GetString());
  host::Object* root = host::Object::Alloc(host::Onull);
  if (root == nullptr) return IDS_ERR_IMPORTROOT;
  root->SetName(rootName);
  settingsTag = root->MakeTag(ID_KELVO_TAG);
  if (settingsTag == nullptr) {
    // The root is in no document yet: nothing else would ever free it.
    host::Object::Free(root);
    settings->importRoot = nullptr;
    return IDS_ERR_SETTINGSTAG;
  }
  settings->importRoot = root;
  // A new root stands where no import moved it.
  settings->origin = host::Vector{};
  settings->previousMoveToOrigin = false;
  host::InsertTopLevel(doc, root, /*flag1=*/true, /*flag2=*/true);
  AddUndo(host::UNDOTYPE::NEWOBJ, root);
  return 0;
}

host::Int32 cController::UpdateImportRoot(host::Tag*& settingsTag) {
  host::Object* root = settings->importRoot;
  // Update mode names the root it updates; without one there is nothing to update.
  if (root == nullptr) return IDS_ERR_IMPORTROOT;
  for (host::Int32 type : ID_LEGACY_ROOT_TAGS) {
    host::Tag* legacy = root->GetTag(type);
    if (legacy == nullptr) continue;
    AddUndo(host::UNDOTYPE::DELETEOBJ, legacy);
    host::Tag::Free(legacy);
  }
  settingsTag = root->GetTag(ID_KELVO_TAG);
  if (settingsTag != nullptr) {
    const host::Container& data = settingsTag->GetData();
    settings->origin = host::Vector{data.GetFloat(KELVOTAG_ORIGINX, 0.0), data.GetFloat(KELVOTAG_ORIGINY, 0.0),
                                    data.GetFloat(KELVOTAG_ORIGINZ, 0.0)};
    settings->previousMoveToOrigin = data.GetBool(KELVOTAG_MOVETOORIGIN, false);
    return 0;
  }
  settingsTag = root->MakeTag(ID_KELVO_TAG);
  if (settingsTag == nullptr) return IDS_ERR_SETTINGSTAG;
  AddUndo(host::UNDOTYPE::NEWOBJ, settingsTag);
  return 0;
}

void cController::WorkOutOrigin() {
  settings->previousOrigin = settings->origin;
  // Without move to origin the building stands where the file places it, whatever the earlier
  // import did: its origin is 0, and a root that an import with move to origin took to the centre
  // of its file goes back by that centre (else the building stayed away from its place by it, in
  // this update and every later one).
  settings->origin = settings->moveToOrigin ? loader->centre : host::Vector{};
  const host::Vector& o = settings->origin;
  const host::Vector& q = settings->previousOrigin;
  settings->originDelta = host::Vector{o.x - q.x, o.y - q.y, o.z - q.z};
  const host::Vector& d = settings->originDelta;
  settings->originMoved = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > kSmallestShift;
}

// The settings tag takes this run's origin before the build moves the root there. A run that stops
// in between leaves the root where the earlier origin put it: the tag says so again, or the next
// update would take the root for moved already and build the building away from its place.
void cController::KeepStoredOriginTrue() {
  if (settings == nullptr || !settings->originMoved || settings->originShifted) return;
  auto* root = static_cast<host::Object*>(builtRoot_.Get());
  host::Tag* tag = root != nullptr ? root->GetTag(ID_KELVO_TAG) : nullptr;
  if (tag == nullptr) return;
  host::Container* data = tag->GetDataInstance();
  data->SetFloat(KELVOTAG_ORIGINX, settings->previousOrigin.x);
  data->SetFloat(KELVOTAG_ORIGINY, settings->previousOrigin.y);
  data->SetFloat(KELVOTAG_ORIGINZ, settings->previousOrigin.z);
  data->SetBool(KELVOTAG_MOVETOORIGIN, settings->previousMoveToOrigin);
}

host::Int32 cController::ChooseInstances() {
  if (!settings->instances) return 0;
  host::Int32 code = RunStage(eImportStage::BuildLibraryObjects, [&] { return memory->BuildLibraryObjects(); });
  if (code != 0) return code;
  if (memory->usageCount == 0) return 0;
  cDlgInstance* dialog = host::NewObj<cDlgInstance>(memory);
  if (dialog == nullptr) return IDS_ERR_INSTANCEDIALOG;
  const bool confirmed = dialog->Open(-1, -1, -1, -1);
  // A dialog the user never saw is no choice of the user's: the parts they would have chosen
  // are not built otherwise.
  if (!confirmed && !dialog->Shown()) {
    host::DeleteObj(dialog);
    return IDS_ERR_INSTANCEDIALOG;
  }
  if (!confirmed || memory->groupCount == 0) {
    settings->instances = false;
  } else {
    code = RunStage(eImportStage::BuildInstanceGroups, [&] { return memory->BuildInstanceGroups(); });
    if (code != 0) code = IDS_ERR_BUILDINSTANCES;
  }
  host::DeleteObj(dialog);
  return code;
}

void cController::FixOptions() {
  if (loader->version < SCENE_VERSION_250) settings->groupByElement = false;
  if (loader->uvwStored == 0) settings->uvws = false;
  if (loader->normalCount == 0) settings->fileNormals = false;
  settings->singleObject = false;
  if (!settings->importMaterials) {
    settings->assignMaterials = false;
    settings->singleObject = true;
  }
  if (!settings->groupByMaterial) {
    settings->materialPlacement = MaterialPlacement::kOnPolygonObjects;
  } else if (settings->materialPlacement == MaterialPlacement::kOnMaterialGroups) {
    settings->cleanAfterUpdate = true;
  }
}

host::Int32 cController::BuildIndexTables() {
  host::Int32 code = RunStage(eImportStage::BuildElementPolygons, [&] { return memory->BuildElementPolygons(); });
  if (code != 0 || !settings->groupByMaterial) return code;
  code = RunStage(eImportStage::BuildShaderPolygons, [&] { return memory->BuildShaderPolygons(); });
  if (code != 0) return code;
  if (settings->groupByStory) {
    code = RunStage(eImportStage::BuildStoryShaderCounts, [&] { return memory->BuildStoryShaderCounts(); });
    if (code != 0) return code;
  }
  if (settings->groupByClass) {
    code = RunStage(eImportStage::BuildClassShaderCounts, [&] { return memory->BuildClassShaderCounts(); });
  }
  return code;
}

host::Int32 cController::BuildScene() {
  host::Object* root = settings->importRoot;
  const host::Int32 prepareStart = host::GetTimer();
  host::Int32 code = BuildIndexTables();
  if (code != 0) return code;
  times_[kMatrixCreate] = host::GetTimer() - prepareStart;

  cleaner->document = settings->document;
  if (settings->importMode == ImportMode::kUpdate) {
    SetStatus(IDS_STATUS_UPDATECLEAR);
    cleaner->ClearPrevious(root, /*top=*/true, settings->undo);
    // The usage list looked into the earlier tree, which the clear-out has just thinned.
    attrib->ForgetChildren();
    ConsolePrint("%d Object Deleted", static_cast<int>(cleaner->deleted));
    ConsoleRule();
    host::StatusClear();
  }
  times_[kPrepareFile] = host::GetTimer() - prepareStart;

  settings->instancePass = false;
  settings->splitByMaterial = settings->groupByMaterial;
  SetStatus(IDS_STATUS_OBJECTS);
  host::Int32 start = host::GetTimer();
  code = RunStage(eImportStage::CreateObjects, [&] { return hierarchy->CreateObjects(); });
  times_[kPolygonsCreate] = host::GetTimer() - start;
  host::StatusClear();
  if (code != 0) return code;

  start = host::GetTimer();
  if (settings->instances) {
    settings->instancePass = true;
    settings->splitByMaterial = false;
    settings->materialPlacement = MaterialPlacement::kOnPolygonObjects;
    code = RunStage(eImportStage::CreateInstances, [&] { return hierarchy->CreateInstances(); });
  }
  times_[kObjectsCreate] = host::GetTimer() - start;
  if (code != 0) return code;
  // Every polygon record is in a polygon object now, and nothing after this reads the geometry
  // (cameras, lights, cleaning, optimising and sorting work on records of their own or on the
  // objects): it goes, rather than lie under the optimise pass's tables for the largest objects.
  loader->points.Reset();
  loader->normals.Reset();
  loader->polygons.Reset();
  loader->uvws.Reset();

  settings->instancePass = false;
  start = host::GetTimer();
  code = RunStage(eImportStage::CreateCameras, [&] { return camera->CreateCameras(); });
  times_[kCamerasCreate] = host::GetTimer() - start;
  if (code != 0) return code;

  start = host::GetTimer();
  code = RunStage(eImportStage::CreateLights, [&] { return light->CreateLights(); });
  times_[kLightsCreate] = host::GetTimer() - start;
  if (code != 0) return code;

  start = host::GetTimer();
  SetStatus(IDS_STATUS_CLEANUP);
  if (settings->importMode == ImportMode::kUpdate && settings->cleanAfterUpdate) cleaner->RemoveEmptyPolygons(root);
  cleaner->RemoveEmpty(root, /*onlyTagged=*/true, /*polygons=*/false, /*undo=*/false);
  // Nothing is looked up by name after the builders, but no index may outlive what it points at.
  attrib->ForgetChildren();
  host::StatusClear();
  times_[kHierarchyClean] = host::GetTimer() - start;

  start = host::GetTimer();
  if (settings->useCommand227 || settings->useCommand222) {
    code = RunStage(eImportStage::Optimize, [&] { return hierarchy->Optimize(root, cleaner->polygonsSeen); });
  }
  times_[kOptimizing] = host::GetTimer() - start;
  if (code != 0) return code;

  start = host::GetTimer();
  SetStatus(IDS_STATUS_SORT);
  if (settings->sort) {
    ConsoleBlock(host::String("Sorting...."));
    cSorter sorter;
    sorter.Init(settings->document, settings->sortOnlyNew);
    code = RunStage(eImportStage::SortTree, [&] { return sorter.SortTree(root); });
    sorter.Release();
    attrib->ForgetChildren();  // the Sorter reordered the children
    if (code != 0) return code;
  }
  cleaner->StripNewNullTags(root);
  host::StatusClear();
  times_[kSort] = host::GetTimer() - start;
  return 0;
}

void cController::Refresh() {
  host::Document* doc = settings->document;
  SetStatus(IDS_STATUS_REFRESH);
  host::SendNodeMessage(doc, host::MSG_UPDATE);
  host::EventAdd(host::EVENT::NONE);
  if (settings->importMode != ImportMode::kUpdate) {
    host::PrepareViews(doc);
    host::View* view = host::GetActiveView(doc);
    if (view != nullptr && !view->IsLocked()) {
      host::DrawViews(host::DRAWFLAGS_FORCEFULLREDRAW, view);
      host::CallHostCommand(host::HOSTCOMMAND_FRAME_SCENE);
      host::SendNodeMessage(view, host::MSG_UPDATE);
    }
  }
  host::StatusClear();
}

void cController::FixDocumentName() {
  host::Document* doc = settings->document;
  host::FileName name(doc->GetDocumentName());
  if (!name.CheckSuffix(kSceneSuffix) && !doc->GetDocumentPath().IsEmpty()) return;
  name.ClearSuffix();
  doc->SetDocumentName(name.GetString());
}

void cController::PrintTimes(host::Int32 end, host::Int32 buildStart) {
  times_[kTotalRun] = times_[kFileLoad] + (end - buildStart);
  ConsoleRule();
  for (int i = 0; i < kIntervalCount; ++i) {
    ConsolePrintString(host::String(kIntervalLabels[i]) +
                       host::String::FromFloat(static_cast<double>(times_[i]) * 0.001, -1, -3) + " seconds");
  }
  ConsoleRule();
}

bool cController::ShowError(host::Int32 code) {
  MessageWarning(host::GetResString(MessageTextId(code)));
  if (code == IDS_ERR_VERSIONUNKNOWN) {
    cUpdater updater;
    updater.Setup();
    updater.Run();
    updater.Release();
  }
  return true;
}
