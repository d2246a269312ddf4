// The map pages in the real main window on the stand-in link server, driven
// by clicks as the installer makes them. What the ECU holds afterwards is read
// back by a new connection, whose download takes everything from the ECU.
#include "access/access_passwords.h"
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "pages/dashboard/block_params.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "link/correction_line.h"
#include "link/ecu_frame.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
#include "shell/page_table.h"
#include "shell/shell_forms.h"
#include "forms/shell_data.h"
#include "program/program_state.h"
#include "support/held_key.h"
#include "support/platform_keys.h"
#include "support/real_box_closed_by_key.h"
#include "support/scratch_folder.h"
#include "support/ecu_read_back.h"
#include "support/full_level_login.h"
#include "support/ecu_read_back.h"
#include "support/stand_in_window.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/compensation/frm_veplambda.h"
#include "ui/controls/lv_button.h"
#include "ui/logger/frm_logger.h"
#include "ui/map/frm_changeaxis.h"
#include "ui/map/frm_matrix.h"
#include "ui/map/frm_retta.h"
#include "ui/map/frm_vepcarburazione.h"
#include "ui/obd/frm_mappetta.h"
#include "ui/obd/frm_obd.h"
#include "ui/dashboard/frm_commutatore.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_veplanguage.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/strategy/frm_injsetpopup.h"
#include "ui/strategy/frm_seqinj.h"
#include "ui/message_box_prompts.h"
#include "forms/frm_expert_ops.h"
#include "forms/param_top_bar_ops.h"
#include "ui/map/map_page_keys.h"
#include "ui/settings/frm_lotto.h"
#include "ui/settings/frm_misc.h"
#include "ui/shell/menu_bar_form.h"
#include "ui/shell/frm_vepmenutopex.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int MapButton = 2;          // the parameters bar's map pages
constexpr int ChangeoverButton = 0;   // and its changeover page
constexpr int ChangeoverTemperature = 2; // block 3
constexpr int ChangeoverFlags = 33;      // block 3; bit 2: the temperature condition is on

QByteArray presetBytes(const QString& name)
{
    QFile file(stagePath("/") + makeFirstEdition().programName + QStringLiteral("/lng/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The line preset in an ECU in line mode.
QByteArray lineModeImage()
{
    return presetBytes(QStringLiteral("06 LPG_STL14_RETTA.xzq"))
           + "\r\n[BLK_5]\r\n42011431003702050F0000101E282800000300000454\r\n";
}

// The default preset with a map that rises along the rpm, so that moving an
// rpm point re-samples the cells around it.
QByteArray risingMapImage()
{
    QByteArray image;
    const QList<QByteArray> lines = presetBytes(QStringLiteral("06 LPG_STL14.xmx")).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith("[MAP_"))
            ++i; // and its frame
        else if (!lines[i].isEmpty())
            image += lines[i] + '\n';
    }
    QByteArray map(FuelMapLength, '\0');
    for (int column = 0; column < FuelMapColumns; ++column)
        for (int row = 0; row < FuelMapRows; ++row)
            map[fuelMapIndex(row, column)] = char(60 + 5 * column + row);
    for (int part = 0; part < 5; ++part) {
        const QByteArray chunk = map.mid(part * 110, part < 4 ? 110 : 112);
        image += "[MAP_" + QByteArray::number(part) + "]\r\n"
                 + BuildEcuFrame(0x42, 0x01, CMD_READ_MAP, QByteArray(1, '\0') + chunk).toHex().toUpper() + "\r\n";
    }
    return image;
}

class MapPagesOnStandIn : public StandInWindowTest {
protected:
    void start(const QByteArray& startImage = {}, const QByteArray& moreSettings = {},
               const Edition& edition = makeFirstEdition())
    {
        QByteArray settings = "[engine]\r\nkey = 0\r\nengine = 0\r\n" + moreSettings;
        if (!startImage.isEmpty())
            settings += "[ecu]\r\nstart_image = " + scratch.writeBytes("start.xmx", startImage).toLocal8Bit() + "\r\n";
        ASSERT_NO_FATAL_FAILURE(startProgram(edition, settings));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        matrix = dynamic_cast<FrmMatrix*>(state->forms.FrmMatrix);
        line = dynamic_cast<FrmRetta*>(state->forms.FrmRetta);
        changeover = dynamic_cast<FRM_VEPCommutazione*>(state->forms.FRM_VEPCommutazione);
        ASSERT_TRUE(matrix && line && changeover);
    }

    // Online, with the full map page opened from the parameters bar.
    void startOnTheFullMap(const QByteArray& startImage = {}, const QByteArray& moreSettings = {})
    {
        ASSERT_NO_FATAL_FAILURE(start(startImage, moreSettings));
        ASSERT_NO_FATAL_FAILURE(openFromTheBar(MapButton));
        ASSERT_EQ(state->shell.CurrentPage, 12);
        ASSERT_TRUE(settled());
    }

    void logInAtTheFullLevel() { ::logInAtTheFullLevel(program); }

    void openFromTheBar(int index)
    {
        ASSERT_TRUE(settled());
        auto* bar = dynamic_cast<FRM_VEPMenuTopEx*>(window->form(ShellForm::ParamTopBar));
        ASSERT_NE(bar, nullptr);
        window->SelezioneScheda(Pages::StartMenu);
        bar->BUT_Menu_Click(index);
    }

    bool settled() { return StandIn::waitForFreeMailbox(*state); }

    // The compensation page's gas-temperature table, opened from the full map.
    QTableWidget* openCompensationTable()
    {
        window->SelezioneScheda(Pages::FullMap);
        openCompensationPage(*state, 0);
        return dynamic_cast<FrmCompensa&>(*state->forms.FrmCompensa).table(CompTable::GasTemperature);
    }
    // An editor's grid opened with the mailbox free; null unless it is shown
    // and takes input.
    QTableWidget* openGrid(const std::function<QTableWidget*()>& open)
    {
        if (!settled())
            return nullptr;
        QTableWidget* grid = open();
        return settled() && grid->isVisible() && grid->isEnabled() ? grid : nullptr;
    }
    // The lambda page's emulation table, its emulation switched on (first edition only).
    QTableWidget* openLambdaEmulation()
    {
        auto* lambda = dynamic_cast<FRM_VEPLambda*>(state->forms.FRM_VEPLambda);
        window->SelezioneScheda(Pages::StartMenu);
        state->forms.ParamTopBar->BUT_Menu_Click(4);
        if (!lambda->GrdEmul->isEnabled()) {
            lambda->CmbAbilEmula->setFocus();
            QTest::keyClick(lambda->CmbAbilEmula, Qt::Key_Down);
            StandIn::waitForFreeMailbox(*state);
        }
        return lambda->GrdEmul;
    }
    QTableWidget* openChangeoverDelays()
    {
        window->SelezioneScheda(Pages::StartMenu);
        window->SelezioneScheda(Pages::Changeover);
        changeover->CmdSwtchRitardo_Click();
        return changeover->GrdTemp;
    }

    static FrmEnterValue* shownValueDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<FrmEnterValue*>(w); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }
    // Enter on a map grid; `inDialog` runs once the value dialog is up.
    void enterOnTheGrid(QWidget* grid, const std::function<void(FrmEnterValue&)>& inDialog)
    {
        ASSERT_TRUE(settled());
        QTimer whenShown;
        whenShown.setInterval(20);
        bool done = false;
        QObject::connect(&whenShown, &QTimer::timeout, grid, [&] {
            FrmEnterValue* dialog = shownValueDialog();
            if (done || !dialog)
                return;
            done = true;
            inDialog(*dialog);
        });
        whenShown.start();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        ASSERT_TRUE(done);
    }

    // The stand-in looks at its control file at most ten times a second.
    void control(const QByteArray& lines)
    {
        ASSERT_TRUE(program.standIn.writeControl(lines));
        QTest::qWait(400);
    }

    // A click the page may refuse while a request runs: the mailbox is free first.
    void click(QAbstractButton* button)
    {
        ASSERT_TRUE(settled());
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void clickCell(int row, int column)
    {
        QTableWidget* grid = matrix->GrdInj;
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    // A new connection: its download reads map, descriptor and blocks from the ECU.
    void reconnect()
    {
        ASSERT_TRUE(settled());
        forgetTheFreezeFrame();
        state->session.ConnectRequested = 1;
        ASSERT_NO_FATAL_FAILURE(waitForTheNextConnection());
    }
    // Only a download reads the freeze frame block: what it clears marks the next one.
    void forgetTheFreezeFrame() { state->link.EcuBlocks[EcuBlockIndex::FreezeFrame].LastReply.clear(); }
    void waitForTheNextConnection()
    {
        ASSERT_TRUE(StandIn::waitFor(
            [&] {
                return !state->link.EcuBlocks[EcuBlockIndex::FreezeFrame].LastReply.isEmpty()
                       && state->session.ConnectRequested == 0
                       && state->session.SessionState == SessionStates::Online;
            },
            60000));
        ASSERT_TRUE(settled());
    }

    void postBlockPatches(qint32 request, QList<ParamPatch>& list, const QList<ParamPatch>& patches)
    {
        ASSERT_TRUE(settled());
        ASSERT_TRUE(stageAndPost(state->link, *state->forms.FrmUpdate, request, false, [&] { list = patches; }, state->link.Connected));
        ASSERT_TRUE(settled());
    }

    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }
    quint8 mapCell(int row, int column) const
    {
        return static_cast<quint8>(state->map.FuelMap[fuelMapIndex(row - 1, column - 1)]);
    }

    // Every column of the line page's point table as wide as its widest value, all three inside the table.
    void expectEveryPointColumnShown(const QSize& windowSize)
    {
        const QTableWidget& table = *line->pointTable;
        int total = 0;
        for (int c = 0; c < table.columnCount(); ++c) {
            int widest = 0;
            for (int r = 0; r < table.rowCount(); ++r)
                widest = std::max(widest, table.fontMetrics().horizontalAdvance(table.item(r, c)->text()));
            EXPECT_GE(table.columnWidth(c), widest) << "column " << c << " in a window of " << windowSize.width();
            total += table.columnWidth(c);
        }
        EXPECT_LE(total, table.viewport()->width()) << "in a window of " << windowSize.width();
    }

    // The axes dialog from the page's key: one rpm point typed over in its
    // grid, then OK. False when the dialog did not open or did not close.
    bool moveRpmPointInTheAxesDialog(int point, int value)
    {
        bool typed = false;
        bool closed = false;
        QTimer whenShown;
        whenShown.setInterval(10);
        QObject::connect(&whenShown, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<FrmChangeAxis*>(QApplication::activeModalWidget());
            if (typed || !dialog || !dialog->isVisible())
                return;
            typed = true;
            typeRpmPoint(*dialog, point, value);
            QTest::mouseClick(dialog->CmdOk, Qt::LeftButton);
            closed = !dialog->isVisible();
            if (!closed)
                dialog->cancel();
        });
        whenShown.start();
        click(matrix->CmdChgAxis);
        return typed && closed;
    }

    static void typeRpmPoint(FrmChangeAxis& dialog, int point, int value)
    {
        QTableWidget* grid = dialog.MSFGAssi;
        const QModelIndex cell = grid->model()->index(point + 1, AxisRpmColumn);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        QTest::keyClick(grid, Qt::Key_Delete);
        QTest::keyClicks(grid, QString::number(value * 64));
        QTest::keyClick(grid, Qt::Key_Return);
    }

    ScratchFolder scratch;
    FrmMatrix* matrix = nullptr;
    FrmRetta* line = nullptr;
    FRM_VEPCommutazione* changeover = nullptr;
};

