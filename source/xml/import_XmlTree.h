// cXmlTree: builds one light's channel tree. While the light's parameter block is read, the
// parameters are filed into groups: those without an index by channel (GEN, DET, ...), those with
// an index by shader instance. The tree then holds every channel of the tables that the light
// names, each parameter with its table default and, where the file gives one, the file's value;
// beside the channels every shader (gradient, gradient knot) that a parameter refers to, its own
// parameters resolved the same way. The tree sets nothing on the host.
//
// Shader references come from the file and may name each other: a reference that is already being
// resolved is skipped, and one tree builds at most kMaxShaderRootsPerTree shader roots, so that no
// file can make the builder recurse without end.
//
// Nothing here stops the import: every failure prints one console line ("Fatal:" a node cannot be
// made, "Error:" a name does not resolve, "Warning:" a value is tolerated) and skips the item.
#pragma once
#include <vector>

#include "host/host.h"
#include "import_XmlMap.h"
#include "import_c4d_ParamBlock.h"
#include "velmar_Map.h"
#include "velmar_Vector.h"

class cXmlValue;

// The light's parameters in file order, pointing into the loader's parameter array.
using XmlParamGroup = velmar_Vector<const XmlParam*>;
using XmlParamGroupMap = velmar_Map<host::String, XmlParamGroup>;

struct XmlParamGroups {
  XmlParamGroupMap channels;  // the parameter's group (a channel name) -> its parameters
  XmlParamGroupMap shaders;   // the parameter's index as decimal text -> its parameters
};

struct KelChannel {
  host::String name;
  XmlParamMap params;

  bool CopyFrom(const KelChannel& other) {
    name = other.name;
    return params.CopyFrom(other.params);
  }
};

// A shader of the tree: a copy of its table definition that received values.
struct ShaderRoot {
  host::String name;
  host::Int32 id = 0;
  host::Int32 baseId = 0;
  host::Int32 extraId = 0;
  XmlParamMap params;
  XmlParamMap parentParams;

  bool CopyFrom(const ShaderRoot& other);
  bool CopyFrom(const ShaderDef& def);
};

struct ChannelTree {
  velmar_Map<host::String, KelChannel> channels;  // channel name -> channel
  velmar_Map<host::String, ShaderRoot> shaders;   // shader reference -> its root
};

// How many shader roots one light's tree may build (each reference resolved counts, also those
// that fail): far above what a light needs, low enough to bound recursion and work.
inline constexpr host::Int32 kMaxShaderRootsPerTree = 256;
// How many base shaders a shader may inherit through.
inline constexpr host::Int32 kMaxBaseShaderChain = 16;

class cXmlTree {
 public:
  // value gives the tables as well; neither it nor groups is owned.
  cXmlTree(const cXmlValue* value, XmlParamGroups& groups);

  // File p by its index (a shader group) or its group (a channel group); true when filed.
  bool AddToChannelGroup(const XmlParam& p);
  bool AddToShaderGroup(const XmlParam& p);
  void SetFamily(const host::String& name) { family_ = name; }
  const host::String& Family() const { return family_; }

  // The channel of that name with the tables' parameters and defaults.
  void AddToDefaultTree(ChannelTree& tree, const host::String& name);
  // The file's values into channel c, then every parameter resolved.
  void AddToChannel(ChannelTree& tree, KelChannel& c);
  // Both steps for every channel group, in map order.
  void BuildTree(ChannelTree& tree);

  // Defaults, type checks, enumerations and shader references of one parameter.
  void ResolveParam(ChannelTree& tree, const host::String& name, MatParamValue& param);
  bool AddShaderToTree(ChannelTree& tree, const host::String& reference);
  void MergeBaseShader(ShaderRoot& root, host::Int32 id) const;

  host::Int32 ShaderRootsBuilt() const { return rootsBuilt_; }

 private:
  // Files p under key; false when the group or its entry cannot be allocated.
  static bool AddToGroup(XmlParamGroupMap& groups, const host::String& key, const XmlParam& p);
  // The file's shader group or default set of that reference into root; false when none.
  bool FillFromShaderGroup(const host::String& reference, const XmlParamGroup& group, ShaderRoot& root,
                           host::Int32& parentValues) const;
  bool FillFromDefaultSet(const host::String& reference, ShaderRoot& root) const;

  const cXmlValue* value_;
  const cXmlMap* map_;
  XmlParamGroups& groups_;
  host::String family_ = kXmlFamilyAll;
  std::vector<host::String> resolving_;  // the references being resolved, outermost first
  host::Int32 rootsBuilt_ = 0;
};

// A fixed-size text field of the parameter records, up to its first zero or its end.
template <size_t N>
host::String ParamFieldText(const char (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return host::String::FromUtf8(field, static_cast<host::Int64>(length));
}
