#pragma once

#include "ui/controls/design_table.h"
#include "ui/controls/twips_geometry.h"

#include <QDialog>

struct ProgramState;

// The login dialog: one password box, Enter confirms, the close box
// cancels. Modeless, so both ticks keep running while it is open; it
// destroys itself once an entry was confirmed.
class FrmPw final : public QDialog {
    Q_OBJECT
public:
    FrmPw(ProgramState& state, QWidget* owner);

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Only Enter and the close box end the dialog; Esc does nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QList<DesignRow<FrmPw>> designTable();
    void Form_Load();
    void Text1_KeyUp(int keyCode);

    ProgramState& state_;
    DesignLayout layout_;
};