// A message box over a page, as a write's failure shows it, closed with Esc:
// the box takes the press, the page's control gets the release, and the page
// stays. An Esc pressed on the page still leaves it.
TEST_F(MapPagesOnStandIn, TheEscThatClosedAMessageBoxLeavesNoPage)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    auto* compensation = dynamic_cast<FrmCompensa*>(state->forms.FrmCompensa);
    auto* lambda = dynamic_cast<FRM_VEPLambda*>(state->forms.FRM_VEPLambda);
    ASSERT_TRUE(simplified && compensation && lambda);
    struct Case {
        const char* name;
        qint32 page;
        QWidget* form;
        QWidget* control; // or the form's first control
    };
    const Case cases[] {
        {"full map", Pages::FullMap, matrix, matrix->GrdInj},
        {"simplified map", Pages::SimplifiedMap, simplified, nullptr},
        {"correction line", Pages::CorrectionLine, line, line->pointTable},
        {"compensation", Pages::Compensation, compensation, compensation->table(CompTable::GasTemperature)},
        {"lambda", Pages::Lambda, lambda, nullptr},
        {"changeover", Pages::Changeover, changeover, changeover->GrdTemp},
        {"sensors", Pages::Sensors, window->form(ShellForm::FRM_VEPSensori), nullptr},
        {"strategy", Pages::Strategy, window->form(ShellForm::FRM_VEPGestione), nullptr},
        {"adaptive map", Pages::AdaptiveMap, window->form(ShellForm::FRM_VEPMap), nullptr},
        {"OBD", Pages::Obd, window->form(ShellForm::FrmObd), nullptr},
        {"load and save", Pages::LoadSave, window->form(ShellForm::FRM_VEPLoadSave), nullptr},
        {"firmware", Pages::Firmware, window->form(ShellForm::FrmFirmware), nullptr},
        {"settings", Pages::Settings, window->form(ShellForm::FrmMisc), nullptr},
        {"logger", Pages::Logger, window->form(ShellForm::FrmLogger), nullptr},
        {"calibration", Pages::AutoCalibration, window->form(ShellForm::FrmAutoTuning), nullptr},
        {"errors", Pages::Errors, window->form(ShellForm::FrmError), nullptr},
        {"diagnosis", Pages::Diagnosis, window->form(ShellForm::FRM_VEPDiagnosi), nullptr},
    };
    // The first control of the page that takes the focus (a line edit keeps
    // its releases from the page).
    const auto controlOf = [](QWidget* form) -> QWidget* {
        for (QWidget* w : form->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QLineEdit*>(w))
                return w;
        return form;
    };
    const RealBoxClosedByKey realBoxes(prompts, Qt::Key_Escape);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settled());
        const qint32 opener = compensation->Parito();
        window->SelezioneScheda(c.page);
        ASSERT_EQ(state->shell.CurrentPage, c.page);
        ASSERT_TRUE(c.form->isVisible());
        QWidget* control = c.control ? c.control : controlOf(c.form);
        // The window the closed box gave the activation back to.
        QApplication::setActiveWindow(control->window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(control->window()));
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        const qsizetype boxes = prompts.shown.size();
        state->prompts.showMessage(state->edition.windowTitle, QStringLiteral("Communication with the ECU failed"),
                                   UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
        ASSERT_EQ(prompts.shown.size(), boxes + 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        control->setFocus();
        QTest::keyRelease(control, Qt::Key_Escape);
        EXPECT_EQ(state->shell.CurrentPage, c.page) << "the box's Esc left the page";
        QTest::keyClick(control, Qt::Key_Escape);
        // The compensation pop-up goes back to the page that opened it.
        EXPECT_EQ(state->shell.CurrentPage, c.page == Pages::Compensation ? opener : Pages::StartMenu);
    }
}

