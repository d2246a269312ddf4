#pragma once

#include "forms/frm_vepconnected_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <QPixmap>

#include <array>

class LvButton;
class QLabel;
struct ProgramState;

// The connection box at the top left: the picture of the connection state
// (a click opens the settings page) and the Home button (the start menu).
class FRM_VEPConnected final : public DesignForm, public FRM_VEPConnectedOps {
    Q_OBJECT
public:
    FRM_VEPConnected(ProgramState& state, QWidget* parent);

    void ShowStatePicture(int picture) override;
    // The picture IMG shows now, -1 before the first.
    int shownPicture() const { return shown_; }

    void clickStatePicture();
    void clickHome();

    QLabel* IMG() const { return img_; }
    LvButton* BUT_HOME() const { return home_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QList<DesignRow<FRM_VEPConnected>> designTable();

    ProgramState& state_;
    QLabel* img_ = nullptr;
    LvButton* home_ = nullptr;
    std::array<QPixmap, 7> buffer_;
    int shown_ = -1;
};
