#pragma once

#include "link/ecu_block.h"
#include "link/param_patch.h"
#include "startup/config_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The lambda page's probe settings without widgets: what each list pick
// stages and posts, what the page shows of the blocks, and which of its
// controls an edition and access level show.

inline constexpr int EmulTableColumns = 12;
inline constexpr int EmulTableRows = 4;
inline constexpr int EmulCellCount = EmulTableColumns * EmulTableRows;

namespace LambdaParam {
inline constexpr int FirstCell = 16;
inline constexpr int Delay = 64;
inline constexpr int FrontHigh = 65;
inline constexpr int FrontLow = 66;
inline constexpr int RearHigh = 67;
inline constexpr int RearLow = 68;
inline constexpr int Input1 = 69;
inline constexpr int Input2AndFilter = 70;
inline constexpr int ProbeType = 38;      // block 3
inline constexpr int SettingsBits = 2;    // block 2
inline constexpr qint32 EmulationBit = 0x10;
inline constexpr qint32 ObdManagementBit = 0x04;
}

// Probe type positions the page treats apart.
inline constexpr int NoProbePosition = 0;
inline constexpr int OffsetProbePosition = 5;
inline constexpr int HighestFilterPosition = 15;
inline constexpr qint32 LambdaGenericProtocol = 11;

// Block 11 parameter of table cell (column, row).
constexpr int emulCellParameter(int column, int row) { return LambdaParam::FirstCell + column * EmulTableRows + row; }

// A level count as the page shows it: millivolts of the count, cut to
// hundredths of a volt, shortest text ("1", "0.78").
QString lambdaVoltsTextOfMillivolts(qint32 millivolts, const QString& decimalSeparator);
QString lambdaVoltsText(qint32 count, const QString& decimalSeparator);
// A table cell in offset mode: its distance from 127.
QString lambdaOffsetText(qint32 count);
// The count a probe type's default level in millivolts is written as.
qint32 lambdaDefaultLevelCount(qint32 millivolts);

// The texts the six lists are filled with; a list that is nullopt keeps
// its items (its key is missing from the configuration).
struct LambdaListTexts {
    QString off;          // entry 19
    QString on;           // entry 18
    QStringList inputUses; // entries 51, 52, 53
};
struct LambdaLists {
    std::optional<QStringList> delay;
    std::optional<QStringList> filter;
    QStringList emulation;
    QStringList input1;
    QStringList input2;
    QStringList probeTypes;
    int errors = 0; // a key on the last line: one "Error 003" box each
};
LambdaLists lambdaLists(const QStringList& configLines, const QList<TypeRecord>& lambdaTypes,
                        const LambdaListTexts& texts);

// What a pick does.
struct LambdaPick {
    enum class Outcome {
        Ignore,     // nothing posted, nothing said
        Refuse,     // a beep, nothing posted
        ObdMessage, // entry 36 in a box, nothing posted
        Post,
    };
    Outcome outcome = Outcome::Ignore;
    qint32 request = 0;
    std::optional<QList<ParamPatch>> block2;
    std::optional<QList<ParamPatch>> block3;
    std::optional<QList<ParamPatch>> block11;
    std::optional<QString> tableTag;
};

LambdaPick pickInput1(const QList<EcuBlock>& blocks, int position);
LambdaPick pickInput2(const QList<EcuBlock>& blocks, int position);
LambdaPick pickFilter(const QList<EcuBlock>& blocks, int position);
LambdaPick pickDelay(const QList<EcuBlock>& blocks, const QString& itemText, const QString& decimalSeparator);
LambdaPick pickProbeType(const QList<EcuBlock>& blocks, const QList<TypeRecord>& lambdaTypes, int position);
// The switch answers the OBD-management refusal even while a request is
// pending; the other picks are only made while none is.
LambdaPick pickEmulation(const QList<EcuBlock>& blocks, int position, qint32 pendingRequest);

// The refresh: every field the blocks hold, nullopt where they lack it (the
// control is left as it is).
struct LambdaRefreshInput {
    const QList<EcuBlock>* blocks = nullptr;
    const QList<TypeRecord>* lambdaTypes = nullptr;
    int filterItems = 0;
    QStringList delayItems;
    qint32 accessLevel = 0;
    bool firstEdition = true;
    QString decimalSeparator = QStringLiteral(".");
};
struct LambdaRefresh {
    int typePosition = -1;
    bool emulation = false;
    bool frontLevelsEnabled = false;
    bool rearAndTableEnabled = false;
    int emulationPosition = 0;
    std::optional<int> input1;  // -1: no selection
    std::optional<int> input2;
    std::optional<int> filter;
    std::optional<int> delay;
    std::array<std::optional<QString>, 4> levels; // front high, front low, rear high, rear low
    std::array<std::optional<QString>, EmulTableColumns> rpmAxis;
    std::array<std::optional<QString>, EmulTableRows> pressureAxis;
    QString tableTag;
    std::array<std::optional<QString>, EmulCellCount> cells; // index column * rows + row
    bool switchVisible = false;
    bool obdActiveVisible = false;
    bool listsEnabled = false;
    bool delayEnabled = false;
};
LambdaRefresh lambdaRefresh(const LambdaRefreshInput& in);

// The controls the page selection shows by edition and access level.
struct LambdaPageVisibility {
    bool upperOnlyPanel = false;  // SHP(1)
    bool upperMiddlePanels = false; // SHP(0), SHP(2), SHP(3)
    bool filter = false;
    bool delay = false;
    bool middleArea = false;      // live outputs, level captions and boxes
    bool table = false;           // FrmEmulation
    bool emulationCaption = false; // LblAbilEmula
    bool emulationSwitch = false;  // CmbAbilEmula
    bool operator==(const LambdaPageVisibility&) const = default;
};
LambdaPageVisibility lambdaPageVisibility(bool firstEdition, qint32 accessLevel);
