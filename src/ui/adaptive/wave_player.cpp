#include "ui/adaptive/wave_player.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

WavePlayer::WavePlayer() : effect_(std::make_unique<QSoundEffect>())
{
    QSoundEffect* e = effect_.get();
    QObject::connect(e, &QSoundEffect::statusChanged, e, [e] {
        if (e->status() == QSoundEffect::Error)
            QApplication::beep();
    });
}

WavePlayer::~WavePlayer() = default;

void WavePlayer::play(const QString& path)
{
    effect_->stop();
    if (!QFileInfo(path).isReadable()) {
        QApplication::beep();
        return;
    }
    effect_->setSource(QUrl::fromLocalFile(path));
    effect_->play();
}
