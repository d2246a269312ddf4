/*
 * Checks what RunLanguageChange and ApplyFontChoice do to the forms, the settings files and the
 * language state. The fixture registers a recording object for each form pointer it sets in
 * state.forms, and all of them append to a single log, so the order of calls across forms can be
 * compared with an exact list. Both functions end in the same reload sequence, which is why the
 * font tests look at the same log. The remaining checks read the dictionary, the stored files and
 * the texts Qt itself returns.
 */
#include "lang/font_settings.h"
#include "pages/settings/language_change.h"
#include "settings_test_support.h"
#include "support/real_failures.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_logger_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "forms/frm_veplambda_ops.h"
#include "forms/frm_veplanguage_ops.h"
#include "forms/frm_vepmain_ops.h"
#include "forms/frm_vepmap_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/forms.h"

#include <QCoreApplication>

#include <optional>

namespace {

// Every form of the language change writes its calls into one log.
QStringList* gLog = nullptr;
// Uses gLog without a check, so a recording form may only be called while a LanguageChangeTest
// exists; outside one the pointer is null.
void note(const char* call) { gLog->append(QString::fromLatin1(call)); }

// The second argument gives both the class name and the logged text: RECORD(FrmLoggerOps,
// FrmLogger) defines RecordingFrmLogger, which logs "FrmLogger.CaricaLingua". The expected lists
// spell these texts out, so a form renamed here must be renamed there too.
#define RECORD(Ops, Form)                                                                        \
    struct Recording##Form final : Ops {                                                           \
        void CaricaLingua() override { note(#Form ".CaricaLingua"); }                              \
    };
// For forms on which the reload makes a second call. The list passed to RiempiCmbSwtch is ignored;
// only the call and its place in the order are recorded.
#define RECORD_FILL(Ops, Form)                                                                   \
    struct Recording##Form final : Ops {                                                           \
        void CaricaLingua() override { note(#Form ".CaricaLingua"); }                              \
        void RiempiCmbSwtch(const QStringList&) override { note(#Form ".RiempiCmbSwtch"); }        \
    };

RECORD(FRM_VEPLanguageOps, FRM_VEPLanguage)
RECORD_FILL(FrmErrorOps, FrmError)
RECORD(ParamTopBarOps, ParamTopBar)
RECORD(FRM_VEPMenuTop2Ops, FRM_VEPMenuTop2)
RECORD(FRM_VEPMenuOps, FRM_VEPMenu)
RECORD_FILL(FRM_VEPCommutazioneOps, FRM_VEPCommutazione)
RECORD(FRM_VEPDashBoardOps, FRM_VEPDashBoard)
RECORD_FILL(FRM_VEPLambdaOps, FRM_VEPLambda)
RECORD(FrmFirmwareOps, FrmFirmware)
RECORD(FrmInjSetPopUpOps, FrmInjSetPopUp)
RECORD(FrmAutoTuningOps, FrmAutoTuning)
RECORD_FILL(FRM_VEPSensoriOps, FRM_VEPSensori)
RECORD(FRM_VEPGestioneOps, FRM_VEPGestione)
RECORD(FrmLoggerOps, FrmLogger)
RECORD_FILL(FrmObdOps, FrmObd)
RECORD(FrmMatrixOps, FrmMatrix)
RECORD(FrmSeqInjOps, FrmSeqInj)
RECORD(FRM_VEPCarburazioneOps, FRM_VEPCarburazione)
RECORD(FrmRettaOps, FrmRetta)
RECORD(Frm_OBD_MobileOps, Frm_OBD_Mobile)
RECORD(FRM_VEPMapOps, FRM_VEPMap)

struct RecordingFRM_VEPMain final : FRM_VEPMainOps {
    // The reload reaches this form through CaricaLingua_Gen, so RECORD, which overrides
    // CaricaLingua, does not fit it.
    void CaricaLingua_Gen() override { note("FRM_VEPMain.CaricaLingua_Gen"); }
};
struct RecordingFRM_VEPDiagnosi final : FRM_VEPDiagnosiOps {
    void CaricaLingua() override { note("FRM_VEPDiagnosi.CaricaLingua"); }
    void PredisponiDiagnosi() override { note("FRM_VEPDiagnosi.PredisponiDiagnosi"); }
};
struct RecordingFrmMisc final : FrmMiscOps {
    void CaricaLingua() override { note("FrmMisc.CaricaLingua"); }
    // The tests expect this as the last call of a run, after the page has been selected again.
    void OtpSelLng_Click() override { note("FrmMisc.OtpSelLng_Click"); }
};
struct RecordingMDIFrm final : MDIFrmOps {
    // Logs the page number as well, so a test can tell that the current page was selected and not
    // merely some page.
    void SelezioneScheda(int page) override { gLog->append(QStringLiteral("MDIFrm.SelezioneScheda %1").arg(page)); }
};

}

class LanguageChangeTest : public SettingsTest {
protected:
    LanguageChangeTest()
    {
        // The members are already constructed when the constructor body runs, so the log and the
        // form addresses stored below are valid from here on.
        gLog = &log;
        Forms& f = state.forms;
        f.FRM_VEPLanguage = &language;
        f.FrmError = &error;
        f.ParamTopBar = &paramBar;
        f.FRM_VEPMenuTop2 = &mainBar;
        f.FRM_VEPMain = &home;
        f.FRM_VEPMenu = &menu;
        f.FRM_VEPCommutazione = &changeover;
        f.FRM_VEPDashBoard = &dashboard;
        f.FRM_VEPLambda = &lambda;
        f.FrmFirmware = &firmware;
        f.FrmInjSetPopUp = &injectors;
        f.FrmAutoTuning = &calibration;
        f.FRM_VEPSensori = &sensors;
        f.FRM_VEPGestione = &strategy;
        f.FrmLogger = &logger;
        f.FrmObd = &obd;
        f.FrmMatrix = &matrix;
        f.FrmSeqInj = &sequence;
        f.FRM_VEPCarburazione = &simplifiedMap;
        f.FrmRetta = &line;
        f.FrmMisc = &settings;
        f.FRM_VEPDiagnosi = &diagnosis;
        f.Frm_OBD_Mobile = &obdMobile;
        f.FRM_VEPMap = &adaptiveMap;
        f.MDIFrm = &window;
        loadDictionary({{"{program}"}, {"x"}});
        // Gives the reselection a recognisable page: the log must then contain
        // "MDIFrm.SelezioneScheda 10".
        state.shell.CurrentPage = 10;
    }
    // Runs before the log member is destroyed, so gLog never points at a dead list between tests.
    ~LanguageChangeTest() override { gLog = nullptr; }

    // Holds the 29 entries that follow the first loader, in order. Only the entry between FrmRetta
    // and FRM_VEPDiagnosi varies: whichever of FRM_VEPLanguage and FrmMisc did not start the run
    // is reloaded there, so neither is loaded twice.
    static QStringList loadersAfterTheFirst(const QString& atTwentySecond)
    {
        return {"FrmError.CaricaLingua", "FrmError.RiempiCmbSwtch", "ParamTopBar.CaricaLingua",
                "FRM_VEPMenuTop2.CaricaLingua", "FRM_VEPMain.CaricaLingua_Gen", "FRM_VEPMenu.CaricaLingua",
                "FRM_VEPCommutazione.CaricaLingua", "FRM_VEPCommutazione.RiempiCmbSwtch",
                "FRM_VEPDashBoard.CaricaLingua", "FRM_VEPLambda.CaricaLingua", "FRM_VEPLambda.RiempiCmbSwtch",
                "FrmFirmware.CaricaLingua", "FrmInjSetPopUp.CaricaLingua", "FrmAutoTuning.CaricaLingua",
                "FRM_VEPSensori.CaricaLingua", "FRM_VEPSensori.RiempiCmbSwtch", "FRM_VEPGestione.CaricaLingua",
                "FrmLogger.CaricaLingua", "FrmObd.CaricaLingua", "FrmObd.RiempiCmbSwtch",
                "FrmMatrix.CaricaLingua", "FrmSeqInj.CaricaLingua", "FRM_VEPCarburazione.CaricaLingua",
                "FrmRetta.CaricaLingua", atTwentySecond, "FRM_VEPDiagnosi.CaricaLingua",
                "FRM_VEPDiagnosi.PredisponiDiagnosi", "Frm_OBD_Mobile.CaricaLingua", "FRM_VEPMap.CaricaLingua"};
    }

    QStringList log;
    RecordingFRM_VEPLanguage language;
    RecordingFrmError error;
    RecordingParamTopBar paramBar;
    RecordingFRM_VEPMenuTop2 mainBar;
    RecordingFRM_VEPMain home;
    RecordingFRM_VEPMenu menu;
    RecordingFRM_VEPCommutazione changeover;
    RecordingFRM_VEPDashBoard dashboard;
    RecordingFRM_VEPLambda lambda;
    RecordingFrmFirmware firmware;
    RecordingFrmInjSetPopUp injectors;
    RecordingFrmAutoTuning calibration;
    RecordingFRM_VEPSensori sensors;
    RecordingFRM_VEPGestione strategy;
    RecordingFrmLogger logger;
    RecordingFrmObd obd;
    RecordingFrmMatrix matrix;
    RecordingFrmSeqInj sequence;
    RecordingFRM_VEPCarburazione simplifiedMap;
    RecordingFrmRetta line;
    RecordingFrmMisc settings;
    RecordingFRM_VEPDiagnosi diagnosis;
    RecordingFrm_OBD_Mobile obdMobile;
    RecordingFRM_VEPMap adaptiveMap;
    RecordingMDIFrm window;
};

TEST_F(LanguageChangeTest, TheBarReloadsEveryFormInItsFixedOrderThenReselectsAndRefilters)
{
    // Started from the bar, FRM_VEPLanguage reloads first and FrmMisc takes the variable slot
    // further down.
    RunLanguageChange(state, 1, LanguageChangeOrigin::LanguageBar);
    QStringList expected {"FRM_VEPLanguage.CaricaLingua"};
    expected << loadersAfterTheFirst("FrmMisc.CaricaLingua") << "MDIFrm.SelezioneScheda 10"
             << "FrmMisc.OtpSelLng_Click";
    // Comparing whole lists catches a call that is missing, repeated or out of place.
    EXPECT_EQ(log, expected);
    EXPECT_EQ(state.language.LanguageDictionary.IdLingua(), 1);
    // The choice is also stored on disk, as the language index followed by a carriage return and
    // line feed.
    EXPECT_EQ(read(root.filePath("lng/dmx.con")), "1\r\n");
    // Qt's own dialogs follow the dictionary's language.
    ASSERT_EQ(state.language.LanguageDictionary.Sigla(1), QStringLiteral("DE"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    // Going back to language 0 must take the German texts away again. Qt's translators apply to
    // the whole process, so one left installed would also affect later tests.
    RunLanguageChange(state, 0, LanguageChangeOrigin::LanguageBar);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST_F(LanguageChangeTest, TheSettingsPageRunsItsOwnLoaderFirstAndTheBarsInItsPlace)
{
    // The same sequence with the two ends exchanged: FrmMisc, where the change was made, reloads
    // first and FRM_VEPLanguage moves into the variable slot.
    RunLanguageChange(state, 1, LanguageChangeOrigin::SettingsPage);
    QStringList expected {"FrmMisc.CaricaLingua"};
    expected << loadersAfterTheFirst("FRM_VEPLanguage.CaricaLingua") << "MDIFrm.SelezioneScheda 10"
             << "FrmMisc.OtpSelLng_Click";
    EXPECT_EQ(log, expected);
}

TEST_F(LanguageChangeTest, AChosenFontIsStoredAndReadBackBeforeTheReload)
{
    ApplyFontChoice(state, ChosenFont {QStringLiteral("DejaVu Serif"), 161});
    EXPECT_EQ(state.language.FontName, "DejaVu Serif");
    EXPECT_EQ(state.language.FontCharset, 161);
    // The file begins with the font name, so the choice has reached the disk and not only the
    // state.
    EXPECT_TRUE(read(state.startup.paths.FontSettingsPath).startsWith("DejaVu Serif"));
    // A font choice starts its reload with FRM_VEPLanguage, the same order as a change made from
    // the language bar.
    EXPECT_EQ(log.first(), "FRM_VEPLanguage.CaricaLingua");
    EXPECT_EQ(log.last(), "FrmMisc.OtpSelLng_Click");
}

// A font.con that cannot take the choice (none in a folder that takes no new
// file, or one that takes no change): the chosen font holds for the session,
// as a language choice does.
TEST_F(LanguageChangeTest, AFontTheFileCannotTakeStillHoldsForTheSession)
{
    const QString path = state.startup.paths.FontSettingsPath;
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "font.con takes no change" : "no font.con");
        // Removing the file first gives both passes the same start; the second then writes one
        // that holds a different font from the chosen one.
        QFile::remove(path);
        if (fileThere) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("MS Sans Serif\r\n 0\r\n");
        }
        // The first pass leaves the chosen font in the state. Without this reset the second pass
        // would find the expected values even if ApplyFontChoice had done nothing.
        state.language.FontName = QStringLiteral("MS Sans Serif");
        state.language.FontCharset = 0;
        {
            const Immutable lngFolder(root.filePath("lng"));
            // Filled only in the pass that has a file to block. Both guards live inside this inner
            // block, so they surround the ApplyFontChoice call and are gone before the next pass
            // removes the file.
            std::optional<Immutable> fontFile;
            if (fileThere)
                fontFile.emplace(path);
            ApplyFontChoice(state, ChosenFont {QStringLiteral("DejaVu Serif"), 161});
        }
        EXPECT_EQ(state.language.FontName, "DejaVu Serif");
        EXPECT_EQ(state.language.FontCharset, 161);
        // The failed write does not cut the reload short: it still runs through to its final call.
        EXPECT_EQ(log.last(), "FrmMisc.OtpSelLng_Click");
    }
}

TEST_F(LanguageChangeTest, ACancelledFontDialogChangesNoSettingButStillReloads)
{
    state.language.FontName = "Kept";
    // An empty optional stands for the cancelled dialog. The font name stays as it was and no font
    // file is created, which read reports as "<missing>".
    ApplyFontChoice(state, std::nullopt);
    EXPECT_EQ(state.language.FontName, "Kept");
    EXPECT_EQ(read(state.startup.paths.FontSettingsPath), "<missing>");
    // The full sequence has 32 calls: the first loader, the 29 entries of loadersAfterTheFirst,
    // the page selection and OtpSelLng_Click.
    EXPECT_EQ(log.size(), 32);
    // The reload runs with the language already in use, so the index is still 0.
    EXPECT_EQ(state.language.LanguageDictionary.IdLingua(), 0);
}
