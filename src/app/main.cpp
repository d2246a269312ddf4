#include "editions/edition.h"
#include "startup/clock.h"
#include "startup/program_state.h"
#include "ui/message_box_prompts.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Edition& edition = builtEdition();
    RealClock clock;
    MessageBoxPrompts prompts;
    ProgramState state(edition, clock, prompts);

    QMainWindow window;
    window.setWindowTitle(edition.windowTitle + edition.versionText);
    window.resize(800, 400);
    window.show();
    return app.exec();
}
