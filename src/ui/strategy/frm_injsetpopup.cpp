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

void setBack(QWidget* w, const QColor& back, const QColor& text)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, text);
    w->setPalette(p);
}

QFont boldFont(int points)
{
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPointSize(points);
    return f;
}

} // namespace

FrmInjSetPopUp::FrmInjSetPopUp(ProgramState& state, QWidget* parent)
    : ChildWindow(parent), state_(state), beep_([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("FrmInjSetPopUp"));
    setBack(this, qColor(TrimBack), Qt::black);
    setBack(body(), qColor(TrimBack), Qt::black);
    build();
    watchKeys();
    state_.forms.FrmInjSetPopUp = this;

    // Load.
    CaricaLingua();
    const ClsLingue& d = state_.language.LanguageDictionary;
    setCaption(d.VoceDizionario(0, 0) + state_.edition.versionText);
    for (int i = 0; i < InjectorRows; ++i) {
        rows[std::size_t(i)].LblInj->setText(QString::number(i + 1));
        ShownOffset[std::size_t(i)] = -1;
    }
    paintRowColours(injectorNumberColours(0, 0));
    MostraParametriInj(false);
    setBodySize(twipsToPixelRect({0, 0, DesignWidth, DesignHeight}).size());
}

FrmInjSetPopUp::~FrmInjSetPopUp()
{
    static FrmInjSetPopUpOps idle;
    if (state_.forms.FrmInjSetPopUp == this)
        state_.forms.FrmInjSetPopUp = &idle;
}

QLabel* FrmInjSetPopUp::headerLabel()
{
    auto* l = new QLabel(body());
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(boldFont(state_.shell.LabelFontSize));
    setBack(l, qColor(TrimBack), Qt::black);
    return l;
}

FrmInjSetPopUp::Row FrmInjSetPopUp::makeRow(int i)
{
    Row r;
    r.LblInj = headerLabel();
    r.LblTimeBenz = headerLabel();
    r.LblTimeGas = headerLabel();
    r.LblTimeCor = headerLabel();
    const auto button = [this](const QPixmap& face) {
        auto* b = new LvButton(body());
        b->setPicture(face);
        b->setPictureSize(14);
        return b;
    };
    r.HScrTime_M = button(svgPicture(QStringLiteral("time_minus")));
    r.HScrTime_P = button(svgPicture(QStringLiteral("time_plus")));
    r.CmdDefaultTime = button(svgPicture(QStringLiteral("time_default")));
    connect(r.HScrTime_M, &LvButton::clicked, this, [this, i] { HScrTime_M_Click(i); });
    connect(r.HScrTime_P, &LvButton::clicked, this, [this, i] { HScrTime_P_Click(i); });
    connect(r.CmdDefaultTime, &LvButton::clicked, this, [this, i] { CmdDefaultTime_Click(i); });
    r.ChkBank = new QCheckBox(body());
    connect(r.ChkBank, &QCheckBox::clicked, this, [this, i] { ChkBank_Click(i); });
    for (QLabel** lock : {&r.ImhChkBank_Lock, &r.ImhChkBank_UnLock}) {
        *lock = new QLabel(body());
        (*lock)->setScaledContents(true);
    }
    r.ImhChkBank_Lock->setPixmap(svgPicture(QStringLiteral("padlock_closed")));
    r.ImhChkBank_UnLock->setPixmap(svgPicture(QStringLiteral("padlock_open")));
    r.LblStatoInj = new QLabel(body());
    r.LblStatoInj->setGeometry(twipsToPixelRect({120, 5040, 600, 300}));
    // Every row starts hidden; the refresh shows those below the cylinder count.
    for (QWidget* w : {static_cast<QWidget*>(r.LblInj), static_cast<QWidget*>(r.LblTimeBenz),
                       static_cast<QWidget*>(r.LblTimeGas), static_cast<QWidget*>(r.LblTimeCor),
                       static_cast<QWidget*>(r.HScrTime_M), static_cast<QWidget*>(r.HScrTime_P),
                       static_cast<QWidget*>(r.CmdDefaultTime), static_cast<QWidget*>(r.ChkBank),
                       static_cast<QWidget*>(r.ImhChkBank_Lock), static_cast<QWidget*>(r.ImhChkBank_UnLock)})
        w->hide();
    return r;
}

