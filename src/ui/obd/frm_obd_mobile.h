#pragma once

#include "forms/frm_obd_mobile_ops.h"
#include "pages/obd/obd_mobile_model.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <array>

class QFrame;
class QLabel;
struct ProgramState;

// The OBD correction mini-window: 15 load bands by three rpm groups. In bars
// mode each cell is the band's average learned correction as a bar from the
// group's centre line; in sampling mode a band turns black once the ECU has a
// petrol sample in the group. Kept above the other windows and owned by
// none: a tool window with a title bar to move it by and a close box, closed
// by Esc too. Created once by the main window; closing hides it and the next
// showing loads it afresh.
class Frm_OBD_Mobile final : public DesignForm, public Frm_OBD_MobileOps {
    Q_OBJECT
public:
    explicit Frm_OBD_Mobile(ProgramState& state, QWidget* mainWindow);
    ~Frm_OBD_Mobile() override;

    bool Visible() override { return isVisible(); }
    bool Show() override;
    void AggiornaOBDMobile() override;
    void Unload() override;
    void CaricaLingua() override;
    void SetLBL_Corrections(const QString& caption) override;
    void Sbiancante();

    struct Group {
        std::array<QFrame*, 16> bars {}; // element 15 is the hidden reference
        std::array<QFrame*, 15> frames {};
        std::array<QLabel*, 15> averages {};
        QFrame* container = nullptr;
        QFrame* labelColumn = nullptr;
        QFrame* centreLine = nullptr;
    };
    const Group& group(int g) const { return groups_[std::size_t(g)]; }
    QLabel* LBL_Corrections() const { return corrections_; }
    QLabel* LBL_LOAD() const { return loadTitle_; }
    QLabel* LBL_CARRICO() const { return loadText_; }
    QLabel* LblRpmL() const { return rpmL_; }
    QLabel* LblRpmH() const { return rpmH_; }
    QWidget* IMG_Cursor() const { return cursor_; }
    // Whether a band's frame shows yellow this tick.
    bool frameYellow(int g, int band) const { return yellow_[std::size_t(g)][std::size_t(band)]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QList<DesignRow<Frm_OBD_Mobile>> designTable();
    static QList<DesignRow<Frm_OBD_Mobile>> groupTable(int g);
    void Load();
    void showBarsModeParts(bool barsMode);
    void moveLoadCursor(int row);
    void markCurrentCell(int g, int row, int column);
    void VisualizzaCelleCampionate();
    void showCorrectionBars(int g);
    void paintBar(QFrame* bar, RgbColor fill, bool opaque);

    ProgramState& state_;
    QWidget* mainWindow_;
    std::array<Group, 3> groups_ {};
    std::array<std::array<bool, 15>, 3> yellow_ {};
    ObdMobile::SampleMarks marks_;
    QLabel* corrections_ = nullptr;
    QLabel* loadTitle_ = nullptr;
    QLabel* loadText_ = nullptr;
    QLabel* rpmL_ = nullptr;
    QLabel* rpmH_ = nullptr;
    QWidget* cursor_ = nullptr;
    bool loaded_ = false;
    int barsPartsShown_ = -1;
    double nextReadTime_ = 0;
    DesignCaptions captions_;
};
