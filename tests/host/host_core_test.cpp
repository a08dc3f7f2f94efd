// The host's allocator, the recorders of its user-facing services and the test reset.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/container.h"
#include "host/memory.h"
#include "host/testing.h"
#include "host/ui.h"
#include "host/world.h"

namespace {

using host::Int32;
using host::Int64;

// Fixture for the allocator tests; SetUp resets the host so failure injection, out-of-memory
// reports and the largest-request record start from zero in every test.
class HostMemory : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
};

TEST_F(HostMemory, BlocksAreZeroFilledAlsoWhereAFreedBlockComesBack) {
  // The result is true only if every byte of the block is zero; a block of size 0 counts as all
  // zero.
  const auto allZero = [](const unsigned char* block, std::size_t size) {
    bool zero = true;
    for (std::size_t i = 0; i < size; ++i) zero = zero && block[i] == 0;
    return zero;
  };
  // Small blocks on both sides of the size up to which the heap's cache of freed blocks serves
  // them, a larger heap block and a block of a mapping of its own.
  for (std::size_t size : {std::size_t{1}, std::size_t{17}, std::size_t{959}, std::size_t{960}, std::size_t{961},
                           std::size_t{4096}, std::size_t{1} << 20, std::size_t{5} << 20}) {
    SCOPED_TRACE(size);
    // Three rounds per size: the first block may be fresh, but a later one may be the block just
    // freed and filled with 0xA5, so zero-filling must also happen when a freed block is handed
    // out again.
    for (int round = 0; round < 3; ++round) {
      auto* block = static_cast<unsigned char*>(host::MemAlloc(size));
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(allZero(block, size)) << "round " << round;
      std::memset(block, 0xA5, size);  // what the next block of this size must not show
      host::MemFree(block);
    }
  }
  // A request of zero bytes still yields a non-null block that MemFree accepts, and MemFree of
  // null is accepted too.
  void* empty = host::MemAlloc(0);
  EXPECT_NE(empty, nullptr);
  host::MemFree(empty);
  host::MemFree(nullptr);
  // None of the allocations above, including the zero-byte one, counted as out of memory.
  EXPECT_EQ(host::test::OutOfMemoryReports(), 0);
}

// The process's address space in bytes, as the system counts it (0 where it does not say).
std::size_t AddressSpace() {
  // VmSize is given in kilobytes, hence the factor 1024: "VmSize:   204800 kB" gives 209715200;
  // stoull skips the leading blanks and stops at " kB". Without the file or the line the result is
  // 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return static_cast<std::size_t>(std::stoull(line.substr(7))) * 1024;
  }
  return 0;
}

TEST_F(HostMemory, AReleasedLargeBlockServingASmallerOneKeepsNoMoreAddressSpaceThanItNeeds) {
  // Only a policy whose name begins with "managed" is checked; under any other the address space
  // says nothing about the host's own mappings.
  if (std::string(host::test::MemoryPolicy()).rfind("managed", 0) != 0) {
    GTEST_SKIP() << "every block comes from the C library under this policy";
  }
  constexpr std::size_t kMB = std::size_t{1} << 20;
  void* large = host::MemAlloc(400 * kMB);
  ASSERT_NE(large, nullptr);
  const std::size_t withLarge = AddressSpace();
  ASSERT_GT(withLarge, 0u);
  host::MemFree(large);
  // Whether the released mapping is kept and serves this block or a fresh one does, the process
  // holds the smaller block's mapping in place of the larger one.
  void* half = host::MemAlloc(201 * kMB);
  ASSERT_NE(half, nullptr);
  // Freeing 400 MB and taking 201 MB should shrink the address space by about 199 MB; requiring
  // 150 MB leaves room for other growth, but holding both mappings would fail. A peak of 500 MB
  // must drop to at most 350 MB.
  EXPECT_LE(AddressSpace() + 150 * kMB, withLarge);
  host::MemFree(half);
}

