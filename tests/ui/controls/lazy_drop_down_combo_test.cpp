// The combo box that builds its drop-down list late, beside a plain QComboBox
// treated the same way.
#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/controls/settings_combos.h"
#include "ui/controls/twips_geometry.h"
#include "ui/looks/looks.h"
#include "ui/startup/form_helpers.h"

#include <QAbstractItemView>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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

// The box's font; a plain list's items keep the application's font below a
// style sheet, so the plain list is given the box's, as the lazy one takes it.
void setListFont(ListOnForm& form, double points)
{
    form.box->setFont(pointFont(*form.box, points));
    if (!dynamic_cast<LazyDropDownCombo*>(form.box))
        form.box->view()->setFont(form.box->font());
}

// Style and fonts set while hidden, the last one after the form measured the
// list, the list opened and a font change while it is open.
Seen openedAfterChanges(ListOnForm& form)
{
    Seen seen;
    form.box->setStyleSheet(kListStyle);
    setListFont(form, 8.25);
    seen.firstHint = form.box->sizeHint();
    setListFont(form, 12);
    seen.secondHint = form.box->sizeHint();
    QAbstractItemView* view = form.open();
    if (!view)
        return seen;
    setListFont(form, 10);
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
    EXPECT_EQ(seen.listFont, lazy.box->font());
    EXPECT_EQ(seen.delegate, expected.delegate);
    EXPECT_EQ(seen.dropDownPlace, expected.dropDownPlace);
    EXPECT_FALSE(expected.dropDown.isNull());
    EXPECT_EQ(seen.dropDown, expected.dropDown);
    EXPECT_EQ(seen.box, expected.box);
}

namespace {

// The installer's font, which a form applies to every control it holds.
const QString kInstallerFont = QStringLiteral("DejaVu Serif");

void applyInstallerFont(QWidget& form) { ApplyFontToForm(form, 0, kInstallerFont); }

std::string fontText(const QFont& font) { return font.toString().toStdString(); }

struct HowBuilt {
    const char* name;
    std::function<QComboBox*(QWidget*)> make;
    std::function<void(QComboBox&)> before; // what the form does before its font
};

} // namespace

// Each way a form builds its lists, the installer's font applied while the
// form is hidden, the list then opened with the mouse; the installer's font
// again (a language change) and a larger box font (a larger window) while the
// list is open and after it closed.
TEST(LazyDropDownCombo, AnOpenedListShowsItsBoxFontAfterTheInstallersFont)
{
    DesignLayout settingsPage(TwipsSize {4500, 3000});
    const auto settingsList = [&settingsPage](QWidget* parent) {
        return makeSettingsCombo(parent, settingsPage, 300, 300, 2400, {}, false);
    };
    const HowBuilt cases[] {
        {"a list given a look and a font while hidden", lazyList,
         [](QComboBox& box) {
             giveLook(box, Look::PlainList);
             box.setFont(pointFont(box, 9.75));
         }},
        {"a list measured before its font", lazyList,
         [](QComboBox& box) {
             giveLook(box, Look::SettingsList);
             (void)box.sizeHint();
             box.setFont(pointFont(box, 8.25));
         }},
        {"a settings page's list", settingsList, [](QComboBox&) {}},
        {"a list without a look", lazyList, [](QComboBox& box) { box.setFont(pointFont(box, 9.75)); }},
    };
    for (const HowBuilt& c : cases) {
        SCOPED_TRACE(c.name);
        ListOnForm form(c.make);
        c.before(*form.box);
        applyInstallerFont(*form.window);
        QAbstractItemView* view = form.open();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->window()->isVisible());
        EXPECT_EQ(form.box->font().family(), kInstallerFont);
        EXPECT_EQ(view->font(), form.box->font()) << fontText(view->font()) << " in a box of " << fontText(form.box->font());

        applyInstallerFont(*form.window);
        form.box->setFont(pointFont(*form.box, 12));
        EXPECT_EQ(view->font(), form.box->font()) << "open: " << fontText(view->font());
        QTest::keyClick(view, Qt::Key_Escape);
        ASSERT_FALSE(view->window()->isVisible());
        form.box->setFont(pointFont(*form.box, 11));
        QTest::mouseClick(form.box, Qt::LeftButton, {}, form.box->rect().center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        EXPECT_EQ(view->font(), form.box->font()) << "reopened: " << fontText(view->font());
        QTest::keyClick(view, Qt::Key_Escape);
    }
}

// Qt opens no list that holds no item; a lazy one, whose list is built at the
// click, opens none either, nor any smaller window than a plain list has.
TEST(LazyDropDownCombo, AnEmptyListClickedOpensAsAPlainListDoes)
{
    const auto clickedEmpty = [](const std::function<QComboBox*(QWidget*)>& make) {
        ListOnForm form(make);
        giveLook(*form.box, Look::PlainList);
        form.box->clear();
        form.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.window.get()));
        QTest::mouseClick(form.box, Qt::LeftButton, {}, form.box->rect().center());
        QWidget* list = form.box->view()->window();
        return std::pair {list->isVisible(), list->size()};
    };
    const auto plain = clickedEmpty(plainList);
    const auto lazy = clickedEmpty(lazyList);
    EXPECT_EQ(lazy.first, plain.first);
    EXPECT_FALSE(lazy.first);
    EXPECT_EQ(lazy.second, plain.second);
}
