/*
 * Builds the injection-sequence window from a table of design rows and keeps it in step with the
 * program state. AggiornaSelezioni reads one sequenceView and writes it to the widgets; picks and
 * buttons go the other way, as requests made together with shownFrom(). RefreshInProgress
 * separates the program's own changes to the channel lists from the user's picks. The main
 * window's pages are disabled while this window is shown, so the ways of closing it have to enable
 * them again.
 */
#include "ui/strategy/frm_seqinj.h"

#include "shell/page_table.h"
#include "program/program_state.h"
#include "base/waits.h"
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/twips_geometry.h"
#include "ui/controls/windows_color.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"
#include "forms/mdi_frm_ops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

constexpr quint32 WindowBack = 0xFAD5C7;
// fromWindowsColor takes these in Windows order, with red in the low byte: 0x00FFFF is yellow
// here, not cyan.
constexpr quint32 SequenceBack = 0x00FFFF;
constexpr quint32 ChannelBack = 0xC56A31;
// Compared with the Windows virtual-key code, which is 27 for Escape; Qt::Key_Escape has a
// different value and would not match.
constexpr int EscapeKey = 27;
constexpr int UnloadByUser = 0;
constexpr std::int64_t CloseWaitUs = 10000;
// The column's right edge is 3960 + 2175 = 6135 twips. The title's width is worked out from it:
// 6135 - 4380 - 60 = 1695, so the title ends 60 twips inside the column.
constexpr TwipsRect Shape2Place {3960, 60, 2175, 4395};

const QString DesignFace = QStringLiteral("Arial");
constexpr double DesignPoints = 12.0;

void setBack(QWidget* w, quint32 back, const QColor& text = Qt::black)
{
    // A child widget does not paint its palette's Window colour by itself; without this flag the
    // back colour set below would not show.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, fromWindowsColor(back));
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

} // namespace

