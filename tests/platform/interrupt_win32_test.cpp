// A batch on Windows takes the first Ctrl+C as a request to stop.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>

#include "platform/signal_cleanup.h"

using namespace vorlanthe;

TEST(Interrupts, FirstCtrlCAsksTheBatchToStop) {
    deferFirstInterrupt();
    EXPECT_EQ(interruptAsked(), 0);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) GTEST_SKIP() << "no console to send Ctrl+C to";
    // The handler runs on a thread of its own.
    for (int i = 0; i < 200 && interruptAsked() == 0; ++i) Sleep(10);
    EXPECT_EQ(interruptAsked(), SIGINT);
}
