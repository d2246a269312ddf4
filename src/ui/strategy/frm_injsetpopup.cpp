/*
 * Shows and edits a time offset and a link flag for each injector. The constructor creates the
 * widgets of all InjectorRows rows once from a design table; afterwards rows are only shown,
 * hidden and refilled. AggiornaSelezioni copies offsets, links and the cylinder count from the
 * program state into the rows, AggiornaTempiInj refreshes the live texts, and Form_Resize fits the
 * window to the rows shown. Clicks go the other way, through the edit functions into the state.
 * EventsLocked is shared by both directions, so that a refresh is not taken for user input and a
 * resize does not nest.
 */
#include "ui/strategy/frm_injsetpopup.h"

#include "link/ecu_block.h"
#include "link/fuel_map.h"
#include "pages/settings/production_data.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"
#include "ui/pictures/svg_picture.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int EscapeKey = 27;
constexpr int AllModifiers = 7;
constexpr int UnloadByUser = 0;

QColor qColor(RgbColor c) { return QColor(c.r, c.g, c.b); }

// Qt child widgets do not paint their Window colour unless auto-fill is on, so the palette change
// alone would not show.
void setBack(QWidget* w, const QColor& back, const QColor& text)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

} // namespace

FrmInjSetPopUp::FrmInjSetPopUp(ProgramState& state, QWidget* parent)
    : ChildWindow(parent), state_(state), beep_([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("FrmInjSetPopUp"));
    setBack(this, qColor(TrimBack), Qt::black);
    setBack(body(), qColor(TrimBack), Qt::black);
    // Fills the widget pointers through the table's slots, so it must come before finishControls,
    // CaricaLingua and everything else below that uses them.
    captions_ = buildDesign(*this, layout_, designTable(state_.shell.LabelFontSize), {body(), true});
    finishControls();
    watchKeys();
    slot_.hold(state_.forms.FrmInjSetPopUp, this);

    // Load.
    CaricaLingua();
    const ClsLingue& d = state_.language.LanguageDictionary;
    setCaption(d.VoceDizionario(0, 0) + state_.edition.versionText);
    for (int i = 0; i < InjectorRows; ++i)
        ShownOffset[std::size_t(i)] = -1;
    paintRowColours(injectorNumberColours(0, 0));
    MostraParametriInj(false);
    setBodySize(twipsToPixelRect({0, 0, DesignWidth, DesignHeight}).size());
}

FrmInjSetPopUp::~FrmInjSetPopUp() = default;

namespace {

using F = FrmInjSetPopUp;
using DesignRowOf = DesignRow<F>;
using DesignFlags::Bold;
using DesignFlags::Boxed;
using DesignFlags::Centre;
using DesignFlags::FixedFont;
using DesignFlags::Hidden;

// A control of the i-th injector's row: "LblInj_3".
template <class W>
DesignSlot<F, W> rowSlot(W* F::Row::*member, int i, const char* name)
{
    // The member pointer and the index are captured by value because the setter runs after this
    // function has returned.
    return {[member, i](F& form, W* w) { form.rows[std::size_t(i)].*member = w; },
            QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i)};
}

// The headers and the rows' figures: boxed, centred, bold Arial at the
// labels' size, which the window sets again each time it is laid out.
DesignRowOf figure(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, int points, unsigned flags = 0)
{
    return label(slot, rect, points, Bold | Centre | Boxed | FixedFont | flags).inFace(QStringLiteral("Arial"));
}

DesignRowOf plain(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, unsigned flags = 0)
{
    return label(slot, rect, 0.0, flags);
}

DesignRowOf trimKey(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, void (F::*click)(int), int i)
{
    // One handler serves a whole column of keys; the captured index tells it which row was
    // pressed.
    return button(slot, rect, LvButton::Mode::Command, 14).flagged(Hidden).onClick([click, i](F& form) {
        (form.*click)(i);
    });
}

// Placed by the cylinder count, not from a design rectangle.
DesignRowOf placedByCylinders(DesignRowOf row)
{
    row.placesItself = true;
    return row;
}

constexpr DesignText trimText(int offset) { return {"[Frm_InjSet]", offset}; }

} // namespace

