// Every suite's process ends the way a program does: a GL window still open when the tests are done
// is deleted, so the GL's worker threads are joined before the process exits. LeakSanitizer's check
// at exit stops every thread to scan it, and rasteriser threads still starting up have crashed its
// tracer on a loaded machine.
#include <nembra/nembra.h>

#include <gtest/gtest.h>

namespace {

class DeleteTheGlWindowAtTheEnd : public testing::Environment {
public:
    void TearDown() override {
        if (nembra::HWINDOW != 0 && nembra::IsWindow(nembra::HWINDOW))
            nembra::DELETEOGLWINDOW();
    }
};

[[maybe_unused]] testing::Environment* const registered =
    testing::AddGlobalTestEnvironment(new DeleteTheGlWindowAtTheEnd);

} // namespace
