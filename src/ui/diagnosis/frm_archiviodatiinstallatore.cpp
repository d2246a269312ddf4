#include "ui/diagnosis/frm_archiviodatiinstallatore.h"

#include "lang/cls_lingue.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace {

constexpr quint32 RowColour = 0xFAD5C7; // &H00BBGGRR of 199, 213, 250

QFont viewerFont()
{
    QFont f(QStringLiteral("Comic Sans MS"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    return f;
}

}

FrmArchivioDatiInstallatore::FrmArchivioDatiInstallatore(ProgramState& state, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      state_(state), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("FrmArchivioDatiInstallatore"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(199, 213, 250));
    setPalette(pal);
    setFixedSize(twipsToPixels(7335), twipsToPixels(4590));
    if (mainWindow) {
        setWindowIcon(mainWindow->windowIcon());
        winId();
        if (mainWindow->windowHandle())
            windowHandle()->setTransientParent(mainWindow->windowHandle());
    }
    auto* frame = new DashboardShape(DashboardShape::Kind::RoundedRectangle, this);
    frame->setFill(QColor(199, 213, 250));
    frame->setOutline(Qt::black, 2);
    frame->setGeometry(twipsToPixels(120), twipsToPixels(120), twipsToPixels(7095), twipsToPixels(4335));

    const int titleX[5] {300, 900, 2640, 3960, 5280};
    const int titleW[5] {555, 1695, 1275, 1275, 1335};
    for (int i = 0; i < 5; ++i)
        titles[i] = cell(titleX[i], 420, titleW[i], false);
    cmd_erase_all = new LvButton(this);
    cmd_erase_all->setFont(viewerFont());
    cmd_erase_all->setCaption(QStringLiteral("X"));
    cmd_erase_all->setGeometry(twipsToPixels(6660), twipsToPixels(420), twipsToPixels(375), twipsToPixels(375));
    connect(cmd_erase_all, &LvButton::clicked, this, [this] { cmd_erase_all_Click(); });
    for (int i = 0; i < InstallerLogSlots; ++i) {
        const int y = 840 + 420 * i;
        lab_id[i] = cell(300, y, 555, true);
        lab_pccode[i] = cell(900, y, 1695, true);
        lab_data[i] = cell(2640, y, 1395, true);
        lab_time[i] = cell(4080, y, 1155, true);
        lab_tipo[i] = cell(5280, y, 1335, true);
        cmd_erase[i] = new LvButton(this);
        cmd_erase[i]->setFont(viewerFont());
        cmd_erase[i]->setCaption(QStringLiteral("X"));
        cmd_erase[i]->setBackColor(RowColour);
        cmd_erase[i]->setGeometry(twipsToPixels(6660), twipsToPixels(y), twipsToPixels(375), twipsToPixels(375));
        connect(cmd_erase[i], &LvButton::clicked, this, [this, i] { cmd_erase_Click(i); });
    }

    // Load.
    SetTopmost(*this, -1);
    LoadViewerTexts();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    state_.forms.FrmArchivioDatiInstallatore = this;
    AggiornaInfo();
}

FrmArchivioDatiInstallatore::~FrmArchivioDatiInstallatore()
{
    static FrmArchivioDatiInstallatoreOps idle;
    if (state_.forms.FrmArchivioDatiInstallatore == this)
        state_.forms.FrmArchivioDatiInstallatore = &idle;
    // Whatever closed the viewer, the main window is usable again.
    if (mainWindow_)
        mainWindow_->setEnabled(true);
}

QLabel* FrmArchivioDatiInstallatore::cell(int x, int y, int width, bool framed)
{
    auto* l = new QLabel(this);
    // The cells show what the ECU's log holds, never markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(viewerFont());
    l->setAlignment(Qt::AlignCenter);
    if (framed) {
        l->setFrameShape(QFrame::Box);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, QColor(199, 213, 250));
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
    }
    l->setGeometry(twipsToPixels(x), twipsToPixels(y), twipsToPixels(width), twipsToPixels(375));
    return l;
}

void FrmArchivioDatiInstallatore::LoadViewerTexts()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    const int marker = d.findEntry(QStringLiteral("[FrmDatiInst]"));
    const auto text = [&](int offset) { return marker < 0 ? QString() : d.currentText(marker + offset); };
    typeTexts_ = {text(1), text(2), text(3), text(4)};
    for (int i = 0; i < 5; ++i)
        setFittedText(titles[i], text(5 + i));
    setWindowTitle(text(10));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmArchivioDatiInstallatore::AggiornaInfo()
{
    const bool erase = installerLogEraseVisible(state_.shell.AccessLevel);
    cmd_erase_all->setVisible(erase);
    for (LvButton* b : cmd_erase)
        b->setVisible(erase);
    const auto rows = installerLogRows(state_.installerLog, typeTexts_);
    for (int j = 0; j < InstallerLogSlots; ++j) {
        rowSlots_[j] = rows[j].slot;
        setFittedText(lab_id[j], rows[j].id);
        setFittedText(lab_pccode[j], rows[j].pcCode);
        setFittedText(lab_data[j], rows[j].date);
        setFittedText(lab_time[j], rows[j].time);
        setFittedText(lab_tipo[j], rows[j].type);
    }
}

void FrmArchivioDatiInstallatore::cmd_erase_Click(int row)
{
    if (row >= 0 && row < InstallerLogSlots)
        eraseInstallerLogSlot(state_, rowSlots_[row]);
}

void FrmArchivioDatiInstallatore::cmd_erase_all_Click() { eraseInstallerLogSlot(state_, -1); }

void FrmArchivioDatiInstallatore::closeEvent(QCloseEvent* event)
{
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    QWidget::closeEvent(event);
}
