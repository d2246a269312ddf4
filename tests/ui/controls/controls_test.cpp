/*
 * Checks the helpers behind the forms' controls: combo items made from a barred list, a grid's
 * selected block as text, the place of one window centred on another, key codes that ignore the
 * keyboard layout, and a held Space. The combo, grid and centring helpers are first run as plain
 * functions over a table of cases, then on real widgets. The key tests build events that carry
 * native codes, because the Qt key alone cannot tell which physical key was struck. The display
 * platform is set during static initialisation, so it is in place before an application object
 * exists.
 */
#include "ui/controls/center_form.h"
#include "ui/controls/combo_fill.h"
#include "ui/controls/design_keys.h"
#include "ui/controls/grid_selection.h"

#include "support/platform_keys.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// The build lists the tests by running this program outside ctest, where no
// display platform is set; set one before the application object exists.
const bool kOffscreen = [] {
    // A platform already chosen in the environment wins; the variable is written only when it is
    // unset or empty.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// The two locales differ in the decimal sign, so 2.5 shows as "2,5" in the first and "2.5" in the
// second.
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
}

TEST(ComboFill, ItemTexts)
{
    struct Case {
        const char* list;
        int divisor;
        const QLocale& locale;
        QStringList items;
    };
    // Numbers are divided and written in the locale, other entries pass through. A divisor of 0
    // leaves 25 as 25. An empty list has no items, while a lone bar separates two empty ones. In
    // German both "0.5" and "0,5" end as "0,5", and 12345 gets no group separator. A third is
    // written with 15 digits, and the blanks around 7 do not stop it from being a number.
    const Case cases[] = {
        {"1|abc|2", 2, kGerman, {"0,5", "abc", "1"}},
        {"25", 10, kGerman, {"2,5"}},
        {"25", 10, kEnglish, {"2.5"}},
        {"25|x", 0, kGerman, {"25", "x"}},
        {"", 10, kGerman, {}},
        {"|", 10, kGerman, {"", ""}},
        {"a||b", 1, kGerman, {"a", "", "b"}},
        {"0.5|0,5", 1, kGerman, {"0,5", "0,5"}},
        {"12345|-30", 1, kGerman, {"12345", "-30"}},
        {"1|2", 3, kEnglish, {"0.333333333333333", "0.666666666666667"}},
        {" 7 |nan|inf", 7, kEnglish, {"1", "nan", "inf"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComboItemsFromList(QString::fromLatin1(c.list), c.divisor, c.locale), c.items) << c.list;
}

TEST(ComboFill, ComboIsReplacedByTheItems)
{
    QComboBox combo;
    combo.addItems({"old", "older"});
    FillComboFromList("1|abc|2", combo, 2, kGerman);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), "0,5");
    EXPECT_EQ(combo.itemText(1), "abc");
    EXPECT_EQ(combo.itemText(2), "1");
    // An empty list must still clear the combo, not leave the three earlier items.
    FillComboFromList("", combo, 2, kGerman);
    EXPECT_EQ(combo.count(), 0);
}

namespace {
// Cells named by position: "h<c>" headings, "r<r>" row headings, "<r>.<c>".
QString namedCell(int row, int column)
{
    // Row 0 is tested first, so the corner would read "h0"; the expected texts begin with a bare
    // tab, which shows that the corner's text is not copied.
    if (row == 0)
        return QStringLiteral("h%1").arg(column);
    if (column == 0)
        return QStringLiteral("r%1").arg(row);
    return QStringLiteral("%1.%2").arg(row).arg(column);
}
}

