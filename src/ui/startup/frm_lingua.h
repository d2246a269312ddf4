#pragma once

#include "forms/frm_lingua_ops.h"
#include "ui/controls/design_table.h"

#include <QDialog>
#include <QList>

class QRadioButton;
struct ProgramState;

// The first-run language chooser: one option per dictionary language; a
// mouse release over an option writes it as the current language and closes
// the dialog. The close box does nothing.
class FrmLingua final : public QDialog, public FrmLinguaOps {
    Q_OBJECT
public:
    explicit FrmLingua(ProgramState& state, QWidget* parent = nullptr);

    void ShowModal() override;

    const QList<QRadioButton*>& Option1() const { return option1_; }
    // Builds the options and the caption, as the load does.
    void load();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override {}

private:
    static QList<DesignRow<FrmLingua>> designTable(const QList<QRect>& places);
    void choose(int language);

    ProgramState& state_;
    QList<QRadioButton*> option1_;
    bool chosen_ = false;
};
