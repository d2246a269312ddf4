#include "ui/compensation/frm_selezalim.h"

#include "program/program_state.h"
#include "ui/controls/center_form.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_vepcommutazione_ops.h"

#include <QLabel>
#include <QListWidget>

namespace {

constexpr int Width = 6015;
constexpr int Height = 4185;

QFont boldFont(QWidget* w, double points)
{
    QFont f = w->font();
    f.setBold(true);
    f.setPointSizeF(points);
    return f;
}

} // namespace

FrmSelezAlim::FrmSelezAlim(ProgramState& state, QWidget* owner) : QDialog(owner), state_(state)
{
    setObjectName(QStringLiteral("FrmSelezAlim"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(twipsToPixelRect({0, 0, Width, Height}).size());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(199, 213, 250));
    setPalette(pal);

    LblQuestion = new QLabel(this);
    LblQuestion->setAlignment(Qt::AlignCenter);
    LblQuestion->setWordWrap(true);
    LblQuestion->setFont(boldFont(LblQuestion, 12));
    LblQuestion->setGeometry(twipsToPixelRect({75, 180, 5835, 645}));
    CmbAlim = new QListWidget(this);
    CmbAlim->setFont(boldFont(CmbAlim, 12));
    CmbAlim->setGeometry(twipsToPixelRect({135, 900, 5715, 2130}));
    Command1 = new LvButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setCaption(QStringLiteral("OK"));
    Command1->setGeometry(twipsToPixelRect({690, 3480, 1245, 615}));
    CmdAnnulla = new LvButton(this);
    CmdAnnulla->setObjectName(QStringLiteral("CmdAnnulla"));
    CmdAnnulla->setCaption(QStringLiteral("Esc"));
    CmdAnnulla->setGeometry(twipsToPixelRect({4080, 3480, 1245, 615}));
    connect(Command1, &LvButton::clicked, this, &FrmSelezAlim::Command1_Click);
    connect(CmdAnnulla, &LvButton::clicked, this, &FrmSelezAlim::CmdAnnulla_Click);
    load();
}

void FrmSelezAlim::load()
{
    if (QWidget* owner = parentWidget()) {
        setWindowIcon(owner->window()->windowIcon());
        setWindowTitle(owner->window()->windowTitle());
    }
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[Frm_SelAlim]"), d.IdLingua());
    setFittedText(LblQuestion, marker >= 0 ? d.currentText(marker + 3) : QString());
    state_.session.ConfigFileToLoad.clear();
    list_ = fuelSupplyPresets(state_.startup.config, state_.shell.ShowHiddenConfigurations != 0);
    CmbAlim->addItems(list_.names);
    if (!list_.names.isEmpty())
        CmbAlim->setCurrentRow(0);
    state_.forms.FRM_VEPCommutazione->AggiornaSelezioni();
    CmbAlim->setCurrentRow(preselectedFuelSupply(list_, state_.forms.FRM_VEPCommutazione->CmbConfSistemaIdIndex()));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmSelezAlim::Command1_Click()
{
    state_.session.ConfigFileToLoad =
        chosenFuelSupplyPath(list_, CmbAlim->currentRow(), state_.startup.paths.LanguageFolder,
                             state_.startup.paths.PresetSuffix);
    accept();
}

void FuelSupplyChooser::ShowModal()
{
    FrmSelezAlim window(state_, &owner_);
    CenterFormOnForm(window, owner_);
    window.exec();
}
