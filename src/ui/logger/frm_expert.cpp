/*
 * Shows the live data block as a text list in a narrow tool window beside the logger. Show loads
 * the window on its first opening and after each close, then brings it to the front;
 * AggiornaValori replaces the text while it is open. closeEvent clears loaded_, which is what
 * makes the next Show start afresh.
 */
#include "ui/logger/frm_expert.h"

#include "pages/logger/expert_data.h"
#include "program/program_state.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Only the width is kept on screen: load takes the height from the main window.
constexpr TwipsSize DesignSize {FrmExpert::DesignWidth, 8490};
constexpr int TextTop = 540;
constexpr int TextBottomMargin = 450;

} // namespace

FrmExpert::FrmExpert(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize, mainWindow), state_(state), mainWindow_(mainWindow), fixedLayout_(DesignSize)
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("FrmExpert"));
    setWindowTitle(QStringLiteral("Data"));
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(8.25);
    setFont(bold);
    buildDesign(*this, fixedLayout_, designTable());
    Check1->setCheckable(true);
    Check1->setText(QStringLiteral("STOP"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    slot_.hold(state_.forms.FrmExpert, this);
}

QList<DesignRow<FrmExpert>> FrmExpert::designTable()
{
    using F = FrmExpert;
    using namespace DesignFlags;
    return {
        control<QPushButton>(slot(&F::Check1, "Check1"), {113, 90, 2535, 375}, 9.75).flagged(Bold | FixedFont),
        control<QPlainTextEdit>(slot(&F::Text1, "Text1"), {90, TextTop, 2535, 7665}),
    };
}

// Starts with STOP released and an empty list, then covers the left edge of the main window at its
// full height.
void FrmExpert::load()
{
    loaded_ = true;
    Check1->setChecked(false);
    Text1->clear();
    if (!mainWindow_)
        return;
    setWindowIcon(mainWindow_->windowIcon());
    const QRect main = mainWindow_->geometry();
    setGeometry(main.left(), main.top(), twipsToPixels(DesignWidth), main.height());
}

void FrmExpert::Show()
{
    if (!loaded_)
        load();
    show();
    raise();
}

void FrmExpert::AggiornaValori()
{
    // A pressed STOP leaves the text, and with it the reader's scroll position, untouched.
    if (Check1->isChecked())
        return;
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
    // Before the live block exists there is nothing to index; the list keeps what it shows. The
    // same holds below when no text comes back.
    if (blocks.size() <= EcuBlockIndex::LiveData)
        return;
    if (const std::optional<QString> text = expertDataText(blocks[EcuBlockIndex::LiveData]))
        Text1->setPlainText(QString(*text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void FrmExpert::closeEvent(QCloseEvent* event)
{
    state_.shell.ExpertWindowOpen = false;
    loaded_ = false;
    QWidget::closeEvent(event);
}

void FrmExpert::afterPlacing()
{
    // The list reaches down to the window's bottom margin, however tall.
    const int height = this->height() - twipsToPixels(TextTop) - twipsToPixels(TextBottomMargin);
    // At 15 twips a pixel the margins take (540 + 450) / 15 = 66 pixels; a window no taller than
    // that leaves the list's size alone.
    if (height > 0)
        Text1->resize(Text1->width(), height);
}