void FrmInjSetPopUp::build()
{
    ImgFlag = new QLabel(body());
    ImgFlag->setScaledContents(true);
    ImgFlag->setPixmap(svgPicture(QStringLiteral("bank_flag")));
    ImgFlag->hide();
    LblInjNum = headerLabel();
    LblTimeB = headerLabel();
    LblTimeG = headerLabel();
    LblEnricht = headerLabel();
    for (int i = 0; i < InjectorRows; ++i)
        rows[std::size_t(i)] = makeRow(i);

    FrmPilotaggioInj = new QWidget(body());
    setBack(FrmPilotaggioInj, qColor(TrimBack), Qt::black);
    FrmPilotaggioInj->setGeometry(twipsToPixelRect({225, 225, 2400, 1140}));
    const char* names[] {"MinTimePPG", "PwmOff", "PwmOn"};
    QLineEdit** boxes[] {&TxtMinTimePPG, &TxtPwmOff, &TxtPwmOn};
    for (int k = 0; k < 3; ++k) {
        auto* name = new QLabel(QString::fromLatin1(names[k]), FrmPilotaggioInj);
        name->setGeometry(twipsToPixelRect({60, 60 + 360.0 * k, 1200, 300}));
        *boxes[k] = new QLineEdit(FrmPilotaggioInj);
        (*boxes[k])->setReadOnly(true);
        (*boxes[k])->setGeometry(twipsToPixelRect({1320, 60 + 360.0 * k, 960, 300}));
    }
}

void FrmInjSetPopUp::CaricaLingua()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[Frm_InjSet]"), 0);
    const auto text = [&](int k) { return marker < 0 ? QString() : d.currentText(marker + k); };
    setFittedText(LblInjNum, text(1));
    setFittedText(LblTimeG, text(2));
    setFittedText(LblTimeB, text(3));
    setFittedText(LblEnricht, text(4));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmInjSetPopUp::MostraParametriInj(bool visible)
{
    FrmPilotaggioInj->setVisible(visible);
    for (Row& r : rows)
        r.LblStatoInj->setVisible(visible);
}

void FrmInjSetPopUp::AggiornaTempiInj()
{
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
    if (r.ChkBank->isChecked())
        setBack(r.LblTimeCor, qColor(TrimLinkedBack), Qt::white);
    else
        setBack(r.LblTimeCor, palette().color(QPalette::Button), palette().color(QPalette::ButtonText));
}

void FrmInjSetPopUp::AggiornaSelezioni(bool all)
{
    // Saved, not cleared: the request executor may refresh inside a refresh.
    const bool wasLocked = EventsLocked;
    EventsLocked = true;
    for (int i = 0; i < InjectorRows; ++i) {
        const qint32 offset = injectorOffset(state_, i);
        if (ShownOffset[std::size_t(i)] != offset) {
            ShownOffset[std::size_t(i)] = offset;
            rows[std::size_t(i)].HScrTime.setValue(offset);
        }
    }
    if (all) {
        const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
        TxtMinTimePPG->setText(QString::number(tableValueOr(blocks, EcuBlockIndex::GasParameters, 6)));
        TxtPwmOff->setText(QString::number(tableValueOr(blocks, EcuBlockIndex::GasParameters, 7)));
        TxtPwmOn->setText(QString::number(tableValueOr(blocks, EcuBlockIndex::GasParameters, 8)));
    }
    ClipCylinderMask(state_);
    const quint8 mask = injectorLinkMask(state_.map.MapDescriptor);
    const int cylinders = injectorRowCount(state_);
    for (int i = 0; i < InjectorRows; ++i) {
        Row& r = rows[std::size_t(i)];
        r.ChkBank->setChecked(injectorLinked(mask, i));
        const bool shown = i < cylinders;
        for (QWidget* w : {static_cast<QWidget*>(r.LblInj), static_cast<QWidget*>(r.LblTimeBenz),
                           static_cast<QWidget*>(r.LblTimeGas), static_cast<QWidget*>(r.LblTimeCor),
                           static_cast<QWidget*>(r.HScrTime_M), static_cast<QWidget*>(r.HScrTime_P),
                           static_cast<QWidget*>(r.CmdDefaultTime), static_cast<QWidget*>(r.ChkBank)})
            w->setVisible(shown);
        r.ImhChkBank_Lock->setVisible(shown && r.ChkBank->isChecked());
        r.ImhChkBank_UnLock->setVisible(shown && !r.ChkBank->isChecked());
        applyLinkLook(i);
    }
    placeBankMarker(trimPopUpPlaces(width_, InjectorRows, cylinders));
    EventsLocked = wasLocked;
}

void FrmInjSetPopUp::placeBankMarker(const TrimPopUpPlaces& places)
{
    if (!places.bankMarker) {
        ImgFlag->hide();
        return;
    }
    ImgFlag->setGeometry(twipsToPixelRect(*places.bankMarker));
    ImgFlag->show();
    ImgFlag->lower();
}

