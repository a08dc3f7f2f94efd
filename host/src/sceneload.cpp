/*
 * Opens a scene file through the first registered scene loader that accepts it. It reads a
 * zero-filled probe of the file's first bytes, creates each scene-loader plugin in turn and asks
 * whether it accepts the file. The loader that accepts then loads into the active document (merge)
 * or a new one. Loading can run on a worker thread while the main thread keeps running its queued
 * jobs.
 */
#include "host/sceneload.h"

#include <array>
#include <atomic>
#include <memory>
#include <thread>

#include "host/document.h"
#include "host/file.h"
#include "host/plugin.h"
#include "host/thread.h"

namespace host {
namespace {

bool ReadProbe(const FileName& name, std::array<unsigned char, SCENELOADER_PROBE_SIZE>& probe) {
  // The probe is zero-filled first so any bytes not read stay zero; only a failed open counts as
  // an error.
  probe.fill(0);
  File file;
  if (!file.Open(name, FILEOPEN::READ)) return false;
  file.ReadBytes(probe.data(), static_cast<Int64>(probe.size()), true);
  return true;
}

// The first registered scene loader that takes the file, made through its allocation callback.
std::unique_ptr<SceneLoaderData> FindLoader(const FileName& name, const unsigned char* probe) {
  for (Int32 id : GetRegisteredIds()) {
    const PluginRecord* record = FindPlugin(id);
    if (record == nullptr || record->type != PLUGINTYPE::SCENELOADER || record->alloc == nullptr) continue;
    // Each candidate is a fresh instance; one that refuses the file is destroyed at the end of its
    // iteration.
    std::unique_ptr<NodeData> data(record->alloc());
    auto* loader = dynamic_cast<SceneLoaderData*>(data.get());
    if (loader == nullptr) continue;
    if (loader->AcceptsFile(nullptr, name, probe, SCENELOADER_PROBE_SIZE)) {
      data.release();
      return std::unique_ptr<SceneLoaderData>(loader);
    }
  }
  return nullptr;
}

}  // namespace

FILEERROR OpenSceneFile(const FileName& name, Int32 flags, bool onWorker) {
  std::array<unsigned char, SCENELOADER_PROBE_SIZE> probe{};
  if (!ReadProbe(name, probe)) return FILEERROR::OPEN;
  std::unique_ptr<SceneLoaderData> loader = FindLoader(name, probe.data());
  if (!loader) return FILEERROR::UNKNOWN_VALUE;

  const bool merge = (flags & SCENEFILTER_MERGESCENE) != 0;
  Document* doc = merge ? GetActiveDocument() : nullptr;
  bool fresh = false;
  if (doc == nullptr) {
    doc = Document::Alloc();
    if (doc == nullptr) return FILEERROR::OUTOFMEMORY;
    doc->SetDocumentName(name.GetFile().GetString());
    doc->SetDocumentPath(name.GetDirectory());
    // A new document for a merge is inserted at once and stays even if loading fails; a non-merge
    // document is held back until loading succeeds.
    if (merge) {
      InsertDocument(doc);
    } else {
      fresh = true;
    }
  }

  FILEERROR result = FILEERROR::NONE;
  String errorText;
  if (onWorker && IsMainThread()) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      result = loader->LoadFile(nullptr, name, doc, flags, &errorText);
      finished = true;
    });
    // The main thread runs its queued jobs while it waits, so work the loader hands to it can
    // finish; the pass after join catches jobs queued just before the worker ended.
    while (!finished) {
      RunMainThreadJobs();
      WaitForMainThreadWork(0.005);
    }
    worker.join();
    RunMainThreadJobs();
  } else {
    result = loader->LoadFile(nullptr, name, doc, flags, &errorText);
  }

  if (fresh) {
    if (result == FILEERROR::NONE) {
      InsertDocument(doc);
    } else {
      Document::Free(doc);
    }
  }
  return result;
}

}  // namespace host
