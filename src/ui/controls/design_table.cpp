/*
 * Does the untemplated work behind buildDesign: for each row a control is made, given its font,
 * connected to its handlers and then placed. Placing also records the control's name, which is how
 * later rows find their parent, and its caption entry. The collected captions are loaded from the
 * dictionary separately, so a change of language only repeats that last step.
 */
#include "ui/controls/design_table.h"

#include "lang/cls_lingue.h"
#include "ui/controls/plain_text.h"
#include "ui/controls/text_fit.h"

#include <QComboBox>

namespace {

// The row's face alone, or the control's inherited font in the row's family.
QFont designFontOf(const QWidget& control, const DesignLook& look)
{
    // A face starts a fresh font, so the inherited size and style are lost; a family alone changes
    // just the family of the inherited font. If a row gives both, the family replaces the face's
    // name.
    QFont font = look.face.isEmpty() ? control.font() : QFont(look.face);
    if (!look.family.isEmpty())
        font.setFamily(look.family);
    if (look.points > 0.0)
        font.setPointSizeF(look.points);
    // Set either way, so a row without the Bold flag also clears an inherited bold.
    font.setBold(look.flags & DesignFlags::Bold);
    return font;
}

QLabel* makeLabel(const DesignLook& look, QWidget* parent)
{
    auto* label = new QLabel(look.text, parent);
    label->setFont(designFontOf(*label, look));
    // An explicit alignment wins over the Centre flag.
    if (look.alignment)
        label->setAlignment(*look.alignment);
    else if (look.flags & DesignFlags::Centre)
        label->setAlignment(Qt::AlignCenter);
    if (look.flags & DesignFlags::Wrap)
        label->setWordWrap(true);
    if (look.flags & DesignFlags::SeeThrough)
        label->setAttribute(Qt::WA_TranslucentBackground);
    if (look.flags & DesignFlags::Boxed)
        label->setFrameShape(QFrame::Box);
    return label;
}

LvButton* makeButton(const DesignLook& look, QWidget* parent)
{
    auto* button = new LvButton(parent, look.mode);
    if (look.pictureSize > 0)
        button->setPictureSize(look.pictureSize);
    if (!look.text.isEmpty())
        button->setCaption(look.text);
    return button;
}

DashboardShape* makeShape(const DesignLook& look, QWidget* parent)
{
    auto* shape = new DashboardShape(look.shape, parent);
    shape->setFill(look.fill);
    shape->setOutline(look.outline, look.outlinePixels);
    return shape;
}

QWidget* makePanel(const DesignLook& look, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    // Opaque without a fill paints the panel in the window colour of its inherited palette.
    if (look.fill || (look.flags & DesignFlags::Opaque))
        panel->setAutoFillBackground(true);
    if (look.fill) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, *look.fill);
        panel->setPalette(palette);
    }
    return panel;
}

} // namespace

// The entries are bare pointers, so the controls must still be alive at every load.
void DesignCaptions::load(const ClsLingue& dictionary) const
{
    // Many captions share a marker, so each marker is searched for once per load, failures
    // included. The key begins with 0 or 1 for the column choice, because the same marker may sit
    // on another line in another column.
    QHash<QString, int> markers;
    const auto markerLine = [&](const DesignText& text) {
        const QString key = QString::number(text.markerInCurrentLanguage) + QLatin1String(text.marker);
        const auto found = markers.constFind(key);
        if (found != markers.cend())
            return *found;
        const int line = dictionary.findEntry(QLatin1String(text.marker),
                                              text.markerInCurrentLanguage ? dictionary.IdLingua() : 0);
        markers.insert(key, line);
        return line;
    };
    for (const Caption& c : captions_) {
        const int marker = markerLine(c.text);
        const QString text = marker < 0 ? QString() : dictionary.currentText(marker + c.text.offset);
        if (c.text.toolTip)
            setPlainToolTip(*c.control, text);
        else if (auto* edit = qobject_cast<QLineEdit*>(c.control))
            edit->setText(text);
        else
            setFittedText(c.control, text);
    }
}

QWidget* DesignBuilder::parentFor(const QString& parentName) const
{
    // A name not yet placed falls back to the root without notice, so a container's row must come
    // before the rows it holds.
    return parentName.isEmpty() ? &root_ : named_.value(parentName, &root_);
}

QWidget* DesignBuilder::make(const DesignLook& look, QWidget* parent) const
{
    switch (look.kind) {
    case DesignKind::Label: return makeLabel(look, parent);
    case DesignKind::Button: return makeButton(look, parent);
    case DesignKind::Check: return new QCheckBox(look.text, parent);
    case DesignKind::Edit: return new QLineEdit(parent);
    case DesignKind::Shape: return makeShape(look, parent);
    case DesignKind::ScrollBar: return new QScrollBar(look.orientation, parent);
    case DesignKind::Panel:
    case DesignKind::List:  // the lists and other kinds come with a maker of
    case DesignKind::Other: // their own and never reach here
        break;
    }
    return makePanel(look, parent);
}

void DesignBuilder::place(QWidget* control, const Placing& placing)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        showPlainText(*label);
    if (!placing.name.isEmpty()) {
        control->setObjectName(placing.name);
        named_.insert(placing.name, control);
    }
    if (!placing.placedByMaker) {
        if (placing.presetGeometry)
            control->setGeometry(twipsToPixelRect(placing.rect));
        // A FixedPlace control is never given to the layout and so keeps the geometry set just
        // above through every resize.
        if (!(placing.flags & DesignFlags::FixedPlace))
            layout_.add(control, placing.rect, placing.points);
    }
    // An explicit hide makes the control stay hidden when its parent is shown.
    if (placing.flags & DesignFlags::Hidden)
        control->hide();
    if (placing.caption)
        captions_.add(control, *placing.caption);
}

void connectDesignHandler(QWidget* control, QObject& form, std::function<void()> handler)
{
    // The form is the connection's context, so the handler can no longer run once the form is
    // destroyed. Controls of other kinds are left unconnected without notice.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::clicked, &form, std::move(handler));
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        QObject::connect(slider, &QAbstractSlider::valueChanged, &form, std::move(handler));
}

void applyDesignFont(QWidget* control, const DesignLook& look)
{
    // A face of the row's own, and a fixed design font, which never reaches
    // the layout, the control takes here.
    const bool ownFace = !(look.face.isEmpty() && look.family.isEmpty());
    const bool fixedFont = (look.flags & DesignFlags::FixedFont) && look.points > 0.0;
    // Labels are skipped because makeLabel has already given them this font.
    if (look.kind != DesignKind::Label && (ownFace || fixedFont))
        control->setFont(designFontOf(*control, look));
}

void connectDesignPick(QWidget* control, QObject& form, std::function<void(int)> handler)
{
    // The activated signal comes only from the user's choice, even of the item already current;
    // setting the index in code does not run the handler.
    if (auto* box = qobject_cast<QComboBox*>(control))
        QObject::connect(box, &QComboBox::activated, &form, std::move(handler));
}

void takeOffPanelOrigin(QWidget& panel)
{
    // With the panel at (100, 40), a control placed at (130, 60) moves to (30, 20). A second run
    // without a new placing would subtract the origin again. Deeper controls are left out, since
    // their positions are relative to their own parents.
    for (QWidget* control : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->move(control->pos() - panel.pos());
}
