#include "base/file_helpers.h"
#include "support/private_home.h"
#include "ui/controls/design_fonts.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    PrivateHome home;
    // As the program starts: a file-size limit fails a write, not the process.
    TakeFileSizeLimitAsWriteError();
    // Test discovery runs this program outside ctest's environment too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    useDesignFontSubstitutes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
