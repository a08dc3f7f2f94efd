#include "import_c4d_Direct.h"

#include <functional>
#include <limits>

#include "import_c4d_Ids.h"
#include "kelvo_symbols.h"
#include "velmar_Console.h"

namespace {

constexpr const char* kSceneSuffix = "KELVO";

// The hand-over record keeps weak links: a document closed since reads as none.
host::Document* LinkedDocument(const host::Container& record, host::Int32 key) {
  return dynamic_cast<host::Document*>(record.GetLink(key));
}

// Runs work on the main thread and answers its result; false when the host dropped the job.
bool OnMainThread(const std::function<bool()>& work) {
  if (host::IsMainThread()) return work();
  bool result = false;
  const host::JobRef job = host::EnqueueMainThreadJob([&] { result = work(); }, 0);
  if (!job) return false;
  if (!host::WaitForJob(job, std::numeric_limits<double>::max())) return false;
  return result;
}

}  // namespace

bool cDirectMethod::AcceptsFile(host::Node* /*node*/, const host::FileName& name, const unsigned char* /*probe*/,
                                host::Int32 /*size*/) {
  return name.CheckSuffix(kSceneSuffix);
}

host::FILEERROR cDirectMethod::LoadFile(host::Node* /*node*/, const host::FileName& name, host::Document* doc,
                                        host::Int32 flags, host::String* /*errorText*/) {
  ConsoleBlock(host::String("File Opened from File Menu: ") + name.GetString());
  host::StatusClear();

  host::Container record;
  if (const host::Container* kept = host::GetWorldPluginData(ID_LOADER_DIRECT); kept != nullptr) {
    record = *kept;
  } else {
    ConsolePrint("Not Found BaseContainer: Direct Loader");
    ConsoleRule();
  }
  record.SetFileName(HANDOVER_FILE, name);
  record.SetLink(HANDOVER_ACTIVE_DOCUMENT, host::GetActiveDocument());
  record.SetLink(HANDOVER_LOADING_DOCUMENT, doc);
  record.SetBool(HANDOVER_MERGE, (flags & host::SCENEFILTER_MERGESCENE) != 0);
  host::SetWorldPluginData(ID_LOADER_DIRECT, record);

  RunOnMainThread(doc);
  return host::FILEERROR::NONE;
}

bool RegisterLoaderDirect() {
  const host::String name = host::GetResString(IDS_LOADERNAME);
  if (name.IsEmpty()) return false;
  return host::RegisterSceneLoaderPlugin(ID_LOADER_DIRECT, name, 0, AllocNodeData<cDirectMethod>, host::String());
}

bool RunOnMainThread(host::Document* loadingDoc) {
  return OnMainThread([loadingDoc] {
    RunDirectImport(loadingDoc);
    return true;
  });
}

void RunDirectImport(host::Document* loadingDoc) {
  host::Document* target = PickTargetDocument(/*closeLoading=*/false);
  // Without a target (a new one could not be made) the import still runs: it shows why it could
  // not import, and the loading document is closed as after any other failed import.
  host::CallCommand(ID_LOADER_HIDDEN, target);
  if (target != loadingDoc) {
    host::SpecialEventAdd(ID_RECEIVE_MESSAGE, 0, 0);
    if (target != nullptr) host::SetActiveDocument(target);
  }
}

host::Document* PickTargetDocument(bool closeLoading) {
  const host::Container* record = host::GetWorldPluginData(ID_LOADER_DIRECT);
  if (record == nullptr) return nullptr;
  host::Document* active = LinkedDocument(*record, HANDOVER_ACTIVE_DOCUMENT);
  host::Document* loading = LinkedDocument(*record, HANDOVER_LOADING_DOCUMENT);
  const bool merge = record->GetBool(HANDOVER_MERGE, false);
  // Both links read as none once both documents are closed (or none was active): that is no
  // load into the active document, whatever document is active now, but a closed target.
  if ((active != loading || active == nullptr) && !merge) {
    const bool activeOpen = host::IsDocumentOpen(active);
    // The loading document is never the target here (that is active or a new document).
    if (closeLoading && host::IsDocumentOpen(loading)) host::KillDocument(loading);
    if (!activeOpen) {
      host::Document* fresh = host::Document::Alloc();
      if (fresh == nullptr) return nullptr;
      host::InsertDocument(fresh);
      host::SetActiveDocument(fresh);
      return fresh;
    }
    host::SetActiveDocument(active);
  }
  return host::GetActiveDocument();
}

bool ImportFromMessage() {
  host::Document* target = PickTargetDocument(/*closeLoading=*/true);
  if (target == nullptr) return false;
  return OnMainThread([target] { return host::CallCommand(ID_LOADER_HIDDEN, target); });
}

bool CloseHostDocument() {
  const host::Container* record = host::GetWorldPluginData(ID_LOADER_DIRECT);
  if (record == nullptr) return false;
  host::Document* loading = LinkedDocument(*record, HANDOVER_LOADING_DOCUMENT);
  if (loading == nullptr || !host::IsDocumentOpen(loading)) return false;
  return host::KillDocument(loading);
}
