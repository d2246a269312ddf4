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

QFont menuFont(MenuBarKind kind, int index)
{
    // The main bar's firmware button has its own face.
    const bool arial = kind == MenuBarKind::MainBar && index == 6;
    QFont font(arial ? QStringLiteral("Arial") : QStringLiteral("Comic Sans MS"));
    font.setPointSizeF(MenuFontPoints);
    font.setBold(true);
    return font;
}

}

MenuBarForm::MenuBarForm(ProgramState& state, MenuBarKind kind, QWidget* parent)
    : QWidget(parent), state_(state), model_(kind), layout_({MenuBarDesignWidth, MenuBarDesignHeight})
{
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, fromWindowsColor(ShellFormBackColor));
    setPalette(background);
    setFocusPolicy(Qt::ClickFocus);

    for (int i = 0; i < MenuButtonCount; ++i) {
        auto* b = new LvButton(this, LvButton::Mode::Check);
        b->setObjectName(QStringLiteral("BUT_Menu_%1").arg(i));
        b->setFont(menuFont(kind, i));
        b->setForeColor(0);
        layout_.add(b, menuButtonDesignRect(kind, i), MenuFontPoints);
        connect(b, &LvButton::clicked, this, [this, i] { pressButton(i); });
        buttons_[static_cast<std::size_t>(i)] = b;
    }
    showSelection();
    resize(twipsToPixelRect({0, 0, MenuBarDesignWidth, MenuBarDesignHeight}).size());

    tmr_.setInterval(100);
    connect(&tmr_, &QTimer::timeout, this, &MenuBarForm::blinkTick);
    tmr_.start();
}

void MenuBarForm::showSelection()
{
    for (int i = 0; i < MenuButtonCount; ++i)
        button(i)->setValue(model_.value(i));
}

void MenuBarForm::pressButton(int index)
{
    model_.select(index);
    showSelection();
    const QByteArray& descriptor = state_.map.MapDescriptor;
    const quint8 flags = descriptor.size() > MapDescriptorFlagsByte ? quint8(descriptor[MapDescriptorFlagsByte]) : 0;
    const MenuNavigation nav = menuNavigation(model_.kind(), index, flags);
    if (nav.kind == MenuNavigation::Kind::ParamBarButton0)
        state_.forms.ParamTopBar->BUT_Menu_Click(0);
    else if (nav.kind == MenuNavigation::Kind::Page)
        state_.forms.MDIFrm->SelezioneScheda(nav.page);
}

void MenuBarForm::loadCaptions()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    int marker = dictionary.findEntry(menuBarMarker(model_.kind()), 0);
    if (marker < 0)
        marker = dictionary.UboundVoci() + 1;
    captionBase_ = marker + 1;
    if (model_.kind() == MenuBarKind::MainBar) {
        const qint16 language = dictionary.IdLingua();
        for (int i = 0; i < MenuButtonCount; ++i)
            button(i)->setCaption(dictionary.VoceDizionario(language, marker + mainBarCaptionOffset(i)));
    }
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

void MenuBarForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layout_.apply(size());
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
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
