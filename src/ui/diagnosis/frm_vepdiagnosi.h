/*
 * Declares a page with a fixed part and a scrolling list of test rows, each row being a title, a
 * button, a result picture and three condition pictures. Other code drives it through
 * FRM_VEPDiagnosiOps and EcuValuesView, while clicks go to the DiagnosisPage it owns. Pictures are
 * kept once in PicRef and PicRes and copied to the labels as states change.
 */
#pragma once

#include "pages/diagnosis/diagnosis_page.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/design_table.h"

#include <QPixmap>

#include <array>

struct ProgramState;

// The diagnosis page (pages 22 and 3): six guided tests that open the wizard,
// eight per-injector tests the ECU runs itself, and the live conditions.
class FRM_VEPDiagnosi final : public DesignForm, public FRM_VEPDiagnosiOps, public EcuValuesView {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 12000;
    static constexpr int DesignHeight = 7005;

    FRM_VEPDiagnosi(ProgramState& state, QWidget* parent = nullptr);

    // FRM_VEPDiagnosiOps.
    void AggiornaRealTime() override;
    void AggiornaIniettorame() override;
    void RichiediAggiornamentoBlocco3() override;
    void CaricaLingua() override;
    // Uses the tooltips in PicRef, so CaricaLingua has to run first.
    void PredisponiDiagnosi() override;
    void AggiornaStato() override;
    void setSuggestion(const QString& text) override;
    void applyFirmwareGate(bool newHw3Firmware) override;

    // EcuValuesView: the live conditions and the injector rows.
    void showConnection() override;

    void cmd_diagexec_Click(int row);
    // Runs on scroll bar changes and again after each layout, since resizing moves the rows.
    void VScrollamelo_Change(int value);

    const DiagnosisPage& model() const { return page_; }

    // A picture and its tooltip, the tooltip being the picture's identity.
    struct Reference {
        QPixmap picture;
        QString tip;
    };
    // Indexed by ConditionPicture values; PicRes is indexed by the state of a guided test.
    std::array<Reference, 7> PicRef {};
    std::array<Reference, 4> PicRes {};

    QLineEdit* lbl_iniettori = nullptr;
    LvButton* CmdSwtchRitardo = nullptr;
    QLabel* lbl_status = nullptr;
    QLabel* PicChiaveReal = nullptr;
    QLabel* PicMotoreReal = nullptr;
    QLabel* PicCarburanteReal = nullptr;
    QLabel* lbl_diagtitlemain = nullptr;
    QLabel* lbl_esito = nullptr;
    QLabel* lbl_condizioni = nullptr;
    QWidget* PIC_Contenitore = nullptr;
    // Child of PIC_Contenitore, which clips it; scrolling moves this panel and leaves the rows'
    // positions on it alone.
    QWidget* PIC_Scorrevole = nullptr;
    QScrollBar* VScrollamelo = nullptr;
    QLabel* lbl_titlesuggest = nullptr;
    QLabel* lbl_diagsuggest = nullptr;
    // The row arrays share one index: guided tests first, then injectors from FirstInjectorRow on.
    std::array<QLabel*, DiagnosisRows> lbl_diagtitle {};
    std::array<LvButton*, DiagnosisRows> cmd_diagexec {};
    std::array<QLabel*, DiagnosisRows> PicEsito {};
    std::array<QLabel*, DiagnosisRows> PicChiave {};
    std::array<QLabel*, DiagnosisRows> PicMotore {};
    std::array<QLabel*, DiagnosisRows> PicCarburante {};

protected:
    void afterPlacing() override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    static QList<DesignRow<FRM_VEPDiagnosi>> designTable();
    static QList<DesignRow<FRM_VEPDiagnosi>> rowsTable();
    void finishControls();
    static void showReference(QLabel* target, const Reference& reference);
    void drawLiveConditions();
    void drawInjectors(const std::array<bool, 8>& usable);

    ProgramState& state_;
    FormSlot<FRM_VEPDiagnosiOps> slot_;
    DiagnosisPage page_;
    // The size must agree with the rectangle scaled in afterPlacing, or the rows would not fit the
    // panel.
    DesignLayout rowsLayout_ {TwipsSize {7335, 10095}};
};
