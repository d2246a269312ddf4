#pragma once

// Every test program runs with a home folder of its own, removed at its end:
// what the program keeps in the user's home or documents (the PC code, the
// data folder) never reaches the real one, and two tests never share it.

#include <QByteArray>
#include <QTemporaryDir>

class PrivateHome {
public:
    PrivateHome()
    {
        const QByteArray home = dir_.path().toLocal8Bit();
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        qputenv("XDG_CACHE_HOME", home + "/.cache");
    }

private:
    QTemporaryDir dir_;
};
