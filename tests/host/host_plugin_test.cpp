// Plug-in registrations, the base-class defaults and the entry function table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "temp_resources.h"

namespace {

using host::PLUGINTYPE;

// Command data that counts its live instances, so the tests can see when the host deletes the
// objects it was given.
struct Counted : host::CommandData {
  static inline int alive = 0;
  // Documents passed to Run, in call order; shared by every instance and cleared in SetUp.
  static inline std::vector<host::Document*> runs;
  // Value Run returns, which CallCommand passes back to its caller.
  bool answer;
  explicit Counted(bool a = true) : answer(a) { ++alive; }
  ~Counted() override { --alive; }
  bool Run(host::Document* doc) override {
    runs.push_back(doc);
    return answer;
  }
};

// Message data that records each core message it receives as "name:id:value", where value is the
// Int32 stored under key 1.
struct Listener : host::MessageData {
  static inline std::vector<std::string> heard;
  std::string name;
  explicit Listener(std::string n) : name(std::move(n)) {}
  bool CoreMessage(host::Int32 id, const host::Container& message) override {
    heard.push_back(name + ":" + std::to_string(id) + ":" + std::to_string(message.GetInt32(1)));
    return true;
  }
};

struct PlainTag : host::TagData {};
// Allocator callback for tag and node registrations; PlainTag overrides nothing, so it shows the
// TagData base-class defaults.
host::NodeData* AllocPlainTag() { return new PlainTag(); }

struct Loader : host::SceneLoaderData {
  // Accepts every file, and LoadFile reports success without reading anything; this loader is only
  // registered, never called.
  bool AcceptsFile(host::Node*, const host::FileName&, const unsigned char*, host::Int32) override { return true; }
  host::FILEERROR LoadFile(host::Node*, const host::FileName&, host::Document*, host::Int32, host::String*) override {
    return host::FILEERROR::NONE;
  }
};
host::NodeData* AllocLoader() { return new Loader(); }

class HostPlugins : public ::testing::Test {
 protected:
  // Reset clears the host's registrations and refusals, and the static records are cleared because
  // every test shares them.
  void SetUp() override {
    host::test::Reset();
    Counted::alive = 0;
    Counted::runs.clear();
    Listener::heard.clear();
  }
  // Resetting again keeps data objects owned by the host from reaching the next test.
  void TearDown() override { host::test::Reset(); }
};

TEST_F(HostPlugins, EachKindKeepsWhatItWasRegisteredWith) {
  host::Bitmap icon;
  ASSERT_TRUE(icon.Init(16, 16));
  icon.SetPixel(3, 4, host::Bitmap::Rgba(1, 2, 3));

  // The icon gets a known pixel before registration, so the test can check which copy the host
  // keeps.
  ASSERT_TRUE(host::RegisterCommandPlugin(101, "Cmd", 0x20000000, &icon, "help text", new Counted()));
  ASSERT_TRUE(host::RegisterTagPlugin(102, "Tag", 1, AllocPlainTag, "tdesc", &icon, 0));
  ASSERT_TRUE(host::RegisterSceneLoaderPlugin(103, "Loader", 0, AllocLoader, ""));
  ASSERT_TRUE(host::RegisterMessagePlugin(104, "", 1, new Listener("m")));
  ASSERT_TRUE(host::RegisterNodePlugin(105, "Node", 0x40000000, AllocPlainTag, nullptr, 0));
  icon.SetPixel(3, 4, 0);  // the host kept its own copy

  struct Expect {
    host::Int32 id;
    PLUGINTYPE type;
    const char* name;
    host::Int32 info;
    bool hasIcon;
  };
  const Expect expected[] = {
      {101, PLUGINTYPE::COMMAND, "Cmd", 0x20000000, true},  {102, PLUGINTYPE::TAG, "Tag", 1, true},
      {103, PLUGINTYPE::SCENELOADER, "Loader", 0, false},   {104, PLUGINTYPE::COREMESSAGE, "", 1, false},
      {105, PLUGINTYPE::NODE, "Node", 0x40000000, false},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.id);
    const host::PluginRecord* record = host::FindPlugin(e.id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, e.type);
    EXPECT_EQ(record->name, host::String(e.name));
    EXPECT_EQ(record->info, e.info);
    // ASSERT rather than EXPECT, so that the dereference below never runs on a null icon.
    ASSERT_EQ(record->icon != nullptr, e.hasIcon);
    if (e.hasIcon) {
      // Still (1,2,3) even though the caller's bitmap was cleared after registering.
      EXPECT_EQ(record->icon->GetPixel(3, 4), host::Bitmap::Rgba(1, 2, 3));
    }
  }
  EXPECT_EQ(host::FindPlugin(101)->help, host::String("help text"));
  EXPECT_EQ(host::FindPlugin(102)->description, host::String("tdesc"));
  // Every registration of every kind shows up here, and an unused id such as 999 finds nothing.
  EXPECT_EQ(host::GetRegisteredIds(), (std::vector<host::Int32>{101, 102, 103, 104, 105}));
  EXPECT_EQ(host::FindPlugin(999), nullptr);
}

