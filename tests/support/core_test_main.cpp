#include "support/private_home.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Core tests run with an event loop object, so waits can pump events.
int main(int argc, char** argv)
{
    PrivateHome home;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