TEST_F(HostMemory, InjectedFailuresHitTheChosenAllocations) {
  struct Case {
    Int64 skip, count;
    std::vector<bool> pattern;  // true: the allocation succeeds
  };
  // skip allocations succeed, then count fail, then all succeed again: {2, 2} gives success,
  // success, failure, failure, success; a count of 0 fails none.
  const Case cases[] = {
      {0, 1, {false, true, true}},
      {2, 2, {true, true, false, false, true}},
      {1, 0, {true, true, true}},
      {0, 3, {false, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.skip) + "/" + std::to_string(c.count));
    // Reset between cases so the previous case's injection and report count do not carry over.
    host::test::Reset();
    host::test::FailAllocations(c.skip, c.count);
    Int64 failures = 0;
    for (bool succeeds : c.pattern) {
      void* block = host::MemAlloc(8);
      EXPECT_EQ(block != nullptr, succeeds);
      failures += block == nullptr ? 1 : 0;
      // Failed allocations give null, which MemFree accepts.
      host::MemFree(block);
    }
    // Each failed allocation is reported once, so the report count equals the failures seen.
    EXPECT_EQ(host::test::OutOfMemoryReports(), failures);
  }
}

TEST_F(HostMemory, TheLargestRequestIsRecordedGrantedOrNotUntilTheReset) {
  EXPECT_EQ(host::test::LargestAllocation(), 0);
  // The sizes are not ascending, so the record must be the largest request, not the last one.
  for (std::size_t size : {std::size_t{64}, std::size_t{3} << 20, std::size_t{4096}}) {
    void* block = host::MemAlloc(size);
    ASSERT_NE(block, nullptr);
    host::MemFree(block);
  }
  EXPECT_EQ(host::test::LargestAllocation(), Int64{3} << 20);
  // A request the host refuses counts too: it is what the caller asked for.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(host::MemAlloc(std::size_t{5} << 20), nullptr);
  EXPECT_EQ(host::test::LargestAllocation(), Int64{5} << 20);
  host::test::Reset();
  EXPECT_EQ(host::test::LargestAllocation(), 0);
}

TEST_F(HostMemory, TypedHelpersReportFailuresAndRefuseImpossibleCounts) {
  host::test::FailAllocations(0, 1);
  // A refused NewObj returns null and is reported like a refused MemAlloc.
  EXPECT_EQ(host::NewObj<host::String>("x"), nullptr);
  EXPECT_EQ(host::test::OutOfMemoryReports(), 1);

  // Each of the five refused requests below adds one report, so the count goes from 1 to 6; a
  // negative count is refused before any allocation.
  EXPECT_EQ(host::NewArray<Int32>(-1), nullptr);
  // INT64_MAX / 2 doubles of 8 bytes each exceed the 64-bit size range.
  EXPECT_EQ(host::NewArray<double>(INT64_MAX / 2), nullptr);  // the byte size would overflow
  EXPECT_EQ(host::NewArray<double>(INT64_MAX / 8), nullptr);  // fits in size_t, but no machine has it
  EXPECT_EQ(host::NewObjArray<host::String>(-3), nullptr);
  // The largest size_t value is refused rather than wrapping.
  EXPECT_EQ(host::MemAlloc(static_cast<std::size_t>(-1)), nullptr);
  EXPECT_EQ(host::test::OutOfMemoryReports(), 6);

  auto* numbers = host::NewArray<Int32>(1000);
  ASSERT_NE(numbers, nullptr);
  EXPECT_EQ(numbers[999], 0);
  // DeleteArray takes the pointer by reference and sets it to null, as the next line checks.
  host::DeleteArray(numbers);
  EXPECT_EQ(numbers, nullptr);

  auto* names = host::NewObjArray<host::String>(3);
  ASSERT_NE(names, nullptr);
  EXPECT_TRUE(names[2].IsEmpty());
  // A string long enough to allocate, so DeleteObjArray must destroy each element and not only
  // free the array.
  names[1] = host::String("a name long enough to live on the heap, not in the small buffer");
  host::DeleteObjArray(names);
  EXPECT_EQ(names, nullptr);

  auto* object = host::NewObj<host::String>("obj");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Utf8(), "obj");
  host::DeleteObj(object);
  EXPECT_EQ(object, nullptr);
}

// Fixture for the console, status, message box, input, timer and event recorders; each test starts
// from a reset host.
class HostRecorders : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
};

