#pragma once

#include "pages/changeover/changeover_page.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Start-stop, its hybrid variant, hot start, MultiAir and Valvetronic: their
// edits and how the refresh shows them.

inline constexpr int MultiAirCaption = 60;       // page entry of lblMultiAir with two items
inline constexpr int MultiAirModeCaption = 67;   // with the third item
inline constexpr int MultiAirTurboMessage = 70;

ChangeoverEdit editStartStop(int index);
// Item 1 start-stop, item 2 hybrid with the preset's hybrid temperature
// (left out when the preset gave none, so the stored one stays).
ChangeoverEdit editStartStopHybrid(int index, std::optional<qint32> presetHybridTemperature);
ChangeoverEdit editHybridGradi(const QString& item, const ChangeoverEditInput& input);
// Item 0 switches hot start off and keeps the stored threshold.
ChangeoverEdit editPartenzaCaldo(int index, const QString& item, const ChangeoverEditInput& input);

// The turbo message is due for a pick of mode 2 on a turbo engine.
bool multiAirTurboMessageDue(int index, const QList<EcuBlock>& blocks);
// Mode 1, mode 2 or off; mode 2 on a turbo engine is off. Request 57.
ChangeoverEdit editMultiAir(int index, const QList<EcuBlock>& blocks);

// Switching on is refused by the adaptivity flags (unless Euro-6) or the map
// flag; on Euro-6 units block 20 value 0 bit 2 follows, through request 101.
ChangeoverEdit editValvetronik(int index, const QList<EcuBlock>& blocks, bool euro6);

struct EngineModesInput {
    const QList<EcuBlock>* blocks = nullptr;
    const QStringList* hybridItems = nullptr;     // cmbhybridgradi
    const QStringList* hotStartItems = nullptr;   // cmbPartenzaCaldo
    QString decimalSeparator = QStringLiteral(".");
    qint32 accessLevel = 4369;
    qint32 hardwareGeneration = 0;
    QString off, mode1, mode2; // entry 19, m+69, m+68
};

struct EngineModesPlan {
    std::optional<int> startStop;
    std::optional<int> hybridGradi;
    std::optional<int> startStopHybrid;
    std::optional<bool> hybridGradiVisible;
    std::optional<int> valvetronik;
    std::optional<QStringList> multiAirItems;
    int multiAirCaption = MultiAirCaption;
    std::optional<int> multiAir;
    std::optional<bool> multiAirVisible;
    std::optional<int> hotStart;
};

// The refresh of these controls; each part is left out while a value it
// reads is missing.
EngineModesPlan planEngineModes(const EngineModesInput& input);