TEST_F(HostPlugins, RefusalsAndTheirDataObjects) {
  host::test::RefuseRegistration(201);
  host::test::RefuseRegistration(203);
  host::Bitmap empty;  // a picture that did not load: registered without an icon

  EXPECT_FALSE(host::RegisterCommandPlugin(201, "refused", 0, nullptr, "", new Counted()));
  // The refused Counted was already deleted, so the live count is back to zero.
  EXPECT_EQ(Counted::alive, 0);  // the host owns it also when it refuses

  ASSERT_TRUE(host::RegisterCommandPlugin(202, "first", 0, &empty, "", new Counted()));
  // An uninitialised bitmap is stored as no icon instead of an empty one.
  EXPECT_EQ(host::FindPlugin(202)->icon, nullptr);
  // A repeated id is refused, and only the refused object is deleted: the first registration's
  // object stays alive, so the count stays at 1.
  EXPECT_FALSE(host::RegisterCommandPlugin(202, "second", 0, nullptr, "", new Counted()));
  EXPECT_EQ(Counted::alive, 1);
  // The refused call does not overwrite the stored record.
  EXPECT_EQ(host::FindPlugin(202)->name, host::String("first"));

  EXPECT_FALSE(host::RegisterMessagePlugin(203, "", 0, new Listener("x")));
  // Ids are unique across kinds: a tag cannot take an id already held by a command.
  EXPECT_FALSE(host::RegisterTagPlugin(202, "same id, other kind", 0, AllocPlainTag, "", nullptr, 0));
  // A null data object or a null allocator makes every kind of registration fail.
  EXPECT_FALSE(host::RegisterCommandPlugin(204, "no data", 0, nullptr, "", nullptr));
  EXPECT_FALSE(host::RegisterTagPlugin(205, "no callback", 0, nullptr, "", nullptr, 0));
  EXPECT_FALSE(host::RegisterSceneLoaderPlugin(206, "no callback", 0, nullptr, ""));
  EXPECT_FALSE(host::RegisterNodePlugin(207, "no callback", 0, nullptr, nullptr, 0));
  // Only 202 survived the refusals above.
  EXPECT_EQ(host::GetRegisteredIds(), std::vector<host::Int32>{202});

  // Unregistering deletes the data object; a second call finds nothing, and the id can then be
  // used again.
  EXPECT_TRUE(host::Unregister(202));
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_FALSE(host::Unregister(202));
  EXPECT_TRUE(host::RegisterCommandPlugin(202, "again", 0, nullptr, "", new Counted()));

  // Removes the "again" registration and deletes its data object.
  host::UnregisterAll();
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_TRUE(host::GetRegisteredIds().empty());
  host::test::Reset();  // refusals end with the reset
  // 201 was refused earlier, and the Reset above lifted that refusal.
  EXPECT_TRUE(host::RegisterCommandPlugin(201, "now", 0, nullptr, "", new Counted()));
}