TEST_F(HostRecorders, ConsoleKeepsLinesAndEchoesThem) {
  std::vector<std::string> echoed;
  // The echo receives each line as it is written, besides the line being kept in the record.
  host::test::SetConsoleEcho([&](const std::string& line) { echoed.push_back(line); });
  host::ConsoleWrite("first");
  // Non-ASCII UTF-8 text passes through host::String and comes back as the same bytes.
  host::ConsoleWrite(host::String("gr\xC3\xBC\xC3\x9F" "e"));
  const std::vector<std::string> expected = {"first", "gr\xC3\xBC\xC3\x9F" "e"};
  EXPECT_EQ(host::test::ConsoleLines(), expected);
  EXPECT_EQ(echoed, expected);
  host::test::ClearConsole();
  EXPECT_TRUE(host::test::ConsoleLines().empty());
}

TEST_F(HostRecorders, StatusBarLogsEveryCall) {
  std::vector<std::string> echoed;
  host::test::SetStatusEcho([&](const std::string& entry) { echoed.push_back(entry); });
  // -1 means no bar is shown; it is the value before any call and after StatusClear.
  EXPECT_EQ(host::test::StatusBar(), -1);
  host::StatusSetText("Reading");
  host::StatusSetBar(33);
  EXPECT_EQ(host::test::StatusText(), "Reading");
  EXPECT_EQ(host::test::StatusBar(), 33);
  host::StatusClear();
  EXPECT_EQ(host::test::StatusText(), "");
  EXPECT_EQ(host::test::StatusBar(), -1);
  host::StatusSetBar(100);
  // StatusNetClear is logged as "netclear" and also hides the bar, as the last check shows.
  host::StatusNetClear();
  // One entry per call in call order: "kind:value" for setters, a bare word for clears.
  const std::vector<std::string> expected = {"text:Reading", "bar:33", "clear", "bar:100", "netclear"};
  EXPECT_EQ(host::test::StatusLog(), expected);
  EXPECT_EQ(echoed, expected);
  EXPECT_EQ(host::test::StatusBar(), -1);
}

TEST_F(HostRecorders, MessageBoxesAnswerFromTheScriptThenByKind) {
  struct Case {
    Int32 flags;
    Int32 answer;
  };
  // With no scripted answer, OK and OK/Cancel boxes answer OK, and Yes/No and Yes/No/Cancel boxes
  // answer No.
  const Case defaults[] = {
      {host::GEMB::OK | host::GEMB::ICONEXCLAMATION, host::GEMB_R::V_OK},
      {host::GEMB::OK | host::GEMB::ICONSTOP, host::GEMB_R::V_OK},
      {host::GEMB::OKCANCEL, host::GEMB_R::V_OK},
      {host::GEMB::YESNO | host::GEMB::ICONQUESTION, host::GEMB_R::V_NO},
      {host::GEMB::YESNOCANCEL, host::GEMB_R::V_NO},
  };
  for (const auto& c : defaults) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(host::MessageDialog("box", c.flags), c.answer);
  }

  // Queued answers are used first in, first out and are not checked against the box kind: a Yes/No
  // box gets Cancel here.
  host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
  host::test::QueueMessageAnswer(host::GEMB_R::V_CANCEL);
  EXPECT_EQ(host::MessageDialog("Stop?", host::GEMB::YESNO), host::GEMB_R::V_YES);
  EXPECT_EQ(host::MessageDialog("Again?", host::GEMB::YESNO), host::GEMB_R::V_CANCEL);
  // Once the queue is empty the default by kind returns.
  EXPECT_EQ(host::MessageDialog("Third", host::GEMB::YESNO), host::GEMB_R::V_NO);

  const auto& boxes = host::test::MessageBoxes();
  // Five default boxes plus three scripted ones make eight records; index 5 is the first box after
  // the defaults.
  ASSERT_EQ(boxes.size(), std::size(defaults) + 3);
  EXPECT_EQ(boxes[5].text, "Stop?");
  EXPECT_EQ(boxes[5].flags, host::GEMB::YESNO);
  EXPECT_EQ(boxes[6].answer, host::GEMB_R::V_CANCEL);
}

TEST_F(HostRecorders, KeysArriveOnePerPollFromTheKeyboardOnly) {
  host::Container event;
  EXPECT_FALSE(host::GetInputEvent(host::INPUT_DEVICE_KEYBOARD, event));
  host::test::PressKey(host::KEY_ESC);
  host::test::PressKey('A');
  // Polling another device leaves the queued keys in place.
  EXPECT_FALSE(host::GetInputEvent(0x6D6F7573, event));  // another device takes no key
  ASSERT_TRUE(host::GetInputEvent(host::INPUT_DEVICE_KEYBOARD, event));
  EXPECT_EQ(event.GetInt32(host::INPUT_CHANNEL), host::KEY_ESC);
  ASSERT_TRUE(host::GetInputEvent(host::INPUT_DEVICE_KEYBOARD, event));
  EXPECT_EQ(event.GetInt32(host::INPUT_CHANNEL), 'A');
  // Each poll takes one key, so after two polls the queue is empty again.
  EXPECT_FALSE(host::GetInputEvent(host::INPUT_DEVICE_KEYBOARD, event));
}

