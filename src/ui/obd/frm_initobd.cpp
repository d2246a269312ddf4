/*
 * Shows the progress of the OBD search and holds no search logic of its own. The caller runs Load
 * to reset the texts, lamp and position, then Show, then the setters as the search moves on, and
 * finally Unload, which just hides the form for reuse. The button answers through a flag in
 * state_.obd, and the close box does nothing, so the caller decides when the dialog goes away.
 */
#include "ui/obd/frm_initobd.h"

#include "program/program_state.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr TwipsSize DesignSize {6375, 1920};
const QColor DialogBackground(199, 213, 250);
const QString DesignFace = QStringLiteral("Comic Sans MS");

void fillShape(QFrame& shape, RgbColor colour)
{
    QPalette pal = shape.palette();
    // This colour is visible because finishControls turns on automatic background filling for both
    // shapes.
    pal.setColor(QPalette::Window, QColor(colour.r, colour.g, colour.b));
    shape.setPalette(pal);
}

} // namespace

FrmInitObd::FrmInitObd(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize, mainWindow), state_(state), mainWindow_(mainWindow)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("FrmInitObd"));
    setFixedSize(size());
    setBackground(DialogBackground);
    buildDesign(*this, designLayout(), designTable());
    finishControls();
    hide();
}

// Back to front: the frame, the lamp over it, the text on top.
QList<DesignRow<FrmInitObd>> FrmInitObd::designTable()
{
    using F = FrmInitObd;
    using namespace DesignFlags;
    // The lamp sits 45 twips inside the frame on each side (120 + 45 = 165, 6135 - 90 = 6045),
    // which leaves a rim of the frame's colour. The text is see-through so that the lamp's colour
    // shows behind it.
    return {
        control<QFrame>(slot(&F::shpBack_, "ShpBack"), {120, 855, 6135, 915}),
        control<QFrame>(slot(&F::shpStato_, "ShpStato"), {165, 900, 6045, 825}),
        label(slot(&F::lblTitolo_, "LblTitolo"), {300, 945, 5685, 735}, 13.5,
              Bold | Centre | Wrap | SeeThrough | FixedFont)
            .inFace(DesignFace),
        control<QPushButton>(slot(&F::cmdAnnulla_, "CmdAnnulla"), {2160, 180, 2085, 555}, 12)
            .inFace(DesignFace)
            .flagged(Bold | FixedFont)
            .onClick(&F::CmdAnnulla_Click),
    };
}

// The two shapes are plain boxes filled with the colours the search gives.
void FrmInitObd::finishControls()
{
    for (QFrame* shape : {shpBack_, shpStato_}) {
        shape->setFrameStyle(QFrame::Box | QFrame::Plain);
        shape->setAutoFillBackground(true);
    }
}

void FrmInitObd::Load()
{
    if (mainWindow_)
        setWindowIcon(mainWindow_->windowIcon());
    setWindowTitle(state_.language.LanguageDictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
    // The form is reused, so the last search's texts are wiped and a lamp it left hidden is shown
    // again. The shape colours are not reset here; SetShapeColours gives them.
    lblTitolo_->clear();
    cmdAnnulla_->setText(QString());
    shpStato_->show();
    centreOnScreen();
}

// A tool window of the main window: it stays above its owner and below the
// program's other windows, without raising itself over them.
void FrmInitObd::Show() { show(); }

void FrmInitObd::Unload() { hide(); }

void FrmInitObd::SetLblTitolo(const QString& text) { lblTitolo_->setText(text); }

void FrmInitObd::SetCmdAnnullaCaption(const QString& caption) { cmdAnnulla_->setText(caption); }

void FrmInitObd::SetShapeColours(RgbColor back, RgbColor stato)
{
    fillShape(*shpBack_, back);
    fillShape(*shpStato_, stato);
}

void FrmInitObd::SetShpStatoVisible(bool visible) { shpStato_->setVisible(visible); }

// Raises the flag and leaves the dialog open, since hiding it is Unload's work.
void FrmInitObd::CmdAnnulla_Click() { state_.obd.ObdSearchCancel = -1; }

// Refusing the event keeps the dialog up and does not raise the cancel flag.
void FrmInitObd::closeEvent(QCloseEvent* event) { event->ignore(); }

void FrmInitObd::centreOnScreen()
{
    // Uses the primary screen's area without task bars. On a free area of 1920 by 1040 at the
    // origin, a form of 425 by 128 pixels goes to 959 - 212 = 747 and 519 - 63 = 456. With no
    // screen the form stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
