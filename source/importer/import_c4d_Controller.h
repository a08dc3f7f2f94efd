// cController: the import driver of one run, from the choice of the file to the timing log. It
// owns the scene file and every stage object of the import and calls the stages in their fixed
// order; the first stage that answers a non-zero result code ends the run.
#pragma once
#include "host/host.h"
#include "kelvo_symbols.h"

class cAttrib;
class cCamera;
class cCleaner;
class cHierarchy;
class cLight;
class cLoader;
class cMemory;
class cSettings;
struct cPolygonStats;

// Result codes of the driver itself besides those of the stages are string ids of kelvo_symbols.h
// (IDS_ERR_OPTIONSDIALOG ... IDS_ERR_BUILDINSTANCES, IDS_CANCELLED).

class cController {
 public:
  // Creates every member with the host's allocator; a member whose allocation fails stays empty
  // and makes Run fail with IDS_ERR_MEMORY.
  cController();
  ~cController();
  cController(const cController&) = delete;
  cController& operator=(const cController&) = delete;

  // One import into doc. fromHidden: the file is given (File > Open) and no file dialog shows.
  host::Int32 Run(host::Document* doc, bool fromHidden, host::FileName fileName);
  // Shows the failure in a warning box (and runs the update check for IDS_ERR_VERSIONUNKNOWN); answers true.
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
  void KeepStoredOriginTrue();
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
  host::Link builtRoot_;                      // the import root, once this run builds under it
};
