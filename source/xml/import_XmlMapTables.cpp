// The built-in rows of the mapping tables and the four builders that file them.
#include "import_XmlMapTables.h"

#include "import_XmlMap.h"

namespace {

// Returns a value of Type::kNone, which Make turns into an empty host::Value; only the gradient's
// Knots parameter uses it, so that parameter has no default.
constexpr XmlTableValue None() { return {}; }
// The braces follow the struct's member order (type, integer, real, vector, text); each helper
// sets only the member that Make reads for its type and leaves the others zero or null.
constexpr XmlTableValue Int(host::Int32 v) { return {XmlTableValue::Type::kInt32, v, 0.0, {}, nullptr}; }
constexpr XmlTableValue Real(double v) { return {XmlTableValue::Type::kReal, 0, v, {}, nullptr}; }
constexpr XmlTableValue Vec(double x, double y, double z) {
  return {XmlTableValue::Type::kVector, 0, 0.0, {x, y, z}, nullptr};
}
// Keeps the pointer, not a copy, so it must point at storage that outlives the rows; every call
// here passes a string literal, and Make copies the text into a host::String.
constexpr XmlTableValue Text(const char* v) { return {XmlTableValue::Type::kText, 0, 0.0, {}, v}; }

// Enumerations: the host's values of the parameter that each serves.

constexpr XmlEnumValueRow kKnotInterpolation[] = {  // shader GKRGB Interpol
    {"SmoothKnot", 2}, {"CubicKnot", 0}, {"CubicBias", 1}, {"Linear Knot", 3}, {"Linear", 4},
    {"None", 5},       {"ExponentUp", 6}, {"ExponentDown", 7}, {"Blend", 8},
};
// A name maps to its own value, not to its position: "Area" is the third row but files as 8, and
// "Infinite" files as 3.
constexpr XmlEnumValueRow kLightType[] = {  // GEN Type
    {"Omni", 0}, {"Spot", 1},       {"Area", 8},     {"Infinite", 3},          {"IES", 9},
    {"SquareSpot", 2}, {"Parallel", 4}, {"ParallelSpot", 5}, {"SquareParallelSpot", 6},
};
// Served to the Visibility parameter of GEN through kind 202, whose default "None" files as 0.
constexpr XmlEnumValueRow kVisibility[] = {  // GEN Visibility
    {"None", 0}, {"Visible", 1}, {"Volumetric", 2}, {"Inverse Volumetric", 3},
};
// "ObjectSpline" is 6 though it is listed after "Line" at 7; the rows are filed in this order with
// these values.
constexpr XmlEnumValueRow kAreaShape[] = {  // DET AreaShape
    {"Disc", 0}, {"Rectangle", 1}, {"Sphere", 2}, {"Cylinder", 3},     {"Cube", 4},
    {"Hemisphere", 5}, {"Line", 7}, {"PCylinder", 8}, {"ObjectSpline", 6},
};
// The values run 0 to 3 in row order; GEN's ShadowType default "None" files as 0.
constexpr XmlEnumValueRow kShadowType[] = {  // GEN ShadowType
    {"None", 0}, {"Soft", 1}, {"Hard", 2}, {"Area", 3},
};
// The values are sparse (10, 8, 5, 7): only these five names resolve for DET Falloff, and any
// other name has no entry here.
constexpr XmlEnumValueRow kDetailFalloff[] = {  // DET Falloff
    {"None", 0}, {"InverseSquare", 10}, {"Linear", 8}, {"Step", 5}, {"InverseSquareClamped", 7},
};
// PHO Unit defaults to "cd", which files as 1.
constexpr XmlEnumValueRow kPhotometricUnit[] = {  // PHO Unit
    {"lm", 0}, {"cd", 1}, {"lx", 2},
};
// The same names as DET Falloff carry other values here ("Linear" is 1, not 8), so each
// enumeration must be looked up by its own kind.
constexpr XmlEnumValueRow kCausticsFalloff[] = {  // CAU Falloff
    {"None", 0}, {"Linear", 1}, {"Inverse", 2}, {"InverseSquare", 3}, {"InverseCubic", 4}, {"Step", 5},
};
constexpr XmlEnumValueRow kNoiseKind[] = {  // NOI Kind
    {"None", 0}, {"Illumination", 1}, {"VisibleLight", 2}, {"Both", 3},
};
constexpr XmlEnumValueRow kNoiseType[] = {  // NOI Type
    {"Noise", 0}, {"SoftTurbulence", 1}, {"HardTurbulence", 2}, {"WavyTurbulence", 3},
};
// The names are texts of numbers, yet each files as its index: "1000" gives 3, not 1000; the pixel
// sizes themselves are kShadow's ShadowMapX and ShadowMapY.
constexpr XmlEnumValueRow kShadowMapSize[] = {  // SHA ShadowMapSize
    {"250", 0},  {"500", 1},  {"750", 2},  {"1000", 3},   {"1250", 4},
    {"1500", 5}, {"1750", 6}, {"2000", 7}, {"Custom", 8},
};
// "Custom" is the last row but has value 1, between "Inactive" at 0 and "Default" at 2.
constexpr XmlEnumValueRow kGlow[] = {  // LEN Glow
    {"Inactive", 0},  {"Default", 2},      {"CINEMAR4", 3},     {"WideAngle", 4}, {"ZOOM", 5},
    {"HI8", 6},       {"Camcorder", 7},    {"SearchLight", 8},  {"Artifact", 9},  {"Star1", 10},
    {"Star2", 11},    {"Star3", 12},       {"Purple", 13},      {"FlashLight", 14}, {"Sun1", 15},
    {"Sun2", 16},     {"Grey", 17},        {"Blue1", 18},       {"Blue2", 19},    {"Red", 20},
    {"YellowGreen1", 21}, {"YellowGreen2", 22}, {"Candle", 23}, {"Custom", 1},
};
// Shares its names and values with kGlow up to "Sun2" at 16 and has no rows from "Grey" on;
// "Custom" is again 1.
constexpr XmlEnumValueRow kReflexes[] = {  // LEN Reflexes
    {"Inactive", 0}, {"Default", 2},   {"CINEMAR4", 3},    {"WideAngle", 4}, {"ZOOM", 5},
    {"HI8", 6},      {"Camcorder", 7}, {"SearchLight", 8}, {"Artifact", 9},  {"Star1", 10},
    {"Star2", 11},   {"Star3", 12},    {"Purple", 13},     {"FlashLight", 14}, {"Sun1", 15},
    {"Sun2", 16},    {"Custom", 1},
};

// Each id is a parameter kind: GEN's Type has kind 201 and so takes kLightType, where its default
// "Omni" gives 0; a knot's Interpol has kind 101, and "SmoothKnot" gives 2.
constexpr XmlEnumRow kEnums[] = {
    {101, kKnotInterpolation}, {201, kLightType},      {202, kVisibility},      {203, kAreaShape},
    {204, kShadowType},        {205, kDetailFalloff},  {206, kPhotometricUnit}, {207, kCausticsFalloff},
    {208, kNoiseKind},         {209, kNoiseType},      {210, kShadowMapSize},   {211, kGlow},
    {212, kReflexes},
};

// Light channels: name, host parameter id of the light object, kind, default. Lengths (kinds 4
// and 11) unscaled; angles (kind 7) in radians, the degrees beside them.

constexpr XmlParamRow kGeneral[] = {
    {"Type", 90002, 201, Text("Omni")},
    {"Color", 90000, 12, Vec(1.0, 1.0, 1.0)},
    {"Intensity", 90001, 5, Real(1.0)},
    {"ShadowType", 90003, 204, Text("None")},
    {"Visibility", 90004, 202, Text("None")},
    {"NoiIlumination", 90009, 1, Int(0)},
    {"AmbientOnly", 90015, 1, Int(0)},
    {"Diffuse", 100018, 1, Int(1)},
    {"Specular", 100019, 1, Int(1)},
    {"GIIllumination", 90034, 1, Int(1)},
};

// The Color row's kind 1001 equals GradientRGB's id in kShaders, and its default text names the
// set LightGRRGB in kDefaultSets.
constexpr XmlParamRow kDetails[] = {
    {"UseInner", 90018, 1, Int(1)},
    {"InnerAngle", 90010, 7, Real(0.0)},
    {"OuterAngle", 90011, 7, Real(0.5235987755982988)},  // 30 degrees
    {"AspectRatio", 90022, 3, Real(1.0)},
    {"Contrast", 90021, 5, Real(0.0)},
    {"ShadowCaster", 100020, 1, Int(0)},
    {"AreaShape", 100015, 203, Text("Rectangle")},
    {"AreaX", 100010, 4, Real(2.0)},
    {"AreaY", 100011, 4, Real(2.0)},
    {"AreaZ", 100012, 4, Real(2.0)},
    {"Samples", 100016, 2, Int(40)},
    {"OnlyZ", 100007, 1, Int(0)},
    {"ShowinRender", 100021, 1, Int(0)},
    {"ShowinReflection", 100022, 1, Int(0)},
    {"ShowInSpecular", 100032, 1, Int(1)},
    {"VisibilityMultiplier", 100028, 5, Real(1.0)},
    {"Falloff", 90014, 205, Text("None")},
    {"InfinitAngle", 100024, 7, Real(0.008726646259971648)},  // 0.5 degrees
    {"AddGrain", 100017, 1, Int(0)},
    {"IdenticalNoise", 100029, 1, Int(0)},
    {"FalloffAngle", 100023, 7, Real(3.141592653589793)},  // 180 degrees
    {"InnerRadius", 90024, 4, Real(0.0)},
    {"Radius", 90025, 4, Real(5.0)},
    {"UseGradient", 90019, 1, Int(0)},
    {"Color", 100025, 1001, Text("LightGRRGB")},  // the default set of that name
    {"NearClip", 90027, 1, Int(0)},
    {"FarClip", 90028, 1, Int(0)},
    {"NearFrom", 90029, 4, Real(0.0)},
    {"NearTo", 90030, 4, Real(0.1)},
    {"FarFrom", 90031, 4, Real(0.9)},
    {"FarTo", 90032, 4, Real(1.0)},
};

// Its Color row refers to the same default gradient as DET's, under host id 100026 instead of
// 100025.
constexpr XmlParamRow kVisible[] = {
    {"UseFalloff", 70001, 1, Int(1)},
    {"Falloff", 70004, 5, Real(1.0)},
    {"UseEdgeFalloff", 70002, 1, Int(1)},
    {"EdgeFalloff", 70005, 5, Real(0.5)},
    {"ColoredEdge", 70003, 1, Int(0)},
    {"InnerDistance", 70009, 4, Real(0.0)},
    {"OuterDistance", 70027, 4, Real(5.0)},
    {"RelativeScale", 70028, 10, Vec(1.0, 1.0, 1.0)},
    {"SampleDistance", 70020, 4, Real(0.25)},
    {"Brightness", 70019, 5, Real(1.0)},
    {"Dust", 70021, 5, Real(0.0)},
    {"Dithering", 70006, 5, Real(0.0)},
    {"UseGradient", 70000, 1, Int(0)},
    {"Color", 100026, 1001, Text("LightGRRGB")},
    {"Additive", 70022, 1, Int(0)},
    {"AdaptBrightness", 70023, 1, Int(1)},
};

// Unit has kind 206, so its default "cd" resolves through kPhotometricUnit to 1.
constexpr XmlParamRow kPhotometric[] = {
    {"UseIES", 90042, 1, Int(0)},
    {"File", 90036, 13, Text("")},
    {"UseIESSize", 90044, 1, Int(0)},
    {"Photometric", 90046, 1, Int(0)},
    {"Intensity", 90043, 3, Real(1000.0)},
    {"Unit", 90037, 206, Text("cd")},
};

// Falloff's kind 207 selects kCausticsFalloff, not kDetailFalloff, although both parameters are
// named Falloff.
constexpr XmlParamRow kCaustics[] = {
    {"Surface", 91000, 1, Int(0)},
    {"SurfaceEnergy", 91001, 5, Real(1.0)},
    {"SurfacePhotons", 91002, 2, Int(10000)},
    {"Volume", 91003, 1, Int(0)},
    {"VolumeEnergy", 91004, 5, Real(1.0)},
    {"VolumePhotons", 91005, 2, Int(10000)},
    {"Falloff", 91006, 207, Text("None")},
    {"InnerDistance", 91007, 4, Real(0.0)},
    {"OuterDistance", 91008, 4, Real(10.0)},
};

// Type's default "SoftTurbulence" resolves through kind 209 to 1; VisibilityScale is a vector of
// kind 11, IlluminationScale a single real of kind 3.
constexpr XmlParamRow kNoise[] = {
    {"Kind", 90005, 208, Text("None")},
    {"Type", 60000, 209, Text("SoftTurbulence")},
    {"Octaves", 60001, 2, Int(4)},
    {"Brightness", 60006, 5, Real(0.0)},
    {"Contrast", 60004, 5, Real(1.0)},
    {"VisibilityScale", 60009, 11, Vec(1.0, 1.0, 1.0)},
    {"IlluminationScale", 60003, 3, Real(4.0)},
};

// ShadowMapSize's default "250" files as index 0, while ShadowMapX and ShadowMapY each default to
// the integer 250 on their own ids.
constexpr XmlParamRow kShadow[] = {
    {"Density", 50001, 5, Real(1.0)},
    {"Color", 50013, 12, Vec(0.0, 0.0, 0.0)},
    {"Transparency", 50008, 1, Int(1)},
    {"ClippingInfluence", 50015, 1, Int(0)},
    {"ShadowMapSize", 1002, 210, Text("250")},  // the one shadow id outside 50000 to 50016
    {"ShadowMapX", 50005, 2, Int(250)},
    {"ShadowMapY", 50006, 2, Int(250)},
    {"SampleRadius", 50007, 2, Int(3)},
    {"AbsoluteBias", 50009, 1, Int(1)},
    {"RelBias", 50000, 5, Real(0.01)},
    {"AbsBias", 50016, 4, Real(0.02)},
    {"ParalellWidth", 50002, 4, Real(5.0)},
    {"OutlineShadow", 50010, 1, Int(0)},
    {"ShadowCone", 50011, 1, Int(0)},
    {"Angle", 50003, 7, Real(1.5707963267948966)},  // 90 degrees
    {"SoftCone", 50012, 1, Int(1)},
    {"Accuracy", 100004, 5, Real(0.75)},
    {"MinsSmples", 100005, 2, Int(8)},
    {"MaxsSmples", 100006, 2, Int(100)},
};

// Both Glow and Reflexes default to "Inactive", which is 0 in kGlow and in kReflexes.
constexpr XmlParamRow kLens[] = {
    {"Glow", 80014, 211, Text("Inactive")},
    {"GlowBrightness", 80002, 5, Real(1.0)},
    {"GlowAspectRatio", 80000, 3, Real(1.0)},
    {"Reflexes", 80015, 212, Text("Inactive")},
    {"ReflexBrightness", 80003, 5, Real(1.0)},
    {"ReflexAspectRatio", 80001, 3, Real(1.0)},
    {"Scale", 80004, 5, Real(1.0)},
    {"Rotation", 80005, 7, Real(0.0)},
    {"UseLightParams", 80007, 1, Int(1)},
    {"FadeBehindObjects", 80008, 1, Int(1)},
    {"FadeNearBorders", 80010, 1, Int(0)},
    {"FadeApproachingObjs", 80009, 1, Int(0)},
    {"GlowDistantScale", 80011, 1, Int(0)},
    {"ReflexDistantScale", 80012, 1, Int(0)},
};

// The names are the channel group names of the file's parameters; the builder makes one channel
// per row and adds its parameters in the order of its array.
constexpr XmlLightChannelRow kLightChannels[] = {
    {"GEN", kGeneral}, {"DET", kDetails}, {"VIS", kVisible}, {"PHO", kPhotometric},
    {"CAU", kCaustics}, {"NOI", kNoise},  {"SHA", kShadow},  {"LEN", kLens},
};

// Shaders: a colour gradient whose knots are references to knot shaders, its base, and one knot.
// Their parameters are read by name, so each has host id 0.

constexpr XmlParamRow kGradientParams[] = {
    {"Knots", 0, 1003, None()},
};
// Host id 0 throughout; Interpol's kind 101 selects kKnotInterpolation, so its default
// "SmoothKnot" gives 2.
constexpr XmlParamRow kKnotParams[] = {
    {"Color", 0, 12, Vec(0.0, 0.0, 0.0)},
    {"Intensity", 0, 5, Real(1.0)},
    {"Position", 0, 5, Real(0.5)},
    {"Bias", 0, 5, Real(0.5)},
    {"Interpol", 0, 101, Text("SmoothKnot")},
};

// Columns are name, id, baseId, extraId, params. GradientRGB's baseId 1002 names GradientBase,
// whose baseId 0 ends the chain that MergeBaseShader walks while the id is at least 1; GKRGB's id
// 1003 is the kind of GradientRGB's Knots parameter.
constexpr XmlShaderRow kShaders[] = {
    {"GradientRGB", 1001, 1002, 0, kGradientParams},
    {"GradientBase", 1002, 0, 0, {}},
    {"GKRGB", 1003, 0, 0, kKnotParams},
};

// Default sets: the default gradient LightGRRGB with two white knots at 0 and 1.

constexpr XmlDefaultParamRow kFirstKnot[] = {
    {"Color", Vec(1.0, 1.0, 1.0)}, {"Intensity", Real(1.0)}, {"Position", Real(0.0)},
    {"Bias", Real(0.5)},           {"Interpol", Text("SmoothKnot")},
};
// Equal to kFirstKnot but for Position 1.0 instead of 0.0, so the two knots span the gradient from
// 0 to 1.
constexpr XmlDefaultParamRow kSecondKnot[] = {
    {"Color", Vec(1.0, 1.0, 1.0)}, {"Intensity", Real(1.0)}, {"Position", Real(1.0)},
    {"Bias", Real(0.5)},           {"Interpol", Text("SmoothKnot")},
};
// The Knots text joins two set names of kDefaultSets with a comma; when that text is resolved as
// shader references, each name is looked up as its own set.
constexpr XmlDefaultParamRow kDefaultGradient[] = {
    {"Knots", Text("LightGRRGBKnots1,LightGRRGBKnots2")},
};

// shaderId ties a set to its shader by id, 1003 to GKRGB and 1001 to GradientRGB; that shader
// supplies the host id and kind of each name the set gives.
constexpr XmlDefaultSetRow kDefaultSets[] = {
    {"LightGRRGBKnots1", 1003, kFirstKnot},
    {"LightGRRGBKnots2", 1003, kSecondKnot},
    {"LightGRRGB", 1001, kDefaultGradient},
};

}  // namespace

