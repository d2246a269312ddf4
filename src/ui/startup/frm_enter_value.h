#pragma once

#include "startup/enter_value.h"
#include "ui/controls/design_table.h"

#include <QDialog>
#include <QList>

#include <cstdint>

class QLineEdit;
class QRadioButton;
struct ProgramState;

// The shared value-entry dialog of the table editors: a number and how to
// apply it (add, percent, absolute value). The caller sets the limits, shows
// the dialog, polls CloseMe and reads EnterValueMode / EnterValueAmount.
// Once loaded it is only hidden, so it keeps its text and option.
class FrmEnterValue final : public QDialog {
    Q_OBJECT
public:
    FrmEnterValue(ProgramState& state, QWidget* mainWindow);

    void SistemaSoglie(std::int32_t Max_Add, std::int32_t Min_Add, std::int32_t Max_Perc, std::int32_t Min_Perc,
                       std::int32_t Max_Abs, std::int32_t Min_Abs);
    void CaricaLingua();
    // Shows the dialog without modality, loading it on the first use.
    void ShowDialog();
    // The close sequence: a caller still waiting ends as after Esc, and the
    // dialog goes out of sight. Nothing is deleted: the caller's wait may run
    // inside the tick that closes.
    void Unload();

    bool CloseMe = false;
    const EnterValueLimits& limits() const { return limits_; }
    QLineEdit* TxtValue() const { return txtValue_; }
    QRadioButton* OptTipoOper(int index) const { return optTipoOper_.value(index); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void reject() override {}

private:
    static QList<DesignRow<FrmEnterValue>> designTable();
    void load();
    void confirm();
    void cancel();
    void fitWidthToTitle();
    EnterValueOption selectedOption() const;

    ProgramState& state_;
    QWidget* mainWindow_;
    EnterValueLimits limits_;
    bool loaded_ = false;
    QString rememberedText_ = QStringLiteral("0");
    DesignLayout layout_;
    QLineEdit* txtValue_ = nullptr;
    QList<QRadioButton*> optTipoOper_;
};

// The caller's side, as every table editor runs it: sets the limits, shows
// the dialog with the main window disabled, waits in 100 ms steps until it
// says it is done, enables the main window, waits 200 ms and hides the
// dialog. True when a value was confirmed (EnterValueMode 1..3).
bool RunEnterValueDialog(FrmEnterValue& dialog, ProgramState& state, QWidget& mainWindow,
                         const EnterValueLimits& limits);

// The main window's one value-entry dialog, made at its first use and kept
// with the window, so each table editor meets the text and the option the
// previous one left.
FrmEnterValue& SharedEnterValueDialog(ProgramState& state, QWidget& mainWindow);
// Unloads the main window's dialog, when it has one.
void UnloadEnterValueDialog(QWidget& mainWindow);
// RunEnterValueDialog on the main window's dialog.
bool AskEnteredValue(ProgramState& state, QWidget& mainWindow, const EnterValueLimits& limits);
