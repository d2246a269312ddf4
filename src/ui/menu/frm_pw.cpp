/*
 * Builds a small fixed-size login window and passes the typed entry to LoginWithEntry. The
 * constructor builds the controls from the table, sets up the password box and then loads title,
 * icon and font through Form_Load. Enter reaches Text1_KeyUp by way of the event filter, which
 * submits, empties the box and closes the window.
 */
#include "ui/menu/frm_pw.h"

#include "shell/login.h"
#include "program/program_state.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr double DialogFontPoints = 12.0;
// At 15 twips to the pixel this is 287 x 61 pixels.
constexpr TwipsSize DesignSize {4305, 915};

using F = FrmPw;
using Row = DesignRow<F>;

}

FrmPw::FrmPw(ProgramState& state, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), state_(state),
      layout_(DesignSize)
{
    setObjectName(QStringLiteral("FrmPw"));
    setModal(false);
    // Closing deletes the object, so it has to be created with new, and a pointer kept elsewhere
    // dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixelRect({0, 0, DesignSize.width, DesignSize.height}).size());
    // Text1 is null until this call has filled it, so everything that touches the box comes after.
    buildDesign(*this, layout_, designTable());
    // The dialog keeps its design size, so its layout never sets the box's font.
    QFont font = Text1->font();
    font.setPointSizeF(DialogFontPoints);
    Text1->setFont(font);
    Text1->setEchoMode(QLineEdit::Password);
    // Every typed character shows as "*", whatever the style's own mask.
    Text1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    Text1->installEventFilter(this);
    Form_Load();
}

QList<Row> FrmPw::designTable()
{
    return {
        label(slot(&F::Label1, "Label1"), {240, 240, 2055, 315}, DialogFontPoints)
            .showing(QStringLiteral("Password: "))
            .aligned(Qt::AlignRight | Qt::AlignVCenter),
        edit(slot(&F::Text1, "Text1"), {2460, 240, 1635, 420}, DialogFontPoints),
    };
}

void FrmPw::Form_Load()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    setWindowTitle(dictionary.VoceDizionario(0, 0));
    if (parentWidget())
        setWindowIcon(parentWidget()->window()->windowIcon());
    Text1->clear();
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

bool FrmPw::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held Enter must not submit again and again; only the real release passes.
        if (!key->isAutoRepeat())
            Text1_KeyUp(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

void FrmPw::keyPressEvent(QKeyEvent* event)
{
    // QDialog would close on Esc; accepting the event here stops that and keeps it from going on
    // to a parent.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmPw::Text1_KeyUp(int keyCode)
{
    if (keyCode != Qt::Key_Return && keyCode != Qt::Key_Enter)
        return;
    LoginWithEntry(state_, Text1->text());
    Text1->clear();
    // Qt deletes a delete-on-close widget later, from the event loop, so returning through this
    // object's own event filter is still valid.
    close();
}