// Builds a fresh host::Value from the static row on each call, reading only the member that type
// selects.
host::Value XmlTableValue::Make() const {
  switch (type) {
    case Type::kNone:
      return host::Value();
    case Type::kInt32:
      return host::Value(integer);
    case Type::kReal:
      return host::Value(real);
    case Type::kVector:
      return host::Value(vector);
    case Type::kText:
      // A null text pointer gives an empty string instead of being passed to host::String.
      return host::Value(host::String(text != nullptr ? text : ""));
  }
  // Reached only if type holds a value outside the five enumerators; it then gives an empty value,
  // as kNone does.
  return host::Value();
}

// These spans view the static arrays above without copying them, so they stay valid for the whole
// run.
std::span<const XmlEnumRow> BuiltInEnums() { return kEnums; }
std::span<const XmlLightChannelRow> BuiltInLightChannels() { return kLightChannels; }
std::span<const XmlShaderRow> BuiltInShaders() { return kShaders; }
std::span<const XmlDefaultSetRow> BuiltInDefaultSets() { return kDefaultSets; }

// Each builder files its rows in order into the default family's table; an entry that cannot be
// filed has printed its line and is left out.

void cXmlMap::BuildEnumMaps() {
  // One enumeration map; below it, one value map per kEnums row, keyed by that row's kind.
  EnumMap* enums = CreateEnumMap();
  for (const XmlEnumRow& row : kEnums) {
    EnumValueMap* values = CreateEnumValueMap(enums, row.id);
    // Names are added in row order, each with its value from the row, not its position.
    for (const XmlEnumValueRow& value : row.values) AddEnumValue(values, host::String(value.name), value.value);
  }
}

