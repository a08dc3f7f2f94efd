// Plug-in registrations and the host defaults of the plug-in base classes.
#include "host/plugin.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/document.h"
#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

// Each id maps to its owned record; order keeps registration sequence for GetRegisteredIds and
// SendCoreMessage; refused holds ids that test::RefuseRegistration blocks.
struct Registry {
  std::map<Int32, std::unique_ptr<PluginRecord>> records;
  std::vector<Int32> order;
  std::set<Int32> refused;
};
Registry g_registry;

// An id is accepted only if it is neither refused nor already registered, so a duplicate
// registration fails and the first one stays.
bool MayRegister(Int32 id) {
  return g_registry.refused.count(id) == 0 && g_registry.records.count(id) == 0;
}

std::unique_ptr<PluginRecord> NewRecord(Int32 id, PLUGINTYPE type, const String& name, Int32 info, Bitmap* icon) {
  auto record = std::make_unique<PluginRecord>();
  record->id = id;
  record->type = type;
  record->name = name;
  record->info = info;
  // The icon is copied only when it is non-null with positive width and height; otherwise
  // record->icon stays empty.
  if (icon != nullptr && icon->GetWidth() > 0 && icon->GetHeight() > 0) record->icon = std::make_unique<Bitmap>(*icon);
  return record;
}

// Overwrites any record with the same id and appends to order; every caller checks MayRegister
// first, so order holds no duplicates.
bool Keep(std::unique_ptr<PluginRecord> record) {
  const Int32 id = record->id;
  g_registry.records[id] = std::move(record);
  g_registry.order.push_back(id);
  return true;
}

}  // namespace

// ---- Host defaults of the base classes ----

bool NodeData::InitParams(Node*) { return true; }

bool TagData::BuildDescription(Tag* tag, Description* description, DESCFLAGS_DESC& flags) {
  return DefaultBuildDescription(tag, description, flags);
}

// Returns true in every case, even when no record exists or loading fails; LOADED is set only
// after a successful load, so later calls return early.
bool TagData::DefaultBuildDescription(Tag* tag, Description* description, DESCFLAGS_DESC& flags) {
  // A description that the tag completed itself is left as it is.
  if (HasFlag(flags, DESCFLAGS_DESC::LOADED) || tag == nullptr || description == nullptr) return true;
  const PluginRecord* record = FindPlugin(tag->GetType());
  if (record != nullptr && !record->description.IsEmpty() && description->LoadDescription(record->description)) {
    flags = flags | DESCFLAGS_DESC::LOADED;
  }
  return true;
}

bool TagData::ParamEnabled(Tag*, Int32) { return true; }

Int32 TagData::Evaluate(Tag*, Document*, Object*) { return 0; }

// ---- Registrations ----

bool RegisterCommandPlugin(Int32 id, const String& name, Int32 info, Bitmap* icon, const String& help,
                           CommandData* data) {
  // Ownership is taken before the checks, so data is destroyed when the pointer is non-null but
  // the id is refused or taken.
  std::unique_ptr<CommandData> owned(data);
  if (!owned || !MayRegister(id)) return false;
  auto record = NewRecord(id, PLUGINTYPE::COMMAND, name, info, icon);
  record->help = help;
  record->command = std::move(owned);
  return Keep(std::move(record));
}

bool RegisterTagPlugin(Int32 id, const String& name, Int32 info, NodeAllocFn alloc, const String& description,
                       Bitmap* icon, Int32 diskLevel) {
  // A null alloc fails the registration just like a refused or duplicate id.
  if (alloc == nullptr || !MayRegister(id)) return false;
  auto record = NewRecord(id, PLUGINTYPE::TAG, name, info, icon);
  record->alloc = alloc;
  record->description = description;
  record->diskLevel = diskLevel;
  return Keep(std::move(record));
}

bool RegisterSceneLoaderPlugin(Int32 id, const String& name, Int32 info, NodeAllocFn alloc,
                               const String& description) {
  if (alloc == nullptr || !MayRegister(id)) return false;
  // Scene loaders are stored without an icon and keep the record's default diskLevel.
  auto record = NewRecord(id, PLUGINTYPE::SCENELOADER, name, info, nullptr);
  record->alloc = alloc;
  record->description = description;
  return Keep(std::move(record));
}

bool RegisterMessagePlugin(Int32 id, const String& name, Int32 info, MessageData* data) {
  std::unique_ptr<MessageData> owned(data);
  if (!owned || !MayRegister(id)) return false;
  auto record = NewRecord(id, PLUGINTYPE::COREMESSAGE, name, info, nullptr);
  record->message = std::move(owned);
  return Keep(std::move(record));
}

bool RegisterNodePlugin(Int32 id, const String& name, Int32 info, NodeAllocFn alloc, Bitmap* icon, Int32 diskLevel) {
  if (alloc == nullptr || !MayRegister(id)) return false;
  auto record = NewRecord(id, PLUGINTYPE::NODE, name, info, icon);
  record->alloc = alloc;
  record->diskLevel = diskLevel;
  return Keep(std::move(record));
}

const PluginRecord* FindPlugin(Int32 id) {
  const auto it = g_registry.records.find(id);
  return it == g_registry.records.end() ? nullptr : it->second.get();
}

// Returns a copy, in registration order, without refused or unregistered ids.
std::vector<Int32> GetRegisteredIds() { return g_registry.order; }

bool Unregister(Int32 id) {
  // Returns false for an unknown id; erasing the record destroys its owned command or message
  // data, and refused is left as it is.
  if (g_registry.records.erase(id) == 0) return false;
  auto& order = g_registry.order;
  order.erase(std::remove(order.begin(), order.end(), id), order.end());
  return true;
}

bool CallCommand(Int32 id, Document* doc) {
  const PluginRecord* record = FindPlugin(id);
  // Fails for an unknown id, a non-command plug-in or a record without command data.
  if (record == nullptr || record->type != PLUGINTYPE::COMMAND || !record->command) return false;
  return record->command->Run(doc);
}

Int32 GetCommandState(Int32 id, Document* doc) {
  const PluginRecord* record = FindPlugin(id);
  // Reports 0 in the same cases where CallCommand would fail.
  if (record == nullptr || record->type != PLUGINTYPE::COMMAND || !record->command) return 0;
  return record->command->GetState(doc);
}

void SendCoreMessage(Int32 id, const Container& message) {
  // A handler may register or drop plug-ins; walk a copy of the order and look each one up again.
  const std::vector<Int32> order = g_registry.order;
  // Ids registered during the loop are not visited; ids removed by a handler fail the lookup and
  // are skipped.
  for (Int32 pluginId : order) {
    const PluginRecord* record = FindPlugin(pluginId);
    if (record != nullptr && record->type == PLUGINTYPE::COREMESSAGE && record->message) {
      record->message->CoreMessage(id, message);
    }
  }
}

// Refused ids survive this, so they are still rejected afterwards.
void UnregisterAll() {
  g_registry.records.clear();
  g_registry.order.clear();
}

namespace internal {
// Replaces the whole registry, so the refused set is cleared too.
void ResetPlugins() { g_registry = Registry(); }
}  // namespace internal

namespace test {
// Affects later registrations only; a record already stored under this id stays registered.
void RefuseRegistration(Int32 id) { g_registry.refused.insert(id); }
}  // namespace test

}  // namespace host
