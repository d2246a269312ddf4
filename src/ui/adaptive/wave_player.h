#pragma once

#include "pages/adaptive/sound_player.h"

#include <memory>

class QSoundEffect;

// The sound player on QSoundEffect: one effect, so a new sound stops the one
// playing. A file the effect cannot load gives the desktop beep instead.
class WavePlayer final : public SoundPlayer {
public:
    WavePlayer();
    ~WavePlayer() override;
    void play(const QString& path) override;

private:
    QSoundEffect& effect();
    std::unique_ptr<QSoundEffect> effect_;
};
