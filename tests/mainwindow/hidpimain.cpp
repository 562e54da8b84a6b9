#include "platform/errorbox.h"

#include <gtest/gtest.h>

// The window's tests again, on a screen of device pixel ratio 2.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    platform::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
