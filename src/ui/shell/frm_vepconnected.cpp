/*
 * Builds a small box from a design table, fills a buffer with the state pictures and shows one of
 * them on request. Clicks go out through the forms registry in the program state: the picture
 * presses a main bar button, the Home button asks the main window to change page.
 */
#include "ui/shell/frm_vepconnected.h"

#include "config/firmware_update.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/windows_color.h"
#include "ui/shell/shell_pictures.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

using F = FRM_VEPConnected;
using Row = DesignRow<F>;

constexpr TwipsSize DesignSize {1500, 750};

} // namespace

FRM_VEPConnected::FRM_VEPConnected(ProgramState& state, QWidget* parent) : DesignForm(DesignSize, parent), state_(state)
{
    setObjectName(QStringLiteral("FRM_VEPConnected"));
    setBackground(fromWindowsColor(ShellFormBackColor));

    // Loaded once, so a change of state only swaps a ready pixmap; the picture number is the
    // index, 0 to 6.
    for (int i = 0; i < int(buffer_.size()); ++i)
        buffer_[std::size_t(i)] = connectionStatePicture(i);

    // Fills img_ and home_ through the table's slots, so it must come before the lines that use
    // them.
    buildDesign(*this, designLayout(), designTable());
    img_->setAlignment(Qt::AlignCenter);
    img_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the form watches its mouse events.
    img_->installEventFilter(this);
    home_->setPicture(homeButtonPicture());
}

// The box keeps its design places whatever its size.
QList<Row> FRM_VEPConnected::designTable()
{
    return {
        label(slot(&F::img_, "IMG"), {180, 135, 480, 480}, 0.0).flagged(DesignFlags::FixedPlace),
        // The main window gives the box 1350 twips: the button ends there, not past it.
        button(slot(&F::home_, "BUT_HOME"), {780, 120, 570, 555}, LvButton::Mode::Command, 30)
            .flagged(DesignFlags::FixedPlace)
            .onClick(&F::clickHome),
    };
}

void FRM_VEPConnected::ShowStatePicture(int picture)
{
    // A number outside the buffer leaves the present picture and shown_ as they are.
    if (picture < 0 || picture >= int(buffer_.size()))
        return;
    shown_ = picture;
    img_->setPixmap(buffer_[std::size_t(picture)]);
}

void FRM_VEPConnected::clickStatePicture()
{
    // The firmware page stays in front while the update runs.
    if (state_.session.SessionState == SessionStates::FirmwareUpdate) {
        SayFirmwareUpdateUnderWay(state_);
        return;
    }
    state_.forms.FRM_VEPMenuTop2->BUT_Menu_Click(4);
}

void FRM_VEPConnected::clickHome()
{
    state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

bool FRM_VEPConnected::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == img_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Acts on the release of the left button and consumes it; other events go on to the label.
        clickStatePicture();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FRM_VEPConnected::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    // The inset keeps the 3 pixel pen inside: in a box 100 pixels wide the side lines centre on
    // pixels 1 and 98, covering 0 to 2 and 97 to 99.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
