/*
 * Builds the start menu from a table of rows, draws the pictures of its round buttons, and passes
 * their clicks to the shell's bars or closes the main window. A button's picture depends on the
 * pointer, its alert mark in tags_ and the sensor-discrepancy check, so loading, hover signals and
 * alert changes share one drawing method. The constructor builds the widgets before it loads the
 * form, and loading already calls the main form, so state_.forms.MDIFrm must be set by then. A
 * mouse release on the logo can open the login dialog.
 */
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
// Read as a Windows colour, with blue in the high byte, this is red 151, green 165, blue 202: the
// top colour of the background's gradient.
constexpr quint32 RoundButtonColour = 0xCAA597;

}

FRM_VEPMenu::FRM_VEPMenu(ProgramState& state, QWidget* parent)
    : DesignForm(StartMenuDesignSize, parent), state_(state),
      background_(startMenuBackground(state.edition.windowTitle))
{
    setObjectName(QStringLiteral("FRM_VEPMenu"));
    setFocusPolicy(Qt::StrongFocus);
    captions_ = buildDesign(*this, designLayout(), designTable());
    for (int i = 0; i < StartMenuButtonCount; ++i) {
        LvButton* button = BUT_Round[std::size_t(i)];
        button->setBackColor(RoundButtonColour);
        connect(button, &LvButton::mouseOnButton, this, [this, i](bool on) { BUT_Round_MouseOnButton(i, on); });
    }
    // Comes last because it draws into the buttons and fills the captions made above. No
    // discrepancy check can be set yet, so the first pictures are drawn as if the sensor agreed.
    Form_Load();
}

// Each round button with its title beside it, the left column's titles on
// their right, the right column's on their left.
QList<DesignRow<FRM_VEPMenu>> FRM_VEPMenu::designTable()
{
    using F = FRM_VEPMenu;
    using namespace DesignFlags;
    QList<DesignRow<F>> rows;
    for (int i = 0; i < StartMenuButtonCount; ++i) {
        const StartMenuButton& design = startMenuButtons()[std::size_t(i)];
        // The buttons start hidden and Form_Load shows them. Titles take the dictionary entries
        // after the section marker, so button 0 uses entry 1 and button 7 entry 8.
        rows << button(slot(&F::BUT_Round, i, "BUT_Round"), design.button, LvButton::Mode::Command, 48)
                    .flagged(Hidden)
                    .onClick([i](F& f) { f.BUT_Round_Click(i); })
             << label(slot(&F::LAB_Title, i, "LAB_Title"), design.title, TitleFontPoints, SeeThrough)
                    .inFace(QStringLiteral("Comic Sans MS"))
                    .aligned((i < 4 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter)
                    .showing(design.designTitle)
                    .captionFrom({"[Start_VEP_FRM_MENU]", 1 + i});
    }
    return rows;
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
    captions_.load(state_.language.LanguageDictionary);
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
    // The look is worked out afresh from the current state, so a hover ending on a button with an
    // alert brings back its alert picture without anyone having saved it.
    showPicture(index, startMenuPicture(index, onButton, tags_[std::size_t(index)], hasSensorDiscrepancy()));
    button->setDelayDrawing(false);
}

void FRM_VEPMenu::updateAlert(int index, bool holds)
{
    // The picture changes only when an alert starts or ends.
    if (holds == tags_[std::size_t(index)])
        return;
    // The mark is stored before drawing because the drawing method reads it. The marks start
    // false, so a first check that finds no alert redraws nothing.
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
    // Sets button 0 directly, without regard to the pointer. Call it when the check's result may
    // have changed; otherwise the old picture stays until the next hover.
    showPicture(0, hasSensorDiscrepancy() ? DiscrepancyPicture : startMenuButtons()[0].normalPicture);
}

void FRM_VEPMenu::SetBUT_RoundVisible(int index, bool visible)
{
    // An index outside the table is ignored. The title has its own setter, so hiding a button
    // leaves its title on screen.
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
    // The discrepancy is asked for at the moment of the click, so the same button can lead
    // elsewhere than it did before.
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
    // The dialog is kept for the next gesture. The guarded pointer turns null if the dialog is
    // destroyed, and a new one is then made.
    if (!login_)
        login_ = new FrmPw(state_, owner);
    login_->show();
    login_->raise();
    login_->activateWindow();
    CenterFormOnForm(*login_, *owner);
}

void FRM_VEPMenu::mouseReleaseEvent(QMouseEvent* event)
{
    // The logo area is given for the 800 by 467 pixel design and grows with the form: at 1600 by
    // 934 both factors are 2, so the area still covers the painted logo.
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

void FRM_VEPMenu::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.drawPixmap(rect(), background_);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    // The inset keeps the 3-pixel pen inside the form. At a width of 800 the side lines are
    // centred on 1 and 798 and cover pixels 0 to 2 and 797 to 799.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
