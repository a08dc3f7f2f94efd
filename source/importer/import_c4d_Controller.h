// cController: the import driver of one run, from the choice of the file to the timing log. It
// owns the scene file and every stage object of the import and calls the stages in their fixed
// order; the first stage that answers a non-zero result code ends the run.
#pragma once
#include "host/host.h"

class cAttrib;
class cCamera;
class cCleaner;
class cHierarchy;
class cLight;
class cLoader;
class cMemory;
class cSettings;
struct cPolygonStats;

// Result codes of the driver itself (string ids) besides those of the stages.
constexpr host::Int32 IMPORT_OPTIONS_DIALOG = 10002;
constexpr host::Int32 IMPORT_INSTANCE_DIALOG = 10003;
constexpr host::Int32 IMPORT_SETTINGS_TAG = 10004;
constexpr host::Int32 IMPORT_OUT_OF_MEMORY = 10005;
constexpr host::Int32 IMPORT_NOT_SCENE_FILE = 10008;
constexpr host::Int32 IMPORT_NEW_DOCUMENT = 10013;
constexpr host::Int32 IMPORT_UVW_COUNT = 10014;
constexpr host::Int32 IMPORT_ROOT = 10015;
constexpr host::Int32 IMPORT_MISSING_TEXT = 10022;
constexpr host::Int32 IMPORT_INSTANCE_GROUPS = 10043;
constexpr host::Int32 IMPORT_CANCELLED = 14001;

class cController {
 public:
  // Creates every member with the host's allocator; a member whose allocation fails stays empty
  // and makes Run fail with 10005.
  cController();
  ~cController();
  cController(const cController&) = delete;
  cController& operator=(const cController&) = delete;

  // One import into doc. fromHidden: the file is given (File > Open) and no file dialog shows.
  host::Int32 Run(host::Document* doc, bool fromHidden, host::FileName fileName);
  // Shows the failure in a warning box (and runs the update check for 10007); answers true.
  bool ShowError(host::Int32 code);
  // Frees every member, shows the normal mouse pointer and clears the status bar.
  void Release();

  host::File* file = nullptr;
  cLoader* loader = nullptr;
  cSettings* settings = nullptr;
  cAttrib* attrib = nullptr;
  cCleaner* cleaner = nullptr;
  cLight* light = nullptr;
  cCamera* camera = nullptr;
  cHierarchy* hierarchy = nullptr;
  cMemory* memory = nullptr;
  cPolygonStats* stats = nullptr;

 private:
  // The intervals of the timing block, in print order.
  enum Interval {
    kFileLoad, kPrepareFile, kMatrixCreate, kPolygonsCreate, kObjectsCreate, kLightsCreate,
    kCamerasCreate, kHierarchyClean, kOptimizing, kSort, kRefresh, kTotalRun, kIntervalCount
  };

  host::Int32 Import(host::Document* doc, bool fromHidden, host::FileName& fileName);
  bool MembersComplete() const;
  host::Int32 ChooseAndOpenFile(bool fromHidden, host::FileName& fileName);
  host::Int32 AskOptions();
  host::Int32 TargetDocument(host::Document* doc, const host::FileName& fileName);
  host::Int32 NewImportRoot(const host::String& rootName, const host::FileName& fileName, host::Tag*& settingsTag);
  host::Int32 UpdateImportRoot(host::Tag*& settingsTag);
  void WorkOutOrigin();
  host::Int32 ChooseInstances();
  void FixOptions();
  host::Int32 BuildIndexTables();
  host::Int32 BuildScene();
  void Refresh();
  void FixDocumentName();
  void PrintTimes(host::Int32 end, host::Int32 buildStart);
  void AddUndo(host::UNDOTYPE type, host::Node* node);
  void FreeMembers();

  host::Int32 times_[kIntervalCount] = {};
  host::Document* undoDocument_ = nullptr;  // the document whose undo group this run opened
};
