#pragma once

#include <QString>

// Plays a wave file asynchronously; a new sound cuts the one playing. A file
// that cannot be played gives the desktop's default sound, no message.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString& path) = 0;
};
