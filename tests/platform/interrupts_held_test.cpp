// Interrupts held back on a thread while a file is created and registered: the
// hold may be taken again inside itself (creating a file while a thread is being
// started with interrupts held), and only the outermost lets them through again.
#include <gtest/gtest.h>

#include <signal.h>

#include "platform/signal_cleanup.h"

using namespace vorlanthe;

namespace {

bool interruptHeld() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGINT) == 1;
}

}  // namespace

TEST(InterruptsHeld, NestsAndOnlyTheOutermostLetsThemThrough) {
    ASSERT_FALSE(interruptHeld());
    {
        const InterruptsHeld outer;
        EXPECT_TRUE(interruptHeld());
        {
            const InterruptsHeld inner;
            EXPECT_TRUE(interruptHeld());
        }
        EXPECT_TRUE(interruptHeld());
        {
            const CreatingFileToRemove creating;  // holds them too
            EXPECT_TRUE(interruptHeld());
        }
        EXPECT_TRUE(interruptHeld());
    }
    EXPECT_FALSE(interruptHeld());
}