// Counts the key releases that reach a control.
class ReleasesSeen final : public QObject {
public:
    explicit ReleasesSeen(QWidget& control) { control.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// What comes up over the place and takes the key's press.
enum class TakesThePress { MessageBox, FileDialog };

// The program's real box, or the file dialog `opensTheDialog` opens, that
// takes the press of `key`; a box the key does not close is answered with the mouse.
bool showAndCloseWithAKeyPress(TakesThePress what, Qt::Key key, const QString& text, const QString& title,
                               const std::function<void()>& opensTheDialog)
{
    const auto shownUp = std::make_shared<bool>(false);
    QTimer::singleShot(0, [key, shownUp] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown)
            return;
        *shownUp = qobject_cast<QFileDialog*>(shown) || qobject_cast<QMessageBox*>(shown);
        QTest::keyPress(shown->focusWidget() ? shown->focusWidget() : shown, key);
        if (auto* box = qobject_cast<QMessageBox*>(shown); box && box->isVisible())
            box->button(QMessageBox::Ok)->click();
    });
    if (what == TakesThePress::FileDialog)
        opensTheDialog();
    else
        MessageBoxPrompts().showMessage(title, text, UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
    return *shownUp;
}

class UnseenReleases : public MapPagesOnStandIn, public ::testing::WithParamInterface<bool> {};

// A box, a dialog or a file dialog takes a key's press; its release lands on
// the control that holds the focus once it has gone (the bar the installer
// came through, the switch panel he clicked, a pop-up, the login). The
// release acts nowhere: no page left, no login, no cell cleared.
TEST_P(UnseenReleases, TheReleaseOfAKeyAnotherWindowTookActsNowhere)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto shown = [](QWidget* w) { return w && w->isVisible() ? w : nullptr; };
    const auto bar = [&]() -> QWidget* {
        QWidget* params = shown(window->form(ShellForm::ParamTopBar));
        return params ? params : window->form(ShellForm::FRM_VEPMenuTop2);
    };
    auto* popUp = static_cast<FrmInjSetPopUp*>(window->form(ShellForm::FrmInjSetPopUp));
    auto* sequence = static_cast<FrmSeqInj*>(window->form(ShellForm::FrmSeqInj));
    auto* menu = dynamic_cast<FRM_VEPMenu*>(window->form(ShellForm::FRM_VEPMenu));
    ASSERT_TRUE(popUp && sequence && menu);
    const auto onPage = [&](qint32 page) { return [this, page] { return state->shell.CurrentPage == page; }; };
    // The place, opened; `keystroke` runs there with the control the release lands on.
    using Place = std::function<void(const std::function<void(QWidget&)>& keystroke)>;
    const auto page = [&](qint32 id, std::function<QWidget*()> control) -> Place {
        return [this, id, control](const std::function<void(QWidget&)>& keystroke) {
            window->SelezioneScheda(id);
            ASSERT_EQ(state->shell.CurrentPage, id);
            keystroke(*control());
        };
    };
    QString cellBefore;
    FrmChangeAxis* axes = nullptr;
    const Place axesDialog = [&](const std::function<void(QWidget&)>& keystroke) {
        window->SelezioneScheda(Pages::FullMap);
        bool ran = false;
        QTimer whenShown;
        whenShown.setInterval(10);
        QObject::connect(&whenShown, &QTimer::timeout, [&] {
            axes = qobject_cast<FrmChangeAxis*>(QApplication::activeModalWidget());
            if (ran || !axes || !axes->isVisible())
                return;
            ran = true;
            axes->MSFGAssi->setCurrentCell(0, 1);
            cellBefore = axes->MSFGAssi->currentItem() ? axes->MSFGAssi->currentItem()->text() : QString();
            keystroke(*axes->MSFGAssi);
            const QString after = axes->MSFGAssi->currentItem() ? axes->MSFGAssi->currentItem()->text() : QString();
            EXPECT_EQ(after, cellBefore) << "the Delete released on the axes grid cleared its cell";
            axes->cancel();
        });
        whenShown.start();
        click(matrix->CmdChgAxis);
        EXPECT_TRUE(ran);
    };
    const Place login = [&](const std::function<void(QWidget&)>& keystroke) {
        window->SelezioneScheda(Pages::StartMenu);
        menu->Image1_MouseUp(7);
        ASSERT_TRUE(menu->loginDialog() && menu->loginDialog()->isVisible());
        menu->loginDialog()->Text1->setText(QStringLiteral("12"));
        keystroke(*menu->loginDialog()->Text1);
        EXPECT_TRUE(menu->loginDialog()->isVisible()) << "the Enter released on the login took the partial entry";
        EXPECT_EQ(menu->loginDialog()->Text1->text(), QStringLiteral("12"));
        menu->loginDialog()->close();
    };
    auto* logger = dynamic_cast<FrmLogger*>(state->forms.FrmLogger);
    ASSERT_NE(logger, nullptr);
    // A recording made and stopped, which the logger then offers to save.
    const Place stoppedRecording = [&](const std::function<void(QWidget&)>& keystroke) {
        window->SelezioneScheda(Pages::Logger);
        ASSERT_EQ(state->shell.CurrentPage, Pages::Logger);
        click(logger->OptRun[0]);
        click(logger->OptRun[1]);
        ASSERT_TRUE(logger->CmdSaveLogOsc->isEnabled());
        keystroke(*bar());
    };
    const auto clicks = [](LvButton* button) { return [button] { QTest::mouseClick(button, Qt::LeftButton); }; };
    struct Row {
        const char* name;
        Place place;
        Qt::Key key;
        TakesThePress what;
        QString text;
        std::function<bool()> stays;
        std::function<void()> opensTheDialog = [] {};
    };
    const auto always = [] { return true; };
    const Row rows[] {
        // Open first: a stopped recording would be asked about before the dialog.
        {"the logger's Open", page(Pages::Logger, bar), Qt::Key_Escape, TakesThePress::FileDialog, QString(),
         onPage(Pages::Logger), clicks(logger->CmdOpen)},
        {"the logger's Save As", stoppedRecording, Qt::Key_Escape, TakesThePress::FileDialog, QString(),
         onPage(Pages::Logger), clicks(logger->CmdSaveLogOsc)},
        {"the logger's export failure", page(Pages::Logger, bar), Qt::Key_Escape, TakesThePress::MessageBox,
         QStringLiteral("The export could not be written"), onPage(Pages::Logger)},
        {"the logger's recording failure", page(Pages::Logger, bar), Qt::Key_Escape, TakesThePress::MessageBox,
         QStringLiteral("The recording could not be written"), onPage(Pages::Logger)},
        {"a configuration not saved", page(Pages::LoadSave, bar), Qt::Key_Escape, TakesThePress::MessageBox,
         QStringLiteral("The configuration could not be saved in …"), onPage(Pages::LoadSave)},
        {"the correction line's ignition key", page(Pages::CorrectionLine, bar), Qt::Key_Escape,
         TakesThePress::MessageBox, QStringLiteral("Turn the ignition key off first"), onPage(Pages::CorrectionLine)},
        {"the switch panel on the full map",
         page(Pages::FullMap, [&] { return window->form(ShellForm::FrmCommutatore); }), Qt::Key_Escape,
         TakesThePress::MessageBox, QStringLiteral("Communication with the ECU failed"), onPage(Pages::FullMap)},
        {"the home page", page(Pages::Home, [&] { return window->form(ShellForm::FRM_VEPMain); }), Qt::Key_Escape,
         TakesThePress::MessageBox, QStringLiteral("Communication with the ECU failed"), onPage(Pages::Home)},
        {"the start menu", page(Pages::StartMenu, [&] { return window->form(ShellForm::FRM_VEPMenu); }),
         Qt::Key_Escape, TakesThePress::MessageBox, QStringLiteral("Communication with the ECU failed"), always},
        {"the language bar", page(Pages::StartMenu, [&] { return window->form(ShellForm::FRM_VEPLanguage); }),
         Qt::Key_Escape, TakesThePress::MessageBox, QStringLiteral("Communication with the ECU failed"), always},
        {"the menu bar", page(Pages::Settings, [&] { return window->form(ShellForm::FRM_VEPMenuTop2); }),
         Qt::Key_Escape, TakesThePress::MessageBox, QStringLiteral("Communication with the ECU failed"),
         onPage(Pages::Settings)},
        {"the injector pop-up", page(Pages::InjectorPopUp, [&] { return popUp->rows[0].HScrTime_P; }),
         Qt::Key_Escape, TakesThePress::MessageBox, QStringLiteral("Communication with the ECU failed"),
         [&] { return state->shell.CurrentPage == Pages::InjectorPopUp && popUp->isVisible(); }},
        {"the injection-sequence window", page(Pages::SequencePopUp, [&] { return sequence->CmdAcquire; }),
         Qt::Key_Escape, TakesThePress::MessageBox, QStringLiteral("Communication with the ECU failed"),
         [&] { return state->shell.CurrentPage == Pages::SequencePopUp && sequence->isVisible(); }},
        {"the axes dialog", axesDialog, Qt::Key_Delete, TakesThePress::MessageBox,
         QStringLiteral("Communication with the ECU failed"), always},
        {"the login", login, Qt::Key_Return, TakesThePress::MessageBox,
         QStringLiteral("Communication with the ECU failed"), [&] { return state->shell.AccessLevel == AccessLevelStandard; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(settled());
        row.place([&](QWidget& control) {
            QApplication::setActiveWindow(control.window());
            control.setFocus();
            ASSERT_TRUE(showAndCloseWithAKeyPress(row.what, row.key, row.text, state->edition.windowTitle,
                                                  row.opensTheDialog));
            QWidget* stillUp = QApplication::activeModalWidget();
            ASSERT_FALSE(qobject_cast<QMessageBox*>(stillUp) || qobject_cast<QFileDialog*>(stillUp));
            ASSERT_TRUE(control.isVisible());
            const ReleasesSeen seen(control);
            QTest::keyRelease(&control, row.key);
            EXPECT_EQ(seen.count, 0) << "the release reached " << control.objectName().toStdString();
            EXPECT_TRUE(row.stays());
        });
    }
}

INSTANTIATE_TEST_SUITE_P(BothEditions, UnseenReleases, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Second" : "First"; });

// The OBD page's adaptive-map viewer is a window of its own: Esc there closes
// it and the page stays. Leaving the page closes it, so that it never stays
// over the start menu.
TEST_F(MapPagesOnStandIn, EscOnTheObdViewerClosesItAndLeavingTheObdPageClosesItToo)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(logInAtTheFullLevel());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* obd = dynamic_cast<FrmObd*>(state->forms.FrmObd);
    auto* viewer = dynamic_cast<FrmMappetta*>(state->forms.FrmMappetta);
    ASSERT_TRUE(obd && viewer);
    const auto openTheViewer = [&] {
        window->SelezioneScheda(Pages::StartMenu);
        window->SelezioneScheda(Pages::Obd);
        click(obd->CmdMappetta);
        ASSERT_TRUE(viewer->isVisible());
        // The keys go to the viewer, not to the page beneath.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == viewer->windowHandle(); }));
    };
    const auto escape = [] {
        PlatformKeys keys;
        keys.stroke(UsKeys::Escape);
        return keys.run();
    };

    ASSERT_NO_FATAL_FAILURE(openTheViewer());
    ASSERT_TRUE(escape());
    EXPECT_FALSE(viewer->isVisible()) << "Esc left the viewer up";
    EXPECT_EQ(state->shell.MappettaOpen, 0);
    EXPECT_EQ(state->shell.CurrentPage, Pages::Obd) << "Esc on the viewer left the OBD page";

    ASSERT_NO_FATAL_FAILURE(openTheViewer());
    // The installer goes back to the page (a window is active while its tool window is).
    window->windowHandle()->requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    obd->setFocus();
    ASSERT_TRUE(escape());
    EXPECT_EQ(state->shell.CurrentPage, Pages::StartMenu) << "Esc on the OBD page kept it";
    EXPECT_FALSE(viewer->isVisible()) << "the viewer stayed over the start menu";
    EXPECT_EQ(state->shell.MappettaOpen, 0);
}

// The advanced page opened from the top bar takes the keys at once: its
// Ctrl+Shift+Alt+X shows the production panel without a click into the page.
TEST_F(MapPagesOnStandIn, TheAdvancedPageOpenedFromTheBarTakesItsHiddenPanelKeyAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* settingsPage = dynamic_cast<FrmMisc*>(state->forms.FrmMisc);
    ASSERT_NE(settingsPage, nullptr);
    window->SelezioneScheda(Pages::Home);
    auto* bar = dynamic_cast<MenuBarForm*>(window->form(ShellForm::FRM_VEPMenuTop2));
    ASSERT_TRUE(bar && bar->isVisible());
    constexpr int AdvancedButton = 4;
    click(bar->button(AdvancedButton));
    ASSERT_EQ(state->shell.CurrentPage, Pages::Settings);
    ASSERT_TRUE(settingsPage->Lotto->isHidden());
    PlatformKeys keys;
    keys.press(UsKeys::Control);
    keys.press(UsKeys::Shift);
    keys.press(UsKeys::Alt);
    keys.stroke(UsKeys::letter(QLatin1Char('x')));
    keys.release(UsKeys::Alt);
    keys.release(UsKeys::Shift);
    keys.release(UsKeys::Control);
    ASSERT_TRUE(keys.run());
    EXPECT_TRUE(settingsPage->Lotto->isVisible()) << "the key went to " << qPrintable(QApplication::focusWidget()
                                                                                        ? QApplication::focusWidget()->objectName()
                                                                                        : QStringLiteral("nothing"));
}

TEST_F(MapPagesOnStandIn, AClickOnTheSwitchPanelGivesTheKeysToTheSimplifiedMap)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto* page = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    auto* panel = dynamic_cast<FrmCommutatore*>(window->form(ShellForm::FrmCommutatore));
    ASSERT_TRUE(page && panel);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    qint32& easyFlags = state->link.EcuBlocks[EcuBlockIndex::GasParameters].Values[50];
    for (const bool easy : {false, true}) {
        SCOPED_TRACE(easy ? "easy face" : "grid");
        easyFlags = easy ? easyFlags | 0x10 : easyFlags & ~0x10;
        ASSERT_TRUE(settled());
        window->SelezioneScheda(Pages::SimplifiedMap);
        ASSERT_EQ(page->GrdSmall->isVisible(), !easy);
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->pictureRect().center());
        // The easy face's value box hands the focus on to its edit key.
        EXPECT_EQ(QApplication::focusWidget(), easy ? static_cast<QWidget*>(page->CmdAbilModifica) : page->GrdSmall);
    }
}

// The installer clicks the switch panel to change fuel; the ECU refuses and
// the program's real box says so. The installer closes it with Esc: the box
// takes the press, the release lands on the panel, which kept the focus.
TEST_F(MapPagesOnStandIn, TheEscThatClosesTheBoxOfARefusedFuelChangeLeavesThePageShown)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto* panel = dynamic_cast<FrmCommutatore*>(window->form(ShellForm::FrmCommutatore));
    ASSERT_NE(panel, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key on, so a click changes fuel.
    ASSERT_NO_FATAL_FAILURE(control("key = 1\r\nrefused_commands = 10\r\n"));
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return blockParam(state->link.EcuBlocks, EcuBlockIndex::LiveData, 37).value_or(0) & 0x01; }, 20000));
    const RealBoxClosedByKey realBoxes(prompts, Qt::Key_Escape);
    for (const qint32 page : {Pages::FullMap, Pages::Home}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(settled());
        window->SelezioneScheda(page);
        ASSERT_EQ(state->shell.CurrentPage, page);
        const qsizetype boxes = prompts.shown.size();
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->pictureRect().center());
        ASSERT_TRUE(StandIn::waitFor([&] { return prompts.shown.size() > boxes; }, 20000));
        EXPECT_EQ(prompts.shown.last().text, state->language.LanguageDictionary.currentText(RequestFailedEntry));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The window the closed box gave the activation back to.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_EQ(QApplication::focusWidget(), panel);
        QTest::keyRelease(panel, Qt::Key_Escape);
        EXPECT_EQ(state->shell.CurrentPage, page) << "the box's Esc left the page";
    }
    ASSERT_NO_FATAL_FAILURE(control("refused_commands = \r\n"));
    // Esc pressed on the panel still goes to the start menu.
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_EQ(state->shell.CurrentPage, Pages::StartMenu);
}

