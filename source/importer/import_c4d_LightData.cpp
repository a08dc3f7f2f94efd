#include "import_c4d_LightData.h"

#include <cstring>

#include "host/descid.h"
#include "import_ShaderSetter.h"
#include "import_XmlValue.h"
#include "import_c4d_Attrib.h"
#include "velmar_Console.h"

namespace {

const char* Text(const host::String& text) { return text.Utf8().c_str(); }

// Parameters the mapping leaves out, and the one that names the photometric file.
constexpr const char* kVersionMain = "C4D_VER_MAIN";
constexpr const char* kVersionSub = "C4D_VER_SUB";
constexpr const char* kPhotometricFile = "C4D_PHO_FILE";

// Whether the parameter's full name is this ASCII name: its field, up to the first zero or its end,
// holds exactly those bytes. Its text is that name only then (a byte that is not text never becomes
// an ASCII letter), and every parameter of every light is asked this up to three times.
bool FullNameIs(const XmlParam& p, const char* name) {
  const auto& field = p.nameParts.fullName;
  constexpr size_t kField = sizeof field;
  const size_t length = std::strlen(name);
  return length <= kField && std::memcmp(field, name, length) == 0 && (length == kField || field[length] == '\0');
}

// The step of the hints below: the processor's cache line.
constexpr size_t kCacheLine = 64;

}  // namespace

cLightData::cLightData(const cXmlValue* value, cAttrib* attrib, const AcParamBlock* block, host::Int32 lightIndex)
    : value_(value), attrib_(attrib) {
  ConsolePrint("Process light: %d\n", static_cast<int>(lightIndex));
  tree_ = host::NewObj<cXmlTree>(value, groups_);
  ReadParams(block);
  lightIndex_ = lightIndex;
  family_ = MapFamily{};
  if (!photometricName_.IsEmpty() && attrib_ != nullptr) {
    // The writer names the file safely inside the texture folder; what it wrote is what the
    // light's photometric parameter names.
    if (!attrib_->ExtractTexture(photometricName_, photometricPath_)) photometricPath_ = host::FileName();
  }
  if (tree_ != nullptr) tree_->SetFamily(family_.name);
}

cLightData::~cLightData() {
  if (lightObject_ != nullptr) host::Object::Free(lightObject_);
  host::DeleteObj(tree_);
  channelTree_.shaders.Clear();
  channelTree_.channels.Clear();
  groups_.shaders.Clear();
  groups_.channels.Clear();
}

void cLightData::ReadParams(const AcParamBlock* block) {
  if (block == nullptr || block->params == nullptr || tree_ == nullptr) return;
  // The light's records lie in the reader's arrays, written long before and out of the caches by
  // now, and each is read in several steps (its names here, its value and table when the tree is
  // built). Asked for all at once, before the first of them is used, they arrive side by side
  // instead of one miss after another. (Written out here: in a function of their own the hints,
  // which change nothing, would be removed with the call.)
  for (long i = 0; i < block->paramCount; ++i) {
    const XmlParam& p = block->params[i];
    const auto* from = reinterpret_cast<const char*>(&p.nameParts);
    const auto* to = reinterpret_cast<const char*>(&p.table + 1);
    for (const char* at = from; at < to; at += kCacheLine) __builtin_prefetch(at);
    __builtin_prefetch(to - 1);
  }
  // The numbers of the tables' first cells too (vectors are read from them; a table of three rows
  // or more has at least three cells), once their records have come.
  for (long i = 0; i < block->paramCount; ++i) {
    const XmlParam& p = block->params[i];
    if (p.table == nullptr) continue;
    const long cells = p.rows >= kVectorCells ? kVectorCells : 1;
    for (long k = 0; k < cells; ++k) __builtin_prefetch(&p.table[k].real);
  }
  for (long i = 0; i < block->paramCount; ++i) {
    const XmlParam& p = block->params[i];
    if (p.type == PARAM_NONE || p.nameParts.valid == 0) {
      ConsolePrint("Warning: Parameter not valid: %s\n", Text(ParamFieldText(p.nameParts.fullName)));
      continue;
    }
    if (p.nameParts.index != 0) {
      tree_->AddToShaderGroup(p);
      continue;
    }
    if (FullNameIs(p, kVersionMain) || FullNameIs(p, kVersionSub)) continue;
    tree_->AddToChannelGroup(p);
    if (FullNameIs(p, kPhotometricFile)) photometricName_ = ParamFieldText(p.value.text);
  }
}

void cLightData::Build() {
  // Without its tree the light would get none of the file's values: no mapped light is made,
  // and the caller builds the light plain from its record.
  if (tree_ == nullptr) {
    ConsolePrint("Error: cannot allocate LightObject: %d\n", static_cast<int>(lightIndex_));
    return;
  }
  tree_->BuildTree(channelTree_);
  lightObject_ = host::Object::Alloc(host::Olight);
  if (lightObject_ == nullptr) {
    ConsolePrint("Error: cannot allocate LightObject: %d\n", static_cast<int>(lightIndex_));
    return;
  }
  SetParams();
}

void cLightData::SetParam(host::Int32 c4dId, const host::Value& value) {
  lightObject_->SetParameter(host::DescID(host::DescLevel{c4dId, 0, 0}), value, host::DESCFLAGS_SET::NONE);
}

void cLightData::SetParams() {
  const cShaderSetter setter(value_, &channelTree_, &family_);
  for (const auto& channel : channelTree_.channels) {
    const char* ch = Text(channel.value.name);
    for (const auto& param : channel.value.params) {
      const char* n = Text(param.key);
      const MatParamValue& m = param.value;
      const host::Value& v = m.value;
      const bool isText = v.GetType() == host::DA::STRING;
      if (m.c4dId == 0) {
        ConsolePrint("Error: parameter without ID: %s_%s\n", ch, n);
      } else if (cXmlValue::IsFileParam(param.key, m) && !photometricPath_.IsEmpty() && value_ != nullptr) {
        // The file the extraction wrote, whatever the parameter's text made of it.
        SetParam(m.c4dId, host::Value(value_->TextureFolder() + photometricPath_.GetString()));
      } else if (isText && cXmlValue::IsEnumKind(m.kind)) {
        const host::Int32 e = value_ != nullptr ? value_->GetEnumValue(family_, m.kind, v) : -1;
        if (e >= 0) {
          SetParam(m.c4dId, host::Value(e));
        } else {
          ConsolePrint("Error: Not found enum value: %s_%s\n", ch, n);
        }
      } else if (isText && cXmlValue::IsShaderKind(m.kind)) {
        // The references are counted as they are cut, the first one kept: no list of them is made.
        host::String root;
        host::UInt32 roots = 0;
        SplitEach(v.GetString(), host::String(kReferenceSeparator), [&](const host::String& reference) {
          if (roots++ == 0) root = reference;
          return true;
        });
        if (roots == 1) {
          const BuiltShader built = setter.BuildShader(root);
          if (setter.SetShader(lightObject_, m.c4dId, built) == 0) {
            ConsolePrint("Error: Cannot set shader: %s_%s %s\n", ch, n, Text(root));
          }
        } else {
          ConsolePrint("Error: Wrong root shader count: %s_%s %u\n", ch, n, static_cast<unsigned>(roots));
        }
      } else if (isText && cXmlValue::IsFileParam(param.key, m)) {
        SetParam(m.c4dId, host::Value(host::FileName(v.GetString())));
      } else if (isText) {
        ConsolePrint("Error: Unknown string parameter: %s_%s %s\n", ch, n, Text(v.GetString()));
      } else {
        SetParam(m.c4dId, v);
      }
    }
  }
}
