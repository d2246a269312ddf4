#pragma once

#include <QString>

#include <functional>

struct ProgramState;
class ShellWindow;

// The values the main window's load presets once its forms exist: the local
// block images' cylinder and coil counts and rpm source, the rpm factor, the
// connect request for the first session tick.
void presetStartValues(ProgramState& state);

// The older program's file beside the program.
QString olderProgramPath(const ProgramState& state);

// What the close sequence asks of the system; tests put their own in.
struct CloseServices {
    std::function<bool()> linkServerRunning;
    // Starts a program without a shell and without waiting; true when started.
    std::function<bool(const QString& program)> startDetached;
};
CloseServices systemCloseServices(const ProgramState& state);

// Unload modes of MDIForm_QueryUnload.
inline constexpr int UnloadByUser = 0;   // close box, window menu, start menu's exit
inline constexpr int UnloadByProgram = 1;

// The close sequence. Returns Cancel: non-zero keeps the window open. The
// user's close only raises the exit request (the next session tick closes);
// any other close quits the link server, unloads every form and, when the
// firmware page asked for it, starts the older program.
int MDIForm_QueryUnload(ProgramState& state, ShellWindow& window, int unloadMode, const CloseServices& services);
