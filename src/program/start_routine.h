#pragma once

#include "lang/font_settings.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LinkChannel;
struct ProgramState;

// What the start routine takes from the system it runs on.
struct StartEnvironment {
    QString programFolder;                 // holds the program and the link server
    QString ownFileName;                   // the program's executable file name
    std::optional<QString> documentsFolder; // none: the data folder is the root's
    SystemMessageFont systemFont;          // used when "font.con" is missing
    QLocale locale = QLocale::system();
    // The link to the ECU; none: the link server process beside the program.
    std::function<std::unique_ptr<LinkChannel>()> linkChannel;
};

// The environment of the running program.
StartEnvironment currentStartEnvironment(const SystemMessageFont& systemFont);

// The program's start: gives the program-wide state its start values, builds
// the paths, reads every data file, starts the link server, loads the language
// and message dictionaries and finally loads the main window. False, after a
// message, when the message dictionary cannot be used: the program must then
// end instead of going on with an empty block table.
bool Main(ProgramState& state, const StartEnvironment& environment);

// The start values of the program-wide state, in every area that holds one.
void SetStartValues(ProgramState& state);
// The shared key-up hook of the forms' key-up events; it does nothing.
inline void HandleGlobalKeyUp(int /*keyCode*/) {}
// Tells the link server the program's own file name (link command 14), or
// the empty text when the process list does not hold that name.
void SendOwnFileNameToLinkServer(ProgramState& state, const QString& ownFileName);
