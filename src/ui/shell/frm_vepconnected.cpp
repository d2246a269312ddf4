#include "ui/shell/frm_vepconnected.h"

#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/twips_geometry.h"
#include "ui/controls/windows_color.h"
#include "ui/shell/shell_pictures.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

FRM_VEPConnected::FRM_VEPConnected(ProgramState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("FRM_VEPConnected"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, fromWindowsColor(ShellFormBackColor));
    setPalette(background);

    for (int i = 0; i < int(buffer_.size()); ++i)
        buffer_[std::size_t(i)] = connectionStatePicture(i);

    // The box keeps its design places whatever its size.
    img_ = new QLabel(this);
    img_->setObjectName(QStringLiteral("IMG"));
    img_->setGeometry(twipsToPixelRect({180, 135, 480, 480}));
    img_->setAlignment(Qt::AlignCenter);
    img_->setCursor(Qt::PointingHandCursor);
    img_->installEventFilter(this);

    home_ = new LvButton(this, LvButton::Mode::Command);
    home_->setObjectName(QStringLiteral("BUT_HOME"));
    // The main window gives the box 1350 twips: the button ends there, not past it.
    home_->setGeometry(twipsToPixelRect({780, 120, 570, 555}));
    home_->setPicture(homeButtonPicture());
    home_->setPictureSize(30);
    connect(home_, &LvButton::clicked, this, &FRM_VEPConnected::clickHome);

    resize(twipsToPixelRect({0, 0, 1500, 750}).size());
}

void FRM_VEPConnected::ShowStatePicture(int picture)
{
    if (picture < 0 || picture >= int(buffer_.size()))
        return;
    shown_ = picture;
    img_->setPixmap(buffer_[std::size_t(picture)]);
}

void FRM_VEPConnected::clickStatePicture()
{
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
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
