#pragma once

#include "base/clock.h"
#include "startup/config_data.h"
#include "base/user_prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The injector, gas-level, lambda and temperature sensor type tables built
// from the configuration lines, and their lookups.

// Title of the box every failing step of the loader shows.
inline const QString ConfigSensorErrorTitle = QStringLiteral("Config sensor error");

// Builds the five tables from the type key blocks and reads
// "[SommaTempoInj_usec]", "[Path Default]", "[Path Default CNG]" and
// "[FinestraDisabilitaProcessoAdattativo]". A path value is taken relative to
// rootFolder. Each failing step shows one "Config sensor error" box and the
// loader goes on; the value that failed stays 0 (-1 for a code).
void LeggiTipo_Inj_SensLevel_Lambda(const QStringList& lines, const QString& rootFolder, ConfigData& config,
                                    UserPrompts& prompts);

// When the injector test file exists, its first injector block (short form)
// replaces the whole injector table. True when it did.
bool ReadInjectorTestFile(const QString& path, Clock& clock, UserPrompts& prompts, ConfigData& config);

// True for the single unnamed record of a table whose key never occurred.
bool isEmptyTypeTable(const QList<TypeRecord>& table);

// First record whose value 7 (the level-sensor code) equals code; -1 if none.
int FindTypeIndex(const QList<TypeRecord>& table, qint32 code);
// First lambda record whose value 1 (its code) equals code; -1 if none.
int FindLambdaTypeIndex(const QList<TypeRecord>& lambdaTypes, qint32 code);

// The combo items FillComboFromTypeTable shows: list position = table index,
// so the names stop at the first unnamed record.
QStringList TypeTableComboItems(const QList<TypeRecord>& table);

struct InjectorComboItem {
    QString Text;
    qint32 Id = 0;
};
// The injector combo's items for an access level and fuel (kind 1 = LPG only,
// 2 = CNG only). From 4420 on every type is shown, the one-fuel kinds with
// " - " and the given suffix (dictionary entries 20 / 21).
QList<InjectorComboItem> BuildInjectorComboItems(const QList<TypeRecord>& injectorTypes, qint32 accessLevel,
                                                 bool cngSelected, const QString& lpgSuffix,
                                                 const QString& cngSuffix);
// The ids of those items, as InjectorComboIds holds them.
QList<qint32> InjectorComboIdsOf(const QList<InjectorComboItem>& items);

struct OptionListEntry {
    QString Caption;
    qint32 Code = 0;
    QString Tag;

    bool operator==(const OptionListEntry&) const = default;
};
// One entry per caption of a "|" list; {"no", 0, "x"} when the caption or
// code list holds no "|". Extra codes or tags beyond the captions are ignored.
QList<OptionListEntry> SplitOptionLists(const QString& captions, const QString& codes, const QString& tags);
// The same split, but nothing when an entry's code is missing or not a whole
// number, so a bad code is reported instead of read as 0.
std::optional<QList<OptionListEntry>> SplitOptionListsStrict(const QString& captions, const QString& codes,
                                                             const QString& tags);
