// Plug-in base classes and registration.
#pragma once
#include <memory>
#include <vector>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/resource.h"
#include "host/string.h"

namespace host {

class Document;
class Node;
class Object;
class Tag;

// Data object of a plug-in node; made by the host through the registration's allocation callback.
// The host frees the data objects it owns (these and the command and message objects) with
// delete: a plug-in that makes them from the host's allocator gives its classes the matching
// class operator delete.
class NodeData {
 public:
  virtual ~NodeData() = default;
  virtual bool InitParams(Node* node);  // default: true
};
using NodeAllocFn = NodeData* (*)();

class TagData : public NodeData {
 public:
  // Host default: loads the description registered for the tag type and answers true.
  virtual bool BuildDescription(Tag* tag, Description* description, DESCFLAGS_DESC& flags);
  // Host default: every parameter enabled.
  virtual bool ParamEnabled(Tag* tag, Int32 paramId);
  // Host default: nothing to do, 0.
  virtual Int32 Evaluate(Tag* tag, Document* doc, Object* object);

 protected:
  // The default description building, for overrides that answer what the host would.
  bool DefaultBuildDescription(Tag* tag, Description* description, DESCFLAGS_DESC& flags);
};

// A command's state in the menus: CMD_ENABLED lets the user pick it; 0 greys it out.
constexpr Int32 CMD_ENABLED = 0x40000000;

class CommandData {
 public:
  virtual ~CommandData() = default;
  virtual bool Run(Document* doc) = 0;
  // Asked whenever the host draws the command's menu entry.
  virtual Int32 GetState(Document* /*doc*/) { return CMD_ENABLED; }
};

// File > Open of a foreign scene file.
class SceneLoaderData : public NodeData {
 public:
  // probe holds the first size bytes of the file (zero-filled when the file is shorter).
  virtual bool AcceptsFile(Node* node, const FileName& name, const unsigned char* probe, Int32 size) = 0;
  // Loads into doc; flags as the host passes them; errorText may receive a message. Returns a FILEERROR value.
  virtual FILEERROR LoadFile(Node* node, const FileName& name, Document* doc, Int32 flags, String* errorText) = 0;
};

class MessageData {
 public:
  virtual ~MessageData() = default;
  // Milliseconds between the host's periodic calls; 0 asks for none.
  virtual Int32 TimerInterval() { return 0; }
  virtual bool CoreMessage(Int32 id, const Container& message) = 0;
};

// Registrations. The host owns the data objects handed to it (also when it refuses them). A
// registration is refused when the id is taken already, when a test refuses the id, or when the
// data object or allocation callback is missing. The icon is copied; an empty bitmap means none.
bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, Bitmap* icon, const String& help,
                           CommandData* data);
bool RegisterTagPlugin(Int32 id, const String& name, Int32 info, NodeAllocFn alloc, const String& description,
                       Bitmap* icon, Int32 diskLevel);
bool RegisterSceneLoaderPlugin(Int32 id, const String& name, Int32 info, NodeAllocFn alloc,
                               const String& description);
bool RegisterMessagePlugin(Int32 id, const String& name, Int32 info, MessageData* data);
bool RegisterNodePlugin(Int32 id, const String& name, Int32 info, NodeAllocFn alloc, Bitmap* icon, Int32 diskLevel);

// What the host keeps of a registration.
struct PluginRecord {
  Int32 id = 0;
  PLUGINTYPE type = PLUGINTYPE::COMMAND;
  String name;
  String help;
  Int32 info = 0;
  String description;
  Int32 diskLevel = 0;
  std::unique_ptr<Bitmap> icon;  // the host's copy, nullptr when none
  NodeAllocFn alloc = nullptr;
  std::unique_ptr<CommandData> command;
  std::unique_ptr<MessageData> message;
};
const PluginRecord* FindPlugin(Int32 id);
// The ids of every registration, in the order they were made.
std::vector<Int32> GetRegisteredIds();
// Drops one registration (the host program does this for a plug-in whose start failed).
bool Unregister(Int32 id);
// Runs a registered command on the document; false when there is none or it fails.
bool CallCommand(Int32 id, Document* doc);
// The menu state of a registered command (CMD_ENABLED or 0); 0 when there is none.
Int32 GetCommandState(Int32 id, Document* doc);
// Sends a core event to every message plug-in.
void SendCoreMessage(Int32 id, const Container& message);
// Drops every registration (before the host unloads the modules that own the classes).
void UnregisterAll();

}  // namespace host
