/*
 * Runs a modal list of preset configurations whose answer travels through shared state instead of
 * a return value. Opening the dialog empties session.ConfigFileToLoad, OK stores the chosen
 * preset's path there, and Esc leaves it empty, so the caller reads that string once ShowModal has
 * returned.
 */
#include "ui/compensation/frm_selezalim.h"

#include "program/program_state.h"
#include "ui/controls/center_form.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_vepcommutazione_ops.h"

#include <QLabel>
#include <QListWidget>

namespace {

constexpr TwipsSize DesignSize {6015, 4185};
constexpr double DesignPoints = 12.0;
const QColor Background(199, 213, 250);

using F = FrmSelezAlim;
using Row = DesignRow<F>;

} // namespace

FrmSelezAlim::FrmSelezAlim(ProgramState& state, QWidget* owner)
    : QDialog(owner), state_(state), layout_(DesignSize)
{
    setObjectName(QStringLiteral("FrmSelezAlim"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // 6015 by 4185 twips come to 401 by 279 pixels at 96 dpi.
    setFixedSize(twipsToPixelRect({0, 0, DesignSize.width, DesignSize.height}).size());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Background);
    setPalette(pal);
    captions_ = buildDesign(*this, layout_, designTable());
    // The dialog keeps its design size, so its layout never sets the list's font.
    QFont font = CmbAlim->font();
    font.setBold(true);
    font.setPointSizeF(DesignPoints);
    CmbAlim->setFont(font);
    load();
}

QList<Row> FrmSelezAlim::designTable()
{
    using namespace DesignFlags;
    return {
        label(slot(&F::LblQuestion, "LblQuestion"), {75, 180, 5835, 645}, DesignPoints, Bold | Centre | Wrap)
            .captionFrom({"[Frm_SelAlim]", 3, true}),
        control<QListWidget>(slot(&F::CmbAlim, "CmbAlim"), {135, 900, 5715, 2130}, DesignPoints),
        button(slot(&F::Command1, "Command1"), {690, 3480, 1245, 615})
            .showing(QStringLiteral("OK"))
            .onClick(&F::Command1_Click),
        button(slot(&F::CmdAnnulla, "CmdAnnulla"), {4080, 3480, 1245, 615})
            .showing(QStringLiteral("Esc"))
            .onClick(&F::CmdAnnulla_Click),
    };
}

void FrmSelezAlim::load()
{
    // Icon and title are borrowed from the owner's top-level window; without an owner the dialog
    // keeps its defaults.
    if (QWidget* owner = parentWidget()) {
        setWindowIcon(owner->window()->windowIcon());
        setWindowTitle(owner->window()->windowTitle());
    }
    captions_.load(state_.language.LanguageDictionary);
    // Cleared on opening, so that a cancelled dialog cannot leave the path of an earlier choice to
    // be loaded.
    state_.session.ConfigFileToLoad.clear();
    list_ = fuelSupplyPresets(state_.startup.config, state_.shell.ShowHiddenConfigurations != 0);
    CmbAlim->addItems(list_.names);
    if (!list_.names.isEmpty())
        CmbAlim->setCurrentRow(0);
    // The changeover form must already exist, and it is refreshed first because the next line
    // reads its system index to find the row to preselect.
    state_.forms.FRM_VEPCommutazione->AggiornaSelezioni();
    CmbAlim->setCurrentRow(preselectedFuelSupply(list_, state_.forms.FRM_VEPCommutazione->CmbConfSistemaIdIndex()));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmSelezAlim::Command1_Click()
{
    // The path is stored before accept(), so it is in place when exec() returns. With no row
    // selected, currentRow() is -1 and is passed on as it is.
    state_.session.ConfigFileToLoad =
        chosenFuelSupplyPath(list_, CmbAlim->currentRow(), state_.startup.paths.LanguageFolder,
                             state_.startup.paths.PresetSuffix);
    accept();
}

void FuelSupplyChooser::ShowModal()
{
    // The window lives on the stack: exec() blocks here until it is closed, and it is destroyed on
    // return although it has a parent.
    FrmSelezAlim window(state_, &owner_);
    CenterFormOnForm(window, owner_);
    window.exec();
}
