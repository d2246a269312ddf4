#include "ui/menu/frm_vepmenu.h"

#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/center_form.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/windows_color.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/menu_pictures.h"
#include "ui/menu/shift_state.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/param_top_bar_ops.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr double TitleFontPoints = 18.0;
constexpr quint32 RoundButtonColour = 0xCAA597;

}

FRM_VEPMenu::FRM_VEPMenu(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), layout_(StartMenuDesignSize),
      background_(startMenuBackground(state.edition.windowTitle))
{
    setObjectName(QStringLiteral("FRM_VEPMenu"));
    setFocusPolicy(Qt::StrongFocus);
    QFont titleFont(QStringLiteral("Comic Sans MS"));
    titleFont.setPointSizeF(TitleFontPoints);
    for (int i = 0; i < StartMenuButtonCount; ++i) {
        const StartMenuButton& design = startMenuButtons()[std::size_t(i)];
        auto* button = new LvButton(this, LvButton::Mode::Command);
        button->setObjectName(QStringLiteral("BUT_Round_%1").arg(i));
        button->setBackColor(RoundButtonColour);
        button->setPictureSize(48);
        button->hide();
        layout_.add(button, design.button);
        connect(button, &LvButton::clicked, this, [this, i] { BUT_Round_Click(i); });
        connect(button, &LvButton::mouseOnButton, this, [this, i](bool on) { BUT_Round_MouseOnButton(i, on); });
        BUT_Round[std::size_t(i)] = button;

        auto* title = new QLabel(design.designTitle, this);
        title->setObjectName(QStringLiteral("LAB_Title_%1").arg(i));
        title->setFont(titleFont);
        title->setAlignment((i < 4 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        title->setAttribute(Qt::WA_TranslucentBackground);
        layout_.add(title, design.title, TitleFontPoints);
        LAB_Title[std::size_t(i)] = title;
    }
    resize(twipsToPixelRect({0, 0, StartMenuDesignSize.width, StartMenuDesignSize.height}).size());
    Form_Load();
}

void FRM_VEPMenu::Form_Load()
{
    for (int i = 0; i < StartMenuButtonCount; ++i) {
        BUT_Round[std::size_t(i)]->show();
        BUT_Round_MouseOnButton(i, false);
    }
    CaricaLingua();
    state_.forms.MDIFrm->AbilitaTastiNautici();
}

void FRM_VEPMenu::CaricaLingua()
{
    const QStringList titles = startMenuTitles(state_.language.LanguageDictionary);
    for (int i = 0; i < StartMenuButtonCount; ++i)
        LAB_Title[std::size_t(i)]->setText(titles.value(i));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPMenu::showPicture(int index, int picture)
{
    pictureShown_[std::size_t(index)] = picture;
    BUT_Round[std::size_t(index)]->setPicture(menuButtonPixmap(picture));
}

void FRM_VEPMenu::BUT_Round_MouseOnButton(int index, bool onButton)
{
    LvButton* button = BUT_Round[std::size_t(index)];
    button->setDelayDrawing(true);
    showPicture(index, startMenuPicture(index, onButton, tags_[std::size_t(index)], hasSensorDiscrepancy()));
    button->setDelayDrawing(false);
}

void FRM_VEPMenu::updateAlert(int index, bool holds)
{
    // The picture changes only when an alert starts or ends.
    if (holds == tags_[std::size_t(index)])
        return;
    tags_[std::size_t(index)] = holds;
    BUT_Round_MouseOnButton(index, false);
}

void FRM_VEPMenu::AggiornaIcone()
{
    updateAlert(DiagnosisButton, diagnosisAlertHolds(state_));
    updateAlert(EcuButton, ecuAlertHolds(state_));
}

void FRM_VEPMenu::UpdateDiscrepanza()
{
    showPicture(0, hasSensorDiscrepancy() ? DiscrepancyPicture : startMenuButtons()[0].normalPicture);
}

void FRM_VEPMenu::SetBUT_RoundVisible(int index, bool visible)
{
    if (index >= 0 && index < StartMenuButtonCount)
        BUT_Round[std::size_t(index)]->setVisible(visible);
}

void FRM_VEPMenu::SetLAB_TitleVisible(int index, bool visible)
{
    if (index >= 0 && index < StartMenuButtonCount)
        LAB_Title[std::size_t(index)]->setVisible(visible);
}

void FRM_VEPMenu::BUT_Round_Click(int index)
{
    const StartMenuAction action = startMenuAction(index, hasSensorDiscrepancy());
    switch (action.kind) {
    case StartMenuAction::Kind::ParamBarButton:
        state_.forms.ParamTopBar->BUT_Menu_Click(action.button);
        break;
    case StartMenuAction::Kind::MainBarButton:
        state_.forms.FRM_VEPMenuTop2->BUT_Menu_Click(action.button);
        break;
    case StartMenuAction::Kind::Exit:
        // Exactly what the main window's close box does.
        window()->close();
        break;
    }
}

void FRM_VEPMenu::Image1_MouseUp(int shiftState)
{
    if (!isLoginGesture(shiftState))
        return;
    QWidget* owner = window();
    if (!login_)
        login_ = new FrmPw(state_, owner);
    login_->show();
    login_->raise();
    login_->activateWindow();
    CenterFormOnForm(*login_, *owner);
}

void FRM_VEPMenu::mouseReleaseEvent(QMouseEvent* event)
{
    const QRect logo = twipsToPixelRect(scaledRect(StartMenuLogoArea, double(width()) / 800.0,
                                                   double(height()) / 467.0));
    if (logo.contains(event->position().toPoint()))
        Image1_MouseUp(shiftStateOf(event->modifiers()));
    QWidget::mouseReleaseEvent(event);
}

void FRM_VEPMenu::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
    QWidget::keyReleaseEvent(event);
}

void FRM_VEPMenu::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layout_.apply(size());
}

void FRM_VEPMenu::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.drawPixmap(rect(), background_);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
