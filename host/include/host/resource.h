// The plug-in's resources: string tables and description resources from its "res" folder.
#pragma once
#include <vector>

#include "host/container.h"
#include "host/filename.h"

namespace host {

// Loads the string tables and description resources below the folder ("res" of the plug-in):
//   strings_en-US/*.json   {"<id>": {"symbol": "IDS_...", "text": "..."}, ...}
//   description/<name>.json {"id": <int>, "parameters": [{"id", "type", "name", "group", "cycle"}...]}
//   dialogs/<name>.json      a dialog resource (host/dialog.h: DialogResource)
// where type is "group", "bool", "int32", "real", "string" or "filename" and cycle lists the
// drop-down entries as [{"id": <int>, "text": "..."}...]. The description, a parameter and an entry
// may carry a "symbol" string (the plug-in's name for the id); the host does not use it. Everything is read before
// anything is kept: a missing string table or any malformed file leaves the resources as they were and fails.
bool InitResources(const FileName& resFolder);
void FreeResources();
// A string resource by id; a missing id (or one blanked by a test) gives an empty string.
String GetResString(Int32 id);
// The symbol of a string id in the resource tables ("IDS_IMPORTNAME"), empty when unknown.
String GetResSymbol(Int32 id);

// One parameter of a description: id, its settings (name, type, ...) and its group.
struct DescParameter {
  Int32 id = 0;
  Int32 group = 0;
  Container settings;
};

// Parameter types of a description (the value of DESC_TYPE).
constexpr Int32 DTYPE_GROUP = 1;
constexpr Int32 DTYPE_STATICTEXT = 12;  // a custom data type
constexpr Int32 DTYPE_INT32 = 15;
constexpr Int32 DTYPE_REAL = 19;
constexpr Int32 DTYPE_STRING = 130;
constexpr Int32 DTYPE_FILENAME = 131;
constexpr Int32 DTYPE_BOOL = 400006001;

// Keys of a parameter's settings container.
constexpr Int32 DESC_NAME = 1;   // string: the label
constexpr Int32 DESC_TYPE = 2;   // int32: a DTYPE_ value
constexpr Int32 DESC_CYCLE = 3;  // container: the entries of a drop-down, entry id -> label, in order

// The default settings of a parameter of the type (DESC_TYPE set, nothing else).
Container GetCustomDataTypeDefault(Int32 type);

// The description that a node builds for the host's attribute manager.
class Description {
 public:
  // Loads a description resource by its id or by its name; false when there is none.
  bool LoadDescription(Int32 id);
  bool LoadDescription(const String& name);
  // Adds (or replaces) a parameter; false when the host refuses.
  bool SetParameter(Int32 id, const Container& settings, Int32 group);
  // The single parameter the host asks for, or -1 when it asks for all.
  Int32 GetSingleDescId() const { return singleId_; }
  void SetSingleDescId(Int32 id) { singleId_ = id; }

  const std::vector<DescParameter>& GetParameters() const { return parameters_; }
  const DescParameter* Find(Int32 id) const;
  Int32 GetLoadedId() const { return loadedId_; }

 private:
  std::vector<DescParameter> parameters_;
  Int32 singleId_ = -1;
  Int32 loadedId_ = 0;
};

}  // namespace host