void FrmInjSetPopUp::paintRowColours(const std::array<RgbColor, InjectorRows>& colours)
{
    for (int i = 0; i < InjectorRows; ++i) {
        const RgbColor c = colours[std::size_t(i)];
        const bool light = c == Rgb::Yellow || c == Rgb::Green;
        setBack(rows[std::size_t(i)].LblInj, qColor(c), light ? Qt::black : Qt::white);
    }
}

void FrmInjSetPopUp::Form_Resize()
{
    if (EventsLocked)
        return;
    EventsLocked = true;
    const int cylinders = injectorRowCount(state_);
    paintRowColours(injectorNumberColours(cylinders, tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ProductionData, 6)));
    int shownRows = 0;
    while (shownRows < InjectorRows && !rows[std::size_t(shownRows)].LblInj->isHidden())
        ++shownRows;
    const TrimPopUpPlaces p = trimPopUpPlaces(width_, shownRows, cylinders);
    QLabel* headers[] {LblInjNum, LblTimeB, LblTimeG, LblEnricht};
    for (std::size_t k = 0; k < 4; ++k)
        headers[k]->setGeometry(twipsToPixelRect(p.headers[k]));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row& r = rows[i];
        const TrimRowPlaces& place = p.rows[i];
        r.LblInj->setGeometry(twipsToPixelRect(place.number));
        r.LblTimeBenz->setGeometry(twipsToPixelRect(place.petrol));
        r.LblTimeGas->setGeometry(twipsToPixelRect(place.gas));
        r.LblTimeCor->setGeometry(twipsToPixelRect(place.offset));
        r.HScrTime_M->setGeometry(twipsToPixelRect(place.minus));
        r.HScrTime_P->setGeometry(twipsToPixelRect(place.plus));
        r.CmdDefaultTime->setGeometry(twipsToPixelRect(place.reset));
        r.ChkBank->setGeometry(twipsToPixelRect(place.link));
        r.ImhChkBank_Lock->setGeometry(twipsToPixelRect(place.padlock));
        r.ImhChkBank_UnLock->setGeometry(twipsToPixelRect(place.padlock));
    }
    FrmPilotaggioInj->move(twipsToPixelRect(p.hiddenFrame).topLeft());
    placeBankMarker(p);
    const int points = state_.shell.LabelFontSize;
    for (QWidget* w : body()->findChildren<QWidget*>()) {
        if (w == FrmPilotaggioInj || w->parentWidget() == FrmPilotaggioInj)
            continue;
        QFont f = w->font();
        if (f.pointSize() != points && points > 0) {
            f.setPointSize(points);
            w->setFont(f);
        }
    }
    for (QLabel* l : body()->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            fitControlText(l);
    setBodySize(twipsToPixelRect({0, 0, width_, p.height}).size());
    EventsLocked = false;
}

void FrmInjSetPopUp::editTrim(int row, TrimStep step, LvButton* pressed)
{
    if (EventsLocked)
        return;
    pressed->setEnabled(false);
    const TrimEditResult result = EditInjectorTrim(state_, row, step);
    pressed->setEnabled(true);
    if (result == TrimEditResult::OutOfRange)
        beep_();
}

void FrmInjSetPopUp::HScrTime_M_Click(int row)
{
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
    if (EventsLocked || row < 0 || row >= InjectorRows)
        return;
    EditInjectorLink(state_, row, rows[std::size_t(row)].ChkBank->isChecked());
}

void FrmInjSetPopUp::Form_KeyUp(int keyCode, int shift)
{
    if (shift == AllModifiers)
        MostraParametriInj(toggleHiddenPanel(state_.shell.HiddenPanelToggle, keyCode));
    if (keyCode == EscapeKey)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

bool FrmInjSetPopUp::Form_QueryUnload(int unloadMode)
{
    state_.forms.MDIFrm->AbilitaDisabilitaForm(true);
    if (unloadMode != UnloadByUser)
        return false;
    hide();
    if (state_.shell.CurrentPage == Pages::InjectorPopUp)
        state_.shell.CurrentPage = Pages::Diagnosis;
    return true;
}

void FrmInjSetPopUp::closeBoxClicked() { Form_QueryUnload(UnloadByUser); }

void FrmInjSetPopUp::keyUp(int keyCode, int shift) { Form_KeyUp(keyCode, shift); }

void FrmInjSetPopUp::showEvent(QShowEvent* event)
{
    ChildWindow::showEvent(event);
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
