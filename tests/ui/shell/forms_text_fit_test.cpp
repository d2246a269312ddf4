// Every built form in each language of the sample dictionary and in both
// editions: no label's or button's text may be wider (or, wrapped, taller)
// than its box, nor cut. A picture of each form is kept in the test's folder.
#include "config/firmware_image.h"
#include "config/firmware_update.h"
#include "shell/page_table.h"
#include "support/form_walk.h"
#include "support/test_pictures.h"
#include "support/text_fit_checks.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/startup/frm_lingua.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_vepportsearch_ops.h"
#include "forms/forms.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

namespace B = EcuBlockIndex;

namespace {

// Each check brings one widget to its drawn state, keeps a picture and lists the texts that do not
// fit, so a test has just to set up a state and name it. The name has to differ from state to
// state within a test run, because it is what tells the pictures of one walk apart.
class FormsTextFit : public FormWalkTest {
protected:
    QString pictureName(const QString& form) const
    {
        // The three texts go in with a single arg() call, so a percent sign in one of them is not
        // taken for a place marker.
        return QStringLiteral("fit_%1_%2_%3").arg(screenName(), QString::fromLatin1(GetParam().name), form);
    }

    // The failures here do not stop the calling test, so one run reports the misfits of all the
    // states it gets to.
    void expectAllFit(QWidget& root, const QString& form)
    {
        // Pending layout and show events have to run first, or the texts would be measured against
        // boxes that are still to move.
        QApplication::processEvents();
        // The picture comes before the text check, so a reported misfit has its picture to look
        // at.
        EXPECT_TRUE(savePicture(root, "shell", pictureName(form)));
        const QStringList found = misfitTexts(root) + overlappingTexts(root);
        EXPECT_TRUE(found.isEmpty()) << form.toStdString() << ":\n  " << found.join(QStringLiteral("\n  ")).toStdString();
    }

