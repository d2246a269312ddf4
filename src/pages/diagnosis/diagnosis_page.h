#pragma once

#include "pages/diagnosis/diagnosis_data.h"
#include "link/ecu_identity.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct CoreContext;

inline constexpr int DiagnosisRows = 14;
inline constexpr int GuidedTests = 6;
inline constexpr int FirstInjectorRow = 6;

// Reference pictures of the conditions (PicRef 0..6) and results (PicRes 0..3).
namespace ConditionPicture {
inline constexpr int KeyOff = 0, KeyOn = 1, EngineStopped = 2, EngineRunning = 3, NoFuel = 4, Petrol = 5, Gas = 6;
inline constexpr int Count = 7;
}
inline constexpr int ResultPictures = 4;

// The three condition icons of each row (-1: no picture).
using DiagnosisIcons = std::array<std::array<int, 3>, DiagnosisRows>;

// What the configuration lines give the page; a section that is missing
// keeps the earlier reading.
struct DiagnosisConfig {
    DiagnosisSettings settings;
    std::optional<DiagnosisIcons> icons;
};
// Reads "[Immagini Diagnosi]", "[Diagnosi soglie]" and the pressure table;
// a missing or non-numeric field reads 0, a missing end line ends the table
// at the last line, and an index outside 0..6 shows no picture.
DiagnosisConfig readDiagnosisConfig(const QStringList& lines, const DiagnosisSettings& previous);

struct LiveConditions {
    bool keyOn = false;
    bool engineRunning = false; // engine period above 0
    bool onGas = false;
};
LiveConditions readLiveConditions(const CoreContext& state);
// The key, engine and fuel pictures of the live conditions.
std::array<int, 3> liveConditionPictures(const LiveConditions& c);
// The petrol or gas picture of an injector's enable value; nothing for another value.
std::optional<int> injectorPicture(qint32 enableValue);

// The guided test's wizard title: column title, " #", n, ": ", test title.
QString guidedTestTitle(const QString& columnTitle, int row, const QString& testTitle);

// The diagnosis page's requests and per-injector tests (pages 22 and 3).
class DiagnosisPage {
public:
    explicit DiagnosisPage(CoreContext& state) : state_(state) {}

    // The clear-errors request once a wizard of test 4..6 has finished; this
    // and the block-3 read are made from the values of `madeFrom`.
    void serveWizardDone(const ConnectedEcu& madeFrom);
    // A click on an injector row, made from the values of `madeFrom`: its
    // set-up is posted by the next refresh, made from those values.
    void clickInjector(int row, const ConnectedEcu& madeFrom);
    // Which injector rows are usable now (cylinder count), and the pending test posted.
    std::array<bool, 8> refreshInjectors();
    // The same without posting.
    std::array<bool, 8> usableInjectors() const;
    void RichiediAggiornamentoBlocco3(const ConnectedEcu& madeFrom);
    // A guided-test row: its state 3 and the wizard's start step.
    qint16 startGuidedTest(int row);

    int PendingInjectorRow = -1;

private:
    CoreContext& state_;
    double NextBlock3ReadTime = 0;
    qint16 pendingKind_ = 0;
    ConnectedEcu pendingFrom_;
};