QList<DesignRowOf> FrmInjSetPopUp::designTable(int points)
{
    // Laid out for the full number of rows, so every row has widgets whatever the cylinder count
    // turns out to be.
    const TrimPopUpPlaces places = trimPopUpPlaces(DesignWidth, InjectorRows, 0);
    // The caption offsets do not follow the columns: the second header takes text 3 and the third
    // text 2.
    QList<DesignRowOf> rows {
        placedByCylinders(plain(slot(&F::ImgFlag, "ImgFlag"), {}, Hidden)),
        figure(slot(&F::LblInjNum, "LblInjNum"), places.headers[0], points).captionFrom(trimText(1)),
        figure(slot(&F::LblTimeB, "LblTimeB"), places.headers[1], points).captionFrom(trimText(3)),
        figure(slot(&F::LblTimeG, "LblTimeG"), places.headers[2], points).captionFrom(trimText(2)),
        figure(slot(&F::LblEnricht, "LblEnricht"), places.headers[3], points).captionFrom(trimText(4)),
    };
    // Every row starts hidden; the refresh shows those below the cylinder count.
    for (int i = 0; i < InjectorRows; ++i) {
        const TrimRowPlaces& at = places.rows[std::size_t(i)];
        rows << figure(rowSlot(&Row::LblInj, i, "LblInj"), at.number, points, Hidden)
                    .showing(QString::number(i + 1))
             << figure(rowSlot(&Row::LblTimeBenz, i, "LblTimeBenz"), at.petrol, points, Hidden)
             << figure(rowSlot(&Row::LblTimeGas, i, "LblTimeGas"), at.gas, points, Hidden)
             << figure(rowSlot(&Row::LblTimeCor, i, "LblTimeCor"), at.offset, points, Hidden)
             << trimKey(rowSlot(&Row::HScrTime_M, i, "HScrTime_M"), at.minus, &F::HScrTime_M_Click, i)
             << trimKey(rowSlot(&Row::HScrTime_P, i, "HScrTime_P"), at.plus, &F::HScrTime_P_Click, i)
             << trimKey(rowSlot(&Row::CmdDefaultTime, i, "CmdDefaultTime"), at.reset, &F::CmdDefaultTime_Click, i)
             << check(rowSlot(&Row::ChkBank, i, "ChkBank"), at.link)
                    .flagged(Hidden)
                    .onClick([i](F& form) { form.ChkBank_Click(i); })
             << plain(rowSlot(&Row::ImhChkBank_Lock, i, "ImhChkBank_Lock"), at.padlock, Hidden)
             << plain(rowSlot(&Row::ImhChkBank_UnLock, i, "ImhChkBank_UnLock"), at.padlock, Hidden)
             << plain(rowSlot(&Row::LblStatoInj, i, "LblStatoInj"), {120, 5040, 600, 300});
    }
    rows << panel(slot(&F::FrmPilotaggioInj, "FrmPilotaggioInj"), {225, 225, 2400, 1140}, std::nullopt);
    const std::pair<const char*, QLineEdit* F::*> values[] {
        {"MinTimePPG", &F::TxtMinTimePPG}, {"PwmOff", &F::TxtPwmOff}, {"PwmOn", &F::TxtPwmOn}};
    for (int k = 0; k < 3; ++k) {
        const auto& [name, member] = values[k];
        // The lines are 360 twips apart, which puts their tops at 60, 420 and 780.
        const double top = 60 + 360.0 * k;
        // The table holds the name without its prefix: "PwmOff" is shown as the caption, and the
        // field beside it is named "TxtPwmOff".
        rows << plain(unnamed<F, QLabel>(), {60, top, 1200, 300})
                    .showing(QString::fromLatin1(name))
                    .in("FrmPilotaggioInj")
             << edit(slot(member, (QByteArray("Txt") + name).constData()), {1320, top, 960, 300}, 0.0)
                    .in("FrmPilotaggioInj");
    }
    return rows;
}

