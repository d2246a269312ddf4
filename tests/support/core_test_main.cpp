#include "base/file_helpers.h"
#include "support/private_home.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Core tests run with an event loop object, so waits can pump events.
int main(int argc, char** argv)
{
    PrivateHome home;
    // As the program starts: a file-size limit fails a write, not the process.
    TakeFileSizeLimitAsWriteError();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