TEST_F(MapPagesOnStandIn, OneValueDialogServesBothMapPagesWithItsTextOptionAndCaptions)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    auto* languages = dynamic_cast<FRM_VEPLanguage*>(window->form(ShellForm::FRM_VEPLanguage));
    ASSERT_TRUE(simplified && languages);
    ASSERT_GE(state->language.LanguageDictionary.UboundLingue(), 1);

    window->SelezioneScheda(Pages::FullMap);
    clickCell(3, 3);
    const quint8 before = mapCell(3, 3);
    FrmEnterValue* first = nullptr;
    QString percentCaption;
    ASSERT_NO_FATAL_FAILURE(enterOnTheGrid(matrix->GrdInj, [&](FrmEnterValue& dialog) {
        first = &dialog;
        QRadioButton* percent = dialog.OptTipoOper(1);
        percentCaption = percent->text();
        QTest::keyClicks(dialog.TxtValue(), QStringLiteral("12"));
        QTest::mouseClick(percent, Qt::LeftButton, {}, QPoint(8, percent->height() / 2));
        QTest::keyClick(percent, Qt::Key_Return);
    }));
    ASSERT_TRUE(settled());
    EXPECT_NE(mapCell(3, 3), before);

    // Another language, then the other map page's grid.
    window->SelezioneScheda(Pages::StartMenu);
    languages->BUT_Lang[1]->click();
    ASSERT_EQ(state->language.LanguageDictionary.IdLingua(), 1);
    window->SelezioneScheda(Pages::SimplifiedMap);
    ASSERT_TRUE(simplified->GrdSmall->isVisible());
    ASSERT_NO_FATAL_FAILURE(enterOnTheGrid(simplified->GrdSmall, [&](FrmEnterValue& dialog) {
        EXPECT_EQ(&dialog, first);
        EXPECT_EQ(dialog.TxtValue()->text(), QStringLiteral("12"));
        EXPECT_EQ(dialog.TxtValue()->selectedText(), QStringLiteral("12"));
        EXPECT_TRUE(dialog.OptTipoOper(1)->isChecked());
        EXPECT_EQ(dialog.OptTipoOper(1)->text(), percentCaption);
        QTest::keyClick(dialog.TxtValue(), Qt::Key_Escape);
    }));
}

TEST_F(MapPagesOnStandIn, TheCloseBoxWhileTheValueDialogWaitsEndsItAsACancelAndClosesTheToolWindows)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window->SelezioneScheda(Pages::FullMap);
    state->forms.FrmExpert->Show();
    auto* expert = dynamic_cast<QWidget*>(state->forms.FrmExpert);
    ASSERT_TRUE(expert && expert->isVisible());
    clickCell(3, 3);
    const QByteArray map = state->map.FuelMap;
    FrmEnterValue* shown = nullptr;
    bool leftOpen = false;
    // Should the close leave the editor waiting, an Esc ends the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        leftOpen = shown && shown->isVisible();
        if (leftOpen)
            QTest::keyClick(shown->TxtValue(), Qt::Key_Escape);
    });
    ASSERT_NO_FATAL_FAILURE(enterOnTheGrid(matrix->GrdInj, [&](FrmEnterValue& dialog) {
        shown = &dialog;
        QTest::keyClicks(dialog.TxtValue(), QStringLiteral("5"));
        window->close();
        guard.start(15000);
    }));
    EXPECT_FALSE(leftOpen);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(expert->isVisible());
    EXPECT_EQ(state->startup.values.EnterValueMode, 0);
    EXPECT_EQ(state->map.FuelMap, map);
    EXPECT_EQ(state->link.PendingRequest, 0);
}

TEST_F(MapPagesOnStandIn, AfterAConfigurationLoadUndoHasNothingToWriteBack)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openFromTheBar(MapButton));
    ASSERT_EQ(state->shell.CurrentPage, 12);
    clickCell(5, 6);
    const quint8 loaded = mapCell(5, 6);
    ASSERT_NO_FATAL_FAILURE(click(matrix->CmdUp));
    ASSERT_NO_FATAL_FAILURE(click(matrix->CmdUp));
    ASSERT_TRUE(settled());
    ASSERT_EQ(mapCell(5, 6), loaded + 2);
    ASSERT_TRUE(matrix->CmdUndo->isEnabled());

    // The preset loaded into the ECU, and the connection that follows it.
    forgetTheFreezeFrame();
    ASSERT_TRUE(stageAndPost(state->link, *state->forms.FrmUpdate, REQ_LOAD_CONFIG_FILE, true,
                             [&] { state->session.ConfigFileToLoad = program.standIn.preset(); }, state->link.Connected));
    ASSERT_NO_FATAL_FAILURE(waitForTheNextConnection());
    ASSERT_EQ(state->shell.CurrentPage, 12);
    const QByteArray fromTheFile = state->map.FuelMap;
    ASSERT_EQ(mapCell(5, 6), loaded);

    EXPECT_FALSE(matrix->CmdUndo->isEnabled());
    QTest::mouseClick(matrix->CmdUndo, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(reconnect());
    EXPECT_EQ(state->map.FuelMap, fromTheFile);
}

TEST_F(MapPagesOnStandIn, TheSwitchToTheLineStartsItWithoutAnOffset)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A map-mode ECU that still holds a line offset.
    ASSERT_NO_FATAL_FAILURE(
        postBlockPatches(REQ_WRITE_BLK15, state->requests.Block15Patches, {{320, LineOffsetParameter, 0}}));
    ASSERT_EQ(value(EcuBlockIndex::ExtendedSettings, LineOffsetParameter), 320);
    ASSERT_NO_FATAL_FAILURE(logInAtTheFullLevel());
    ASSERT_NO_FATAL_FAILURE(openFromTheBar(MapButton));
    ASSERT_EQ(state->shell.CurrentPage, 12);

    ASSERT_NO_FATAL_FAILURE(click(matrix->CmdSwictMap));
    ASSERT_TRUE(settled());
    EXPECT_EQ(state->shell.CurrentPage, 2);
    EXPECT_EQ(state->map.CorrectionLineModel.offset, 0);

    ASSERT_NO_FATAL_FAILURE(reconnect());
    EXPECT_TRUE(static_cast<quint8>(state->map.MapDescriptor[MapDescriptorFlagsByte]) & MapFlagCorrectionLine);
    EXPECT_EQ(value(EcuBlockIndex::ExtendedSettings, LineOffsetParameter), 0);
    EXPECT_EQ(state->map.CorrectionLineModel.offset, 0);
}

TEST_F(MapPagesOnStandIn, AfterAReconnectionTheLinePageShowsTheLineTheEcuHolds)
{
    ASSERT_NO_FATAL_FAILURE(start(lineModeImage()));
    ASSERT_NO_FATAL_FAILURE(openFromTheBar(MapButton));
    ASSERT_EQ(state->shell.CurrentPage, 2);
    QTableWidgetItem* deviation4 = line->pointTable->item(3, 2);
    ASSERT_EQ(deviation4->text(), QStringLiteral("+0.61"));
    ASSERT_EQ(line->TxtOffsetPos->text(), QStringLiteral("1.320")); // with the 1 ms dead time

    // Another line reaches the ECU behind the page: breakpoint 4 raised by
    // 20, the offset by 0.256 ms.
    const int at = state->map.CorrectionLineModel.points[4].position;
    const qint32 offset = value(EcuBlockIndex::ExtendedSettings, LineOffsetParameter);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(stageAndPost(state->link, *state->forms.FrmUpdate, REQ_WRITE_FUEL_MAP, false,
                             [&] { state->map.FuelMap[2 * at] = char(quint8(state->map.FuelMap[2 * at]) + 20); }, state->link.Connected));
    ASSERT_NO_FATAL_FAILURE(
        postBlockPatches(REQ_WRITE_BLK15, state->requests.Block15Patches, {{offset + 256, LineOffsetParameter, 0}}));
    ASSERT_NO_FATAL_FAILURE(reconnect());

    ASSERT_EQ(state->shell.CurrentPage, 2);
    EXPECT_EQ(deviation4->text(), QStringLiteral("+2.13"));
    EXPECT_EQ(line->TxtOffsetPos->text(), QStringLiteral("1.576"));
}

// The window made larger before the line page is first shown, which places
// the hidden page, then made smaller and larger while it shows.
TEST_F(MapPagesOnStandIn, TheLinePageShowsEveryColumnOfItsPointTableAtEverySize)
{
    ASSERT_NO_FATAL_FAILURE(start(lineModeImage()));
    const QSize first = window->size();
    window->resize(first * 7 / 4);
    QApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(openFromTheBar(MapButton));
    ASSERT_EQ(state->shell.CurrentPage, 2);
    ASSERT_TRUE(line->pointTable->isVisible());
    ASSERT_EQ(line->pointTable->item(3, 2)->text(), QStringLiteral("+0.61"));
    expectEveryPointColumnShown(window->size());

    for (const QSize size : {first, first * 3 / 2}) {
        window->resize(size);
        QApplication::processEvents();
        expectEveryPointColumnShown(size);
    }
}

TEST_F(MapPagesOnStandIn, TheSwitchFromTheLineToTheMapKeepsTheChangeoverTemperature)
{
    ASSERT_NO_FATAL_FAILURE(start(lineModeImage()));
    ASSERT_NO_FATAL_FAILURE(postBlockPatches(REQ_WRITE_BLK3, state->requests.Block3Patches,
                                             {{4, ChangeoverFlags, 4}, {20, ChangeoverTemperature, 0}}));
    ASSERT_NO_FATAL_FAILURE(logInAtTheFullLevel());
    ASSERT_NO_FATAL_FAILURE(openFromTheBar(ChangeoverButton));
    ASSERT_EQ(changeover->combo(ChangeoverCombo::SwtchTemp)->currentText(), QStringLiteral("20"));

    ASSERT_NO_FATAL_FAILURE(openFromTheBar(MapButton));
    ASSERT_EQ(state->shell.CurrentPage, 2);
    ASSERT_NO_FATAL_FAILURE(click(line->CmdSwitch2Mappa));
    ASSERT_TRUE(settled());
    EXPECT_EQ(state->shell.CurrentPage, 19);

    ASSERT_NO_FATAL_FAILURE(reconnect());
    EXPECT_EQ(value(EcuBlockIndex::GasParameters, ChangeoverTemperature), 20);
    EXPECT_TRUE(value(EcuBlockIndex::GasParameters, ChangeoverFlags) & 4);
    ASSERT_NO_FATAL_FAILURE(openFromTheBar(ChangeoverButton));
    EXPECT_EQ(changeover->combo(ChangeoverCombo::SwtchTemp)->currentText(), QStringLiteral("20"));
}

// How the ECU fails the axes write: the reply to an rpm or an injection-time
// half cut, or that half refused with status FF. A failed injection-time half
// comes after both rpm halves went in.
struct AxesWriteFault {
    const char* name;
    QByteArray settings;
};

void PrintTo(const AxesWriteFault& fault, std::ostream* out) { *out << fault.name; }