FrmSeqInj::FrmSeqInj(ProgramState& state, QWidget* parent) : ChildWindow(parent), state_(state)
{
    setObjectName(QStringLiteral("FrmSeqInj"));
    setBack(this, WindowBack);
    setBack(body(), WindowBack);
    // Fills in the widget pointers, which are null until now; finishControls and CaricaLingua use
    // them, so both have to come later.
    captions_ = buildDesign(*this, layout_, designTable(), {body(), true});
    finishControls();
    watchKeys();
    // Publishes this window in the shared form list. hideEvent compares that entry with this to
    // tell whether the window is still in use.
    slot_.hold(state_.forms.FrmSeqInj, this);

    // Load.
    setCaption(state_.language.LanguageDictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    CaricaLingua();
    // The body's width only shows or crops the channel column: every control
    // keeps its design place and font, its text fitted to it.
    layout_.applyRatios(1.0, 1.0);
    setBodySize(twipsToPixelRect({0, 0, width_, DesignHeight}).size());
}

namespace {

using F = FrmSeqInj;
using Row = DesignRow<F>;

constexpr DesignText sequence(int offset) { return {"[FrmSeqInj]", offset}; }

// The window's texts are bold Arial at 12 points.
Row boldText(Row row)
{
    row.inFace(DesignFace).flagged(DesignFlags::Bold);
    return row;
}

Row boxedText(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect)
{
    using namespace DesignFlags;
    return boldText(label(slot, rect, DesignPoints, Centre | Wrap | Boxed));
}

} // namespace

// The channel column's backing is first, so that it lies under everything.
QList<Row> FrmSeqInj::designTable()
{
    QList<Row> rows {
        shape(slot(&F::Shape2, "Shape2"), Shape2Place, DashboardShape::Kind::Rectangle, fromWindowsColor(ChannelBack),
              fromWindowsColor(ChannelBack), 1),
        boldText(check(slot(&F::chkanticipato, "chkanticipato"), {120, 120, 3615, 675}, DesignPoints))
            .captionFrom(sequence(SequenceEntry::Advanced))
            .onClick(&F::chkanticipato_Click),
        boxedText(slot(&F::LblSequenza, "LblSequenza"), {120, 900, 3615, 795}),
        boxedText(slot(&F::LblOutGas, "LblOutGas"), {120, 1740, 3615, 795}),
        boldText(button(slot(&F::CmdAcquire, "CmdAcquire"), {120, 2640, 3615, 855}, LvButton::Mode::Command, 0,
                        DesignPoints))
            .captionFrom(sequence(SequenceEntry::Acquire))
            .onClick(&F::CmdAcquire_Click),
        boldText(button(slot(&F::CmdResetSeq, "CmdResetSeq"), {120, 3600, 3615, 855}, LvButton::Mode::Command, 0,
                        DesignPoints))
            .captionFrom(sequence(SequenceEntry::Reset))
            .onClick(&F::CmdResetSeq_Click),
        // Never past the channel column.
        boldText(label(slot(&F::LblOutGasTitolo, "LblOutGasTitolo"),
                       {4380, 120, Shape2Place.left + Shape2Place.width - 4380 - 60, 420}, DesignPoints,
                       DesignFlags::Centre))
            .captionFrom(sequence(SequenceEntry::ColumnTitle)),
    };
    // Channels are counted from 0 in the code and from 1 on screen: i = 1 is captioned CH2 and its
    // list sits at 600 + 480 = 1080 twips. The list is 465 high, which leaves 15 twips to the next
    // one. The lambda has to copy i, because the loop variable is gone by the time a pick arrives.
    for (int i = 0; i < SequenceChannels; ++i) {
        rows << label(slot(&F::LblNOut, i, "LblNOut"), {4020, 653 + 480.0 * i, 630, 300}, 0.0)
                    .showing(QStringLiteral("CH%1").arg(i + 1))
                    .aligned(Qt::AlignRight | Qt::AlignVCenter)
             << boldText(control<LazyDropDownCombo>(slot(&F::CmbNInj, i, "CmbNInj"),
                                                    {4740, 600 + 480.0 * i, 1215, 465}, DesignPoints))
                    .onPick([i](F& form, int) { form.CmbNInj_Click(i); });
    }
    return rows;
}

// What the rows cannot say: the boxes' colours, the white texts on the
// channel column and the channel lists that take typed text.
void FrmSeqInj::finishControls()
{
    // LblSequenza and LblOutGas get their colours through the palette, the captions on the column
    // through a style sheet with a transparent background, so that the column shows through.
    setBack(LblSequenza, SequenceBack);
    setBack(LblOutGas, ChannelBack, Qt::white);
    const QString whiteOnColumn = QStringLiteral("color: white; background: transparent;");
    LblOutGasTitolo->setStyleSheet(whiteOnColumn);
    for (QLabel* name : LblNOut)
        name->setStyleSheet(whiteOnColumn);
    for (QComboBox* combo : CmbNInj) {
        // Being editable is also what lets AggiornaSelezioni show BeyondListText, as setEditText
        // has no effect on a plain list.
        combo->setEditable(true);
        // Typed text is never added: only a chosen item is written.
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
}

int FrmSeqInj::SeqOffsetLingua(const ClsLingue& dictionary) const
{
    (void)dictionary;
    // The position found by the last CaricaLingua that met the marker, or -1 if none has. The
    // strategy page adds its own offsets to it.
    return seqOffsetLingua_;
}

void FrmSeqInj::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[FrmSeqInj]"), 0);
    // With the marker missing, the last known offset stays as it was, while strImpossibile_ below
    // becomes empty.
    if (marker >= 0)
        seqOffsetLingua_ = marker;
    captions_.load(d);
    strImpossibile_ = marker < 0 ? QString() : d.currentText(marker + SequenceEntry::Impossible);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

bool FrmSeqInj::SonoAnticipato(const CoreContext& state)
{
    // Recomputed from the state passed in, so the answer does not depend on what the box showed
    // before.
    const bool advanced = isAdvancedInjectionSequence(state);
    chkanticipato->setChecked(advanced);
    return advanced;
}

void FrmSeqInj::AggiornaSelezioni(bool all)
{
    // Saved, not cleared: the request executor may refresh inside a refresh.
    const bool wasRefreshing = RefreshInProgress;
    // Filling a list and setting its index can raise pick signals; CmbNInj_Click ignores them
    // while this is set, otherwise a refresh would send channels back as if the user had chosen
    // them.
    RefreshInProgress = true;
    drawnFrom(state_.link.Connected);
    // A placeholder until the sequence text is written near the end of the refresh.
    LblSequenza->setText(QStringLiteral("-"));
    // The access level decides how much of the window's width is shown, so the width is worked out
    // again at each refresh.
    width_ = sequenceWindowWidth(state_.shell.AccessLevel, Shape2Place.left, Shape2Place.width);
    setBodySize(twipsToPixelRect({0, 0, width_, DesignHeight}).size());
    const SequenceView v = sequenceView(state_);
    for (int i = 0; i < SequenceChannels; ++i) {
        QComboBox* combo = CmbNInj[std::size_t(i)];
        const SequenceChannelView& c = v.channels[std::size_t(i)];
        // Only a full refresh rebuilds the lists and shows or hides them; clearing first keeps the
        // items from doubling. A partial one keeps the items and updates selections and texts.
        if (all) {
            combo->clear();
            combo->addItems(v.items);
            combo->setVisible(c.visible);
        }
        LblNOut[std::size_t(i)]->setVisible(c.visible);
        // Checked against the list as it now stands: with 4 items, 0 to 3 select an item, while -1
        // or 4 shows BeyondListText instead.
        if (c.selected >= 0 && c.selected < combo->count())
            combo->setCurrentIndex(c.selected);
        else
            combo->setEditText(BeyondListText);
    }
    setFittedText(LblOutGas, v.outputs);
    setFittedText(LblSequenza, v.sequence);
    chkanticipato->setChecked(v.advanced);
    SonoAnticipato(state_);
    RefreshInProgress = wasRefreshing;
}

QStringList FrmSeqInj::visibleChannelTexts() const
{
    QStringList texts;
    for (const QComboBox* combo : CmbNInj)
        if (!combo->isHidden())
            texts.append(combo->currentText());
    return texts;
}

void FrmSeqInj::CmbNInj_Click(int channel)
{
    // The range check comes before channel is used as an array index below.
    if (RefreshInProgress || channel < 0 || channel >= SequenceChannels)
        return;
    // Sends the chosen index along with the texts of the visible channels, which already include
    // the new pick.
    if (SetSequenceChannel(state_, channel, CmbNInj[std::size_t(channel)]->currentIndex(), visibleChannelTexts(),
                           shownFrom()))
        return;
    beep_();
    AggiornaSelezioni(true);
}

void FrmSeqInj::CmdAcquire_Click() { AcquireSequence(state_, shownFrom()); }

void FrmSeqInj::CmdResetSeq_Click() { ResetSequence(state_, shownFrom()); }

// The box shows the ECU's data; a click only refreshes it back.
void FrmSeqInj::chkanticipato_Click() { AggiornaSelezioni(true); }

void FrmSeqInj::Form_KeyUp(int keyCode, int shift)
{
    (void)shift;
    if (keyCode == EscapeKey)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

bool FrmSeqInj::Form_QueryUnload(int unloadMode)
{
    bool kept = false;
    // The close box only hides the window, after a 10 ms wait, and the result true says that it
    // was kept. Any other mode returns false and lets the unload go on.
    if (unloadMode == UnloadByUser) {
        WaitMicroseconds(CloseWaitUs, state_.clock);
        state_.forms.MDIFrm->SelezioneScheda(Pages::Strategy);
        hide();
        kept = true;
    }
    // Needed for the program's exit as well, where hide() is not called here and so hideEvent is
    // not triggered by this method.
    state_.forms.MDIFrm->AbilitaDisabilitaForm(true);
    return kept;
}

void FrmSeqInj::closeBoxClicked() { Form_QueryUnload(UnloadByUser); }

void FrmSeqInj::keyUp(int keyCode, int shift) { Form_KeyUp(keyCode, shift); }

void FrmSeqInj::showEvent(QShowEvent* event)
{
    ChildWindow::showEvent(event);
    // CaricaLingua leaves the caption alone, so the title is read again here and follows a change
    // of language at the next showing.
    setCaption(state_.language.LanguageDictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    // In front of the strategy page, which waits until it goes.
    state_.forms.MDIFrm->AbilitaDisabilitaForm(false);
}

void FrmSeqInj::hideEvent(QHideEvent* event)
{
    ChildWindow::hideEvent(event);
    // Whichever way the window goes, the pages are usable again; not while
    // the main window takes its forms down.
    if (state_.forms.FrmSeqInj == this)
        state_.forms.MDIFrm->AbilitaDisabilitaForm(true);
}
