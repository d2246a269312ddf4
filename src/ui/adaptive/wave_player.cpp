#include "ui/adaptive/wave_player.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

WavePlayer::WavePlayer() = default;

WavePlayer::~WavePlayer() = default;

// Made at the first sound: a window that never sounds never starts the
// audio back end.
QSoundEffect& WavePlayer::effect()
{
    if (!effect_) {
        effect_ = std::make_unique<QSoundEffect>();
        QSoundEffect* e = effect_.get();
        QObject::connect(e, &QSoundEffect::statusChanged, e, [e] {
            if (e->status() == QSoundEffect::Error)
                QApplication::beep();
        });
    }
    return *effect_;
}

void WavePlayer::play(const QString& path)
{
    if (effect_)
        effect_->stop();
    if (!QFileInfo(path).isReadable()) {
        QApplication::beep();
        return;
    }
    QSoundEffect& e = effect();
    e.setSource(QUrl::fromLocalFile(path));
    e.play();
}
