// cLightData: turns the typed parameters of one light record into a host light object. The
// parameters are filed into groups, the light's channel tree is built from the tables and the
// file's values, and every mapped parameter is set on a new light: enumeration names as their
// values, shader references as host gradients, file names as host file names, numbers and vectors
// as they come. The light's photometric file is written into the texture folder, and the light's
// photometric parameter names the file that was written there.
//
// Nothing that goes wrong here stops the light or the import: each problem prints one console line
// and the parameter is skipped.
#pragma once
#include "host/document.h"
#include "host/host.h"
#include "import_XmlMap.h"
#include "import_XmlTree.h"
#include "import_c4d_ParamBlock.h"

class cAttrib;
class cXmlValue;

class cLightData {
 public:
  // value and attrib are not owned; block is read here and its parameters must outlive this.
  cLightData(const cXmlValue* value, cAttrib* attrib, const AcParamBlock* block, host::Int32 lightIndex);
  ~cLightData();
  cLightData(const cLightData&) = delete;
  cLightData& operator=(const cLightData&) = delete;

  // Builds the tree, allocates the light and sets its parameters; always completes.
  void Build();
  // The light made by Build, handed to the caller, who owns it from then on; none when its
  // allocation failed. A light not taken goes with this (as when a copy of a value fails half-way).
  host::Object* TakeLightObject() {
    host::Object* light = lightObject_;
    lightObject_ = nullptr;
    return light;
  }

  const ChannelTree& Tree() const { return channelTree_; }
  const host::String& PhotometricFileName() const { return photometricName_; }
  const host::FileName& PhotometricFilePath() const { return photometricPath_; }

 private:
  void ReadParams(const AcParamBlock* block);
  void SetParams();
  void SetParam(host::Int32 c4dId, const host::Value& value);

  const cXmlValue* value_;
  cXmlTree* tree_ = nullptr;
  cAttrib* attrib_;
  XmlParamGroups groups_;
  host::Int32 lightIndex_ = 0;
  MapFamily family_;
  host::String photometricName_;
  host::FileName photometricPath_;
  ChannelTree channelTree_;
  host::Object* lightObject_ = nullptr;
};
