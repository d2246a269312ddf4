#pragma once

#include "forms/mdi_frm_ops.h"

#include <QMainWindow>

class FrmUpdate;
struct ProgramState;

// Stands in for the main window until it is built: an empty window with the
// program's caption and the busy banner, which the start routine loads last.
class PlainMainWindow final : public QMainWindow, public MDIFrmOps {
    Q_OBJECT
public:
    explicit PlainMainWindow(ProgramState& state);

    void Load() override;
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ProgramState& state_;
    FrmUpdate* banner_ = nullptr;
};