TEST_F(HostPlugins, CommandsRunAndCoreMessagesReachEveryListener) {
  ASSERT_TRUE(host::RegisterCommandPlugin(301, "ok", 0, nullptr, "", new Counted(true)));
  ASSERT_TRUE(host::RegisterCommandPlugin(302, "fails", 0, nullptr, "", new Counted(false)));
  ASSERT_TRUE(host::RegisterMessagePlugin(303, "", 0, new Listener("one")));
  ASSERT_TRUE(host::RegisterTagPlugin(304, "tag", 0, AllocPlainTag, "", nullptr, 0));
  ASSERT_TRUE(host::RegisterMessagePlugin(305, "", 0, new Listener("two")));

  host::Document* doc = host::Document::Alloc();
  EXPECT_TRUE(host::CallCommand(301, doc));
  EXPECT_FALSE(host::CallCommand(302, doc));
  EXPECT_FALSE(host::CallCommand(303, doc));  // not a command
  EXPECT_FALSE(host::CallCommand(399, doc));
  // Only 301 and 302 reached Run; the message plugin and the unknown id ran nothing.
  EXPECT_EQ(Counted::runs, (std::vector<host::Document*>{doc, doc}));
  // A command that says nothing of its state is enabled; no command, or not a command, is not.
  EXPECT_EQ(host::GetCommandState(301, doc), host::CMD_ENABLED);
  EXPECT_EQ(host::GetCommandState(303, doc), 0);
  EXPECT_EQ(host::GetCommandState(399, doc), 0);
  host::Document::Free(doc);

  host::Container message;
  message.SetInt32(1, 42);
  // Only the two message plugins receive it, not the tag registered between them; the test expects
  // "one" before "two".
  host::SendCoreMessage(1027291, message);
  EXPECT_EQ(Listener::heard, (std::vector<std::string>{"one:1027291:42", "two:1027291:42"}));
}

TEST_F(HostPlugins, TagDefaultsLoadTheRegisteredDescription) {
  // Test resources that include a description named "tprobe", with id 4711 and a bool parameter
  // 1000.
  kelvo_test::TempResources res({{1, "x"}}, {{"tprobe", R"({"id": 4711, "parameters": [{"id": 1000, "type": "bool"}]})"}});
  ASSERT_TRUE(res.Loaded());
  ASSERT_TRUE(host::RegisterTagPlugin(401, "probe", 0, AllocPlainTag, "tprobe", nullptr, 0));
  ASSERT_TRUE(host::RegisterTagPlugin(402, "no description", 0, AllocPlainTag, "", nullptr, 0));

  host::Tag* tag = host::Tag::Alloc(401);
  ASSERT_NE(tag, nullptr);
  auto* data = static_cast<host::TagData*>(tag->GetNodeData());
  host::Description description;
  host::DESCFLAGS_DESC flags = host::DESCFLAGS_DESC::NONE;
  // Flags without LOADED: the default loads the description named at registration and sets LOADED.
  EXPECT_TRUE(data->BuildDescription(tag, &description, flags));
  EXPECT_TRUE(host::HasFlag(flags, host::DESCFLAGS_DESC::LOADED));
  EXPECT_EQ(description.GetLoadedId(), 4711);
  EXPECT_NE(description.Find(1000), nullptr);

  // A description that is complete already stays as the tag made it.
  host::Description own;
  ASSERT_TRUE(own.SetParameter(2, host::GetCustomDataTypeDefault(host::DTYPE_STATICTEXT), 0));
  host::DESCFLAGS_DESC loaded = host::DESCFLAGS_DESC::LOADED;
  // With LOADED already set, the default leaves the description alone: one parameter, and no
  // loaded id.
  EXPECT_TRUE(data->BuildDescription(tag, &own, loaded));
  EXPECT_EQ(own.GetParameters().size(), 1u);
  EXPECT_EQ(own.GetLoadedId(), 0);

  // Default ParamEnabled enables every parameter, and default Evaluate returns 0.
  EXPECT_TRUE(data->ParamEnabled(tag, 1000));
  EXPECT_EQ(data->Evaluate(tag, nullptr, nullptr), 0);
  host::Tag::Free(tag);

  host::Tag* bare = host::Tag::Alloc(402);
  ASSERT_NE(bare, nullptr);
  host::DESCFLAGS_DESC none = host::DESCFLAGS_DESC::NONE;
  host::Description empty;
  // With no description name, the default still returns true but loads nothing, so LOADED stays
  // unset.
  EXPECT_TRUE(static_cast<host::TagData*>(bare->GetNodeData())->BuildDescription(bare, &empty, none));
  EXPECT_FALSE(host::HasFlag(none, host::DESCFLAGS_DESC::LOADED));
  host::Tag::Free(bare);
}

TEST_F(HostPlugins, TheEntryTableCarriesTheHostVersion) {
  ASSERT_NE(host::GetHostFunctions(), nullptr);
  EXPECT_EQ(host::GetHostFunctionsVersion(host::GetHostFunctions()), host::HOST_API_NUMBER);
  // A null table reads as version 0.
  EXPECT_EQ(host::GetHostFunctionsVersion(nullptr), 0);
}

}  // namespace
