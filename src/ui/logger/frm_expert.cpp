#include "ui/logger/frm_expert.h"

#include "pages/logger/expert_data.h"
#include "program/program_state.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int TextTop = 540;
constexpr int TextBottomMargin = 450;

QFont boldFont(const QFont& base, double points)
{
    QFont font = base;
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

} // namespace

FrmExpert::FrmExpert(ProgramState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("FrmExpert"));
    setWindowTitle(QStringLiteral("Data"));
    setFont(boldFont(font(), 8.25));
    Check1 = new QPushButton(QStringLiteral("STOP"), this);
    Check1->setCheckable(true);
    Check1->setFont(boldFont(font(), 9.75));
    Check1->setGeometry(twipsToPixelRect(TwipsRect {113, 90, 2535, 375}));
    Text1 = new QPlainTextEdit(this);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setGeometry(twipsToPixelRect(TwipsRect {90, TextTop, 2535, 7665}));
    resize(twipsToPixels(DesignWidth), twipsToPixels(8490));
}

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
    if (Check1->isChecked())
        return;
    const QList<EcuBlock>& blocks = state_.link.EcuBlocks;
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

void FrmExpert::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int height = this->height() - twipsToPixels(TextTop) - twipsToPixels(TextBottomMargin);
    if (height > 0)
        Text1->resize(Text1->width(), height);
}