// What the rows cannot say: the colours, the pictures and the read-only values.
void FrmInjSetPopUp::finishControls()
{
    for (QLabel* header : {LblInjNum, LblTimeB, LblTimeG, LblEnricht})
        setBack(header, qColor(TrimBack), Qt::black);
    ImgFlag->setScaledContents(true);
    ImgFlag->setPixmap(svgPicture(QStringLiteral("bank_flag")));
    for (Row& r : rows) {
        for (QLabel* figure : {r.LblInj, r.LblTimeBenz, r.LblTimeGas, r.LblTimeCor})
            setBack(figure, qColor(TrimBack), Qt::black);
        r.HScrTime_M->setPicture(svgPicture(QStringLiteral("time_minus")));
        r.HScrTime_P->setPicture(svgPicture(QStringLiteral("time_plus")));
        r.CmdDefaultTime->setPicture(svgPicture(QStringLiteral("time_default")));
        r.ImhChkBank_Lock->setPixmap(svgPicture(QStringLiteral("padlock_closed")));
        r.ImhChkBank_UnLock->setPixmap(svgPicture(QStringLiteral("padlock_open")));
        for (QLabel* lock : {r.ImhChkBank_Lock, r.ImhChkBank_UnLock})
            lock->setScaledContents(true);
    }
    setBack(FrmPilotaggioInj, qColor(TrimBack), Qt::black);
    for (QLineEdit* value : {TxtMinTimePPG, TxtPwmOff, TxtPwmOn})
        value->setReadOnly(true);
}

