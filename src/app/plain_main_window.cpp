/*
 * Shows an empty window with a centred busy banner, then sets the connect request and the splash
 * form's fade flag. Load publishes the banner in the shared state before showing it.
 */
#include "plain_main_window.h"

#include "link/link_client.h"
#include "program/program_state.h"
#include "startup/stale_link_server.h"
#include "ui/startup/frm_update.h"
#include "forms/frm_prima_ops.h"

#include <QCloseEvent>

PlainMainWindow::PlainMainWindow(ProgramState& state) : state_(state)
{
    setObjectName(QStringLiteral("MDIFrm"));
    setCentralWidget(new QWidget(this));
    resize(800, 400);
}

void PlainMainWindow::Load()
{
    setWindowTitle(state_.edition.windowTitle + state_.edition.versionText);
    banner_ = new FrmUpdate(state_, centralWidget());
    state_.forms.FrmUpdate = banner_;
    show();
    // An 800-wide area and a 300-wide banner give x = 250.
    banner_->move((centralWidget()->width() - banner_->width()) / 2,
                  (centralWidget()->height() - banner_->height()) / 2);
    banner_->show();
    banner_->BringToFrontAndHide();
    state_.session.ConnectRequested = 1;
    state_.forms.FrmPrima->SetFADEME(true);
}

void PlainMainWindow::closeEvent(QCloseEvent* event)
{
    // Only a running link server is told to quit; the window closes either way.
    if (IsLinkServerRunning(state_.edition, state_.startup.WindowsVersionInfo))
        SendLinkCommand(state_, LINK_QUIT, QByteArray(), state_.link.PipeTimeout);
    event->accept();
}
