// File > Open and File > Merge of files that a registered scene loader takes.
#pragma once
#include "host/filename.h"
#include "host/types.h"

namespace host {

// Scene-filter flags of a load.
constexpr Int32 SCENEFILTER_OBJECTS = 1;
constexpr Int32 SCENEFILTER_MATERIALS = 2;
constexpr Int32 SCENEFILTER_MERGESCENE = 32;

// Size of the probe that scene loaders are shown (zero-filled past the end of a short file).
constexpr Int32 SCENELOADER_PROBE_SIZE = 64;

// Opens (or, with SCENEFILTER_MERGESCENE, merges) the file:
//  1. reads the probe; a file that cannot be opened gives OPEN;
//  2. asks the registered scene loaders in registration order whether they take the file (the
//     node passed to them is nullptr); none: UNKNOWN_VALUE;
//  3. loads into the loading document: for a merge the active document (a new one when there is
//     none), else a new document named after the file that the host shows only after the load;
//  4. the loader runs on a second thread when onWorker is set; the calling thread (the main
//     thread) then serves the main-thread jobs until it has finished, but delivers no core
//     events: those wait for the main loop (ProcessEvents);
//  5. a new document is shown (put in the document list and made active) when the load answers
//     NONE, and freed otherwise.
// Answers the loader's result.
FILEERROR OpenSceneFile(const FileName& name, Int32 flags, bool onWorker);

}  // namespace host
