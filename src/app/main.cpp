/*
 * Builds the application, the program state and three forms as locals of main, then enters the Qt
 * event loop only if the start routine succeeds. The state reaches the forms through plain
 * pointers, which are set before that routine runs.
 */
#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "ui/controls/design_fonts.h"
#include "ui/controls/input_rules.h"
#include "ui/message_box_prompts.h"
#include "ui/shell/mdi_frm.h"
#include "ui/startup/frm_lingua.h"
#include "ui/startup/frm_prima.h"

#include <QApplication>

namespace {
bool systemMessageFont(QString& name, quint8& charset)
{
    name = QApplication::font("QMessageBox").family();
    charset = 0;
    return !name.isEmpty();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    useDesignFontSubstitutes();
    const Edition& edition = builtEdition();
    RealClock clock;
    MessageBoxPrompts prompts;
    // Locals are destroyed in reverse order, so the forms go before the state, clock and prompts.
    ProgramState state(edition, clock, prompts);

    // The forms the start routine calls live as long as the program.
    FrmPrima splash(edition, state.startup.WindowsVersionInfo);
    FrmLingua chooser(state);
    MDIFrm mainWindow(state);
    state.forms.FrmPrima = &splash;
    state.forms.FrmLingua = &chooser;
    state.forms.MDIFrm = &mainWindow;

    // A false result ends the process with exit code 1.
    if (!Main(state, currentStartEnvironment(systemMessageFont)))
        return 1;
    return app.exec();
}
