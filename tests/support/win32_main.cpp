// gtest main of the Windows suites. The desktop is already there (under Wine, on the X server the
// test run started), so there is nothing to set up.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
