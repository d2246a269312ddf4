/*
 * Runs a frameless splash window that is exactly as large as its framed picture. Show decides from
 * the Windows name whether opacity may be used, centres the window and starts a 10 ms timer. Each
 * tick asks fade_ for the next step, which may be to close, to give up the topmost place or to
 * change the opacity. A press on the picture ends the same sequence early.
 */
#include "ui/startup/frm_prima.h"

#include "base/system_info.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_bivalente.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

using F = FrmPrima;
using Row = DesignRow<F>;

// The picture in a one-pixel box.
TwipsSize framedSize(const QPixmap& picture)
{
    // The box takes one pixel on each side, so a 400 by 300 picture needs 402 by 302.
    return pixelSizeToTwips(picture.size() + QSize(2, 2));
}

} // namespace

// Fetches the picture once and delegates, because the base class needs its size before the
// constructor body can run.
FrmPrima::FrmPrima(const Edition& edition, const WindowsVersionRecord& system)
    : FrmPrima(FrmBivalentePicture(edition), edition, system)
{
}

FrmPrima::FrmPrima(const QPixmap& picture, const Edition& edition, const WindowsVersionRecord& system)
    : DesignForm(framedSize(picture)), system_(system)
{
    setObjectName(QStringLiteral("FrmPrima"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setBackground(palette().color(QPalette::Highlight));
    buildDesign(*this, designLayout(), designTable(picture));
    image1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    image1_->setPixmap(picture);
    image1_->installEventFilter(this);
    setWindowIcon(FrmBivalenteIcon(edition));

    timer1_.setInterval(10);
    connect(&timer1_, &QTimer::timeout, this, &FrmPrima::Timer1_Timer);
}

QList<Row> FrmPrima::designTable(const QPixmap& picture)
{
    const TwipsSize size = framedSize(picture);
    return {label(slot(&F::image1_, "Image1"), {0, 0, size.width, size.height}, 0.0)};
}

void FrmPrima::Show()
{
    // The old systems know no transparent windows.
    layered_ = !IsOldWindowsName(system_.Name);
    // Applied before show, so the window does not first appear at another opacity.
    if (layered_)
        applyOpacity(SplashFade::LoadOpacity);
    // rect().center() is relative to the window, so the difference is its top left corner: a
    // screen centre of (960, 520) and a 402 by 302 window give (760, 370). Without a primary
    // screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    timer1_.start();
}

// The leading :: selects the free function; without it the name would resolve to this member.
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
    // Closing takes precedence: the topmost and opacity parts of the same tick are not looked at.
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

// Maps the 0 to 255 scale to Qt's 0.0 to 1.0, so 51 becomes 0.2.
void FrmPrima::applyOpacity(int opacity) { setWindowOpacity(opacity / 255.0); }
