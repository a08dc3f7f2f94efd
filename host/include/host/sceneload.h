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

class Document;

// The stand-in host's own scene file, JSON:
//   {"format": "kelvo-standin-scene", "version": 1,
//    "materials": [ {"name": text, "colour": [r, g, b],
//                    "channels": [ {"channel": id, "texture": text, "folder": text} ... ]} ... ]}
// "colour" and "channels" may be left out; a channel's "texture" and "folder" fill its entries
// CHANNEL_TEXTURE_NAME and CHANNEL_TEXTURE_FOLDER (material.h).
constexpr const char* STANDIN_SCENE_FORMAT = "kelvo-standin-scene";
constexpr Int32 STANDIN_SCENE_VERSION = 1;

// Loads a scene file of the host's own format into a new document that the host does not keep
// (the caller frees it), on the calling thread and without dialogs. With SCENEFILTER_MATERIALS in
// filter it holds the file's materials in the file's order, else nothing. nullptr when the file
// cannot be read or is not such a file as a whole.
Document* LoadDocument(const FileName& name, Int32 filter);

}  // namespace host
