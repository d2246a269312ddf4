#include "ui/startup/frm_prima.h"

#include "base/system_info.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_bivalente.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

FrmPrima::FrmPrima(const Edition& edition, const WindowsVersionRecord& system)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), system_(system)
{
    setObjectName(QStringLiteral("FrmPrima"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    setPalette(pal);

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    const QPixmap picture = FrmBivalentePicture(edition);
    image1_->setPixmap(picture);
    image1_->setGeometry(0, 0, picture.width() + 2, picture.height() + 2);
    image1_->installEventFilter(this);
    setWindowIcon(FrmBivalenteIcon(edition));
    resize(image1_->size());

    timer1_.setInterval(10);
    connect(&timer1_, &QTimer::timeout, this, &FrmPrima::Timer1_Timer);
}

void FrmPrima::Show()
{
    // The old systems know no transparent windows.
    layered_ = !IsOldWindowsName(system_.Name);
    if (layered_)
        applyOpacity(SplashFade::LoadOpacity);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    timer1_.start();
}

void FrmPrima::MakeTopmostOnNt(qint16 flag) { ::MakeTopmostOnNt(*this, flag, system_); }

bool FrmPrima::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == image1_ && event->type() == QEvent::MouseButtonPress) {
        timer1_.stop();
        fade_.click();
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmPrima::Timer1_Timer()
{
    const SplashFade::Tick t = fade_.tick();
    if (t.close) {
        timer1_.stop();
        close();
        return;
    }
    if (t.dropTopmost)
        MakeTopmostOnNt(0);
    if (t.opacity && layered_)
        applyOpacity(*t.opacity);
}

void FrmPrima::applyOpacity(int opacity) { setWindowOpacity(opacity / 255.0); }
