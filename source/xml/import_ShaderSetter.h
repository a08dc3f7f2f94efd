// cShaderSetter: turns a gradient root of a light's channel tree into host gradient data, with a
// knot for every knot root that it lists, and sets that gradient on the light's parameter. It reads
// the tree and the tables and changes nothing in them.
//
// Alpha gradients name further roots of the tree; their depth is bounded (kMaxAlphaDepth), so that
// a root whose alpha gradient names itself ends.
//
// Nothing here stops the light or the import: every problem prints one console line and the item is
// skipped.
#pragma once
#include <memory>

#include "host/host.h"
#include "host/light.h"
#include "import_XmlMap.h"
#include "import_XmlTree.h"

class cXmlValue;

// Shader ids the setter knows.
inline constexpr host::Int32 kShaderGradientRgb = 1001;
inline constexpr host::Int32 kShaderGradientBase = 1002;
inline constexpr host::Int32 kShaderKnotRgb = 1003;
inline constexpr host::Int32 kShaderKnotOther = 1004;
inline constexpr host::Int32 kShaderGradientOther = 1005;
inline constexpr host::Int32 kShaderGradientAlpha = 1006;  // its "ALPHA" names an alpha gradient
inline constexpr host::Int32 kShaderFlags = 1007;           // its flags are accepted without effect
// How deep alpha gradients may nest.
inline constexpr host::Int32 kMaxAlphaDepth = 4;

struct GradientDeleter {
  void operator()(host::Gradient* gradient) const { host::Gradient::Free(gradient); }
};

// What BuildShader made: the reference asked for, the result kind and, for kind 2, the gradient,
// which is released with the record.
struct BuiltShader {
  static constexpr host::Int32 kNothing = 0;
  static constexpr host::Int32 kGradient = 2;

  host::String name;
  host::Int32 kind = kNothing;
  std::unique_ptr<host::Gradient, GradientDeleter> gradient;
};

class cShaderSetter {
 public:
  // None of them is owned.
  cShaderSetter(const cXmlValue* value, const ChannelTree* tree, const MapFamily* family);
  ~cShaderSetter() = default;

  BuiltShader BuildShader(const host::String& reference) const;
  // 1 when the gradient was set on the light's parameter c4dId, else 0 (with a console line).
  host::Int32 SetShader(host::Node* light, host::Int32 c4dId, const BuiltShader& built) const;

  host::Int32 FillGradient(const ShaderRoot& root, host::Gradient& gradient, host::Int32 depth = 0) const;
  host::GradientKnot BuildGradientKnot(const ShaderRoot& knot) const;
  void CheckShaderFlag(const ShaderRoot& root, const host::String& name) const;

 private:
  const ShaderRoot* FindRoot(const host::String& reference) const;

  const cXmlValue* value_;
  const ChannelTree* tree_;
  const MapFamily* family_;
};