    // The trims' column heading in the strip stands on one line, which the
    // divider leads into: a second line would straddle the divider.
    void expectTrimHeadingOnOneLine()
    {
        // The assertion leaves this helper before the null pointer is used, but the calling test
        // goes on.
        const auto* heading = window->findChild<QLabel*>(QStringLiteral("LABDIDA"));
        ASSERT_NE(heading, nullptr);
        const QFontMetrics metrics(heading->font());
        // The label's own alignment and wrapping are handed over as one set of flags, so the
        // measured text breaks where the label would break it.
        const int flags = int(heading->alignment()) | (heading->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect drawn = metrics.boundingRect(heading->contentsRect(), flags, heading->text());
        // With a font height of 15 and no extra leading, one line measures 15 and passes the limit
        // of 30, while two lines measure 30 and fail.
        EXPECT_LT(drawn.height(), 2 * metrics.height()) << heading->text().toStdString();
        // A shortened text would pass the height check too, so the shown text is also compared
        // with the designed one.
        EXPECT_EQ(heading->text(), designTextOf(heading)) << "the heading is whole";
    }

    // The whole window is checked, so the bars standing around the page are measured along with
    // it.
    void showPage(int page, const QString& form)
    {
        window->SelezioneScheda(page);
        expectAllFit(*window, form);
    }
};

} // namespace

TEST_P(FormsTextFit, StartMenuSettingsAndBars)
{
    showPage(Pages::StartMenu, QStringLiteral("start_menu"));
    // A fatal failure in the helper ends the test here, so a half-prepared settings page is not
    // measured.
    ASSERT_NO_FATAL_FAILURE(showSettingsWithProductionData());
    expectAllFit(*window, QStringLiteral("settings_page"));
    showPage(Pages::Changeover, QStringLiteral("changeover_bars"));
}

// The same window serves all the engine states. Each row writes all four cells that vary, so no
// value of the row before is left in them.
TEST_P(FormsTextFit, HomePageAndStripInEveryEngineState)
{
    showHomePageOnline();
    struct Engine {
        const char* name;
        qint32 status37, status44, rpm, fuelKind;
    };
    // Neighbouring rows can differ in little: "contribution" and "gas" share everything but
    // status44, 0x50 against 0x00.
    const Engine engines[] = {
        {"key_off", 0x00, 0x00, 0, 3},
        {"petrol", 0x01, 0x10, 900, 0},
        {"contribution", 0x01, 0x50, 2100, 3},
        {"gas", 0x01, 0x00, 2100, 3},
        {"running", 0x09, 0x00, 3550, 3},
    };
    for (const Engine& e : engines) {
        value(B::LiveData, 37) = e.status37;
        value(B::LiveData, 44) = e.status44;
        value(B::LiveData, 32) = e.rpm;
        value(B::Settings, 1) = e.fuelKind;
        value(B::ObdData, 0) = 1;
        value(B::ObdData, 24) = 1;
        // The refresh has to follow the last cell written, or the check would look at the previous
        // engine's display.
        refreshLive();
        expectAllFit(*window, QStringLiteral("home_page_") + QString::fromLatin1(e.name));
    }
    // This looks at the strip as the last row, "running", left it.
    expectTrimHeadingOnOneLine();
}

TEST_P(FormsTextFit, PortSearchBannerAndConnectionBox)
{
    window->showForm(ShellForm::FRM_VEPPortSearch);
    const ClsLingue& dictionary = state->language.LanguageDictionary;
    // Each message is put together from three parts; for 48 it is entry 48, then entry 45, then
    // "12". The two digits make the line longer than a single digit would.
    for (int entry : {48, 49, 56}) {
        state->forms.FRM_VEPPortSearch->SetLabMsg(dictionary.currentText(entry) + dictionary.currentText(45) + QStringLiteral("12"));
        expectAllFit(*window->form(ShellForm::FRM_VEPPortSearch), QStringLiteral("port_search_%1").arg(entry));
    }
    expectAllFit(*window->form(ShellForm::FRM_VEPConnected), QStringLiteral("connection_box"));
}

TEST_P(FormsTextFit, LanguageChooserAndValueEntry)
{
    // Both windows are locals, so they are destroyed at the end of the test while the fixture's
    // state and main window still exist.
    FrmLingua chooser(*state);
    chooser.load();
    chooser.show();
    expectAllFit(chooser, QStringLiteral("language_chooser"));

    FrmEnterValue entry(*state, window.get());
    entry.ShowDialog();
    expectAllFit(entry, QStringLiteral("value_entry"));
    entry.CloseMe = true;
    entry.close();
}

// Each row is checked twice, first with the outcome's message alone and then with the message the
// page comparison makes when the image file can no longer be loaded.
TEST_P(FormsTextFit, FirmwarePageAfterEveryOutcome)
{
    window->SelezioneScheda(Pages::Firmware);
    namespace T = FirmwareText;
    // The same place occurs under several outcomes, such as EcuMaybeInBootLoader under LinkFailure
    // and FlashFailure, so the picture names carry both numbers.
    const struct {
        UpdateOutcome outcome;
        int where;
    } ends[] = {
        {UpdateOutcome::Success, 0},
        {UpdateOutcome::LinkFailure, T::EcuUnchanged},
        {UpdateOutcome::LinkFailure, T::EcuUnchangedObdOff},
        {UpdateOutcome::LinkFailure, T::EcuUnchangedEarlierKept},
        {UpdateOutcome::LinkFailure, T::EcuMaybeInBootLoader},
        {UpdateOutcome::FlashFailure, T::EcuMaybeInBootLoader},
        {UpdateOutcome::FlashFailure, T::EcuMaybeInBootLoaderNothingSaved},
        {UpdateOutcome::RestoreFailure, T::EcuMaybeInBootLoaderNothingSaved},
        {UpdateOutcome::RestoreFailure, T::EcuNewFirmwareKept},
        {UpdateOutcome::RestoreFailure, T::EcuNewFirmware},
    };
    for (const auto& end : ends) {
        const QString message =
            FirmwareOutcomeMessage(end.outcome, end.where, [&](int n) { return FirmwarePageText(*state, n); });
        state->forms.FrmFirmware->SetLblMsg(message);
        expectAllFit(*window, QStringLiteral("firmware_outcome_%1_%2").arg(int(end.outcome)).arg(end.where));
        // The image file damaged since: the outcome stays above its name.
        FirmwareComparisonInput damagedSince;
        damagedSince.ecuId = state->firmware.ReferenceFirmwareId;
        damagedSince.imageId = FirmwareLoadFailure();
        damagedSince.sessionState = SessionStates::Online;
        damagedSince.refusedImagePath = QStringLiteral("VepZentra_48P.frh");
        // The comparison gets the outcome's message as input, so its result can hold both that
        // message and the refused file's name.
        damagedSince.lastUpdateOutcome = message;
        const FirmwarePageView view =
            CompareFirmwareForPage(damagedSince, [&](int n) { return FirmwarePageText(*state, n); });
        // The message is optional and is dereferenced next. Without one the test ends here and the
        // remaining rows are not tried.
        ASSERT_TRUE(view.message);
        state->forms.FrmFirmware->SetLblMsg(*view.message);
        expectAllFit(*window, QStringLiteral("firmware_outcome_%1_%2_damaged").arg(int(end.outcome)).arg(end.where));
    }
    // The file name is filled in before measuring, since its 17 characters take far more room than
    // the three of the place marker.
    state->forms.FrmFirmware->SetLblMsg(
        FirmwarePageText(*state, T::DamagedImageFile).replace(QStringLiteral("{0}"), QStringLiteral("VepZentra_48P.frh")));
    expectAllFit(*window, QStringLiteral("firmware_damaged_image"));
}

// Every page the main window switches to, at the standard level and logged in
// at the full one, where more controls show.
TEST_P(FormsTextFit, EveryPageAtBothAccessLevels)
{
    for (const qint32 level : {AccessLevelStandard, AccessLevelFull}) {
        // The level is set before the pages are selected, so each page is switched to anew under
        // it.
        state->shell.AccessLevel = level;
        for (const qint32 page : allPageIds()) {
            window->SelezioneScheda(page);
            expectAllFit(*window, QStringLiteral("page_%1_level_%2").arg(page).arg(level));
        }
    }
}

// Each tool window the pages open, as its opener shows it (or shown plainly
// where the opener would wait for an answer), with what it shows on top.
TEST_P(FormsTextFit, EveryToolWindow)
{
    window->SelezioneScheda(Pages::Obd);
    // The openers get this list by reference and can leave windows in it, so it has to outlive the
    // loop.
    std::vector<std::unique_ptr<QWidget>> made;
    for (const auto& [name, open] : toolWindowOpeners(made)) {
        SCOPED_TRACE(name);
        open();
        QApplication::processEvents();
        // The count catches an opener that shows nothing, which would otherwise pass without a
        // single check.
        int shown = 0;
        for (QWidget* top : shownToolWindows()) {
            ++shown;
            expectAllFit(*top, QStringLiteral("%1_%2").arg(QString::fromLatin1(name), top->objectName()));
            // Hiding the window keeps it out of the list taken after the next opener.
            top->hide();
        }
        EXPECT_GE(shown, 1);
    }
}

// Each test above runs once for every walk that formWalks() returns, and formWalkName gives the
// run its name.
INSTANTIATE_TEST_SUITE_P(EditionsAndLanguages, FormsTextFit, ::testing::ValuesIn(formWalks()), formWalkName);
