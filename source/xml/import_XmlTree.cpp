#include "import_XmlTree.h"

#include <algorithm>

#include "import_XmlValue.h"
#include "velmar_Console.h"

namespace {

const char* Text(const host::String& text) { return text.Utf8().c_str(); }

}  // namespace

bool ShaderRoot::CopyFrom(const ShaderRoot& other) {
  name = other.name;
  id = other.id;
  baseId = other.baseId;
  extraId = other.extraId;
  return params.CopyFrom(other.params) && parentParams.CopyFrom(other.parentParams);
}

bool ShaderRoot::CopyFrom(const ShaderDef& def) {
  name = def.name;
  id = def.id;
  baseId = def.baseId;
  extraId = def.extraId;
  return params.CopyFrom(def.params) && parentParams.CopyFrom(def.parentParams);
}

cXmlTree::cXmlTree(const cXmlValue* value, XmlParamGroups& groups)
    : value_(value), map_(value != nullptr ? value->Map() : nullptr), groups_(groups) {}

bool cXmlTree::AddToGroup(XmlParamGroupMap& groups, const host::String& key, const XmlParam& p) {
  bool inserted = false;
  auto* node = groups.FindOrInsert(key, inserted);
  return node != nullptr && node->value.Add(&p);
}

bool cXmlTree::AddToChannelGroup(const XmlParam& p) {
  const host::String group = ParamFieldText(p.nameParts.group);
  if (group.IsEmpty()) {
    ConsolePrint("Error: Group Name is empty: %s\n", Text(ParamFieldText(p.nameParts.fullName)));
    return false;
  }
  if (AddToGroup(groups_.channels, group, p)) return true;
  ConsolePrint("Error: Cannot get channel node: %s\n", Text(group));
  return false;
}

bool cXmlTree::AddToShaderGroup(const XmlParam& p) {
  if (AddToGroup(groups_.shaders, host::String::FromInt(p.nameParts.index), p)) return true;
  // The group's text is made only for the message: every indexed parameter of every light comes here.
  ConsolePrint("Error: Cannot get channel node: %s\n", Text(ParamFieldText(p.nameParts.group)));
  return false;
}

void cXmlTree::AddToDefaultTree(ChannelTree& tree, const host::String& name) {
  if (map_ == nullptr) return;
  const LightChannel* channel = map_->FindLightChannel(family_, name);
  if (channel == nullptr) return;
  bool inserted = false;
  auto* node = tree.channels.FindOrInsert(name, inserted);
  if (node == nullptr) {
    ConsolePrint("Fatal: Create KelChannel in AddToDefaultTree: %s\n", Text(name));
    return;
  }
  node->value.name = channel->name;
  // A channel without all its parameters would set some of them and leave the rest at the
  // host's defaults without a word.
  if (!node->value.params.CopyFrom(channel->params)) {
    ConsolePrint("Fatal: Create KelChannel in AddToDefaultTree: %s\n", Text(name));
  }
}

void cXmlTree::AddToChannel(ChannelTree& tree, KelChannel& c) {
  if (const auto* group = groups_.channels.Find(c.name); group == nullptr) {
    ConsolePrint("Error: not found Channel in tree: '%s'\n", Text(c.name));
  } else {
    for (host::Int32 i = 0; i < group->value.count; ++i) {
      const XmlParam& p = *group->value[i];
      const host::String key = ParamFieldText(p.nameParts.key);
      auto* param = c.params.Find(key);
      if (param == nullptr) {
        // Every parameter of the channel is in c: the lookup only reports the unknown key.
        if (map_ != nullptr) map_->FindLightParam(family_, c.name, key);
        continue;
      }
      // A failed conversion leaves the value empty, so that resolving restores the default.
      host::Value converted;
      if (value_ != nullptr) value_->GetXmlValue(param->value.kind, p, converted);
      param->value.value = std::move(converted);
    }
  }
  for (auto& param : c.params) ResolveParam(tree, param.key, param.value);
}

void cXmlTree::BuildTree(ChannelTree& tree) {
  for (const auto& group : groups_.channels) AddToDefaultTree(tree, group.key);
  for (auto& channel : tree.channels) AddToChannel(tree, channel.value);
}

void cXmlTree::ResolveParam(ChannelTree& tree, const host::String& name, MatParamValue& param) {
  const host::DA d = param.defaultValue.GetType();
  host::DA t = param.value.GetType();
  if (t == host::DA::NIL) {
    param.value = param.defaultValue;
    t = d;
  } else if (t == host::DA::FILENAME && d == host::DA::STRING) {
    return;  // a file name where the table has a string is accepted unchanged
  }
  if (d != host::DA::NIL && d != t) {
    ConsolePrint("Warning: XmlParam type is different: '%s' %d - %d\n", Text(name), static_cast<int>(d),
                 static_cast<int>(t));
  }
  if (t != host::DA::STRING) return;
  const host::String text = param.value.GetString();
  if (cXmlValue::IsEnumKind(param.kind)) {
    // Only reported here: the name becomes its value when the light is set up.
    if (map_ != nullptr) map_->FindEnumValue(family_, param.kind, text);
    return;
  }
  if (cXmlValue::IsShaderKind(param.kind)) {
    if (text.IsEmpty()) return;
    // Each reference as it is cut: no list of them is made (most texts name one shader).
    SplitEach(text, host::String(kReferenceSeparator), [&](const host::String& reference) {
      AddShaderToTree(tree, reference);
      return true;
    });
    return;
  }
  if (!cXmlValue::IsFileParam(name, param)) {
    ConsolePrint("Warning: Unknown string value: %s %s\n", Text(name), Text(text));
  }
}

