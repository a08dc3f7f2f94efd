/*
 * Turns shader roots of a ChannelTree, looked up by reference text, into host gradients and sets
 * them on a node. BuildShader finds the root, accepts only gradient ids, allocates a Gradient and
 * has FillGradient walk the root's parameters. Parameters with a c4dId go straight into the
 * gradient's data, with enum text converted through the value reader and map family. A KNOTS list
 * of references is built knot by knot through BuildGradientKnot, and an ALPHA reference fills the
 * alpha gradient by recursion. SetShader later copies a built gradient onto a light's parameter.
 * Every error is printed to the console and leaves a partial result rather than stopping.
 */
#include "import_ShaderSetter.h"

#include "host/descid.h"
#include "host/document.h"
#include "import_XmlValue.h"
#include "velmar_Console.h"

namespace {

const char* Text(const host::String& text) { return text.Utf8().c_str(); }

// Parameter names the rules take, as the tables store them.
constexpr const char* kKnotsParam = "KNOTS";
constexpr const char* kAlphaParam = "ALPHA";
constexpr const char* kColorParam = "COLOR";
constexpr const char* kFlagParams[] = {"ALPHAONLY", "MIRRORX", "MIRRORY"};
constexpr host::Int32 kKnotValueCount = 4;  // colour, intensity, position and bias

// These are the four root ids that BuildShader accepts as gradients; an ALPHA parameter is
// followed only on the alpha one.
bool IsGradientRoot(host::Int32 id) {
  return id == kShaderGradientRgb || id == kShaderGradientBase || id == kShaderGradientOther ||
         id == kShaderGradientAlpha;
}
// Knot roots come in two ids; the same two ids, used as a parameter kind, mark a KNOTS list.
bool IsKnotId(host::Int32 id) { return id == kShaderKnotRgb || id == kShaderKnotOther; }

}  // namespace

cShaderSetter::cShaderSetter(const cXmlValue* value, const ChannelTree* tree, const MapFamily* family)
    : value_(value), tree_(tree), family_(family) {}

const ShaderRoot* cShaderSetter::FindRoot(const host::String& reference) const {
  if (tree_ == nullptr) return nullptr;
  const auto* node = tree_->shaders.Find(reference);
  return node != nullptr ? &node->value : nullptr;
}

// Each return carries the reference as its name; kind becomes kGradient only when the root is a
// gradient and the allocation succeeded.
BuiltShader cShaderSetter::BuildShader(const host::String& reference) const {
  BuiltShader built;
  built.name = reference;
  const ShaderRoot* root = FindRoot(reference);
  if (root == nullptr) {
    ConsolePrint("Error: Not found shader in tree: %s\n", Text(reference));
    return built;
  }
  if (!IsGradientRoot(root->id)) {
    ConsolePrint("Error: Shader without allocation: %s '%s'\n", Text(root->name), Text(reference));
    return built;
  }
  built.gradient.reset(host::Gradient::Alloc());
  if (built.gradient == nullptr) {
    ConsolePrint("Error: Cannot allocate gradient shader: %s\n", Text(root->name));
    ConsolePrint("Error: Cannot create Gradient shader: %s\n", Text(reference));
    return built;
  }
  // The result of FillGradient is not checked, because every path through it answers 1.
  FillGradient(*root, *built.gradient);
  built.kind = BuiltShader::kGradient;
  return built;
}

host::Int32 cShaderSetter::FillGradient(const ShaderRoot& root, host::Gradient& gradient, host::Int32 depth) const {
  // Parent parameters are reported, but the fill goes on with the root's own parameters.
  if (!root.parentParams.IsEmpty()) {
    ConsolePrint("Error: Parent parameters not allowed in Gradient: %s\n", Text(root.name));
  }
  for (const auto& node : root.params) {
    const host::String& n = node.key;
    const MatParamValue& m = node.value;
    if (m.c4dId != 0) {
      if (cXmlValue::IsEnumKind(m.kind)) {
        // Without a value reader or a family the answer is -1, which is reported the same way as
        // an unknown enum text.
        const host::Int32 e = value_ != nullptr && family_ != nullptr ? value_->GetEnumValue(*family_, m.kind, m.value) : -1;
        if (e >= 0) {
          gradient.SetData(m.c4dId, host::Value(e));
        } else {
          ConsolePrint("Error: Not found enum value: %s_%s\n", Text(root.name), Text(n));
        }
      } else if (!cXmlValue::IsShaderKind(m.kind)) {
        gradient.SetData(m.c4dId, m.value);
      } else {
        ConsolePrint("Error: Gradient not contain SubShader with id: %s_%s\n", Text(root.name), Text(n));
      }
    } else if (IsKnotId(m.kind) && n.Utf8() == kKnotsParam) {
      if (m.value.GetType() != host::DA::STRING) continue;
      const host::String text = m.value.GetString();
      if (text.IsEmpty()) continue;
      // For example, a text of two references joined by kReferenceSeparator gives two InsertKnot
      // calls, in list order.
      const velmar_Vector<host::String> pieces = SplitToStrings(text, host::String(kReferenceSeparator));
      for (host::Int32 i = 0; i < pieces.count; ++i) {
        // A piece that names no root is skipped silently.
        if (const ShaderRoot* knot = FindRoot(pieces[i])) gradient.InsertKnot(BuildGradientKnot(*knot));
      }
    } else if (root.id == kShaderGradientAlpha && n.Utf8() == kAlphaParam) {
      const host::String text = m.value.GetType() == host::DA::STRING ? m.value.GetString() : host::String();
      if (text.IsEmpty()) continue;
      const velmar_Vector<host::String> pieces = SplitToStrings(text, host::String(kReferenceSeparator));
      // Only a single reference is followed; a list of two or more is skipped without a message.
      if (pieces.count != 1) continue;
      host::Gradient* alpha = gradient.GetAlphaGradient();
      if (alpha == nullptr) {
        // The message ends in a backslash and the letter n, as it always has.
        ConsolePrint("Error: Cannot create gradient alpha shader: %s_%s\\n", Text(root.name), Text(n));
        continue;
      }
      const ShaderRoot* alphaRoot = FindRoot(text);
      if (alphaRoot == nullptr) continue;
      // The depth grows by one for each nested alpha, so a root whose alpha names itself stops at
      // kMaxAlphaDepth instead of recursing without end.
      if (depth >= kMaxAlphaDepth) {
        ConsolePrint("Error: Alpha gradients nested too deep: %s\n", Text(text));
        continue;
      }
      FillGradient(*alphaRoot, *alpha, depth + 1);
    } else {
      // Any other name without an id is either a known flag of a flags root or is reported.
      CheckShaderFlag(root, n);
    }
  }
  return 1;
}

