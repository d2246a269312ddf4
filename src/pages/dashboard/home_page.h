#pragma once

#include "lang/cls_lingue.h"
#include "startup/config_data.h"

#include <QList>
#include <QString>

#include <optional>

// The home page's texts, lambda scale and hidden keys, without widgets.

// Dictionary bases the page keeps between text loads.
struct HomeTextBases {
    qint32 GeneralTextBase = 0;   // just after "[Frm_Generale]"; 0 until found
    qint32 ObdStatusTextBase = 0; // just after "[Frm_MapObd]"; 0 until found
};

struct HomeTexts {
    QString LBL_TitoloCorrezioni;
    QString LBL_OBDStatus;
    QString SLD_Lambda1_Title;
    QString SLD_Lambda2_Title;
    QString TK_TRID_Dida1, TK_TRID_Dida2;
    QString TK_Press_Dida1, TK_Press_Dida2;
    QString TK_RPM_Dida1, TK_RPM_Dida2;
    QString LBL_AdattitivoOBD;
    QString LBL_CompensaGas;
    QString LBL_CompensaAcqua;
    QString LBL_CompensaPress;
    QString LBL_CompAccDec;
    QString LBL_MassimoBenz;
    QString LBL_MinimoBenz;
    QString LBL_ContributoBenz;
    QString LBL_FiltroExtra;
    QString LBL_Main_B1, LBL_Main_B2;
    QString LBL_Fast_1, LBL_Slow_1;
    QString LBL_Fast_2, LBL_Slow_2;
};

// The texts of CaricaLingua_Gen in the dictionary's current language; the
// bases are updated when their markers are found. Without "[Frm_Generale]"
// its texts are empty rather than absolute entries read through a base of 0.
HomeTexts homePageTexts(const ClsLingue& dictionary, HomeTextBases& bases);

// What AggiornaScalaSonda sets on both lambda bars, in this order.
struct LambdaScale {
    QString leftText;
    QString rightText;
    qint32 valMax = 0;
    qint32 valMin = 0;
    float valOre = 0;
};
// The lambda type table index whose scale runs the other way.
inline constexpr int InvertedLambdaTypeIndex = 3;
LambdaScale homeLambdaScale(const QList<TypeRecord>& lambdaTypes, std::optional<qint32> probeTypeId,
                            const QString& decimalSeparator);

// Key codes of the home page's key-up, as the original numbers them.
namespace HomeKeys {
inline constexpr int HiddenShift = 7; // Ctrl+Shift+Alt held together
inline constexpr int Escape = 27;
inline constexpr int Digit2 = 50;
inline constexpr int Digit3 = 51;
inline constexpr int X = 88;
}

struct HomeKeyAction {
    bool openExpertWindow = false;
    // The access level to set; nothing when it stays.
    std::optional<qint32> accessLevel;
    // Lay the main window out again and reload the page's texts.
    bool relayoutAndReloadTexts = false;
    bool goToStartMenu = false;
};
// The home page's key-up. The digit keys never raise the access level
// without a password: only lowering to the standard level is left here.
HomeKeyAction homeKeyUp(int keyCode, int shift);