bool cXmlTree::FillFromShaderGroup(const host::String& reference, const XmlParamGroup& group, ShaderRoot& root,
                                   host::Int32& parentValues) const {
  if (group.count == 0) {
    ConsolePrint("Fatal: ArchiCAD shader param size is null: %s\n", Text(reference));
    return false;
  }
  const ShaderDef* def = map_->FindShaderByName(family_, ParamFieldText(group[0]->nameParts.group));
  if (def == nullptr) return false;
  root.CopyFrom(*def);
  MergeBaseShader(root, root.baseId);
  for (host::Int32 i = 0; i < group.count; ++i) {
    const XmlParam& p = *group[i];
    const host::String key = ParamFieldText(p.nameParts.key);
    auto* own = root.params.Find(key);
    auto* parent = own == nullptr ? root.parentParams.Find(key) : nullptr;
    auto* target = own != nullptr ? own : parent;
    if (target == nullptr) {
      ConsolePrint("Error: not found ShaderParam: '%s'-'%s'\n", Text(root.name), Text(key));
      continue;
    }
    host::Value converted;
    if (value_ != nullptr) value_->GetXmlValue(target->value.kind, p, converted);
    target->value.value = std::move(converted);
    if (parent != nullptr) ++parentValues;
  }
  return true;
}

bool cXmlTree::FillFromDefaultSet(const host::String& reference, ShaderRoot& root) const {
  if (reference.IsEmpty()) {
    ConsolePrint("Fatal: DefaultShaderName is empty:\n");
    return false;
  }
  const DefaultValues* set = map_->FindShaderDefaults(family_, reference);
  if (set == nullptr) return false;
  if (set->shader == nullptr) {
    // A set whose shader the tables lack has nothing to give its values to.
    ConsolePrint("Error: Default shader set without shader: %s\n", Text(reference));
    return false;
  }
  root.CopyFrom(*set->shader);
  MergeBaseShader(root, root.baseId);
  for (host::Int32 i = 0; i < set->params.count; ++i) {
    const DefaultParam& value = set->params[i];
    auto* own = root.params.Find(value.name);
    if (own == nullptr) {
      ConsolePrint("Error: not found ShaderParam: '%s'-'%s'\n", Text(root.name), Text(value.name));
      continue;
    }
    own->value.value = value.value;
  }
  return true;
}

bool cXmlTree::AddShaderToTree(ChannelTree& tree, const host::String& reference) {
  if (map_ == nullptr) return false;
  if (std::find(resolving_.begin(), resolving_.end(), reference) != resolving_.end()) {
    ConsolePrint("Error: Shader reference refers to itself: %s\n", Text(reference));
    return false;
  }
  if (rootsBuilt_ >= kMaxShaderRootsPerTree) {
    ConsolePrint("Error: Too many shaders in one light: %s\n", Text(reference));
    return false;
  }
  ++rootsBuilt_;

  ShaderRoot root;
  host::Int32 parentValues = 0;
  const auto* group = groups_.shaders.Find(reference);
  const bool filled = group != nullptr ? FillFromShaderGroup(reference, group->value, root, parentValues)
                                       : FillFromDefaultSet(reference, root);
  if (!filled) return false;

  resolving_.push_back(reference);
  if (parentValues == 0) {
    root.parentParams.Clear();
  } else {
    for (auto& param : root.parentParams) ResolveParam(tree, param.key, param.value);
  }
  // Shader-kind parameters here add further roots (gradient knots) before this one is stored.
  for (auto& param : root.params) ResolveParam(tree, param.key, param.value);
  resolving_.pop_back();

  bool inserted = false;
  auto* node = tree.shaders.FindOrInsert(reference, inserted);
  if (node == nullptr) {
    ConsolePrint("Fatal: In AddShaderToTree: %s\n", Text(reference));
    return false;
  }
  // The root is finished and not needed here any more: the tree takes it whole, with its maps'
  // buckets and chains as they are, where a copy would build them again.
  node->value = std::move(root);
  return true;
}

void cXmlTree::MergeBaseShader(ShaderRoot& root, host::Int32 id) const {
  if (map_ == nullptr) return;
  // Bounded, so that tables whose base shaders name each other end.
  for (host::Int32 step = 0; id >= 1 && step < kMaxBaseShaderChain; ++step) {
    const ShaderDef* base = map_->FindShaderById(family_, id);
    if (base == nullptr) return;
    if (cXmlValue::IsBaseShaderKind(id)) {
      for (const auto& param : base->params) root.params.Set(param.key, param.value);
    } else {
      for (const auto& param : base->params) {
        MatParamValue inherited = param.value;
        inherited.parentId = base->id;
        root.parentParams.Set(param.key, std::move(inherited));
      }
    }
    id = base->baseId;
  }
}
