#pragma once

#include "pages/map/axes_editing.h"
#include "ui/controls/design_table.h"
#include "ui/controls/ecu_values_view.h"
#include "ui/controls/grid_adapter.h"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
struct ProgramState;

// The map axes dialog of both map pages: the axes in a two-column grid or by
// 12 key points per axis, the default and preset axes and the autoscale. OK
// re-samples the map onto the new axes and posts request 23, whose failure
// puts back the axes and the map; Cancel and closing put back the axes it
// opened with.
class FrmChangeAxis final : public QDialog, public EcuValuesView {
    Q_OBJECT
public:
    explicit FrmChangeAxis(ProgramState& state, QWidget* parent = nullptr);
    ~FrmChangeAxis() override;

    QTableWidget* MSFGAssi = nullptr;
    std::array<QComboBox*, AxisKeyCount> CmbRPM {};
    std::array<QComboBox*, AxisKeyCount> CmbTINJ {};
    QLabel* lblrpm = nullptr;
    QLabel* lbltnj = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdDefault = nullptr;
    QPushButton* CmdAnnulla = nullptr;
    std::array<QPushButton*, 2> CmdReducto {};
    QPushButton* CmdAutoscaleY = nullptr;
    QPushButton* CmdAutoscaleX = nullptr;
    QCheckBox* ChkTopRpm8064 = nullptr;

    GridAdapter& grid() { return *grid_; }
    // The OK sequence; false when it refused (pending request, bad grid).
    bool accept_();
    void CmdDefault_Click();
    void CmdReducto_Click(int which);
    void chooseKey(bool rpm, int k, int index);
    void cancel();
    // The axes it edits are the lost ECU's: it closes, and the images keep the
    // new connection's axes.
    void showConnection() override;
    QString text(int k) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The measured part of the design, in pixels: the key column as wide as
    // its widest text, the top-point box as high as its own.
    struct KeyColumn {
        int width;
        int checkHeight;
    };
    static QList<DesignRow<FrmChangeAxis>> designTable(const KeyColumn& column, const AxisDialogVisibility& shown);
    static TwipsSize dialogSize(const KeyColumn& column, const AxisDialogVisibility& shown);
    void finishControls();
    void placeControls();
    KeyColumn measuredKeyColumn() const;
    void RiempiLeCombo();
    void CaricaLingua();
    void CaricaComboAssi();
    void snapCurrentCell();
    void autoscale(int column);
    bool refuseWhileBusy();

    ProgramState& state_;
    AxisDialogVisibility shown_;
    // Made anew once the texts are measured.
    DesignLayout layout_ {TwipsSize {}};
    DesignCaptions captions_;
    std::unique_ptr<GridAdapter> grid_;
    QByteArray oldRpmAxis_;
    QByteArray oldInjTimeAxis_;
    std::optional<InjTimePreset> presets_[2];
    bool fillingCombos_ = false;
    bool done_ = false;
    int textBase_ = -1;
};

// Opens the dialog modally when no request is pending.
void showAxesDialog(ProgramState& state, QWidget* parent);