void cXmlMap::BuildLightChannelMaps() {
  LightChannelMap* channels = CreateLightChannelMap();
  for (const XmlLightChannelRow& row : kLightChannels) {
    // Each channel is created under its row's name before any of its parameters is added.
    LightChannel* channel = CreateLightChannel(channels, host::String(row.name));
    for (const XmlParamRow& param : row.params) {
      // The default is converted here for each parameter, together with the host id and kind from
      // the same row.
      AddLightParam(channel, host::String(param.name), param.c4dId, param.kind, param.defaultValue.Make());
    }
  }
}

void cXmlMap::BuildShaderMaps() {
  // Unlike the other builders, this one keeps the shader maps by value.
  const ShaderMaps shaders = CreateShaderMap();
  for (const XmlShaderRow& row : kShaders) {
    // The id, baseId and extraId are stored as the row gives them; the base shader is found by id
    // later, so the rows may be filed in any order.
    ShaderDef* shader = AddShader(shaders, host::String(row.name), row.id, row.baseId, row.extraId);
    for (const XmlParamRow& param : row.params) {
      // Shader parameters all carry host id 0 from their rows.
      AddShaderParam(shader, host::String(param.name), param.c4dId, param.kind, param.defaultValue.Make());
    }
  }
}

void cXmlMap::BuildDefaultMaps() {
  DefaultMap* defaults = CreateDefaultMap();
  for (const XmlDefaultSetRow& row : kDefaultSets) {
    // row.shaderId links the set to its shader; the parameter names below are matched against that
    // shader's parameters.
    DefaultValues* set = CreateDefaultValues(defaults, host::String(row.name), row.shaderId);
    // Each default is converted with Make as its row is filed, in row order.
    for (const XmlDefaultParamRow& param : row.params) AddDefaultParam(set, host::String(param.name), param.value.Make());
  }
}
