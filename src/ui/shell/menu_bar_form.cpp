/*
 * Builds one navigation bar from a table of check-mode buttons and keeps their pressed look equal
 * to the selection held in model_. A click runs pressButton, which updates the model, then the
 * buttons, and last opens the page that menuNavigation chooses. A timer separately drives
 * blinkTick to recolour the captions. Captions are not set at construction, so captionBase() stays
 * 0 until loadCaptions has run.
 */
#include "ui/shell/menu_bar_form.h"

#include "link/map_data.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/windows_color.h"
#include "ui/startup/form_helpers.h"
#include "forms/mdi_frm_ops.h"
#include "forms/param_top_bar_ops.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr double MenuFontPoints = 9.75;

using F = MenuBarForm;
using Row = DesignRow<F>;

} // namespace

QList<Row> MenuBarForm::designTable(MenuBarKind kind)
{
    QList<Row> rows;
    for (int i = 0; i < MenuButtonCount; ++i) {
        // The main bar's firmware button has its own face.
        const bool arial = kind == MenuBarKind::MainBar && i == 6;
        // The handler captures i by value, so each button still reports its own index after the
        // loop has ended.
        rows << ::button(slot(&F::buttons_, i, "BUT_Menu"), menuButtonDesignRect(kind, i), LvButton::Mode::Check, 0,
                         MenuFontPoints)
                    .inFace(arial ? QStringLiteral("Arial") : QStringLiteral("Comic Sans MS"))
                    .flagged(DesignFlags::Bold)
                    .onClick([i](F& form) { form.pressButton(i); });
    }
    return rows;
}

MenuBarForm::MenuBarForm(ProgramState& state, MenuBarKind kind, QWidget* parent)
    : DesignForm({MenuBarDesignWidth, MenuBarDesignHeight}, parent), state_(state), model_(kind), tmr_(state.clock)
{
    setBackground(fromWindowsColor(ShellFormBackColor));
    setFocusPolicy(Qt::ClickFocus);
    buildDesign(*this, designLayout(), designTable(kind), {nullptr, false});
    for (LvButton* b : buttons_)
        b->setForeColor(0);
    showSelection();

    tmr_.setInterval(100);
    connect(&tmr_, &ProgramTimer::timeout, this, &MenuBarForm::blinkTick);
    tmr_.start();
}

void MenuBarForm::showSelection()
{
    // All buttons are rewritten, so a new selection reaches both the old button and the new one.
    for (int i = 0; i < MenuButtonCount; ++i)
        button(i)->setValue(model_.value(i));
}

void MenuBarForm::pressButton(int index)
{
    model_.select(index);
    showSelection();
    const QByteArray& descriptor = state_.map.MapDescriptor;
    // A descriptor too short to hold the flags byte, an empty one included, counts as flags 0.
    const quint8 flags = descriptor.size() > MapDescriptorFlagsByte ? quint8(descriptor[MapDescriptorFlagsByte]) : 0;
    const MenuNavigation nav = menuNavigation(model_.kind(), index, flags);
    // Any other kind opens nothing, though the selection has already changed.
    if (nav.kind == MenuNavigation::Kind::ParamBarButton0)
        state_.forms.ParamTopBar->BUT_Menu_Click(0);
    else if (nav.kind == MenuNavigation::Kind::Page)
        state_.forms.MDIFrm->SelezioneScheda(nav.page);
}

void MenuBarForm::loadCaptions()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    int marker = dictionary.findEntry(menuBarMarker(model_.kind()), 0);
    // With no marker and a last entry of 500, marker becomes 501 and captionBase_ 502, both past
    // the end.
    if (marker < 0)
        marker = dictionary.UboundVoci() + 1;
    captionBase_ = marker + 1;
    if (model_.kind() == MenuBarKind::MainBar) {
        const qint16 language = dictionary.IdLingua();
        for (int i = 0; i < MenuButtonCount; ++i)
            button(i)->setCaption(dictionary.VoceDizionario(language, marker + mainBarCaptionOffset(i)));
    }
    // Comes after the captions because it also refits the texts to the buttons.
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void MenuBarForm::blinkTick()
{
    model_.blink();
    for (int i = 0; i < MenuButtonCount; ++i)
        button(i)->setForeColor(model_.foreColour(i));
}

void MenuBarForm::Unload()
{
    tmr_.stop();
    hide();
}

void MenuBarForm::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
    QWidget::keyReleaseEvent(event);
}

void MenuBarForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    // With a 3-pixel pen and a width of 100, the side lines cover pixels 0 to 2 and 97 to 99, so
    // nothing is clipped.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
