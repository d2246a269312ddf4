/*
 * Shows a modal dialog with one radio button per dictionary language and stores the index of the
 * picked one in the shared program state. ShowModal clears the choice flag, has load rebuild the
 * buttons, and then blocks in exec. A mouse release on a button reaches choose through the event
 * filter, and choose sets the flag before it ends the dialog. Button order is language order, so a
 * position in option1_ serves directly as the language id.
 */
#include "ui/startup/frm_lingua.h"

#include "startup/language_chooser_layout.h"
#include "program/program_state.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QRadioButton>

namespace {

using F = FrmLingua;
using Row = DesignRow<F>;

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
    // The list must be emptied along with the buttons: designTable's slots append to it, so
    // leftovers would shift every index and leave dangling pointers for the event filter to
    // search.
    qDeleteAll(option1_);
    option1_.clear();
    // The dictionary gives its highest index, so a bound of 4 means 5 languages. With none, the
    // layout is still asked for one place to get a form height, but mid(0, 0) creates no button.
    const int count = dictionary.UboundLingue() + 1;
    const LanguageChooserLayout layout = layoutLanguageChooser(std::max(count, 1));
    // The dialog keeps its size: its options are placed once, as they are made.
    DesignLayout places({6645, double(layout.formHeight)});
    buildDesign(*this, places, designTable(layout.options.mid(0, count)));
    for (int i = 0; i < count; ++i) {
        QRadioButton* option = option1_.at(i);
        option->setText(dictionary.NomeLingua(i));
        // An auto-exclusive radio button that is checked cannot be unchecked by code; with this
        // off, the dialog opens with no language marked.
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->installEventFilter(this);
        option->show();
    }
    places.applyRatios(1.0, 1.0, false);
    setFixedSize(twipsToPixels(6645), twipsToPixels(layout.formHeight));
    raise();
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

QList<Row> FrmLingua::designTable(const QList<QRect>& places)
{
    QList<Row> rows;
    for (int i = 0; i < places.size(); ++i) {
        // Rows are built in index order and each one appends its button, which is what ties
        // option1_.at(i) to language i.
        const DesignSlot<F, QRadioButton> option {[](F& form, QRadioButton* o) { form.option1_ << o; },
                                                  QStringLiteral("Option1_%1").arg(i)};
        const QRect& place = places.at(i);
        rows << control<QRadioButton>(option, {double(place.left()), double(place.top()), double(place.width()),
                                               double(place.height())},
                                      12)
                    .inFace(QStringLiteral("Comic Sans MS"))
                    .flagged(DesignFlags::Bold);
    }
    return rows;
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
        // Any other watched object casts to null, which the list does not hold, so the index is -1
        // and the event takes the normal path.
        const int i = option1_.indexOf(qobject_cast<QRadioButton*>(watched));
        if (i >= 0) {
            choose(i);
            // The release is swallowed, so the radio button does not handle it as a click of its
            // own.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmLingua::choose(int language)
{
    state_.language.LanguageDictionary.setIdLingua(static_cast<qint16>(language));
    // Set before done, so that a close event arriving from here on is accepted by closeEvent.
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
