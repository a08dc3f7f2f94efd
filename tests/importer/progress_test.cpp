/*
 * Checks the importer's progress helpers against the host's test doubles. UserCancelled reads one
 * pressed key per poll. Only the escape key makes it print a cancel banner and show one message
 * box, and only a yes answer cancels and posts an update event. ShowProgress logs a whole
 * percentage to the status bar, or nothing when the total is not above zero. Each test starts and
 * ends with a reset host, and a temporary resource holds the question text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Progress.h"
#include "kelvo_symbols.h"
#include "temp_resources.h"

namespace {

// The banner the console must show, line for line, whenever the question is asked.
const std::vector<std::string> kCancelLines = {"=====================================", "CANCELED",
                                               "====================================="};

class ProgressPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    resources_ = std::make_unique<kelvo_test::TempResources>(
        std::map<host::Int32, std::string>{{IDS_ASKCANCEL, "Stop the import?"}});
    // A fatal failure in SetUp skips the test body, so no test runs without the question text.
    ASSERT_TRUE(resources_->Loaded());
  }
  void TearDown() override { host::test::Reset(); }

  std::unique_ptr<kelvo_test::TempResources> resources_;
};

struct CancelCase {
  const char* name;
  std::vector<host::Int32> keys;  // pressed before the poll
  // Queued in order; each message box takes the next answer.
  std::vector<host::Int32> answers;
  bool cancelled;
  bool asked;
};
// Gives the case's own name in gtest output instead of its bytes.
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class UserCancelTest : public ProgressPollTest, public ::testing::WithParamInterface<CancelCase> {};

// Every case queues at most one key and one answer, so this checks a single poll.
TEST_P(UserCancelTest, AsksOnlyForTheCancelKey) {
  const CancelCase& c = GetParam();
  for (host::Int32 key : c.keys) host::test::PressKey(key);
  for (host::Int32 answer : c.answers) host::test::QueueMessageAnswer(answer);

  EXPECT_EQ(UserCancelled(), c.cancelled);
  if (c.asked) {
    EXPECT_EQ(host::test::ConsoleLines(), kCancelLines);
    ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::test::MessageBoxes()[0].text, "Stop the import?");
    EXPECT_EQ(host::test::MessageBoxes()[0].flags, 36);
  } else {
    EXPECT_TRUE(host::test::ConsoleLines().empty());
    EXPECT_TRUE(host::test::MessageBoxes().empty());
  }
  // Only a confirmed cancel posts the update event.
  EXPECT_EQ(host::test::Events(), c.cancelled ? std::vector<host::Int32>{0} : std::vector<host::Int32>{});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UserCancelTest,
    ::testing::Values(CancelCase{"no_key", {}, {}, false, false},
                      CancelCase{"other_key", {'a'}, {}, false, false},
                      CancelCase{"cancel_then_no", {host::KEY_ESC}, {host::GEMB_R::V_NO}, false, true},
                      CancelCase{"cancel_then_yes", {host::KEY_ESC}, {host::GEMB_R::V_YES}, true, true},
                      // Any answer other than yes lets the import go on.
                      CancelCase{"cancel_then_ok", {host::KEY_ESC}, {host::GEMB_R::V_OK}, false, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Each poll takes one key. 'x' gives false and asks nothing, ESC then takes the queued yes, and
// the third poll finds no key left.
TEST_F(ProgressPollTest, EachPollTakesOneKey) {
  host::test::PressKey('x');
  host::test::PressKey(host::KEY_ESC);
  host::test::QueueMessageAnswer(host::GEMB_R::V_YES);
  EXPECT_FALSE(UserCancelled());
  EXPECT_TRUE(UserCancelled());
  EXPECT_FALSE(UserCancelled());
}

struct ProgressCase {
  const char* name;
  host::Int32 done;
  host::Int32 total;
  std::vector<std::string> log;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ShowProgressTest : public ProgressPollTest, public ::testing::WithParamInterface<ProgressCase> {};

// The percentage is cut down, never rounded: 2 of 3 gives 66. INT_MAX - 1 of INT_MAX gives 99,
// which holds only if done times 100 is not formed in Int32. Counts past the total are not capped.
TEST_P(ShowProgressTest, ShowsTheWholePercentage) {
  ShowProgress(GetParam().done, GetParam().total);
  EXPECT_EQ(host::test::StatusLog(), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ShowProgressTest,
    ::testing::Values(ProgressCase{"one_third", 1, 3, {"bar:33"}},
                      ProgressCase{"two_thirds", 2, 3, {"bar:66"}},
                      ProgressCase{"all_done", 7, 7, {"bar:100"}},
                      ProgressCase{"nothing_done", 0, 5, {"bar:0"}},
                      ProgressCase{"large_counts", INT_MAX - 1, INT_MAX, {"bar:99"}},
                      ProgressCase{"total_zero", 3, 0, {}},
                      ProgressCase{"total_negative", 3, -4, {}},
                      ProgressCase{"far_past_the_total", INT_MAX, 1, {"bar:" + std::to_string(INT_MAX)}}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
