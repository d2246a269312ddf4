#include "ui/startup/frm_lingua.h"

#include "startup/language_chooser_layout.h"
#include "program/program_state.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QRadioButton>

namespace {
QRect pixels(const QRect& twips)
{
    return {twipsToPixels(twips.left()), twipsToPixels(twips.top()), twipsToPixels(twips.width()),
            twipsToPixels(twips.height())};
}
} // namespace

FrmLingua::FrmLingua(ProgramState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      state_(state)
{
    setObjectName(QStringLiteral("FrmLingua"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC7, 0xD5, 0xFA));
    setPalette(pal);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 12, QFont::Bold));
}

void FrmLingua::load()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    setWindowTitle(dictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    qDeleteAll(option1_);
    option1_.clear();
    const int count = dictionary.UboundLingue() + 1;
    const LanguageChooserLayout layout = layoutLanguageChooser(std::max(count, 1));
    for (int i = 0; i < count; ++i) {
        auto* option = new QRadioButton(dictionary.NomeLingua(i), this);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        option->setFont(QFont(QStringLiteral("Comic Sans MS"), 12, QFont::Bold));
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setGeometry(pixels(layout.options.at(i)));
        fitControlText(option);
        option->installEventFilter(this);
        option->show();
        option1_.append(option);
    }
    setFixedSize(twipsToPixels(6645), twipsToPixels(layout.formHeight));
    raise();
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmLingua::ShowModal()
{
    chosen_ = false;
    load();
    exec();
}

bool FrmLingua::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const int i = option1_.indexOf(qobject_cast<QRadioButton*>(watched));
        if (i >= 0) {
            choose(i);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmLingua::choose(int language)
{
    state_.language.LanguageDictionary.setIdLingua(static_cast<qint16>(language));
    chosen_ = true;
    done(QDialog::Accepted);
}

void FrmLingua::closeEvent(QCloseEvent* event)
{
    // Only a choice ends the dialog.
    if (!chosen_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