std::string hexOf(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// "row,column: from>to" for each map cell that differs, rows and columns from 1.
std::string changedCells(const QByteArray& from, const QByteArray& to)
{
    std::string cells;
    for (int column = 0; column < FuelMapColumns; ++column)
        for (int row = 0; row < FuelMapRows; ++row) {
            const int k = fuelMapIndex(row, column);
            if (from[k] != to[k])
                cells += std::to_string(row + 1) + ',' + std::to_string(column + 1) + ": "
                         + std::to_string(quint8(from[k])) + '>' + std::to_string(quint8(to[k])) + ' ';
        }
    return cells;
}

class FailedAxesWrite : public MapPagesOnStandIn, public ::testing::WithParamInterface<AxesWriteFault> {};

TEST_P(FailedAxesWrite, PutsBackTheAxesAndTheMapAndTheNextEditSendsOnlyItsCell)
{
    ASSERT_NO_FATAL_FAILURE(startOnTheFullMap(risingMapImage(), "[ecu_faults]\r\n" + GetParam().settings));
    const QByteArray rpmAxis = state->map.RpmAxis;
    const QByteArray injTimeAxis = state->map.InjTimeAxis;
    const QByteArray map = state->map.FuelMap;
    constexpr int Point = 20;
    const int moved = quint8(rpmAxis[Point]) + 3;
    ASSERT_LT(moved, quint8(rpmAxis[Point + 1]));
    const qsizetype boxes = prompts.shown.size();

    ASSERT_TRUE(moveRpmPointInTheAxesDialog(Point, moved));
    ASSERT_TRUE(settled());
    // The axes went back, so the box is the plain failure, not the one that
    // says the ECU may hold the new axes.
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(prompts.shown.last().text, state->language.LanguageDictionary.currentText(InstallerLogFailedEntry));
    EXPECT_EQ(hexOf(state->map.RpmAxis), hexOf(rpmAxis));
    EXPECT_EQ(changedCells(map, state->map.FuelMap), "");

    // One Up on a cell far from the moved point.
    const int edited = quint8(map[fuelMapIndex(4, 5)]);
    clickCell(5, 6);
    ASSERT_NO_FATAL_FAILURE(click(matrix->CmdUp));
    ASSERT_TRUE(settled());
    const std::string theEdit = "5,6: " + std::to_string(edited) + '>' + std::to_string(edited + 1) + ' ';

    ASSERT_NO_FATAL_FAILURE(reconnect());
    EXPECT_EQ(hexOf(state->map.RpmAxis), hexOf(rpmAxis));
    EXPECT_EQ(hexOf(state->map.InjTimeAxis), hexOf(injTimeAxis));
    EXPECT_EQ(changedCells(map, state->map.FuelMap), theEdit);
}

// Up on the whole map, the ECU's first read-back answer cut: every chunk went
// out, so Undo must send every chunk back.
TEST_F(MapPagesOnStandIn, UndoAfterAMapWriteCutInItsReadBackGivesTheEcuTheMapThePageShows)
{
    ASSERT_NO_FATAL_FAILURE(startOnTheFullMap());
    const QByteArray before = state->map.FuelMap;
    clickCell(1, 1);
    QTableWidget* grid = matrix->GrdInj;
    const QModelIndex corner = grid->model()->index(FuelMapRows, FuelMapColumns);
    grid->scrollTo(corner);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->visualRect(corner).center());
    ASSERT_NO_FATAL_FAILURE(control("short_reply = 12:20\r\n"));
    const qsizetype boxes = prompts.shown.size();
    ASSERT_NO_FATAL_FAILURE(click(matrix->CmdUp));
    ASSERT_TRUE(settled());
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    ASSERT_EQ(quint8(state->map.FuelMap[fuelMapIndex(FuelMapRows - 1, FuelMapColumns - 1)]),
              quint8(before[fuelMapIndex(FuelMapRows - 1, FuelMapColumns - 1)]) + 1);

    ASSERT_NO_FATAL_FAILURE(control("short_reply = 12:600\r\n"));
    ASSERT_TRUE(matrix->CmdUndo->isEnabled());
    ASSERT_NO_FATAL_FAILURE(click(matrix->CmdUndo));
    ASSERT_TRUE(settled());
    EXPECT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(changedCells(before, state->map.FuelMap), "");
    EXPECT_EQ(changedCells(state->map.FuelMap, ecuFuelMap(*state)), "");
}