TEST(GridSelection, TextOfTheSelectedBlock)
{
    struct Case {
        int row, column, rowSel, columnSel;
        const char* text;
    };
    // The two corners may come in either order: (1,1)-(2,2) and (2,2)-(1,1) give the same text. A
    // tab and the column headings come first, then each row with its heading. CR LF stands between
    // lines, and the last line ends in a tab instead.
    const Case cases[] = {
        {2, 3, 2, 3, "\th3\r\nr2\t2.3\t"},
        {1, 1, 2, 2, "\th1\th2\r\nr1\t1.1\t1.2\r\nr2\t2.1\t2.2\t"},
        {2, 2, 1, 1, "\th1\th2\r\nr1\t1.1\t1.2\r\nr2\t2.1\t2.2\t"},
        {3, 1, 1, 1, "\th1\r\nr1\t1.1\r\nr2\t2.1\r\nr3\t3.1\t"},
        {1, 3, 1, 1, "\th1\th2\th3\r\nr1\t1.1\t1.2\t1.3\t"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridSelectionToText(namedCell, c.row, c.column, c.rowSel, c.columnSel).toStdString(), c.text);
}

TEST(GridSelection, TableWidgetSelectionFromTheCurrentCell)
{
    QTableWidget grid(4, 4);
    // Row 0 and column 0 hold the headings as ordinary cells. Cell (2, 2) gets no item at all, so
    // reading it has to cope with a null item.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (r != 2 || c != 2)
                grid.setItem(r, c, new QTableWidgetItem(namedCell(r, c)));
    // With no current cell yet there is no block, and the text is empty, without headings.
    EXPECT_EQ(GridSelectionToText(grid), "");

    grid.setCurrentCell(2, 3);
    EXPECT_EQ(GridSelectionToText(grid).toStdString(), "\th3\r\nr2\t2.3\t");

    grid.setRangeSelected(QTableWidgetSelectionRange(1, 2, 2, 3), true);
    // NoUpdate moves the current cell without touching the selection; the plain call would shrink
    // the block back to one cell.
    grid.setCurrentCell(2, 3, QItemSelectionModel::NoUpdate);
    // the empty cell (2, 2) gives an empty text
    EXPECT_EQ(GridSelectionToText(grid).toStdString(), "\th2\th3\r\nr1\t1.2\t1.3\r\nr2\t\t2.3\t");
}

TEST(CenterForm, PositionFromTheTwoSizes)
{
    struct Case {
        QSize window, other;
        QPoint position;
    };
    // The window sits 30 pixels above the true middle: 200x100 in 800x600 gives (800-200)/2 = 300
    // and (600-100)/2 - 30 = 220. Odd differences round down, and a negative result becomes 0: a
    // height of 560 gives 20 - 30 = -10, hence 0.
    const Case cases[] = {
        {{200, 100}, {800, 600}, {300, 220}},
        {{201, 101}, {800, 600}, {299, 219}},
        {{900, 700}, {800, 600}, {0, 0}},
        {{200, 560}, {800, 600}, {300, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CenteredFormPosition(c.window, c.other), c.position);
}

TEST(CenterForm, MovesTheWindowIgnoringTheOthersPlace)
{
    QWidget other;
    // Were the other window's origin added, the result would be (800, 620) instead of (300, 220).
    other.setGeometry(500, 400, 800, 600);
    QWidget window;
    window.resize(200, 100);
    CenterFormOnForm(window, other);
    EXPECT_EQ(window.pos(), QPoint(300, 220));
}

// Key events as the platform delivers them: the virtual key names the
// physical key, the Qt key the character the layout puts on it.
TEST(DesignKeys, PlusAndMinusAreThePhysicalKeysOnAnyLayout)
{
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    struct Case {
        const char* what;
        NativeKeys native;
        int qtKey;
        Qt::KeyboardModifiers mods;
        quint32 scanCode;
        quint32 virtualKey;
        int code;
    };
    // With Windows virtual keys the key decides: '+' typed on the Swiss 1 gives 0, while '*' on
    // the German plus key gives 187. A virtual key of 0 falls back to the character, so a
    // synthesised plus still gives 187. Where the native codes are of unknown meaning, 187 in the
    // event is ignored and '*' gives 0.
    const Case cases[] = {
        {"German Shift on the plus key ('*')", NativeKeys::WindowsVirtualKeys, Qt::Key_Asterisk, shift, 0x1B, 187, 187},
        {"German Shift on the minus key ('_')", NativeKeys::WindowsVirtualKeys, Qt::Key_Underscore, shift, 0x35, 189, 189},
        {"German Shift on the 0 ('=')", NativeKeys::WindowsVirtualKeys, Qt::Key_Equal, shift, 0x0B, 0x30, 0},
        {"Swiss Shift on the 1 ('+')", NativeKeys::WindowsVirtualKeys, Qt::Key_Plus, shift, 0x02, 0x31, 0},
        {"US Shift on the equals key ('+')", NativeKeys::WindowsVirtualKeys, Qt::Key_Plus, shift, 0x0D, 187, 187},
        {"US equals key", NativeKeys::WindowsVirtualKeys, Qt::Key_Equal, {}, 0x0D, 187, 187},
        {"keypad plus with Shift", NativeKeys::WindowsVirtualKeys, Qt::Key_Plus, keypad | shift, 0x4E, 107, 107},
        {"keypad minus", NativeKeys::WindowsVirtualKeys, Qt::Key_Minus, keypad, 0x4A, 109, 109},
        {"Enter", NativeKeys::WindowsVirtualKeys, Qt::Key_Return, {}, 0x1C, 13, 13},
        {"a synthesised plus", NativeKeys::WindowsVirtualKeys, Qt::Key_Plus, shift, 0, 0, 187},
        {"no virtual keys: the character", NativeKeys::Unknown, Qt::Key_Asterisk, shift, 0x1B, 187, 0},
        {"no virtual keys: keypad plus", NativeKeys::Unknown, Qt::Key_Plus, keypad, 0, 0, 107},
    };
    for (const Case& c : cases) {
        const QKeyEvent press(QEvent::KeyPress, c.qtKey, c.mods, c.scanCode, c.virtualKey, 0);
        EXPECT_EQ(designKeyCode(press, c.native), c.code) << c.what;
    }
}

// A held Space presses a button once, and types a space for each repeat in a
// text box. Its repeats come as X11 sends them, a release and a press of one
// moment, marked as repeated or not: unmarked, each would be a click of its own.
TEST(HeldSpace, PressesAButtonOnceAndTypesEveryRepeatInATextBox)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    auto* text = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(button);
    window.layout()->addWidget(text);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus needs an active window, so nothing is typed before this holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    for (const RepeatMarks marks : {RepeatMarks::Unmarked, RepeatMarks::Marked}) {
        SCOPED_TRACE(marks == RepeatMarks::Marked ? "marked" : "unmarked");
        // Both kinds of repeat share one window, so the count and the text start afresh for each.
        clicks = 0;
        text->clear();
        const auto hold = [marks](QWidget& target) {
            target.setFocus();
            PlatformKeys keys;
            keys.hold(UsKeys::Space, 3, marks);
            EXPECT_TRUE(keys.run());
        };
        hold(*button);
        hold(*text);
        EXPECT_EQ(clicks, 1);
        // One press and three repeats make four spaces.
        EXPECT_EQ(text->text().toStdString(), "    ");
    }
}
