/*
 * Builds what the home page shows without touching a widget: its captions, the scale of its lambda
 * bars and the effect of a key release. Captions are found by locating a bracketed marker in the
 * dictionary and reading entries at fixed distances after it, in the current language. Two of
 * those positions are handed back through the caller's bases, so they outlive the call. The three
 * public functions share no state with each other, and whatever they decide is returned for the
 * caller to apply.
 */
#include "pages/dashboard/home_page.h"

#include "pages/dashboard/number_text.h"
#include "forms/shell_data.h"
#include "base/numbers.h"
#include "config/type_tables.h"

#include <limits>

namespace {

const QString GeneralMarker = QStringLiteral("[Frm_Generale]");
const QString ObdStatusMarker = QStringLiteral("[Frm_MapObd]");
const QString CompensationMarker = QStringLiteral("[FrmCompensaTbl]");
const QString ParamMarker = QStringLiteral("[Frm_Param]");
const QString MatrixMarker = QStringLiteral("[Frm_Matrix]");
const QString DashboardMarker = QStringLiteral("[Start_VEP_DASHBOARD]");

// Texts at fixed offsets after a marker, in the current language; a marker
// that is missing gives the index past the last entry, so empty texts.
class MarkerTexts {
public:
    MarkerTexts(const ClsLingue& dictionary, const QString& marker, int searchLanguage)
        : dictionary_(dictionary)
    {
        // A negative result means the marker is missing. The fallback index lies beyond the last
        // entry, so adding a positive offset cannot land on another section's text.
        const int k = dictionary.findEntry(marker, searchLanguage);
        found_ = k >= 0;
        k_ = found_ ? k : dictionary.UboundVoci() + 1;
    }
    bool found() const { return found_; }
    int index() const { return k_; }
    QString operator()(int offset) const { return dictionary_.currentText(k_ + offset); }

private:
    const ClsLingue& dictionary_;
    bool found_ = false;
    int k_ = 0;
};

// Rounds to one decimal before formatting, with halves going to the even digit: 1250 becomes 1.25,
// then 12.5 tenths, then 12, and reads "1.2".
QString tenthsText(qint32 millivolts, const QString& sep)
{
    return NumberText(roundToDecimals(millivolts / 1000.0, 1), sep);
}

} // namespace

HomeTexts homePageTexts(const ClsLingue& dictionary, HomeTextBases& bases)
{
    const int current = dictionary.IdLingua();
    const MarkerTexts obd(dictionary, ObdStatusMarker, 0);
    // The base is written only on success, so a value kept from an earlier load survives a
    // dictionary without this marker.
    if (obd.found())
        bases.ObdStatusTextBase = obd.index() + 1;
    const MarkerTexts general(dictionary, GeneralMarker, 0);
    if (general.found())
        bases.GeneralTextBase = general.index() + 1;
    // Offsets count from 1 at the first entry after the marker. The base already includes that
    // first step, hence the minus 1: gen(31) reads marker index + 31, the same entry that
    // general(31) would.
    const auto gen = [&](int n) {
        return general.found() ? dictionary.currentText(bases.GeneralTextBase + n - 1) : QString();
    };
    const MarkerTexts compensation(dictionary, CompensationMarker, 0);
    // These two markers are searched for in the current language, the others in language 0. The
    // texts are read in the current language either way.
    const MarkerTexts param(dictionary, ParamMarker, current);
    const MarkerTexts matrix(dictionary, MatrixMarker, current);
    const MarkerTexts dash(dictionary, DashboardMarker, 0);

    HomeTexts t;
    t.LBL_TitoloCorrezioni = gen(31);
    t.LBL_OBDStatus = gen(32);
    t.SLD_Lambda1_Title = gen(33) + QStringLiteral(" #1");
    t.SLD_Lambda2_Title = gen(33) + QStringLiteral(" #2");
    t.TK_TRID_Dida1 = gen(34);
    t.TK_TRID_Dida2 = gen(35);
    t.TK_Press_Dida1 = gen(36);
    t.TK_Press_Dida2 = gen(37);
    t.TK_RPM_Dida1 = gen(38);
    t.TK_RPM_Dida2 = gen(39);
    t.LBL_AdattitivoOBD = gen(40);
    t.LBL_CompensaGas = compensation(1);
    t.LBL_CompensaAcqua = compensation(2);
    t.LBL_CompensaPress = compensation(3);
    t.LBL_CompAccDec = compensation(4);
    t.LBL_MassimoBenz = param(1) + QStringLiteral(" (") + param(4) + QStringLiteral(")");
    t.LBL_MinimoBenz = param(2) + QStringLiteral(" (") + param(4) + QStringLiteral(")");
    t.LBL_ContributoBenz = param(5);
    t.LBL_FiltroExtra = matrix(10);
    t.LBL_Main_B1 = dash(14);
    t.LBL_Main_B2 = dash(15);
    t.LBL_Fast_1 = dash(16);
    t.LBL_Slow_1 = dash(17);
    // The second pair shares entries 16 and 17 with the first pair, so a change to either entry
    // shows in both.
    t.LBL_Fast_2 = dash(16);
    t.LBL_Slow_2 = dash(17);
    return t;
}