// The ECU stops answering as the installer steps one cell up: the live read
// finds it silent before the cell's write runs. The write says it failed, as
// one the loss cut does, and the ECU found again keeps its map.
TEST_F(MapPagesOnStandIn, ACellWriteTheLostEcuNeverGotSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(startOnTheFullMap());
    const QByteArray before = state->map.FuelMap;
    clickCell(5, 6);
    const qsizetype boxes = prompts.shown.size();
    bool stepped = false;
    bool answering = false;
    QTimer installer;
    installer.setInterval(10);
    QObject::connect(&installer, &QTimer::timeout, [&] {
        const bool lostFound = state->session.ConnectRequested == 1
                               && state->session.SessionState == SessionStates::Online;
        if (!stepped && lostFound && state->link.PendingRequest == 0) {
            QTest::mouseClick(matrix->CmdUp, Qt::LeftButton);
            stepped = state->link.PendingRequest == REQ_WRITE_FUEL_MAP;
        }
        // The search lasts until the ECU answers: it answers again once the
        // search has begun, stepped or not.
        if (!answering && state->session.SessionState == SessionStates::Connecting)
            answering = program.standIn.writeControl("silent_after_frames = -1\r\n");
    });
    installer.start();
    // The moment between the loss and the search's start is one tick: on a
    // loaded machine the installer may miss it, and the ECU is lost again.
    for (int loss = 0; loss < 10 && !stepped; ++loss) {
        answering = false;
        ASSERT_NO_FATAL_FAILURE(control("silent_after_frames = 0\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return answering; }, 20000));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        ASSERT_TRUE(settled());
    }
    installer.stop();
    ASSERT_TRUE(stepped);

    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(prompts.shown.last().text, state->language.LanguageDictionary.currentText(MadeForAnotherEcuEntry));
    EXPECT_EQ(changedCells(before, state->map.FuelMap), "");
    EXPECT_EQ(changedCells(before, ecuFuelMap(*state)), "");
}

// The ECU takes a configuration load up to and past the map, then refuses
// its store while the link still answers. The pages then show what the ECU
// holds, and the next one-cell edit leaves it holding the page's map.
TEST_F(MapPagesOnStandIn, AfterALoadTheEcuCutWithARefusalTheNextCellEditLeavesItWithThePagesMap)
{
    ASSERT_NO_FATAL_FAILURE(startOnTheFullMap(risingMapImage()));
    const QByteArray before = state->map.FuelMap;
    // A setting the file holds otherwise, in the ECU and on its page.
    const qint32 fileTemperature = value(EcuBlockIndex::GasParameters, ChangeoverTemperature);
    ASSERT_NO_FATAL_FAILURE(postBlockPatches(REQ_WRITE_BLK3, state->requests.Block3Patches,
                                             {{fileTemperature + 5, ChangeoverTemperature, 0}}));
    ASSERT_EQ(value(EcuBlockIndex::GasParameters, ChangeoverTemperature), fileTemperature + 5);

    ASSERT_NO_FATAL_FAILURE(control("refused_commands = 15\r\n"));
    const qsizetype boxes = prompts.shown.size();
    ASSERT_TRUE(stageAndPost(state->link, *state->forms.FrmUpdate, REQ_LOAD_CONFIG_FILE, true,
                             [&] { state->session.ConfigFileToLoad = program.standIn.preset(); }, state->link.Connected));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(StandIn::waitFor(
        [&] {
            return state->session.ConnectRequested == 0 && state->session.SessionState == SessionStates::Online
                   && state->link.PendingRequest == 0 && state->session.Timer1Busy == 0;
        },
        60000));
    ASSERT_EQ(prompts.shown.size(), boxes + 1);
    const ClsLingue& dictionary = state->language.LanguageDictionary;
    ASSERT_EQ(prompts.shown.last().text, dictionary.currentText(RequestFailedEntry) + QStringLiteral("\r\n\r\n")
                                             + dictionary.currentText(LoadCutHintEntry));
    ASSERT_NO_FATAL_FAILURE(control("refused_commands = \r\n"));
    EXPECT_EQ(value(EcuBlockIndex::GasParameters, ChangeoverTemperature),
              ecuBlockValues(*state, EcuBlockIndex::GasParameters).value(ChangeoverTemperature));
    ASSERT_EQ(state->shell.CurrentPage, 12);

    // One Up on the last cell, in the map's last chunk.
    QTableWidget* grid = matrix->GrdInj;
    const QModelIndex corner = grid->model()->index(FuelMapRows, FuelMapColumns);
    grid->scrollTo(corner);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(corner).center());
    const QByteArray shown = state->map.FuelMap;
    ASSERT_NO_FATAL_FAILURE(click(matrix->CmdUp));
    ASSERT_TRUE(settled());
    EXPECT_EQ(prompts.shown.size(), boxes + 1);
    EXPECT_EQ(changedCells(shown, state->map.FuelMap),
              "23,24: " + std::to_string(quint8(shown[FuelMapLength - 1])) + '>'
                  + std::to_string(quint8(shown[FuelMapLength - 1]) + 1) + ' ');
    EXPECT_EQ(changedCells(state->map.FuelMap, ecuFuelMap(*state)), "");
    EXPECT_NE(changedCells(before, state->map.FuelMap), "") << "the file's map went in";
}

// Each time the value dialog comes up: the first time `first` runs in it, any
// later time it is counted and left with Esc.
class ValueDialogWatch final : public QObject {
public:
    explicit ValueDialogWatch(std::function<void(FrmEnterValue&)> first) : first_(std::move(first))
    {
        QApplication::instance()->installEventFilter(this);
    }
    int showings() const { return showings_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<FrmEnterValue*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            const bool first = ++showings_ == 1;
            QTimer::singleShot(0, dialog, [this, dialog, first] {
                if (first)
                    first_(*dialog);
                else
                    QTest::keyClick(dialog->TxtValue(), Qt::Key_Escape);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(FrmEnterValue&)> first_;
    int showings_ = 0;
};

// Enter on the grid opens the value dialog; 5 is typed in it, the ECU falls
// silent, and the installer confirms once the program has found it silent.
class ValueConfirmedAsTheEcuGoesSilent {
public:
    ValueConfirmedAsTheEcuGoesSilent(const StandIn& standIn, ProgramState& state, QWidget& grid)
        : watch_([this, &standIn, &state](FrmEnterValue& dialog) {
              QTest::keyClicks(dialog.TxtValue(), QStringLiteral("5"));
              ASSERT_TRUE(standIn.writeControl("silent_after_frames = 0\r\n"));
              lostFound = StandIn::waitFor(
                  [&] {
                      return state.session.ConnectRequested == 1 && state.session.SessionState == SessionStates::Online;
                  },
                  20000);
              QTest::keyClick(dialog.TxtValue(), Qt::Key_Return);
          })
    {
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Return);
    }
    int showings() const { return watch_.showings(); }

    bool lostFound = false;

private:
    ValueDialogWatch watch_;
};

// Enter on each editor's grid opens the value dialog; the installer types 5
// and confirms with an Enter held a little longer, so that its repeats and its
// release land on the grid once the dialog has gone and the edit is written:
// one keystroke, one dialog.
TEST_F(MapPagesOnStandIn, TheEnterThatConfirmsAValueOpensNoSecondDialogOnAnyEditor)
{
    ASSERT_NO_FATAL_FAILURE(start());
    logInAtTheFullLevel();
    auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    auto* compensation = dynamic_cast<FrmCompensa*>(state->forms.FrmCompensa);
    auto* lambda = dynamic_cast<FRM_VEPLambda*>(state->forms.FRM_VEPLambda);
    ASSERT_TRUE(simplified && compensation && lambda);
    const struct {
        const char* editor;
        std::function<QTableWidget*()> open;
    } editors[] = {
        {"full map", [&] { window->SelezioneScheda(Pages::FullMap); return matrix->GrdInj; }},
        {"simplified map", [&] { window->SelezioneScheda(Pages::SimplifiedMap); return simplified->GrdSmall; }},
        {"compensation", [&] { return openCompensationTable(); }},
        {"lambda emulation",
         [&] {
             window->SelezioneScheda(Pages::StartMenu);
             state->forms.ParamTopBar->BUT_Menu_Click(4);
             if (!lambda->GrdEmul->isEnabled()) {
                 lambda->CmbAbilEmula->setFocus();
                 QTest::keyClick(lambda->CmbAbilEmula, Qt::Key_Down);
                 StandIn::waitForFreeMailbox(*state);
             }
             return lambda->GrdEmul;
         }},
        {"changeover delays", [&] { return openChangeoverDelays(); }},
    };
    for (const auto& e : editors) {
        SCOPED_TRACE(e.editor);
        QTableWidget* grid = openGrid(e.open);
        ASSERT_NE(grid, nullptr);
        grid->setFocus();
        grid->setCurrentCell(1, 1);
        bool confirmed = false;
        ValueDialogWatch watch([&](FrmEnterValue& dialog) {
            QTest::keyClicks(dialog.TxtValue(), QStringLiteral("5"));
            QTest::keyPress(dialog.TxtValue(), Qt::Key_Return);
            confirmed = dialog.CloseMe;
        });
        QTest::keyClick(grid, Qt::Key_Return);
        ASSERT_TRUE(confirmed);
        // Held until the edit's write has run.
        repeatEnter(*grid, 3);
        ASSERT_TRUE(settled());
        repeatEnter(*grid, 1);
        QTest::keyRelease(grid, Qt::Key_Return);
        EXPECT_EQ(watch.showings(), 1);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// The ECU falls silent while the value dialog is up, 5 typed in it; the
// installer confirms once the program has found it silent. The dialog goes
// as at any confirm, before the search, whose window stays usable; the cell's
// write fails with its box, which the installer closes with Enter; what he
// types during the search goes nowhere, and the ECU found again keeps its map.
class ValueConfirmedAsTheEcuFallsSilent : public MapPagesOnStandIn, public ::testing::WithParamInterface<bool> {};

TEST_P(ValueConfirmedAsTheEcuFallsSilent, FailsWithTheWritesBoxAndLeavesNoDialogUp)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->SelezioneScheda(Pages::FullMap);
    ASSERT_TRUE(settled());
    const QByteArray before = state->map.FuelMap;
    clickCell(5, 6);
    const qsizetype boxes = prompts.shown.size();

    bool dialogUpAtTheBox = false;
    // Its Enter: the box takes the press, the grid gets the release.
    const RealBoxClosedByKey realBoxes(prompts, Qt::Key_Return, [&] {
        dialogUpAtTheBox = shownValueDialog() != nullptr;
        QTimer::singleShot(0, matrix->GrdInj, [this] { QTest::keyRelease(matrix->GrdInj, Qt::Key_Return); });
    });
    bool searched = false;
    bool dialogUpInTheSearch = false;
    bool windowEnabledInTheSearch = true;
    bool answering = false;
    QTimer installer;
    installer.setInterval(10);
    QObject::connect(&installer, &QTimer::timeout, [&] {
        if (answering || state->session.SessionState != SessionStates::Connecting)
            return;
        searched = true;
        dialogUpInTheSearch = dialogUpInTheSearch || shownValueDialog() != nullptr;
        windowEnabledInTheSearch = windowEnabledInTheSearch && window->isEnabled();
        // Into what has the focus; with no window active, what the main
        // window gives it once it is.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window->focusWidget();
        if (focus)
            QTest::keyClicks(focus, QStringLiteral("51"));
        answering = program.standIn.writeControl("silent_after_frames = -1\r\n");
    });
    installer.start();

    const ValueConfirmedAsTheEcuGoesSilent watch(program.standIn, *state, *matrix->GrdInj);
    ASSERT_TRUE(watch.lostFound);
    ASSERT_TRUE(StandIn::waitFor([&] { return answering; }, 30000));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    installer.stop();
    ASSERT_TRUE(settled());

    EXPECT_TRUE(searched);
    EXPECT_FALSE(dialogUpInTheSearch) << "the value dialog stayed up through the search";
    EXPECT_TRUE(windowEnabledInTheSearch) << "the window stayed disabled through the search";
    EXPECT_EQ(watch.showings(), 1);
    EXPECT_EQ(shownValueDialog(), nullptr);
    EXPECT_EQ(prompts.shown.size(), boxes + 1);
    if (prompts.shown.size() > boxes)
        EXPECT_EQ(prompts.shown.last().text, state->language.LanguageDictionary.currentText(MadeForAnotherEcuEntry));
    EXPECT_FALSE(dialogUpAtTheBox);
    EXPECT_EQ(changedCells(before, state->map.FuelMap), "");
    EXPECT_EQ(changedCells(before, ecuFuelMap(*state)), "");
}

INSTANTIATE_TEST_SUITE_P(BothEditions, ValueConfirmedAsTheEcuFallsSilent, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Second" : "First"; });

// The same on the compensation and changeover grids: the value confirmed as
// the ECU falls silent fails with the write's box, closed with Enter, and
// the ECU found again, read back, keeps its table. The grid shows the ECU's
// value under the box and after it.
TEST_F(MapPagesOnStandIn, ATableValueConfirmedAsTheEcuFallsSilentFailsWithTheWritesBox)
{
    ASSERT_NO_FATAL_FAILURE(start());
    logInAtTheFullLevel();
    const struct {
        const char* editor;
        int block;
        std::function<QTableWidget*()> open;
    } editors[] = {
        {"compensation", EcuBlockIndex::GasTempCompensation, [&] { return openCompensationTable(); }},
        {"changeover delays", EcuBlockIndex::ChangeoverDelays, [&] { return openChangeoverDelays(); }},
    };
    const QString failed = state->language.LanguageDictionary.currentText(MadeForAnotherEcuEntry);
    for (const auto& e : editors) {
        SCOPED_TRACE(e.editor);
        QTableWidget* grid = openGrid(e.open);
        ASSERT_NE(grid, nullptr);
        const QList<qint32> before = ecuBlockValues(*state, e.block);
        ASSERT_EQ(state->link.EcuBlocks[e.block].Values, before);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(1, 1)).center());
        const auto shownInTheCell = [grid] { return grid->model()->index(1, 1).data().toString(); };
        const QString shown = shownInTheCell();
        QStringList shownAtTheBox;
        const qsizetype boxes = prompts.shown.size();
        const RealBoxClosedByKey realBoxes(prompts, Qt::Key_Return, [&, grid] {
            shownAtTheBox.append(shownInTheCell());
            QTimer::singleShot(0, grid, [grid] { QTest::keyRelease(grid, Qt::Key_Return); });
        });
        bool answering = false;
        QTimer installer;
        installer.setInterval(10);
        QObject::connect(&installer, &QTimer::timeout, [&] {
            if (!answering && state->session.SessionState == SessionStates::Connecting)
                answering = program.standIn.writeControl("silent_after_frames = -1\r\n");
        });
        installer.start();
        const ValueConfirmedAsTheEcuGoesSilent watch(program.standIn, *state, *grid);
        ASSERT_TRUE(watch.lostFound);
        ASSERT_TRUE(StandIn::waitFor([&] { return answering; }, 30000));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        installer.stop();
        ASSERT_TRUE(settled());

        EXPECT_EQ(watch.showings(), 1);
        EXPECT_EQ(prompts.shown.size(), boxes + 1);
        if (prompts.shown.size() > boxes)
            EXPECT_EQ(prompts.shown.last().text, failed);
        EXPECT_EQ(ecuBlockValues(*state, e.block), before) << "read back: the ECU keeps its table";
        EXPECT_EQ(state->link.EcuBlocks[e.block].Values, before) << "the page's image is the ECU's";
        EXPECT_EQ(shownAtTheBox, QStringList {shown}) << "the box came over the unwritten value";
        EXPECT_EQ(shownInTheCell(), shown) << "the grid shows the unwritten value";
        window->SelezioneScheda(Pages::StartMenu);
    }
}

INSTANTIATE_TEST_SUITE_P(
    AxesWrite, FailedAxesWrite,
    ::testing::Values(AxesWriteFault {"RpmReplyCut", "short_reply = 4C:4\r\n"},
                      AxesWriteFault {"RpmRefused", "refused_commands = 4C\r\n"},
                      AxesWriteFault {"InjectionTimeReplyCut", "short_reply = 4F:4\r\n"},
                      AxesWriteFault {"InjectionTimeRefused", "refused_commands = 4F\r\n"}),
    [](const ::testing::TestParamInfo<AxesWriteFault>& info) { return std::string(info.param.name); });

// The installer leaves the session while the ECU takes the new rpm vector:
// the re-sampled map still follows it before the session closes or goes
// offline.
enum class LeavingClick { CloseBox, OfflineButton };

class AxesWriteLeftMidway : public MapPagesOnStandIn, public ::testing::WithParamInterface<LeavingClick> {
protected:
    void leave()
    {
        if (GetParam() == LeavingClick::CloseBox) {
            window->close();
            return;
        }
        window->SelezioneScheda(Pages::Settings);
        auto* settings = static_cast<FrmMisc*>(window->form(ShellForm::FrmMisc));
        QTest::mouseClick(settings->CmdRun, Qt::LeftButton);
    }
    // What the ECU holds, read as the program quits its link server or once it is offline.
    void readTheEcu()
    {
        ecuMap = ecuFuelMap(*state);
        QByteArray injTime;
        EXPECT_EQ(withTheSessionTickHeld(*state, [&] { return WriteMapAxes(*state, ecuRpmVector, injTime, 0); }), 0);
    }

    QByteArray ecuMap;
    QByteArray ecuRpmVector;
};

TEST_P(AxesWriteLeftMidway, TheEcuGetsTheMapForItsNewAxes)
{
    ASSERT_NO_FATAL_FAILURE(start(risingMapImage()));
    ASSERT_NO_FATAL_FAILURE(openFromTheBar(MapButton));
    ASSERT_TRUE(settled());
    const QByteArray map = state->map.FuelMap;
    constexpr int Point = 20;
    const int moved = quint8(state->map.RpmAxis[Point]) + 3;

    RecordingLinkChannel& sent = recordLinkRequests(*state);
    QByteArray resampled;
    QByteArray rpmVector;
    bool reading = false;
    sent.fault = [&](const LinkRequest& request) {
        const bool rpmVectorWrite = request.command == LINK_SEND_FRAME && request.text.size() > 3
                                    && quint8(request.text[3]) == CMD_WRITE_RPM_AXIS;
        if (rpmVectorWrite && resampled.isEmpty()) {
            resampled = state->map.FuelMap;
            rpmVector = state->map.RpmAxisVector;
            leave();
        }
        if (request.command == LINK_QUIT && !reading) {
            reading = true;
            readTheEcu();
        }
        return RecordingLinkChannel::Fault::None;
    };
    // The hook sees this body's locals: it goes before they do, so the quit
    // at the tear-down's close meets no hook.
    const auto unhook = qScopeGuard([&] { sent.fault = nullptr; });
    ASSERT_TRUE(moveRpmPointInTheAxesDialog(Point, moved));
    if (GetParam() == LeavingClick::CloseBox) {
        ASSERT_TRUE(StandIn::waitFor([&] { return !window->isVisible(); }, 30000));
    } else {
        ASSERT_TRUE(StandIn::waitFor(
            [&] { return state->session.SessionState == SessionStates::Offline && state->link.PendingRequest == 0; },
            30000));
        readTheEcu();
    }
    ASSERT_FALSE(resampled.isEmpty());
    ASSERT_NE(changedCells(map, resampled), "");
    EXPECT_EQ(hexOf(ecuRpmVector), hexOf(rpmVector));
    EXPECT_EQ(changedCells(resampled, ecuMap), "");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Clicks, AxesWriteLeftMidway,
                         ::testing::Values(LeavingClick::CloseBox, LeavingClick::OfflineButton),
                         [](const auto& info) {
                             return std::string(info.param == LeavingClick::CloseBox ? "CloseBox" : "OfflineButton");
                         });

} // namespace

namespace {

// The fuel map's largest change from `before` to `after`.
int largestChange(const QByteArray& before, const QByteArray& after)
{
    int largest = 0;
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i)
        largest = std::max(largest, std::abs(quint8(after[i]) - quint8(before[i])));
    return largest;
}

} // namespace

// Keys held down as X11 repeats them, each event handed to the window with
// the focus when it comes, there to the control with the focus: a release and
// a press of one moment for each repeat, not always marked as repeated. What
// the key does, it does once, wherever its repeats land: the ECU holds one
// edit, as after a short keystroke (on the simplified map an edit's spread
// over the full map's cells rounds differently from one edit to the next; its
// largest change does not).
class HeldKeysOnThePlatform : public MapPagesOnStandIn, public ::testing::WithParamInterface<bool> {
protected:
    // The map's largest change in the ECU from `act(keys)` run through the platform.
    int ecuChangeOf(const std::function<void(PlatformKeys&)>& act)
    {
        EXPECT_TRUE(settled());
        const QByteArray before = ecuFuelMap(*state);
        PlatformKeys keys;
        act(keys);
        EXPECT_TRUE(keys.run());
        EXPECT_TRUE(settled());
        EXPECT_EQ(shownValueDialog(), nullptr) << "the value dialog stayed up";
        return largestChange(before, ecuFuelMap(*state));
    }
};

TEST_P(HeldKeysOnThePlatform, EnterInTheValueDialogAndSpaceOnTheStepKeysWriteOneEdit)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    ASSERT_NE(simplified, nullptr);
    const auto confirmTwo = [](const KeyboardKey& enter, int repeats) {
        return [enter, repeats](PlatformKeys& keys) {
            keys.stroke(UsKeys::Return); // opens the value dialog at its release
            for (int i = 0; i < 4; ++i)
                keys.stroke(UsKeys::Backspace);
            keys.stroke(UsKeys::Digit2);
            keys.hold(enter, repeats);
        };
    };
    const auto step = [](int repeats) {
        return [repeats](PlatformKeys& keys) { keys.hold(UsKeys::Space, repeats); };
    };
    struct Row {
        const char* name;
        qint32 page;
        std::function<QWidget*()> control;
        std::function<std::function<void(PlatformKeys&)>(int repeats)> act;
    };
    const Row rows[] = {
        {"Enter in the full map's value dialog", Pages::FullMap, [&] { return matrix->GrdInj; },
         [&](int repeats) { return confirmTwo(UsKeys::Return, repeats); }},
        {"Enter in the simplified map's value dialog", Pages::SimplifiedMap, [&] { return simplified->GrdSmall; },
         [&](int repeats) { return confirmTwo(UsKeys::Return, repeats); }},
        {"Space on the full map's step key", Pages::FullMap, [&] { return matrix->CmdUp; }, step},
        {"Space on the simplified map's step key", Pages::SimplifiedMap, [&] { return simplified->CmdUp; }, step},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->SelezioneScheda(row.page);
        ASSERT_TRUE(settled());
        const auto run = [&](int repeats) {
            if (row.page == Pages::FullMap)
                matrix->GrdInj->setCurrentCell(3, 3);
            else
                simplified->GrdSmall->setCurrentCell(1, 1);
            row.control()->setFocus();
            return ecuChangeOf(row.act(repeats));
        };
        const int once = run(0);
        ASSERT_GT(once, 0) << "a short keystroke wrote nothing";
        EXPECT_EQ(run(12), once);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// A held Esc in the value dialog of either map page cancels the dialog once:
// its repeats leave neither the page nor a value in the ECU.
TEST_P(HeldKeysOnThePlatform, EscHeldInTheValueDialogCancelsItAndTheRepeatsLeaveNoPage)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    ASSERT_NE(simplified, nullptr);
    const std::pair<qint32, QTableWidget*> grids[] = {{Pages::FullMap, matrix->GrdInj},
                                                      {Pages::SimplifiedMap, simplified->GrdSmall}};
    for (const auto& [page, grid] : grids) {
        SCOPED_TRACE(page);
        window->SelezioneScheda(page);
        ASSERT_TRUE(settled());
        grid->setCurrentCell(1, 1);
        grid->setFocus();
        const int change = ecuChangeOf([](PlatformKeys& keys) {
            keys.stroke(UsKeys::Return); // opens the value dialog at its release
            keys.stroke(UsKeys::Backspace);
            keys.stroke(UsKeys::Digit2);
            keys.hold(UsKeys::Escape, 12);
        });
        EXPECT_EQ(change, 0) << "the cancelled value reached the ECU";
        EXPECT_EQ(state->shell.CurrentPage, page) << "a repeat of the Esc left the page";
        window->SelezioneScheda(Pages::StartMenu);
    }
}

INSTANTIATE_TEST_SUITE_P(BothEditions, HeldKeysOnThePlatform, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Second" : "First"; });

// The step keys on the compensation, changeover and lambda grids, held with
// Shift; Shift goes up first, so the repeats and the release that follow
// carry the key's own symbol ('=' for '+', '-' for '_', the German '+' for
// '*'). Once every key is up the cell stops where it was let go, and the ECU
// holds what the page shows.
TEST_P(HeldKeysOnThePlatform, AStepKeyLetGoAfterShiftStopsTheCellWhereItWasLetGo)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    logInAtTheFullLevel();
    struct Row {
        const char* name;
        std::function<QTableWidget*()> open;
        int block;
        KeyboardKey key;
        bool bothEditions = true; // the second edition has no lambda emulation
    };
    const Row rows[] = {
        {"gas-temperature compensation, '='", [&] { return openCompensationTable(); },
         EcuBlockIndex::GasTempCompensation, UsKeys::Equal},
        {"gas-temperature compensation, '-'", [&] { return openCompensationTable(); },
         EcuBlockIndex::GasTempCompensation, UsKeys::Minus},
        {"changeover delays, '='", [&] { return openChangeoverDelays(); }, EcuBlockIndex::ChangeoverDelays,
         UsKeys::Equal},
        {"changeover delays, '-'", [&] { return openChangeoverDelays(); }, EcuBlockIndex::ChangeoverDelays,
         UsKeys::Minus},
        {"gas-temperature compensation, German '+'", [&] { return openCompensationTable(); },
         EcuBlockIndex::GasTempCompensation, GermanKeys::Plus},
        {"lambda emulation, German '+'", [&] { return openLambdaEmulation(); }, EcuBlockIndex::LambdaEmulation,
         GermanKeys::Plus, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (GetParam() && !row.bothEditions)
            continue;
        QTableWidget* grid = openGrid(row.open);
        ASSERT_NE(grid, nullptr);
        grid->setCurrentCell(1, 1);
        grid->setFocus();
        const auto cell = [grid] { return grid->item(1, 1) ? grid->item(1, 1)->text().toStdString() : std::string(); };
        const std::string before = cell();
        std::string letGo;
        PlatformKeys keys;
        keys.press(UsKeys::Shift);
        keys.press(row.key);
        keys.repeat(row.key, 3, RepeatMarks::Marked);
        keys.release(UsKeys::Shift);
        keys.repeat(row.key, 3, RepeatMarks::Marked);
        keys.release(row.key);
        keys.then([&] { letGo = cell(); });
        ASSERT_TRUE(keys.run());
        EXPECT_NE(letGo, before) << "the hold stepped nothing";
        // Longer than a few of the hold's steps.
        StandIn::waitFor([] { return false; }, 600);
        ASSERT_TRUE(settled());
        EXPECT_EQ(cell(), letGo) << "the cell went on stepping with every key up";
        EXPECT_EQ(ecuBlockValues(*state, row.block), state->link.EcuBlocks[row.block].Values);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// A step key held, then Shift pressed with it, and the key let go while Shift
// is still down: its release carries the shifted symbol ('_' for '-', '+'
// for '='). The cell stops where the key was let go, not where Shift is.
TEST_P(HeldKeysOnThePlatform, AStepKeyLetGoWhileShiftIsHeldStopsTheCellWhereItWasLetGo)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    logInAtTheFullLevel();
    struct Row {
        const char* name;
        std::function<QTableWidget*()> open;
        int block;
        KeyboardKey key;
        bool bothEditions = true; // the second edition has no lambda emulation
    };
    const Row rows[] = {
        {"lambda emulation, '-'", [&] { return openLambdaEmulation(); }, EcuBlockIndex::LambdaEmulation,
         UsKeys::Minus, false},
        {"gas-temperature compensation, '='", [&] { return openCompensationTable(); },
         EcuBlockIndex::GasTempCompensation, UsKeys::Equal},
        {"changeover delays, '-'", [&] { return openChangeoverDelays(); }, EcuBlockIndex::ChangeoverDelays,
         UsKeys::Minus},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (GetParam() && !row.bothEditions)
            continue;
        QTableWidget* grid = openGrid(row.open);
        ASSERT_NE(grid, nullptr);
        grid->setCurrentCell(1, 1);
        grid->setFocus();
        const auto cell = [grid] { return grid->item(1, 1) ? grid->item(1, 1)->text().toStdString() : std::string(); };
        const std::string before = cell();
        std::string letGo;
        std::string withShiftStillDown;
        PlatformKeys keys;
        keys.press(row.key);
        keys.repeat(row.key, 3, RepeatMarks::Marked);
        keys.press(UsKeys::Shift);
        keys.repeat(row.key, 3, RepeatMarks::Marked);
        keys.release(row.key);
        keys.then([&] {
            letGo = cell();
            // Longer than a few of the hold's steps.
            StandIn::waitFor([] { return false; }, 600);
            withShiftStillDown = cell();
        });
        keys.release(UsKeys::Shift);
        ASSERT_TRUE(keys.run());
        EXPECT_NE(letGo, before) << "the hold stepped nothing";
        EXPECT_EQ(withShiftStillDown, letGo) << "the cell went on stepping with the key up";
        ASSERT_TRUE(settled());
        EXPECT_EQ(cell(), letGo);
        EXPECT_EQ(ecuBlockValues(*state, row.block), state->link.EcuBlocks[row.block].Values);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// Enter held on each editor's grid: the value dialog comes up once and its
// repeats confirm nothing in it; Esc then cancels it, the page stays and the
// ECU keeps what it held.
TEST_P(HeldKeysOnThePlatform, EnterHeldOnAnyGridOpensTheValueDialogAndConfirmsNothing)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    logInAtTheFullLevel();
    auto* simplified = dynamic_cast<FRM_VEPCarburazione*>(state->forms.FRM_VEPCarburazione);
    auto* lambda = dynamic_cast<FRM_VEPLambda*>(state->forms.FRM_VEPLambda);
    ASSERT_TRUE(simplified && lambda);
    const struct {
        const char* editor;
        std::function<QTableWidget*()> open;
        int block;
        bool bothEditions = true; // the second edition has no lambda emulation
    } editors[] = {
        {"full map", [&] { window->SelezioneScheda(Pages::FullMap); return matrix->GrdInj; }, -1},
        {"simplified map", [&] { window->SelezioneScheda(Pages::SimplifiedMap); return simplified->GrdSmall; }, -1},
        {"compensation", [&] { return openCompensationTable(); }, EcuBlockIndex::GasTempCompensation},
        {"lambda emulation", [&] { return openLambdaEmulation(); }, EcuBlockIndex::LambdaEmulation, false},
        {"changeover delays", [&] { return openChangeoverDelays(); }, EcuBlockIndex::ChangeoverDelays},
    };
    for (const auto& e : editors) {
        SCOPED_TRACE(e.editor);
        if (GetParam() && !e.bothEditions)
            continue;
        QTableWidget* grid = openGrid(e.open);
        ASSERT_NE(grid, nullptr);
        const qint32 page = state->shell.CurrentPage;
        grid->setCurrentCell(1, 1);
        grid->setFocus();
        const QByteArray map = ecuFuelMap(*state);
        const QList<qint32> block = e.block < 0 ? QList<qint32>() : ecuBlockValues(*state, e.block);
        bool dialogUp = false;
        PlatformKeys keys;
        keys.hold(UsKeys::Return, 6);
        keys.then([&] { dialogUp = shownValueDialog() != nullptr; });
        keys.stroke(UsKeys::Escape);
        ASSERT_TRUE(keys.run());
        EXPECT_TRUE(dialogUp) << "the held Enter's dialog was gone before the Esc";
        EXPECT_EQ(shownValueDialog(), nullptr);
        ASSERT_TRUE(settled());
        EXPECT_EQ(state->shell.CurrentPage, page);
        EXPECT_EQ(ecuFuelMap(*state), map);
        if (e.block >= 0) {
            EXPECT_EQ(ecuBlockValues(*state, e.block), block);
        }
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// A key held on the program's boxes over the full map's grid: a question,
// then the failure box it leads to. The key answers the question once; its
// repeats and its release reach neither the box that comes next nor the grid
// beneath (where Enter would open the value dialog and Esc leave the page).
TEST_P(HeldKeysOnThePlatform, AKeyHeldOnABoxAnswersItOnceAndReachesNeitherTheNextBoxNorThePage)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QString question = QStringLiteral("Replace the existing file?");
    const QString failure = QStringLiteral("Communication with the ECU failed");
    const auto shownBox = [](const QString& text) -> QMessageBox* {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible() && box->text() == text ? box : nullptr;
    };
    const struct {
        const char* name;
        KeyboardKey key;
        UserPrompts::Answer answer;
    } rows[] = {
        {"Enter", UsKeys::Return, UserPrompts::Answer::Yes},
        {"Space", UsKeys::Space, UserPrompts::Answer::Yes},
        {"Esc", UsKeys::Escape, UserPrompts::Answer::No},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window->SelezioneScheda(Pages::FullMap);
        ASSERT_TRUE(settled());
        matrix->GrdInj->setCurrentCell(3, 3);
        matrix->GrdInj->setFocus();
        const QByteArray map = ecuFuelMap(*state);
        std::optional<UserPrompts::Answer> answer;
        bool boxesDone = false;
        QTimer::singleShot(0, [&] {
            answer = MessageBoxPrompts().showMessage(state->edition.windowTitle, question,
                                                     UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
            MessageBoxPrompts().showMessage(state->edition.windowTitle, failure, UserPrompts::Icon::Critical,
                                            UserPrompts::Buttons::Ok);
            boxesDone = true;
        });
        bool nextBoxUp = false;
        bool dialogUp = false;
        PlatformKeys keys;
        keys.then([&] {
            EXPECT_TRUE(QTest::qWaitFor([&] {
                QMessageBox* box = shownBox(question);
                return box && QGuiApplication::focusWindow() == box->windowHandle();
            }));
        });
        keys.hold(row.key, 12);
        keys.then([&] {
            if (FrmEnterValue* dialog = shownValueDialog()) {
                dialogUp = true;
                dialog->close(); // its close box cancels it
            }
            if (QMessageBox* box = shownBox(failure)) {
                nextBoxUp = true;
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            }
        });
        ASSERT_TRUE(keys.run());
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxesDone; }));
        EXPECT_EQ(answer, row.answer);
        EXPECT_TRUE(nextBoxUp) << "a repeat answered the box that came next";
        EXPECT_FALSE(dialogUp) << "a repeat opened the grid's value dialog";
        EXPECT_EQ(state->shell.CurrentPage, Pages::FullMap) << "a repeat left the page";
        ASSERT_TRUE(settled());
        EXPECT_EQ(ecuFuelMap(*state), map);
        window->SelezioneScheda(Pages::StartMenu);
    }
}

// Keys held on the switch panel under the full map: Enter and Space change
// nothing (the panel acts on a click), the ECU keeps its switch and its
// block 15; a held Esc leaves for the start menu.
TEST_P(HeldKeysOnThePlatform, KeysHeldOnTheSwitchPanelChangeNothingAndEscLeavesThePage)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* panel = window->form(ShellForm::FrmCommutatore);
    ASSERT_TRUE(panel && panel->isVisible());
    constexpr int SwitchLedsParam = 49; // block 1: the switch's LEDs, the fuel in use
    const struct {
        const char* name;
        KeyboardKey key;
        qint32 page;
    } rows[] = {
        {"Enter", UsKeys::Return, Pages::FullMap},
        {"Space", UsKeys::Space, Pages::FullMap},
        {"Esc", UsKeys::Escape, Pages::StartMenu},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window->SelezioneScheda(Pages::FullMap);
        ASSERT_TRUE(settled());
        const QList<qint32> live = ecuBlockValues(*state, EcuBlockIndex::LiveData);
        const QList<qint32> extended = ecuBlockValues(*state, EcuBlockIndex::ExtendedSettings);
        panel->setFocus();
        PlatformKeys keys;
        keys.hold(row.key, 12);
        ASSERT_TRUE(keys.run());
        ASSERT_TRUE(settled());
        EXPECT_EQ(state->shell.CurrentPage, row.page);
        EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::ExtendedSettings), extended);
        EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::LiveData).value(SwitchLedsParam),
                  live.value(SwitchLedsParam)) << "the switch changed fuel";
        EXPECT_EQ(prompts.shown.size(), 0);
    }
}

