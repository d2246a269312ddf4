#pragma once

#include "pages/map/flex_grid.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct ConnectedEcu;
struct CoreContext;

// The simplified map page's rules apart from its widgets: the face, the live
// display (box, bars, warning), the headers and their colouring, the gain and
// the release / full-power ramps of block 16. Grid rows and columns are those
// of the 13 x 13 grid (row 0 and column 0 the headers).

inline constexpr qint32 FullAccessLevel = 4420;

// The easy face: block 3 parameter 50 bit 0x10, below full access, hardware
// of the generations 0 to 2.
bool easyFaceShown(qint32 easyFlags, qint32 accessLevel, qint32 hardwareGeneration);
bool easyFaceShown(const CoreContext& state);

// x = R(0.75 x + 0.25 sample), from the old value as it stands (also -1).
qint32 lowPass(qint32 value, qint32 sample);

// The live display's remembered values, -1 for none yet.
struct SimplifiedLive {
    qint32 pressure = -1;
    qint32 speed = -1;
    qint32 petrolReference = -1;
    qint32 petrolTime = -1;
    qint32 referencePressure = -1;
    qint32 referenceSpeed = -1;
    qint32 pressureTolerance = 1000;
    qint32 speedTolerance = 250;
    qint32 highestRow = 0;
    qint32 highestColumn = 0;
    bool recolour = false;
    bool beeped = false; // CHK_Audio's Tag: a beep sounded last tick
    QString label = QStringLiteral("+ 0");
};

// One tick's live samples.
struct SimplifiedSample {
    bool keyOn = false;
    bool onGas = false;         // fuel indicator or the gas injection time
    bool warningOff = false;    // block 15 parameter 5 bit 0x08
    bool audio = false;         // CHK_Audio ticked
    qint32 pressure = 0;        // PRESS_MAP
    qint32 speed = 0;           // PERIOD_GM
    qint32 petrolTime = 0;      // TIME_ON_INJ_N0
};
SimplifiedSample simplifiedSample(const CoreContext& state, bool audio);

// What the tick shows on the bars; 128 stands for no deviation.
struct LiveBars {
    int petrol = 128;
    int gas = 128;
    bool beep = false;
};
LiveBars stepLiveDisplay(SimplifiedLive& live, const SimplifiedSample& sample);

// Keeps the highest row and column reached; sets the recolour mark when
// either grew.
void AggiornaXY(SimplifiedLive& live, qint32 row, qint32 column);

// Where the live box goes for map row and column (below 0 as 0, above 22 as
// 22): half-cell steps from the first data cell. Lengths are twips.
struct BoxPlace {
    int left = 0;
    int top = 0;
};
BoxPlace liveBoxPlace(int gridLeft, int gridTop, int colWidth0, int rowHeight0, qint32 row, qint32 column);
// The map row and column the box stands on, limited the same way.
int liveMapIndex(qint32 index);

// The header index tables: the axis entry over each grid column / row.
inline constexpr std::array<int, 12> SmallRpmHeaderEntries {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 23};
inline constexpr std::array<int, 12> SmallInjTimeHeaderEntries {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22};
QString smallRpmHeader(quint8 axisByte, const QLocale& locale = QLocale::system());
QString smallInjTimeHeader(quint8 axisByte, const QLocale& locale = QLocale::system());
void CaricaAssiInMatriceSmall(FlexGrid& grid, const QByteArray& rpmAxis, const QByteArray& injTimeAxis,
                              const QLocale& locale = QLocale::system());

// The reached area as grid limits: data cells with column <= columns and
// row <= rows are inside.
struct ReachedLimits {
    int columns = 0;
    int rows = 0;
};
ReachedLimits reachedLimits(qint32 highestRow, qint32 highestColumn);
void ColoraIlFontDelleCelle(FlexGrid& grid, qint32 highestRow, qint32 highestColumn, RgbColor inside,
                            RgbColor outside);

// The two tolerances after "[Tolleranze]" (first key); 1000 and 250 when
// missing or not whole numbers.
void PescaTolleranze(const QStringList& configLines, SimplifiedLive& live);

// The gain text as 0..10 ("1" for anything not numeric).
QString NormaliseGain(const QString& text, const QLocale& locale = QLocale::system());

// The preset to reload the map from: the correction-line suffix dropped.
QString plainPresetPath(const QString& presetPath);

// The release and full-power corrections of block 16.
struct SmoothPositions {
    int fullPower = 25;
    int releaseDefault = 9;
};
// The configured positions, or the defaults when either is even or outside
// lower bound + 1 .. upper bound - 2 of a vector of `count` values.
SmoothPositions smoothPositions(qint32 fullPower, qint32 releaseDefault, int count);
void releaseRamp(QList<qint32>& v, int step, qint32 threshold, const SmoothPositions& positions);
void fullPowerRamp(QList<qint32>& v, int step, const SmoothPositions& positions);

// The four correction buttons in the order they are served.
enum CorrectionButton { ReleaseUp, ReleaseDown, FullPowerUp, FullPowerDown, CorrectionButtonCount };
using CorrectionMarks = std::array<bool, CorrectionButtonCount>;

// Entry 5 of the compensation frames from block 16, while the new firmware
// runs.
void CompattaMulti(CoreContext& state);
// One tick: the first marked button (when the mailbox is free) changes
// block 16, builds the frame and posts request 15, made from what the page
// showed at the marks (`markedFrom`). Returns the button served.
std::optional<CorrectionButton> GestioneRichieste(CoreContext& state, CorrectionMarks& marks,
                                                  const ConnectedEcu& markedFrom);
// Position 1 and position upper bound - 2 of block 16 as texts.
QString releaseCorrectionText(const CoreContext& state);
QString fullPowerCorrectionText(const CoreContext& state);

// The map reloaded from the plain preset of the current fuel: request 17
// with the file staged, only when the file exists and the request is taken.
bool resetMapFromPreset(CoreContext& state, const ConnectedEcu& shownFrom);
