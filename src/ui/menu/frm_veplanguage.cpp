/*
 * Shows one option button per language, up to the number of buttons, plus a button for the
 * program's font. The constructor builds the controls, finishes their look and calls CaricaLingua,
 * which fills the buttons from the dictionary and marks the current language. A click hands its
 * index to RunLanguageChange, and a font choice goes to ApplyFontChoice. LoadingFlag separates a
 * mark set by the code from a click by the user.
 */
#include "ui/menu/frm_veplanguage.h"

#include "lang/font_settings.h"
#include "pages/settings/language_change.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/windows_color.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"
#include "forms/mdi_frm_ops.h"
#include "ui/controls/plain_text.h"

#include <QApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr double FlagFontPoints = 9.75;
constexpr quint32 FontButtonColour = 0xFFC0C0;

std::optional<QFont> systemFontDialog(QWidget* parent)
{
    // getFont returns a font even when the user cancels, so only the flag tells the two cases
    // apart.
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, parent);
    return ok ? std::optional<QFont>(font) : std::nullopt;
}

// The hourglass while every form reloads its texts.
struct BusyPointer {
    // Tied to scope, so the pointer comes back on every way out, an exception that is caught
    // further up included.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

}

FRM_VEPLanguage::FRM_VEPLanguage(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state), chooseFont_(systemFontDialog)
{
    setObjectName(QStringLiteral("FRM_VEPLanguage"));
    setFocusPolicy(Qt::ClickFocus);
    setBackground(fromWindowsColor(ShellFormBackColor));
    // The button pointers are filled here, and the two calls below use them, so this order must
    // stay.
    buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    finishControls();
    CaricaLingua();
}

namespace {

using F = FRM_VEPLanguage;
using Row = DesignRow<F>;

Row flagButton(int index)
{
    // Buttons are 930 wide on a step of 1020, leaving 90 between them: button 2 runs from 2160 to
    // 3090. They start hidden and CaricaLingua shows the ones in use.
    return button(slot(&F::BUT_Lang, index, "BUT_Lang"), {120.0 + 1020.0 * index, 120.0, 930.0, 555.0},
                  LvButton::Mode::Option, 32)
        .flagged(DesignFlags::Hidden)
        .onClick([index](F& form) { form.BUT_Lang_Click(index); });
}

} // namespace

QList<Row> FRM_VEPLanguage::designTable()
{
    QList<Row> rows;
    for (int i = 0; i < ButtonCount; ++i)
        rows << flagButton(i);
    rows << button(slot(&F::BUT_Font, "BUT_Font"), {12360, 45, 690, 645}, LvButton::Mode::Command, 24)
                .onClick(&F::BUT_Font_Click);
    return rows;
}

// What the rows cannot say: the flags' font and face colour, the font
// button's colour and picture.
void FRM_VEPLanguage::finishControls()
{
    // The flags keep this font at every size of the bar.
    QFont flagFont(QStringLiteral("Comic Sans MS"));
    flagFont.setPointSizeF(FlagFontPoints);
    for (LvButton* button : BUT_Lang) {
        button->setFont(flagFont);
        button->useButtonFaceBackColor();
    }
    BUT_Font->setBackColor(FontButtonColour);
    BUT_Font->setPicture(svgPicture(QStringLiteral("action_font")));
    BUT_Font->setToolTip(QStringLiteral("Font"));
}

void FRM_VEPLanguage::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    // All are hidden first, so a reload with fewer languages leaves no old button behind.
    for (LvButton* button : BUT_Lang)
        button->hide();
    const qint16 current = dictionary.IdLingua();
    // The upper bound is an index, not a count: a bound of 4 gives five buttons, and languages
    // beyond the last button are not shown.
    const int last = std::min<int>(dictionary.UboundLingue(), ButtonCount - 1);
    for (int i = 0; i <= last; ++i) {
        LvButton* button = BUT_Lang[std::size_t(i)];
        const QString icon = GetLanguageIconPath(dictionary, i, state_.startup.paths.LanguageIconFolder);
        const QPixmap picture = icon.isEmpty() ? QPixmap() : QPixmap(icon);
        button->setPicture(picture);
        // A missing icon path and a picture that fails to load both end in a null pixmap, and the
        // language's name then takes the picture's place.
        button->setCaption(picture.isNull() ? dictionary.NomeLingua(i) : QString());
        setPlainToolTip(*button, dictionary.NomeLingua(i));
        button->show();
        if (i == current) {
            // Marking the button may raise its click; the flag makes BUT_Lang_Click return at
            // once, so filling the bar does not start a language change.
            LoadingFlag = -1;
            button->setValue(true);
            LoadingFlag = 0;
        }
    }
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPLanguage::BUT_Lang_Click(int index)
{
    if (LoadingFlag == -1)
        return;
    BusyPointer busy;
    RunLanguageChange(state_, qint16(index), LanguageChangeOrigin::LanguageBar);
}

void FRM_VEPLanguage::BUT_Font_Click()
{
    // Stays empty when the dialog is cancelled, and ApplyFontChoice is called with it all the
    // same. Of the chosen font only the family is taken, not its size or weight.
    std::optional<ChosenFont> chosen;
    if (const std::optional<QFont> font = chooseFont_(nullptr)) {
        // Qt fonts carry no character set: the program's one stays.
        chosen = ChosenFont {font->family(), state_.language.FontCharset};
    }
    // Created after the dialog has closed, so the hourglass does not show while the user is
    // choosing.
    BusyPointer busy;
    ApplyFontChoice(state_, chosen);
}

void FRM_VEPLanguage::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
    QWidget::keyReleaseEvent(event);
}

void FRM_VEPLanguage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    // The 3-pixel pen is centred on its path, so the path lies one pixel inside: at a width of 100
    // it runs from 1 to 98 and the border covers 0 to 99.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
