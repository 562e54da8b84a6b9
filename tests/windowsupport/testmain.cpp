#include "platform/application.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The widget tests run without a display unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its tiles in the user's cache folder: here a folder of the run's own.
    const testsupport::TemporaryCacheHome cacheHome;
    platform::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
