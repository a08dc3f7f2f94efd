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

  host::Document* document = nullptr;
  host::FileName sceneFile;
  host::Int32 importMode = 1;
  host::Object* importRoot = nullptr;
  bool instancePass = false;
  bool splitByMaterial = false;
  bool joinGroupNames = true;
  bool groupLevelNulls = true;
  host::Int32 presetCount = 0;
  host::Int32 presetFirst = 0;
  host::Int32 presetLast = 0;
  double scale = 1.0;
  double fileScale = 1.0;
  double unitScale = 1.0;
  bool useUnits = false;
  double unitAmount = 1.0;
  host::Int32 unitIndex = 2;
  bool groupByMaterial = true;
  bool groupByStory = false;
  bool groupByClass = false;
  bool groupByLayer = true;
  bool groupByElement = false;
  host::String nameJoiner;
  host::String nameSeparator;
  bool spaceAroundSeparator = true;
  bool instances = true;
  bool presetFlag12106 = false;
  bool lights = true;
  bool cameras = true;
  bool importMaterials = true;
  bool assignMaterials = true;
  bool singleObject = false;
  host::Int32 materialPlacement = 0;
  host::Int32 textureProjection = 6;
  bool colourTextures = true;
  host::FileName textureFolder;
  bool uvws = true;
  double textureScale = 1.0;
  bool phongTag = true;
  double phongAngle = 0.5235987755982988;
  bool useCommand255 = true;
  bool fileNormals = true;
  bool useCommand217 = true;
  bool useCommand227 = true;
  bool command227Opt2077 = true;
  bool command227Opt2079 = true;
  double command227Tolerance = 0.01;
  bool command227Opt2078 = true;
  bool useCommand222 = true;
  bool command222Opt2121 = true;
  bool command222Opt2143 = false;
  double command222Angle = 0.0017453292519943296;
  bool presetFlag12602 = true;
  bool undo = true;
  bool cleanAfterUpdate = false;
  bool sort = true;
  bool sortOnlyNew = true;
  bool moveToOrigin = false;
  host::Vector origin;
  host::Vector previousOrigin;
  host::Vector originDelta;
  bool originMoved = false;
  bool previousMoveToOrigin = false;
};
