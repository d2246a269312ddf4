#pragma once

#include "forms/frm_calcolovacuum_ops.h"
#include "link/ecu_identity.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "base/program_timer.h"

#include <QColor>

#include <optional>

class QPushButton;
struct ProgramState;

// The vacuum prompt the OBD page's information buttons open: with a
// suggestion caption it blinks its instruction and shows, twice a second, the
// threshold item that follows the operating point; without one it offers Stop,
// which after a confirmation has the ECU reset its petrol samples. Esc closes
// it. Created once by the main window, owned by it.
class FrmCalcoloVacuum final : public DesignForm, public FrmCalcoloVacuumOps, public EcuValuesView {
    Q_OBJECT
public:
    FrmCalcoloVacuum(ProgramState& state, QWidget* mainWindow);

    void CaricaMessaggio(int kind, const QString& message, const QString& suggestion) override;
    void CaricaLingua() override;
    // EcuValuesView: its message was made from the samples of the ECU it
    // was opened on, so it closes; a stop confirmed there still goes out,
    // for the executor to drop with its box.
    void showConnection() override;

    void Timer1_Timer();
    void CmdCancObdBenz_Click();

    QLabel* LblMessaggio() const { return message_; }
    QLabel* LblVaccumSuggerito() const { return suggestion_; }
    QLabel* LblPercVac() const { return percent_; }
    LvButton* CmdCancObdBenz() const { return stop_; }
    QPushButton* CmdEsc() const { return esc_; }
    ProgramTimer& Timer1() { return timer1_; }
    bool stopMarked() const { return stopMark_.has_value(); }
    QColor messageColour() const { return messageColour_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static QList<DesignRow<FrmCalcoloVacuum>> designTable();
    void finishControls();
    void Load();
    void Unload();
    void paintMessage();

    ProgramState& state_;
    QWidget* mainWindow_;
    QLabel* message_ = nullptr;
    QLabel* suggestion_ = nullptr;
    QLabel* percent_ = nullptr;
    LvButton* stop_ = nullptr;
    QPushButton* esc_ = nullptr;
    ProgramTimer timer1_;
    int kind_ = 0;
    // The values the stop was confirmed on, until it is posted.
    std::optional<ConnectedEcu> stopMark_;
    QColor messageColour_;
    bool loaded_ = false;
    int marker_ = -1;
};
