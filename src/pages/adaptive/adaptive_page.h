#pragma once

#include "link/ecu_identity.h"

#include "pages/adaptive/adaptive_map.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <optional>

struct CoreContext;
class SoundPlayer;

// The page's controls that post something, in the order the dispatcher
// serves their marks (one a tick).
enum class MapMark {
    ActivateAdaptivity,
    AdaptiveMode,
    ReleasePetrol,
    LockPetrol,
    StabilityUp,
    StabilityDown,
    ZeroResult,
    TargetUp,
    TargetDown,
    ResetPetrol,
    ResetGas,
    ResetHistogram,
    Reload,
    MapUp,
    MapDown,
    AdaptInSoftware,
    WriteValues,
    AbilAdatMap,
    MapMon,
    MapTmode,
    MaxValue,
    OpenLoopDelay,
    AdaptiveHours,
    Temperature,
    Tolerance,
    LockCells,
    FreeCells,
    WriteJumpers,
    AgentTiming,
    Count
};
inline constexpr int MapMarkCount = static_cast<int>(MapMark::Count);

// The tables the grid can show, as the view chooser numbers them.
namespace MapView {
inline constexpr int PetrolSamples = 0;
inline constexpr int GasSamples = 1;
inline constexpr int ResultMap = 2;
inline constexpr int Histogram = 3;
}

// The page's own fields; they live as long as the page.
struct AdaptiveMapPageData {
    std::array<bool, MapMarkCount> marks {};
    // What the page showed when each mark was made: its request is made
    // from those values.
    std::array<ConnectedEcu, MapMarkCount> madeFrom {};
    bool recolourMark = false;
    bool RefreshingControls = false;
    bool ResultMapEdited = false;
    qint32 TargetMin = -100;
    qint32 TargetMax = 100;
    qint32 StabilityTimeMin = 0;
    qint32 StabilityTimeMax = 5;
    int ShownTableIndex = -1;
    // The table text last put into the grid, one a view; "" reloads it.
    std::array<QByteArray, 4> shown {};
    int CyclicReadStep = 3;
    double NextCyclicRead = 0;
    CellLockFlags CellLocks {};
    GridSelection SavedGridSelection;
    // The sound memory.
    QByteArray SoundSamplesCopy;
    int SoundLastCell = 0;
    int SoundLastCount = -1;
    double NextSoundCheck = 0;

    void mark(MapMark m, const ConnectedEcu& shown)
    {
        marks[static_cast<int>(m)] = true;
        madeFrom[static_cast<int>(m)] = shown;
    }
    bool marked(MapMark m) const { return marks[static_cast<int>(m)]; }
};

// What the setting controls show when a mark is served.
struct AdaptivePageControls {
    bool adaptivityPressed = false;
    int adaptiveMode = -1;
    bool abilAdatMap = false;
    bool mapMon = false;
    bool mapTmode = false;
    // The selected item's text; empty with no selection.
    QString maxValue;
    QString tolerance;
    QString temperature;
    QString openLoopDelay;
    int hoursIndex = -1;
    QString hours;
    QString agentTiming;
    QString maxDelta;
    std::array<QString, AdaptiveRows> jumpers {};
};

// A combo item's number in the locale's format (the C format also taken).
std::optional<double> comboNumber(const QString& text, const QLocale& locale = QLocale());

// The item whose number times the factor equals the value (halves to
// even); with the zero item, item 0 stands for the zero value. -1: none.
int AssegnaValoreAllaCombo(const QStringList& items, qint64 factor, qint64 zeroValue, bool zeroItem,
                           qint64 value, const QLocale& locale = QLocale());

// The adaptive mode 0..4 from block 2 parameter 2 bit 0x20 and parameter 5
// bits 0x04 and 0x10; -1 for any other combination.
int AdaptiveModeFromFlags(qint32 parameter2, qint32 parameter5);
// Modes 0, 2 and 3 show the activation button pressed.
bool AdaptivityPressedForMode(int mode);

// The lowest and highest number of a "|" list, or nothing without a number.
struct NumberRange {
    qint64 lowest = 0;
    qint64 highest = 0;
};
std::optional<NumberRange> TrovailMinMax(const QString& list, const QLocale& locale = QLocale());

// The configured lists of the setting combos (the item texts) and the
// target and stability ranges, from the configuration lines. A key that
// occurs twice takes its last list; a list without a number keeps the range
// passed in. The ranges are held to the descriptor bytes: signed for the
// target, unsigned for the stability time.
struct AdaptiveComboLists {
    std::optional<QString> maxValue;
    std::optional<QString> tolerance;
    std::optional<QString> openLoopDelay;
    std::optional<QString> hours; // with the extra first item in front
    std::optional<QString> temperature;
};
AdaptiveComboLists RiempiCmbSwtch(const QStringList& configLines, const QString& hoursExtraItem,
                                  AdaptiveMapPageData& page, const QLocale& locale = QLocale());

// Fills the 240 data cells from a 240-byte table (signed or not) unless it
// is already shown; a table of any other length is not drawn. True when
// the grid was filled.
bool AggiornaValoriMappettaMAP(QByteArray& shownCopy, const QByteArray& table, FlexGrid& grid, bool isSigned);
// The axis captions: the lower edge of each rpm and load band.
void ImpostaAssiMappetta(FlexGrid& grid, qint32 loadBandWidth);
// The axis cells (row 0 and column 0) take the grid's font size less 2
// points, so the longer rpm captions fit; never below 1 point.
void ResizeAss(FlexGrid& grid, double gridFontPoints);

// The table a view shows; nothing for an unknown view.
const QByteArray* viewTable(const CoreContext& state, int view);

// Part A's table handling: the view choice, the change detection while
// colouring by samples, the grid refill. True when the grid should be
// recoloured.
bool RefreshMapGrid(CoreContext& state, AdaptiveMapPageData& page, FlexGrid& grid, int view, bool bySamples,
                    bool editMode);

// What serving a mark did.
struct MapServed {
    MapMark mark = MapMark::Count;
    qint32 request = 0;        // posted, 0 for a local action or a refusal
    bool leaveEditMode = false; // after the result map was written
    bool refreshControls = false; // a refused mark: show the blocks again
    bool jumpersRefused = false;  // a jumper box the ECU cannot take: the boxes stay as typed
    bool recolour = false;
};

// Part B: the first marked control, cleared and served, when no request is
// pending. A combo item that is no number, or a value that does not fit its
// field, drops the mark and posts nothing (refreshControls asks the page to
// show the blocks again); so does a jumper box without a whole number that
// its field holds, but the boxes keep what was typed (jumpersRefused).
std::optional<MapServed> ServeMapMark(CoreContext& state, AdaptiveMapPageData& page,
                                      const AdaptivePageControls& controls, FlexGrid& grid,
                                      const QLocale& locale = QLocale());

// With nothing marked: one of the four tables every 0.5 s (66, 64, 65, 67
// from the load on), not busy. The request posted, or 0.
qint32 CyclicTableRead(CoreContext& state, AdaptiveMapPageData& page);

// The working cell: row x 16 + column.
int WorkingCell(const CoreContext& state);

// The plays the sound check asks for.
enum class MapSound { None, SampleOk, SamplingRun };
// Every half second, with the sounds on and the key on: a new sample in the
// working cell where sampling ran, and sampling that runs in an empty cell.
MapSound Suona(CoreContext& state, AdaptiveMapPageData& page, bool soundsOn);
// The sample table of the fuel in use (block 2 parameter 1: 0 petrol).
const QByteArray& soundSampleTable(const CoreContext& state);
