// For tests that need what only a new process has: no GL window made yet, no font lists built. CTest
// runs each test in a process of its own, where such a test simply runs; when the whole binary runs in
// one process (in any order, --gtest_shuffle), an earlier test may have used up that state, and the
// test then runs alone in a child of the same binary, on a server of its own, and passes or fails with
// it. Call it first:
//     if (testsupport::RanAloneUnless(nembra::HWINDOW == 0)) return;
// A test that ends what the others share (the GL window) runs alone unless it is the run's only test:
//     if (testsupport::RanAloneUnless(testsupport::OnlyTestOfTheRun())) return;
#pragma once

#include "driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace testsupport {

inline bool OnlyTestOfTheRun() { return testing::UnitTest::GetInstance()->test_to_run_count() == 1; }

inline bool RanAloneUnless(bool processIsFresh) {
    if (processIsFresh)
        return false;
    const char* alone = std::getenv("NEMBRA_TEST_ALONE");
    if (alone && *alone) {
        ADD_FAILURE() << "a test process of its own still lacks the state this test needs";
        return true;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Without NEMBRA_TEST_XVFB the child starts its own server, so no window of this process is seen there.
    driver::ChildProcess child({driver::programPath(), "--gtest_filter=" + name},
                               {"NEMBRA_TEST_XVFB", "NEMBRA_TEST_ALONE=1"});
    const auto code = child.wait(std::chrono::minutes(10));
    const std::string out = child.stdoutText();
    EXPECT_TRUE(code && *code == 0 && out.find("[  PASSED  ] 1 test.") != std::string::npos)
        << name << " run alone: " << (code ? "exit code " + std::to_string(*code) : std::string("no end in time"))
        << "\n"
        << out << child.stderrText();
    return true;
}

} // namespace testsupport
