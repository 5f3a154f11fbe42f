/*
 * Exercises the lockout rules on a bare value, with no client or frames: `Tick` moves the wait and
 * decides on the attempts and the gate, while `LockIfSpent` starts a wait once the attempts are
 * used up.
 */
#include "shell/code_lockout.hpp"

#include <gtest/gtest.h>

namespace rorizar {
namespace {

struct TickCase {
  const char* name;
  CodeLockout before;
  float deltaTime;
  CodeLockout after;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name for a
// failing case.
void PrintTo(const TickCase& c, std::ostream* os) {
  *os << c.name;
}

class CodeLockoutTick : public ::testing::TestWithParam<TickCase> {};

// The step is subtracted first and the new wait is then judged. From 1.25, a step of 0.5 leaves
// 0.75, between one half and one, so five attempts become 0; results of exactly 1.0 or 0.5 leave
// them at 5. A wait of 0 or less opens the gate.
TEST_P(CodeLockoutTick, MovesTheWaitTheAttemptsAndTheGate) {
  CodeLockout lockout = GetParam().before;
  lockout.Tick(GetParam().deltaTime);
  EXPECT_EQ(lockout.timeBeforeNextCodeSend, GetParam().after.timeBeforeNextCodeSend);
  EXPECT_EQ(lockout.codeSendAllwed, GetParam().after.codeSendAllwed);
  EXPECT_EQ(lockout.codeAttempts, GetParam().after.codeAttempts);
}

// Times chosen to be exact in binary, so the expected values are exact too.
INSTANTIATE_TEST_SUITE_P(
    Table, CodeLockoutTick,
    ::testing::Values(
        TickCase{"WaitingStaysClosed", {10, false, 5}, 0.5f, {9.5f, false, 5}},
        TickCase{"InTheLastSecondTheAttemptsClear", {1.25f, false, 5}, 0.5f, {0.75f, false, 0}},
        TickCase{"AtOneSecondNotYet", {1.5f, false, 5}, 0.5f, {1.0f, false, 5}},
        TickCase{"AtHalfASecondNoLonger", {1.0f, false, 5}, 0.5f, {0.5f, false, 5}},
        TickCase{"FewerAttemptsAreLeftAlone", {1.25f, false, 4}, 0.5f, {0.75f, false, 4}},
        TickCase{"SpentWaitOpensSending", {0.25f, false, 0}, 0.5f, {-0.25f, true, 0}},
        TickCase{"ReachingZeroOpensSending", {0.5f, false, 0}, 0.5f, {0.0f, true, 0}},
        TickCase{"NoFloorBelowZero", {-3, true, 2}, 0.5f, {-3.5f, true, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodeLockout, OnlyTheFifthWrongCodeCloses) {
  CodeLockout lockout;
  for (std::int32_t attempts = 0; attempts < CodeLockout::kAttempts; ++attempts) {
    // Set afresh each round, as `LockIfSpent` does not count attempts itself.
    lockout.codeAttempts = attempts;
    lockout.LockIfSpent(60);
    EXPECT_TRUE(lockout.codeSendAllwed) << attempts;
    EXPECT_EQ(lockout.timeBeforeNextCodeSend, 0) << attempts;
  }
  lockout.codeAttempts = CodeLockout::kAttempts;
  lockout.LockIfSpent(60);
  EXPECT_FALSE(lockout.codeSendAllwed);
  EXPECT_EQ(lockout.timeBeforeNextCodeSend, 60);
  EXPECT_TRUE(lockout.Waiting());
}

}  // namespace
}  // namespace rorizar
