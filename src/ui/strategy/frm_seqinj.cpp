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
constexpr quint32 SequenceBack = 0x00FFFF;
constexpr quint32 ChannelBack = 0xC56A31;
constexpr int EscapeKey = 27;
constexpr int UnloadByUser = 0;
constexpr std::int64_t CloseWaitUs = 10000;
constexpr TwipsRect Shape2Place {3960, 60, 2175, 4395};

QFont boldFont(double points)
{
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSizeF(points);
    return f;
}

void setBack(QWidget* w, quint32 back, const QColor& text = Qt::black)
{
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
    build();
    watchKeys();
    state_.forms.FrmSeqInj = this;

    // Load.
    setCaption(state_.language.LanguageDictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    CaricaLingua();
    setBodySize(twipsToPixelRect({0, 0, width_, DesignHeight}).size());
}

FrmSeqInj::~FrmSeqInj()
{
    static FrmSeqInjOps idle;
    if (state_.forms.FrmSeqInj == this)
        state_.forms.FrmSeqInj = &idle;
}

QLabel* FrmSeqInj::boldLabel(const TwipsRect& place, quint32 back)
{
    auto* l = new QLabel(body());
    l->setFont(boldFont(12));
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    setBack(l, back, back == ChannelBack ? QColor(Qt::white) : QColor(Qt::black));
    l->setGeometry(twipsToPixelRect(place));
    return l;
}

void FrmSeqInj::build()
{
    chkanticipato = new QCheckBox(body());
    chkanticipato->setFont(boldFont(12));
    chkanticipato->setGeometry(twipsToPixelRect({120, 120, 3615, 675}));
    connect(chkanticipato, &QCheckBox::clicked, this, &FrmSeqInj::chkanticipato_Click);
    LblSequenza = boldLabel({120, 900, 3615, 795}, SequenceBack);
    LblOutGas = boldLabel({120, 1740, 3615, 795}, ChannelBack);
    CmdAcquire = new LvButton(body());
    CmdAcquire->setFont(boldFont(12));
    CmdAcquire->setGeometry(twipsToPixelRect({120, 2640, 3615, 855}));
    connect(CmdAcquire, &LvButton::clicked, this, &FrmSeqInj::CmdAcquire_Click);
    CmdResetSeq = new LvButton(body());
    CmdResetSeq->setFont(boldFont(12));
    CmdResetSeq->setGeometry(twipsToPixelRect({120, 3600, 3615, 855}));
    connect(CmdResetSeq, &LvButton::clicked, this, &FrmSeqInj::CmdResetSeq_Click);

    Shape2 = new DashboardShape(DashboardShape::Kind::Rectangle, body());
    Shape2->setFill(fromWindowsColor(ChannelBack));
    Shape2->setOutline(fromWindowsColor(ChannelBack), 1);
    Shape2->setGeometry(twipsToPixelRect(Shape2Place));
    Shape2->lower();
    LblOutGasTitolo = new QLabel(body());
    LblOutGasTitolo->setFont(boldFont(12));
    LblOutGasTitolo->setAlignment(Qt::AlignCenter);
    LblOutGasTitolo->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Sized to the text, but never past the channel column.
    LblOutGasTitolo->setGeometry(twipsToPixelRect({4380, 120, Shape2Place.left + Shape2Place.width - 4380 - 60, 420}));
    for (int i = 0; i < SequenceChannels; ++i) {
        QLabel* name = new QLabel(QStringLiteral("CH%1").arg(i + 1), body());
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        name->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        name->setGeometry(twipsToPixelRect({4020, 653 + 480.0 * i, 630, 300}));
        LblNOut[std::size_t(i)] = name;
        auto* combo = new LazyDropDownCombo(body());
        combo->setEditable(true);
        // Typed text is never added: only a chosen item is written.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFont(boldFont(12));
        combo->setGeometry(twipsToPixelRect({4740, 600 + 480.0 * i, 1215, 465}));
        connect(combo, &QComboBox::activated, this, [this, i] { CmbNInj_Click(i); });
        CmbNInj[std::size_t(i)] = combo;
    }
}

int FrmSeqInj::SeqOffsetLingua(const ClsLingue& dictionary) const
{
    (void)dictionary;
    return seqOffsetLingua_;
}

void FrmSeqInj::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[FrmSeqInj]"), 0);
    if (marker >= 0)
        seqOffsetLingua_ = marker;
    const auto text = [&](int k) { return marker < 0 ? QString() : d.currentText(marker + k); };
    setFittedText(LblOutGasTitolo, text(SequenceEntry::ColumnTitle));
    CmdAcquire->setCaption(text(SequenceEntry::Acquire));
    CmdResetSeq->setCaption(text(SequenceEntry::Reset));
    setFittedText(chkanticipato, text(SequenceEntry::Advanced));
    strImpossibile_ = text(SequenceEntry::Impossible);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

bool FrmSeqInj::SonoAnticipato(const CoreContext& state)
{
    const bool advanced = isAdvancedInjectionSequence(state);
    chkanticipato->setChecked(advanced);
    return advanced;
}

void FrmSeqInj::AggiornaSelezioni(bool all)
{
    // Saved, not cleared: the request executor may refresh inside a refresh.
    const bool wasRefreshing = RefreshInProgress;
    RefreshInProgress = true;
    LblSequenza->setText(QStringLiteral("-"));
    width_ = sequenceWindowWidth(state_.shell.AccessLevel, Shape2Place.left, Shape2Place.width);
    setBodySize(twipsToPixelRect({0, 0, width_, DesignHeight}).size());
    const SequenceView v = sequenceView(state_);
    for (int i = 0; i < SequenceChannels; ++i) {
        QComboBox* combo = CmbNInj[std::size_t(i)];
        const SequenceChannelView& c = v.channels[std::size_t(i)];
        if (all) {
            combo->clear();
            combo->addItems(v.items);
            combo->setVisible(c.visible);
        }
        LblNOut[std::size_t(i)]->setVisible(c.visible);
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
    if (RefreshInProgress || channel < 0 || channel >= SequenceChannels)
        return;
    SetSequenceChannel(state_, channel, CmbNInj[std::size_t(channel)]->currentIndex(), visibleChannelTexts());
}

void FrmSeqInj::CmdAcquire_Click() { AcquireSequence(state_); }

void FrmSeqInj::CmdResetSeq_Click() { ResetSequence(state_); }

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
    if (unloadMode == UnloadByUser) {
        WaitMicroseconds(CloseWaitUs, state_.clock);
        state_.forms.MDIFrm->SelezioneScheda(Pages::Strategy);
        hide();
        kept = true;
    }
    state_.forms.MDIFrm->AbilitaDisabilitaForm(true);
    return kept;
}

void FrmSeqInj::closeBoxClicked() { Form_QueryUnload(UnloadByUser); }

void FrmSeqInj::keyUp(int keyCode, int shift) { Form_KeyUp(keyCode, shift); }

void FrmSeqInj::showEvent(QShowEvent* event)
{
    ChildWindow::showEvent(event);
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
