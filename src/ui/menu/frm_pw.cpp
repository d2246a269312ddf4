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

}

FrmPw::FrmPw(ProgramState& state, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint), state_(state)
{
    setObjectName(QStringLiteral("FrmPw"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixelRect({0, 0, 4305, 915}).size());

    QFont font = this->font();
    font.setPointSizeF(DialogFontPoints);
    Label1 = new QLabel(QStringLiteral("Password: "), this);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(twipsToPixelRect({240, 240, 2055, 315}));
    Label1->setFont(font);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setGeometry(twipsToPixelRect({2460, 240, 1635, 420}));
    Text1->setFont(font);
    Text1->installEventFilter(this);
    Form_Load();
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
        if (!key->isAutoRepeat())
            Text1_KeyUp(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

void FrmPw::keyPressEvent(QKeyEvent* event)
{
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
    close();
}