LambdaScale homeLambdaScale(const QList<TypeRecord>& lambdaTypes, std::optional<qint32> probeTypeId,
                            const QString& decimalSeparator)
{
    // The id must fit 16 bits before it is narrowed. Otherwise 65537 would wrap to 1 and pick an
    // unrelated type.
    int t = -1;
    if (probeTypeId && *probeTypeId >= std::numeric_limits<qint16>::min()
        && *probeTypeId <= std::numeric_limits<qint16>::max())
        t = FindLambdaTypeIndex(lambdaTypes, static_cast<qint16>(*probeTypeId));
    // Without a matching type both ends stay 0, which gives "0" for both texts and zeros for the
    // whole scale.
    qint32 a = 0;
    qint32 b = 0;
    if (t >= 0 && t < lambdaTypes.size()) {
        a = lambdaTypes[t].Values[2];
        b = lambdaTypes[t].Values[3];
    }
    // Only the numeric ends are swapped for the inverted type; the texts stay in table order. With
    // values 5000 and 0 at that index, the left text is "5" and the right "0", while valMin is 0
    // and valMax 5.
    const qint32 low = t == InvertedLambdaTypeIndex ? b : a;
    const qint32 high = t == InvertedLambdaTypeIndex ? a : b;

    LambdaScale scale;
    scale.leftText = tenthsText(a, decimalSeparator);
    scale.rightText = tenthsText(b, decimalSeparator);
    scale.valMax = roundHalfEvenToInt(high / 1000.0);
    scale.valMin = roundHalfEvenToInt(low / 1000.0);
    // Half the span in thousandths, rounded to a whole number before the division: ends 0 and 5000
    // give 2500, so 2.5. Subtracting as double keeps a wide span from overflowing 32 bits.
    const qint32 m = roundHalfEvenToInt((static_cast<double>(high) - low) / 2.0);
    scale.valOre = static_cast<float>(m / 1000.0);
    return scale;
}

HomeKeyAction homeKeyUp(int keyCode, int shift)
{
    HomeKeyAction action;
    // An exact comparison, so all three modifiers must be down. Within it, X opens the window and
    // also lowers the level, and even the two digits still trigger the relayout.
    if (shift == HomeKeys::HiddenShift) {
        action.openExpertWindow = keyCode == HomeKeys::X;
        // The digits once raised the level with no password at all; now they
        // leave it alone and only the login dialog raises it.
        if (keyCode != HomeKeys::Digit2 && keyCode != HomeKeys::Digit3)
            action.accessLevel = AccessLevelStandard;
        action.relayoutAndReloadTexts = true;
    }
    // Tested outside the modifier branch, so Escape leads to the start menu with or without
    // modifiers.
    action.goToStartMenu = keyCode == HomeKeys::Escape;
    return action;
}
