// The stand-in host as the import benchmarks start it: as a real host runs, without the records
// kept only for tests and without echoing the console, with the plug-in started from its folder.
#pragma once
#include <string>

#include "host/host.h"
#include "host/testing.h"
#include "plugin_folder.h"

namespace benchutil {

// A fresh host with the plug-in started (unloaded first, so that a benchmark may start it once per
// run) and a new document, named as a new one is, in folder; nullptr when the plug-in does not
// start.
inline host::Document* StartHostWithDocument(const std::string& folder) {
  host::test::Reset();
  host::test::SetRecording(false);  // a real host keeps no records for tests
  host::test::SetConsoleEcho(nullptr);
  host::test::SetStatusEcho(nullptr);
  kelvo_test::UnloadPlugin();
  if (kelvo_test::StartPlugin(KELVO_PLUGIN_DIR) != host::ENTRY_OK) return nullptr;
  host::AddModuleEntry(c4d_main);
  host::Document* doc = host::Document::Alloc();
  doc->SetDocumentName(host::String("Untitled 1"));
  doc->SetDocumentPath(host::FileName(host::String(folder)));
  host::InsertDocument(doc);
  return doc;
}

}  // namespace benchutil
