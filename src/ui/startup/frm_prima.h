#pragma once

#include "forms/frm_prima_ops.h"
#include "startup/splash_fade.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <QPixmap>
#include <QTimer>

class QLabel;
struct Edition;
struct WindowsVersionRecord;

// The splash window: the program's picture, on top while the program loads,
// faded out once the main window has loaded; a click closes it at once.
class FrmPrima final : public DesignForm, public FrmPrimaOps {
    Q_OBJECT
public:
    FrmPrima(const Edition& edition, const WindowsVersionRecord& system);

    void Show() override;
    void MakeTopmostOnNt(qint16 flag) override;
    void SetFADEME(bool fade) override { fade_.setFadeMe(fade); }

    bool FADEME() const { return fade_.fadeMe(); }
    QLabel* Image1() const { return image1_; }
    bool isTimer1Running() const { return timer1_.isActive(); }
    // One tick of the 10 ms fade timer.
    void Timer1_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrmPrima(const QPixmap& picture, const Edition& edition, const WindowsVersionRecord& system);
    static QList<DesignRow<FrmPrima>> designTable(const QPixmap& picture);
    void applyOpacity(int opacity);

    const WindowsVersionRecord& system_;
    bool layered_ = false;
    SplashFade fade_;
    QLabel* image1_ = nullptr;
    QTimer timer1_;
};