// The login: a character key held in its box types its repeats, and a held
// Enter submits the entry once; the level is the one the entry opens.
TEST_P(HeldKeysOnThePlatform, AHeldKeyTypesItsRepeatsInTheLoginAndAHeldEnterSubmitsOnce)
{
    ASSERT_NO_FATAL_FAILURE(start({}, {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    AccessPasswordStore store;
    store.setHash(AccessPassword::FullAccessPassword, hashPassword(QStringLiteral("WRENNNNCHY"), 64));
    ASSERT_TRUE(saveAccessPasswords(accessPasswordsPath(program.standIn.root()), store));
    auto* menu = dynamic_cast<FRM_VEPMenu*>(state->forms.FRM_VEPMenu);
    ASSERT_NE(menu, nullptr);
    window->SelezioneScheda(Pages::StartMenu);
    menu->Image1_MouseUp(7);
    const QPointer<FrmPw> login = menu->loginDialog();
    ASSERT_TRUE(login && login->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == login->windowHandle(); }));
    login->Text1->setFocus();
    PlatformKeys keys;
    keys.type(QStringLiteral("wre"));
    keys.hold(UsKeys::letter(QLatin1Char('n')), 3);
    keys.type(QStringLiteral("chy"));
    keys.hold(UsKeys::Return, 12);
    ASSERT_TRUE(keys.run());
    EXPECT_TRUE(!login || !login->isVisible()) << "the login stayed up";
    EXPECT_EQ(state->shell.AccessLevel, AccessLevelFull) << "the held key's repeats were not typed";
    EXPECT_EQ(state->shell.CurrentPage, Pages::StartMenu);
}

// The compensation pop-up opened with a click on the line page's button: one
// Esc, at whatever has the focus then, closes it and keeps the line page.
TEST_P(HeldKeysOnThePlatform, OneEscClosesTheCompensationPopUpOpenedFromTheLinePage)
{
    ASSERT_NO_FATAL_FAILURE(start(lineModeImage(), {}, GetParam() ? makeSecondEdition() : makeFirstEdition()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->SelezioneScheda(Pages::CorrectionLine);
    ASSERT_EQ(state->shell.CurrentPage, Pages::CorrectionLine);
    ASSERT_TRUE(settled());
    QWidget* popUp = window->form(ShellForm::FrmCompensa);
    ASSERT_NE(popUp, nullptr);
    QTest::mouseClick(line->CmdTableComp, Qt::LeftButton);
    ASSERT_EQ(state->shell.CurrentPage, Pages::Compensation);
    ASSERT_TRUE(popUp->isVisible());
    PlatformKeys keys;
    keys.stroke(UsKeys::Escape);
    ASSERT_TRUE(keys.run());
    EXPECT_FALSE(popUp->isVisible());
    EXPECT_EQ(state->shell.CurrentPage, Pages::CorrectionLine);
}
