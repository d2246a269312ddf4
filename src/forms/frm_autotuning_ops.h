#pragma once

#include "base/rgb_color.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

struct TypeRecord;

// What the core calls on the automatic calibration page (page 5): the display
// tick's refresh and the controls the calibration run drives. Every default
// does nothing, so a run without the page still goes through its steps.
class FrmAutoTuningOps {
public:
    virtual ~FrmAutoTuningOps() = default;
    // The live gauges from block 1; posts nothing.
    virtual void VisualizzaDatiTune() {}
    virtual void CaricaLingua() {} // texts and font, also after a language change

    // The dictionary position of the page's marker entry; the run's texts are
    // the entries counted from it.
    virtual int OffsetLinguaTune() { return 0; }

    virtual void SetLblCalMsg(const QString& text) { (void)text; }
    virtual void SetLblCalMsgVisible(bool visible) { (void)visible; }
    virtual void SetLblCalStep(const QString& text) { (void)text; }

    virtual void SetPRG_AvanzamentoValue(int value) { (void)value; }
    virtual int PRG_AvanzamentoMin() { return 0; }
    virtual int PRG_AvanzamentoMax() { return 6; }

    // The frame of the two sampling bars.
    virtual void SetFrmStatoTaraVisible(bool visible) { (void)visible; }

    virtual void SetCmdCalStartEnabled(bool enabled) { (void)enabled; }
    virtual void SetCmdCalStartBackColor(RgbColor color) { (void)color; }
    virtual QString CmdCalStartCaption() { return {}; }
    virtual void SetCmdCalOkEnabled(bool enabled) { (void)enabled; }
    virtual void SetCmdCalOkBackColor(RgbColor color) { (void)color; }
    virtual QString CmdCalOkCaption() { return {}; }
    virtual void SetCmdCalCancelEnabled(bool enabled) { (void)enabled; }
    virtual void SetCmdCalCancelBackColor(RgbColor color) { (void)color; }

    virtual void SetCmbTipoInjEnabled(bool enabled) { (void)enabled; }

    // The injector-correction indicator (range -2500 .. 2500).
    virtual void SetSLD_UgelliText(const QString& text) { (void)text; }
    virtual int SLD_UgelliValue() { return 0; }
    virtual void SetSLD_UgelliValue(int value) { (void)value; }
    virtual void SetSLD_UgelliVisible(bool visible) { (void)visible; }

    // True switches the lamp off; false shows it and toggles its fill at most
    // every 250 ms.
    virtual void LampeggioInTaratura(bool spento) { (void)spento; }
    // The petrol and gas sampling bars, times in microseconds.
    virtual void VisualizzaTempiCampionamentoBenzina(qint32 time, bool active)
    {
        (void)time;
        (void)active;
    }
    virtual void VisualizzaTempiCampionamentoGas(qint32 time, bool active)
    {
        (void)time;
        (void)active;
    }
    // The injector-type choice and the calibration-type buttons of the first
    // phase.
    virtual void FillCmbTipoInj(const QList<TypeRecord>& types) { (void)types; }
    // The identifier of the selected entry; none while nothing is selected.
    virtual std::optional<qint32> CmbTipoInjSelectedTypeId() { return std::nullopt; }
    virtual void SetCmbTipoInjVisible(bool visible) { (void)visible; }
    virtual void SetLBL_IniettoreVisible(bool visible) { (void)visible; }
    virtual void SetCmd_rettaVisible(bool visible) { (void)visible; }
    virtual void SetCmd_mappaVisible(bool visible) { (void)visible; }
    virtual void SetCmd_EasyVisible(bool visible) { (void)visible; }
    virtual void SetShape1BorderColor(RgbColor color) { (void)color; }
    // Puts the page back to its start prompt for a new calibration.
    virtual void PresettaLaFinestra() {}
};
