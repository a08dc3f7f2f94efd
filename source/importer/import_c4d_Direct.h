// File > Open of scene files: the scene loader, the hand-over of the load to the import on the
// host's main thread, and the handlers of the hand-over messages.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

// Keys of the hand-over record, world plug-in container 1027287.
constexpr host::Int32 HANDOVER_FILE = 1000;              // the scene file chosen in the open dialog
constexpr host::Int32 HANDOVER_ACTIVE_DOCUMENT = 1001;   // link: the document active when the load began
constexpr host::Int32 HANDOVER_LOADING_DOCUMENT = 1002;  // link: the document the host loads into
constexpr host::Int32 HANDOVER_MERGE = 1003;             // bool: the load is a merge

class cDirectMethod : public host::SceneLoaderData {
 public:
  // Takes every file with the scene suffix, whatever its bytes.
  bool AcceptsFile(host::Node* node, const host::FileName& name, const unsigned char* probe,
                   host::Int32 size) override;
  // Stores the hand-over and runs the import on the main thread; always answers NONE, since an
  // import failure has been shown to the user already.
  host::FILEERROR LoadFile(host::Node* node, const host::FileName& name, host::Document* doc, host::Int32 flags,
                           host::String* errorText) override;
};

bool RegisterLoaderDirect();

// Runs RunDirectImport on the host's main thread (directly when already there) and waits for it
// without a time limit; false when the host dropped the job.
bool RunOnMainThread(host::Document* loadingDoc);
// Imports the handed-over file into the picked target and, when that is not the loading
// document, makes the target active and posts the core event that closes the loading document.
void RunDirectImport(host::Document* loadingDoc);
// The document to import into: the active document of the hand-over, or a new one when it has
// been closed since (or there was none), also when the loading document is gone as well.
// closeLoading closes the loading document on the way, while it is still open. nullptr without a
// hand-over record.
host::Document* PickTargetDocument(bool closeLoading);

// Plug-in message 1027289: imports the file of the last hand-over again.
bool ImportFromMessage();
// Plug-in message 1054062: closes the document that the host opened for the load, when it is
// still open.
bool CloseHostDocument();
