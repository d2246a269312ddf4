#pragma once

#include "shell/main_window_lifecycle.h"
#include "forms/frm_selezalim_ops.h"
#include "forms/mdi_frm_ops.h"
#include "shell/shell_window.h"
#include "base/program_timer.h"

#include <QApplication>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>

class Frm_OBD_Mobile;
class EcuViewsOps;
class PagePreparationOps;
struct ProgramState;

// The program's one top-level window. Its client area holds every page and
// panel as a child form, created once by Load and kept until the close
// sequence; it shows one page at a time, places its children by the layout
// rule and owns the session tick (Timer1, 50 ms) and the display tick
// (Timer2, 100 ms).
class MDIFrm final : public QMainWindow, public ShellWindow, public MDIFrmOps {
    Q_OBJECT
public:
    explicit MDIFrm(ProgramState& state);
    ~MDIFrm() override;

    // MDIFrmOps, called by the start routine and the session engine.
    void Load() override;
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    void SetMousePointer(int pointer) override;
    void SelezioneScheda(int page) override;
    void AbilitaDisabilitaForm(bool enabled) override;
    void AbilitaTastiNautici() override;
    void SetDisplayTickEnabled(bool enabled) override { setDisplayTickEnabled(enabled); }
    void Beep() override { QApplication::beep(); }
    void Unload() override;

    // The main window's own operations.
    void AggiornaIconaConnessione();
    void MDIForm_Resize();
    void ResizaFormPese();
    // The close sequence; returns Cancel (non-zero keeps the window open).
    int MDIForm_QueryUnload(int unloadMode);

    // ShellWindow.
    TwipsSize outerSize() const override;
    void showForm(ShellForm form) override;
    void hideForm(ShellForm form) override;
    void bringToFront(ShellForm form) override;
    void moveForm(ShellForm form, const TwipsRect& rect) override;
    TwipsRect formRect(ShellForm form) const override;
    void setFormEnabled(ShellForm form, bool enabled) override;
    void centerOverWindow(ShellForm form) override;
    void unloadForm(ShellForm form) override;
    void setDisplayTickEnabled(bool enabled) override;
    void applyFontToWindow() override;

    QWidget* form(ShellForm form) const;
    QWidget* clientArea() const { return client_; }
    bool sessionTickEnabled() const { return timer1_.isActive(); }
    bool displayTickEnabled() const { return timer2_.isActive(); }
    // Tests start the ticks themselves.
    void setTicksRunOnTimers(bool run) { ticksOnTimers_ = run; }
    // Tests replace the system services of the close sequence.
    void setCloseServices(const CloseServices& services) { closeServices_ = services; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createChildForms();
    void loadChildForms();

    ProgramState& state_;
    QWidget* client_ = nullptr;
    std::array<QWidget*, ShellFormCount> forms_ {};
    ProgramTimer timer1_;
    ProgramTimer timer2_;
    CloseServices closeServices_;
    std::unique_ptr<PagePreparationOps> pagePreparation_;
    // The OBD mini-window has no owner window, so this window keeps it.
    std::unique_ptr<Frm_OBD_Mobile> obdMobile_;
    std::unique_ptr<EcuViewsOps> ecuViews_;
    std::unique_ptr<FrmSelezAlimOps> fuelSupplyChooser_;
    // Undoes the forms' registrations when the window goes.
    QList<std::function<void()>> registryUndo_;
    bool loaded_ = false;
    bool closingByProgram_ = false;
    bool ticksOnTimers_ = true;
    bool busyPointer_ = false;
};

// Creates the main window and registers it as the program's MDIFrm; the
// start routine's last step then loads it (MDIFrm::Load).
std::unique_ptr<MDIFrm> CreateMainWindow(ProgramState& state);