void FrmInjSetPopUp::CaricaLingua()
{
    // The texts are loaded before the font step, which applies the character set and font name of
    // the current language to the whole form.
    captions_.load(state_.language.LanguageDictionary);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

// The drive panel and the state labels of all rows switch together, whatever the cylinder count.
void FrmInjSetPopUp::MostraParametriInj(bool visible)
{
    FrmPilotaggioInj->setVisible(visible);
    for (Row& r : rows)
        r.LblStatoInj->setVisible(visible);
}

void FrmInjSetPopUp::AggiornaTempiInj()
{
    // Hidden rows are filled too, so their texts are already there when a refresh reveals them.
    for (int i = 0; i < InjectorRows; ++i) {
        Row& r = rows[std::size_t(i)];
        const InjectorRowTexts t = injectorRowTexts(state_, i);
        r.LblStatoInj->setText(t.state);
        setFittedText(r.LblTimeGas, t.gas);
        setFittedText(r.LblTimeBenz, t.petrol);
        setFittedText(r.LblTimeCor, t.offset);
    }
}

void FrmInjSetPopUp::applyLinkLook(int i)
{
    Row& r = rows[std::size_t(i)];
    // Reads the box rather than the mask, so it has to run after the box has been set. An unlinked
    // row falls back to the window's button colours.
    if (r.ChkBank->isChecked())
        setBack(r.LblTimeCor, qColor(TrimLinkedBack), Qt::white);
    else
        setBack(r.LblTimeCor, palette().color(QPalette::Button), palette().color(QPalette::ButtonText));
}

void FrmInjSetPopUp::AggiornaSelezioni(bool all)
{
    // Saved, not cleared: the request executor may refresh inside a refresh.
    const bool wasLocked = EventsLocked;
    // While this is set, the trim and link handlers return at once, so setting the boxes below
    // cannot send an edit back.
    EventsLocked = true;
    for (int i = 0; i < InjectorRows; ++i) {
        const qint32 offset = injectorOffset(state_, i);
        if (ShownOffset[std::size_t(i)] != offset) {
            // Records the offset as read, even when it lies outside the trim range. HScrTime
            // refuses such a value and keeps its old one, so the two can differ.
            ShownOffset[std::size_t(i)] = offset;
            rows[std::size_t(i)].HScrTime.setValue(offset);
        }
    }
    // A partial refresh skips only this block; offsets, links and row visibility are brought up to
    // date either way.
    if (all) {
        drawnFrom(state_.link.Connected);
        const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
        TxtMinTimePPG->setText(QString::number(tableValueOr(blocks, EcuBlockIndex::GasParameters, 6)));
        TxtPwmOff->setText(QString::number(tableValueOr(blocks, EcuBlockIndex::GasParameters, 7)));
        TxtPwmOn->setText(QString::number(tableValueOr(blocks, EcuBlockIndex::GasParameters, 8)));
    }
    // Comes before the link mask and the row count are read, so that both are taken from the state
    // it leaves behind.
    ClipCylinderMask(state_);
    const quint8 mask = injectorLinkMask(state_.map.MapDescriptor);
    const int cylinders = injectorRowCount(state_);
    for (int i = 0; i < InjectorRows; ++i) {
        Row& r = rows[std::size_t(i)];
        r.ChkBank->setChecked(injectorLinked(mask, i));
        // With 4 cylinders, rows 0 to 3 are shown and the rest are hidden. The hidden rows still
        // get their link state and colours.
        const bool shown = i < cylinders;
        for (QWidget* w : {static_cast<QWidget*>(r.LblInj), static_cast<QWidget*>(r.LblTimeBenz),
                           static_cast<QWidget*>(r.LblTimeGas), static_cast<QWidget*>(r.LblTimeCor),
                           static_cast<QWidget*>(r.HScrTime_M), static_cast<QWidget*>(r.HScrTime_P),
                           static_cast<QWidget*>(r.CmdDefaultTime), static_cast<QWidget*>(r.ChkBank)})
            w->setVisible(shown);
        // At most one of the two padlocks is visible, as they share the same place: closed for a
        // linked row, open for an unlinked one.
        r.ImhChkBank_Lock->setVisible(shown && r.ChkBank->isChecked());
        r.ImhChkBank_UnLock->setVisible(shown && !r.ChkBank->isChecked());
        applyLinkLook(i);
    }
    placeBankMarker(trimPopUpPlaces(DesignWidth, InjectorRows, cylinders));
    // Restores the caller's value instead of false, so an inner refresh does not unlock the outer
    // one.
    EventsLocked = wasLocked;
}

void FrmInjSetPopUp::placeBankMarker(const TrimPopUpPlaces& places)
{
    // The layout has a place for the marker only in some cases; without one, a flag left from an
    // earlier layout must be taken away.
    if (!places.bankMarker) {
        ImgFlag->hide();
        return;
    }
    ImgFlag->setGeometry(twipsToPixelRect(*places.bankMarker));
    ImgFlag->show();
    // Puts the flag behind its siblings, so it does not cover the figures and keys.
    ImgFlag->lower();
}

void FrmInjSetPopUp::paintRowColours(const std::array<RgbColor, InjectorRows>& colours)
{
    for (int i = 0; i < InjectorRows; ++i) {
        const RgbColor c = colours[std::size_t(i)];
        // Black text is used on yellow and green, white on every other colour.
        const bool light = c == Rgb::Yellow || c == Rgb::Green;
        setBack(rows[std::size_t(i)].LblInj, qColor(c), light ? Qt::black : Qt::white);
    }
}

void FrmInjSetPopUp::Form_Resize()
{
    // Setting the body size below can cause another resize, which ends here. A resize that arrives
    // during a refresh is dropped as well.
    if (EventsLocked)
        return;
    EventsLocked = true;
    const int cylinders = injectorRowCount(state_);
    paintRowColours(injectorNumberColours(cylinders, tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ProductionData, 6)));
    // Counts the leading rows whose number label is not hidden, so labels 0 to 3 shown and 4
    // hidden give 4. isHidden reports the label's own flag, whereas isVisible would also be false
    // whenever the window itself is not on screen. The result depends on the last
    // AggiornaSelezioni.
    int shownRows = 0;
    while (shownRows < InjectorRows && !rows[std::size_t(shownRows)].LblInj->isHidden())
        ++shownRows;
    const TrimPopUpPlaces p = trimPopUpPlaces(DesignWidth, shownRows, cylinders);
    useLabelFontSize();
    layout_.applyRatios(1.0, 1.0);
    placeBankMarker(p);
    setBodySize(twipsToPixelRect({0, 0, DesignWidth, p.height}).size());
    // Plain false is enough here, because the function does not get this far when the lock was
    // already held.
    EventsLocked = false;
}

// Every control but the hidden panel's takes the labels' size of the screen.
void FrmInjSetPopUp::useLabelFontSize()
{
    const int points = state_.shell.LabelFontSize;
    for (QWidget* w : body()->findChildren<QWidget*>()) {
        if (w == FrmPilotaggioInj || w->parentWidget() == FrmPilotaggioInj)
            continue;
        QFont f = w->font();
        // Fonts that already fit are skipped, which spares needless font changes, and a size of
        // zero or less is ignored because Qt does not accept one.
        if (f.pointSize() != points && points > 0) {
            f.setPointSize(points);
            w->setFont(f);
        }
    }
}

