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

const QColor DialogBackground(199, 213, 250);

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QFrame* makeShape(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* shape = new QFrame(parent);
    shape->setObjectName(name);
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape->setAutoFillBackground(true);
    shape->setGeometry(geometry);
    return shape;
}

void fillShape(QFrame& shape, RgbColor colour)
{
    QPalette pal = shape.palette();
    pal.setColor(QPalette::Window, QColor(colour.r, colour.g, colour.b));
    shape.setPalette(pal);
}

} // namespace

FrmInitObd::FrmInitObd(ProgramState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("FrmInitObd"));
    setFixedSize(twipsToPixels(6375), twipsToPixels(1920));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DialogBackground);
    setPalette(pal);

    // Declared back to front: the frame, the lamp over it, the text on top.
    shpBack_ = makeShape(this, QStringLiteral("ShpBack"), twipsRect(120, 855, 6135, 915));
    shpStato_ = makeShape(this, QStringLiteral("ShpStato"), twipsRect(165, 900, 6045, 825));

    lblTitolo_ = new QLabel(this);
    lblTitolo_->setObjectName(QStringLiteral("LblTitolo"));
    lblTitolo_->setGeometry(twipsRect(300, 945, 5685, 735));
    lblTitolo_->setAlignment(Qt::AlignCenter);
    lblTitolo_->setWordWrap(true);
    lblTitolo_->setAttribute(Qt::WA_TranslucentBackground);
    QFont titleFont(QStringLiteral("Comic Sans MS"));
    titleFont.setPointSizeF(13.5);
    titleFont.setBold(true);
    lblTitolo_->setFont(titleFont);

    cmdAnnulla_ = new QPushButton(this);
    cmdAnnulla_->setObjectName(QStringLiteral("CmdAnnulla"));
    cmdAnnulla_->setGeometry(twipsRect(2160, 180, 2085, 555));
    cmdAnnulla_->setFont(QFont(QStringLiteral("Comic Sans MS"), 12, QFont::Bold));
    connect(cmdAnnulla_, &QPushButton::clicked, this, &FrmInitObd::CmdAnnulla_Click);
    hide();
}

void FrmInitObd::Load()
{
    if (mainWindow_)
        setWindowIcon(mainWindow_->windowIcon());
    setWindowTitle(state_.language.LanguageDictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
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

void FrmInitObd::CmdAnnulla_Click() { state_.obd.ObdSearchCancel = -1; }

void FrmInitObd::closeEvent(QCloseEvent* event) { event->ignore(); }

void FrmInitObd::centreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
