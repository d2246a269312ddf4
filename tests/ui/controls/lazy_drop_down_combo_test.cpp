// The combo box that builds its drop-down list late, beside a plain QComboBox
// treated the same way.
#include "ui/controls/lazy_drop_down_combo.h"

#include <QAbstractItemView>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kListStyle = QStringLiteral("QComboBox { background: #C7D5FA; color: black; font-weight: bold; }");

QFont pointFont(const QWidget& w, double points)
{
    QFont font = w.font();
    font.setPointSizeF(points);
    return font;
}

// A hidden window holding one list, set up as a form sets up its lists.
struct ListOnForm {
    explicit ListOnForm(std::function<QComboBox*(QWidget*)> make)
        : window(std::make_unique<QWidget>())
        , box(make(window.get()))
    {
        window->setGeometry(100, 100, 300, 200);
        box->setGeometry(20, 20, 160, 24);
        box->addItems({"Benzina", "GPL", "Metano", "Auto"});
        box->setCurrentIndex(1);
    }
    bool listBuilt() const { return box->findChild<QAbstractItemView*>() != nullptr; }

    // Opens the list with the mouse, as an installer does.
    QAbstractItemView* open()
    {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QAbstractItemView* view = box->findChild<QAbstractItemView*>();
        EXPECT_NE(view, nullptr);
        if (view) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        }
        return view;
    }

    std::unique_ptr<QWidget> window;
    QComboBox* box;
};

QComboBox* lazyList(QWidget* parent) { return new LazyDropDownCombo(parent); }
QComboBox* plainList(QWidget* parent) { return new QComboBox(parent); }

} // namespace

TEST(LazyDropDownCombo, AHiddenListStylesAndFontsWithoutBuildingItsDropDown)
{
    ListOnForm form(lazyList);
    form.box->setStyleSheet(kListStyle);
    form.box->setFont(pointFont(*form.box, 8.25));
    form.box->setFont(pointFont(*form.box, 9.75));
    EXPECT_FALSE(form.listBuilt());
    EXPECT_DOUBLE_EQ(form.box->font().pointSizeF(), 9.75);
    EXPECT_EQ(form.box->currentText(), "GPL");
}

namespace {
// What an installer sees of a list and its opened drop-down.
struct Seen {
    QSize firstHint, secondHint;
    QFont listFont;
    QString delegate;
    QRect dropDownPlace;
    QImage dropDown, box;
};

// Style and fonts set while hidden, the last one after the form measured the
// list, the list opened and a font change while it is open.
Seen openedAfterChanges(ListOnForm& form)
{
    Seen seen;
    form.box->setStyleSheet(kListStyle);
    form.box->setFont(pointFont(*form.box, 8.25));
    seen.firstHint = form.box->sizeHint();
    form.box->setFont(pointFont(*form.box, 12));
    seen.secondHint = form.box->sizeHint();
    QAbstractItemView* view = form.open();
    if (!view)
        return seen;
    form.box->setFont(pointFont(*form.box, 10));
    seen.listFont = view->font();
    seen.delegate = QString::fromLatin1(form.box->itemDelegate()->metaObject()->className());
    seen.dropDownPlace = view->window()->geometry();
    seen.dropDown = view->window()->grab().toImage();
    seen.box = form.box->grab().toImage();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->window()->isVisible());
    return seen;
}
} // namespace

TEST(LazyDropDownCombo, TheOpenedListLooksAsAPlainListDoes)
{
    ListOnForm plain(plainList);
    const Seen expected = openedAfterChanges(plain);
    plain.window->hide();
    ListOnForm lazy(lazyList);
    const Seen seen = openedAfterChanges(lazy);

    EXPECT_EQ(seen.firstHint, expected.firstHint);
    EXPECT_EQ(seen.secondHint, expected.secondHint) << "a hint taken before a font change follows it";
    EXPECT_NE(expected.firstHint, expected.secondHint);
    EXPECT_EQ(seen.listFont, expected.listFont);
    EXPECT_EQ(seen.delegate, expected.delegate);
    EXPECT_EQ(seen.dropDownPlace, expected.dropDownPlace);
    EXPECT_FALSE(expected.dropDown.isNull());
    EXPECT_EQ(seen.dropDown, expected.dropDown);
    EXPECT_EQ(seen.box, expected.box);
}
