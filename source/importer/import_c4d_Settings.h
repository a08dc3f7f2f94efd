// The options and the run state of one import, and the option presets.
#pragma once
#include "host/host.h"

// Ids of the plug-in's world containers and preset store keys.
constexpr host::Int32 ID_PRESET_STORE = 1027288;
constexpr host::Int32 PRESET_KEY_COUNT = 1006;
constexpr host::Int32 PRESET_KEY_FIRST = 1007;
constexpr host::Int32 PRESET_KEY_LAST = 1008;
constexpr host::Int32 PRESET_KEY_NAME = 11401;
constexpr host::Int32 PRESET_KEY_ID = 11402;
constexpr host::Int32 PRESET_KEY_LISTED = 11403;
constexpr host::Int32 PRESET_UPDATE_TARGET = 1001;
constexpr host::Int32 PRESET_LAST_USED = 1002;
constexpr host::Int32 PRESET_DEFAULTS = 1003;
constexpr host::Int32 PRESET_FIRST_USER = 1010;

// cSettings::importMode: where the import builds the scene.
struct ImportMode {
  static constexpr host::Int32 kNewDocument = 0;      // a new document named after the scene file
  static constexpr host::Int32 kCurrentDocument = 1;  // a new import root in the document handed to the import
  static constexpr host::Int32 kUpdate = 2;           // the objects under an earlier import root, in place
};

// cSettings::materialPlacement: which objects get the materials' texture tags.
struct MaterialPlacement {
  static constexpr host::Int32 kOnMaterialGroups = 0;  // the group null of each material
  static constexpr host::Int32 kOnPolygonObjects = 1;  // each polygon object (always so without material groups)
};

// How materials are made: the mode that a scene file asks for (cLoader::materialMode; files before
// 2.20 store none and read as kNone, and only a mode above kPlain asks for anything) and the mode
// that the import chose (cAttrib::materialMode, never kNone).
struct MaterialMode {
  static constexpr host::Int32 kNone = 0;
  static constexpr host::Int32 kPlain = 1;         // a plain material with the shader's colour
  static constexpr host::Int32 kInternal = 2;      // channels from the file's internal shader records
  static constexpr host::Int32 kMaterialFile = 3;  // copies from the material file, internal as fallback
};

// The options of one import (each with its preset key and settings-tag parameter in the option
// table, import_c4d_SettingsTable.cpp) and the run state that the driver switches between passes.
class cSettings {
 public:
  cSettings();
  ~cSettings();
  cSettings(const cSettings&) = delete;
  cSettings& operator=(const cSettings&) = delete;

  void SetDefaults();
  bool SavePreset(host::Int32 id, bool listed, const host::String& name);
  bool LoadPreset(host::Int32 id);
  void Release();

  host::Document* document = nullptr;                     // the document imported into
  host::FileName sceneFile;                               // the scene file being imported
  host::Int32 importMode = ImportMode::kCurrentDocument;  // ImportMode, set by the options dialog
  host::Object* importRoot = nullptr;  // this import's root null, or the earlier root that an update works on
  bool instancePass = false;           // run state: on while the instance groups are built
  bool splitByMaterial = false;        // run state: one polygon object per material in the current pass
  bool joinGroupNames = true;          // run state, never changed: group builders join the levels' names
  bool groupLevelNulls = true;         // run state, never changed: group builders make a null per level
  host::Int32 presetCount = 0;         // copy of the preset store's count of listed presets
  host::Int32 presetFirst = 0;         // copy of the preset store's first listed preset id
  host::Int32 presetLast = 0;          // copy of the preset store's highest listed preset id
  double scale = 1.0;                  // length scale that the reader applies
  double fileScale = 1.0;              // scale times the file's unit factor, for the material side
  double unitScale = 1.0;              // scale worked out from the unit options by the options dialog
  bool useUnits = false;               // the scale comes from unitAmount and unitIndex
  double unitAmount = 1.0;             // amount of the chosen unit
  host::Int32 unitIndex = 2;           // the chosen unit, named by IDS_UNIT_KM + unitIndex
  bool groupByMaterial = true;         // a group null per material
  bool groupByStory = false;           // a group null per storey
  bool groupByClass = false;           // a group null per element class
  bool groupByLayer = true;            // layer names prefix object names; objects go on host layers
  bool groupByElement = false;         // a group null per element (files 2.50 and later)
  host::String nameJoiner;             // nameSeparator with its blanks, built by the driver
  host::String nameSeparator;          // separator between the parts of a group name
  bool spaceAroundSeparator = true;    // a blank on each side of the separator
  bool instances = true;               // library parts as copies or instances (instance dialog)
  bool presetFlag12106 = false;        // kept in presets only; the driver clears it, nothing reads it
  bool lights = true;                  // build lights
  bool cameras = true;                 // build cameras
  bool importMaterials = true;         // build materials
  bool assignMaterials = true;         // put the materials on the objects
  bool singleObject = false;           // one polygon object per group, not one per material
  host::Int32 materialPlacement = MaterialPlacement::kOnMaterialGroups;  // MaterialPlacement
  host::Int32 textureProjection = 6;               // the texture tags' projection, the host's value (6 UVW)
  bool colourTextures = true;                      // the colour channel takes the shader's texture
  host::FileName textureFolder;                    // folder of the extracted textures; "tex": beside the document
  bool uvws = true;                                // build UVW tags
  double textureScale = 1.0;                       // texture scale that the reader applies
  bool phongTag = true;                            // a phong tag on each polygon object
  double phongAngle = 0.5235987755982988;          // phong angle, radians (30 degrees)
  bool useCommand255 = true;                       // modelling command 255 after the phong tag
  bool fileNormals = true;                         // use the file's normals; the driver clears it
  bool useCommand217 = true;                       // modelling command 217 on each new object
  bool useCommand227 = true;                       // optimise pass: command 227 (optimize)
  bool command227Opt2077 = true;                   // 227 welds points within the tolerance (2077)
  bool command227Opt2079 = true;                   // 227 removes unused points (2079)
  double command227Tolerance = 0.01;               // 227's weld distance (2076)
  bool command227Opt2078 = true;                   // 227 removes degenerate polygons (2078)
  bool useCommand222 = true;                       // optimise pass: command 222 (triangles to quads)
  bool command222Opt2121 = true;                   // 222 makes convex quads only (2121)
  bool command222Opt2143 = false;                  // 222 keeps n-gon edges (2143)
  double command222Angle = 0.0017453292519943296;  // 222's largest angle, radians (2161)
  bool presetFlag12602 = true;                     // kept in presets only; nothing reads it
  bool undo = true;                                // one undo group for the whole import
  bool cleanAfterUpdate = false;                   // an update removes the polygon objects it emptied
  bool sort = true;                                // sort the imported tree by name
  bool sortOnlyNew = true;                         // the Sorter moves only objects this import made
  bool moveToOrigin = false;                       // place the scene relative to its centre
  host::Vector origin;                             // this import's origin, kept in the settings tag
  host::Vector previousOrigin;                     // origin of the earlier import that an update works on
  host::Vector originDelta;                        // scene centre minus previousOrigin
  bool originMoved = false;                        // the origin moved by more than the smallest shift that counts
  bool originShifted = false;                      // the root moved by that shift in this run
  bool previousMoveToOrigin = false;               // the update target's stored moveToOrigin
};