void FrmInjSetPopUp::editTrim(int row, TrimStep step, LvButton* pressed)
{
    if (EventsLocked)
        return;
    // A disabled key takes no mouse clicks, so pressing it again cannot start a second edit if
    // events are handled while this one runs.
    pressed->setEnabled(false);
    const TrimEditResult result = EditInjectorTrim(state_, row, step, shownFrom());
    pressed->setEnabled(true);
    // Only a step beyond the range beeps; any other result passes without a sound.
    if (result == TrimEditResult::OutOfRange)
        beep_();
}

void FrmInjSetPopUp::HScrTime_M_Click(int row)
{
    // The row indexes a fixed array, so a number outside it is ignored before the array is
    // touched.
    if (row >= 0 && row < InjectorRows)
        editTrim(row, TrimStep::Minus, rows[std::size_t(row)].HScrTime_M);
}

void FrmInjSetPopUp::HScrTime_P_Click(int row)
{
    if (row >= 0 && row < InjectorRows)
        editTrim(row, TrimStep::Plus, rows[std::size_t(row)].HScrTime_P);
}

void FrmInjSetPopUp::CmdDefaultTime_Click(int row)
{
    if (row >= 0 && row < InjectorRows)
        editTrim(row, TrimStep::Reset, rows[std::size_t(row)].CmdDefaultTime);
}

void FrmInjSetPopUp::ChkBank_Click(int row)
{
    // The lock is tested first because a refresh also changes the boxes. By the time a real click
    // gets here the box has already switched, so isChecked below is the wanted state.
    if (EventsLocked || row < 0 || row >= InjectorRows)
        return;
    // A link the mailbox turns away is refused: the box shows the ECU's link again.
    if (!EditInjectorLink(state_, row, rows[std::size_t(row)].ChkBank->isChecked(), shownFrom())) {
        beep_();
        AggiornaSelezioni(true);
    }
}

void FrmInjSetPopUp::Form_KeyUp(int keyCode, int shift)
{
    // All three modifier bits must be set together. The toggle keeps its progress in the shell
    // state and decides from each key whether the panel is shown.
    if (shift == AllModifiers)
        MostraParametriInj(toggleHiddenPanel(state_.shell.HiddenPanelToggle, keyCode));
    if (keyCode == EscapeKey)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

bool FrmInjSetPopUp::Form_QueryUnload(int unloadMode)
{
    // Done before the mode is looked at, so the pages are released on program exit too, where this
    // function does not hide the window.
    state_.forms.MDIFrm->AbilitaDisabilitaForm(true);
    if (unloadMode != UnloadByUser)
        return false;
    // A close by the user only hides the window, so its widgets and its place in the forms remain
    // for the next time. True tells the caller that the close was dealt with this way.
    hide();
    // The page is changed only if it is still this pop-up; one selected in the meantime is kept.
    if (state_.shell.CurrentPage == Pages::InjectorPopUp)
        state_.shell.CurrentPage = Pages::Diagnosis;
    return true;
}

void FrmInjSetPopUp::closeBoxClicked() { Form_QueryUnload(UnloadByUser); }

void FrmInjSetPopUp::keyUp(int keyCode, int shift) { Form_KeyUp(keyCode, shift); }

void FrmInjSetPopUp::showEvent(QShowEvent* event)
{
    ChildWindow::showEvent(event);
    // Sizes the window on each showing, which also catches up on rows that were shown or hidden
    // while it was away.
    Form_Resize();
    // In front of the pages, which wait until it goes.
    state_.forms.MDIFrm->AbilitaDisabilitaForm(false);
}

void FrmInjSetPopUp::hideEvent(QHideEvent* event)
{
    ChildWindow::hideEvent(event);
    // Whichever way the window goes, the pages are usable again; not while
    // the main window takes its forms down.
    if (state_.forms.FrmInjSetPopUp == this)
        state_.forms.MDIFrm->AbilitaDisabilitaForm(true);
}
