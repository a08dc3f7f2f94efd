// A light's parameters for the channel tree, built in memory from (name, value) pairs: the name as
// the scene file writes it ("C4D_GEN_INTENSITY", or with a shader index "C4D_GKRGB_POSITION_3"),
// the value a real, a text or a table of reals. The parameters are parsed as the reader parses
// them (parts upper-cased) and kept alive by the fixture while a tree refers to them.
#pragma once
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "import_XmlMap.h"
#include "import_XmlTree.h"
#include "import_XmlValue.h"
#include "import_c4d_ParamBlock.h"

namespace kelvo_test {

using GivenValue = std::variant<double, std::string, std::vector<double>>;
struct Given {
  std::string name;
  GivenValue value;
};

class LightParams {
 public:
  // One parameter record; the texts are upper-cased parts of name, split at "_".
  const XmlParam& Add(const Given& given) {
    XmlParam& p = params_.emplace_back();
    std::memset(&p, 0, sizeof p);
    std::strncpy(p.name, given.name.c_str(), sizeof p.name - 1);
    std::vector<std::string> parts;
    std::string part;
    for (const char c : given.name + "_") {
      if (c == '_') {
        parts.push_back(part);
        part.clear();
      } else {
        part += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
    }
    if (parts.size() == 3 || parts.size() == 4) {
      std::strncpy(p.nameParts.prefix, parts[0].c_str(), sizeof p.nameParts.prefix - 1);
      std::strncpy(p.nameParts.group, parts[1].c_str(), sizeof p.nameParts.group - 1);
      std::strncpy(p.nameParts.key, parts[2].c_str(), sizeof p.nameParts.key - 1);
      const std::string full = parts[0] + "_" + parts[1] + "_" + parts[2];
      std::strncpy(p.nameParts.fullName, full.c_str(), sizeof p.nameParts.fullName - 1);
      p.nameParts.index = parts.size() == 4 ? std::atol(parts[3].c_str()) : 0;
      p.nameParts.valid = 1;
    }
    if (const auto* real = std::get_if<double>(&given.value)) {
      p.type = PARAM_REAL;
      p.value.real = *real;
    } else if (const auto* text = std::get_if<std::string>(&given.value)) {
      p.type = PARAM_TEXT;
      std::strncpy(p.value.text, text->c_str(), sizeof p.value.text - 1);
    } else {
      const auto& reals = std::get<std::vector<double>>(given.value);
      std::vector<XmlParamValue>& cells = tables_.emplace_back(reals.size(), XmlParamValue{});
      for (size_t i = 0; i < reals.size(); ++i) cells[i].real = reals[i];
      p.type = PARAM_REAL_TABLE;
      p.rows = static_cast<long>(reals.size());  // a column of reals, as the writer stores a vector
      p.cols = 0;
      p.table = cells.data();
    }
    return p;
  }

 private:
  std::deque<XmlParam> params_;  // a deque: records keep their addresses as more are added
  std::deque<std::vector<XmlParamValue>> tables_;
};

// Files every given parameter as the per-light processing does and builds the tree.
inline void BuildLightTree(const std::vector<Given>& given, LightParams& params, cXmlTree& builder,
                           ChannelTree& tree) {
  for (const Given& g : given) {
    const XmlParam& p = params.Add(g);
    if (p.nameParts.index != 0) {
      builder.AddToShaderGroup(p);
    } else {
      builder.AddToChannelGroup(p);
    }
  }
  builder.SetFamily(host::String(kXmlFamilyAll));
  builder.BuildTree(tree);
}

}  // namespace kelvo_test