TEST_F(HostRecorders, TimerPointerEventsAndHostKind) {
  EXPECT_EQ(host::GetTimer(), 0);
  // SetTimer sets and AdvanceTimer adds: 1000 + 250 gives 1250.
  host::test::SetTimer(1000);
  host::test::AdvanceTimer(250);
  EXPECT_EQ(host::GetTimer(), 1250);

  // With the real timer only order and sign can be checked: it never runs backwards and starts at
  // or above 0.
  host::test::UseRealTimer(true);
  const Int32 a = host::GetTimer();
  const Int32 b = host::GetTimer();
  EXPECT_GE(b, a);
  EXPECT_GE(a, 0);

  host::SetMousePointer(host::MOUSE_BUSY);
  host::SetMousePointer(host::MOUSE_NORMAL);
  EXPECT_EQ(host::test::MousePointerLog(), (std::vector<Int32>{host::MOUSE_BUSY, host::MOUSE_NORMAL}));

  host::EventAdd();
  host::EventAdd(host::EVENT::FORCEREDRAW);
  // EventAdd without an argument records 0; FORCEREDRAW records 1.
  EXPECT_EQ(host::test::Events(), (std::vector<Int32>{0, 1}));

  // Before SetVersionType the host reports its default version type.
  EXPECT_EQ(host::GetVersionType(), host::VERSIONTYPE::CINEMA4D);
  host::test::SetVersionType(host::VERSIONTYPE::COMMANDLINE);
  EXPECT_EQ(host::GetVersionType(), host::VERSIONTYPE::COMMANDLINE);
}

// Every recorder and setting is changed first, then Reset must bring each back to its starting
// state.
TEST_F(HostRecorders, ResetGivesAFreshHost) {
  host::ConsoleWrite("line");
  host::StatusSetText("busy");
  host::SetMousePointer(host::MOUSE_BUSY);
  host::test::SetTimer(99);
  host::test::UseRealTimer(true);
  host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
  host::MessageDialog("box", host::GEMB::OK);
  host::test::PressKey(host::KEY_ESC);
  host::EventAdd();
  host::test::SetVersionType(host::VERSIONTYPE::LITE);
  host::test::FailAllocations(0, 5);
  // Plugin data stored under an id, which Reset must drop (checked at the end).
  host::SetWorldPluginData(1027288, host::Container(1));
  int echoes = 0;
  // An echo installed before Reset must be removed by it, so the later write leaves the counter at
  // 0.
  host::test::SetConsoleEcho([&](const std::string&) { ++echoes; });

  host::test::Reset();

  EXPECT_TRUE(host::test::ConsoleLines().empty());
  EXPECT_TRUE(host::test::StatusLog().empty());
  EXPECT_EQ(host::test::StatusText(), "");
  EXPECT_TRUE(host::test::MousePointerLog().empty());
  EXPECT_EQ(host::GetTimer(), 0);
  EXPECT_TRUE(host::test::MessageBoxes().empty());
  EXPECT_EQ(host::MessageDialog("q", host::GEMB::YESNO), host::GEMB_R::V_NO);  // the scripted yes is gone
  host::Container event;
  EXPECT_FALSE(host::GetInputEvent(host::INPUT_DEVICE_KEYBOARD, event));
  EXPECT_TRUE(host::test::Events().empty());
  EXPECT_EQ(host::GetVersionType(), host::VERSIONTYPE::CINEMA4D);
  // The injected failure of five allocations was cleared, so this one succeeds with no report.
  void* block = host::MemAlloc(4);
  EXPECT_NE(block, nullptr);
  host::MemFree(block);
  EXPECT_EQ(host::test::OutOfMemoryReports(), 0);
  EXPECT_EQ(host::GetWorldPluginData(1027288), nullptr);
  host::ConsoleWrite("after");
  EXPECT_EQ(echoes, 0);
}

}  // namespace