host::GradientKnot cShaderSetter::BuildGradientKnot(const ShaderRoot& knot) const {
  host::GradientKnot result;  // white, intensity 1, position 0, bias 0.5, index 0, interpolation 2
  if (!IsKnotId(knot.id)) {
    ConsolePrint("Error: ShaderRoot is not GradientKnot: %s\n", Text(knot.name));
    return result;
  }
  // Each rule ties a parameter name to one double member of the knot through a pointer to member.
  struct RealRule {
    const char* name;
    const char* shown;  // the name in the message, as it has always been spelled
    double host::GradientKnot::*field;
  };
  static constexpr RealRule kRealRules[] = {
      {"INTENSITY", "INTESITY", &host::GradientKnot::brightness},
      {"POSITION", "POSITION", &host::GradientKnot::pos},
      {"BIAS", "BIAS", &host::GradientKnot::bias},
  };
  // COLOR plus the three real rules make the four values of kKnotValueCount, and each well-typed
  // one adds one.
  host::Int32 counted = 0;
  for (const auto& node : knot.params) {
    const host::String& n = node.key;
    const host::Value& v = node.value.value;
    // The names are ASCII: compared as bytes, without making a string of each rule's name.
    if (n.Utf8() == kColorParam) {
      if (v.GetType() == host::DA::FLOAT) {
        const double grey = v.GetFloat();
        // A single float is read as a grey: for example, 0.5 gives the colour (0.5, 0.5, 0.5).
        result.col = host::Vector{grey, grey, grey};
        ++counted;
      } else if (v.GetType() == host::DA::VECTOR) {
        result.col = v.GetVector();
        ++counted;
      } else {
        ConsolePrint("Error: Wrong Gradient Knot 'COLOR' data: %s_%s\n", Text(knot.name), Text(n));
      }
      continue;
    }
    // A name that matches no rule passes without a message; a missing value shows up only in the
    // count check below.
    for (const RealRule& rule : kRealRules) {
      if (n.Utf8() != rule.name) continue;
      if (v.GetType() == host::DA::FLOAT) {
        result.*rule.field = v.GetFloat();
        ++counted;
      } else {
        ConsolePrint("Error: Wrong Gradient Knot '%s' data: %s_%s\n", rule.shown, Text(knot.name), Text(n));
      }
    }
  }
  // Missing or wrongly typed values keep their defaults; the knot is still returned and then
  // inserted by the caller.
  if (counted != kKnotValueCount) {
    ConsolePrint("Error: Cannot found all Gradient Knot parameter: %s\n", Text(knot.name));
  }
  return result;
}

void cShaderSetter::CheckShaderFlag(const ShaderRoot& root, const host::String& name) const {
  // ALPHAONLY, MIRRORX and MIRRORY pass silently only on a flags root; every other name is
  // reported.
  if (root.id == kShaderFlags) {
    for (const char* flag : kFlagParams) {
      if (name.Utf8() == flag) return;
    }
  }
  ConsolePrint("Error: parameter without ID: %s_%s\n", Text(root.name), Text(name));
}

host::Int32 cShaderSetter::SetShader(host::Node* light, host::Int32 c4dId, const BuiltShader& built) const {
  // Nothing is set without a light and a built gradient; the answer is 1 when the parameter is set
  // and 0, with a message, otherwise.
  if (light != nullptr && built.kind == BuiltShader::kGradient && built.gradient != nullptr) {
    // The value holds its own copy of the gradient.
    light->SetParameter(host::DescID(host::DescLevel{c4dId, 0, 0}), host::Value(*built.gradient));
    return 1;
  }
  ConsolePrint("Error: Cannot set shader: '%s'\n", Text(built.name));
  return 0;
}
