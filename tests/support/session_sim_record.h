#pragma once

// The simulation's own record of what one simulated ECU must hold: what it
// held at the start, plus what the installer chose while it was the one
// connected and shown, plus what the program owes it. It is kept from the
// simulation's steps and the ECU's bytes, never from the program's
// variables. Needs linkserver_core.

#include "sim_ecu.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The parts of an ECU the record keeps: its writable blocks by number, and
// the map and its two axes.
namespace SimRegion {
inline constexpr int Map = 100;
inline constexpr int Descriptor = 101;
inline constexpr int RpmAxis = 102;
inline constexpr int InjectionAxis = 103;
}

class SimEcuRecord {
public:
    // What the ECU holds now becomes the record. `ownBlocks` are those the
    // ECU changes itself (live values, what it learns): outside the record.
    // `ownFields` are those fields of the other blocks the ECU changes itself.
    void take(const SimEcu& ecu, const QSet<int>& ownBlocks, const QMap<int, QList<int>>& ownFields = {})
    {
        expected_.clear();
        fieldOfByte_.clear();
        for (int region : regionsOf(ecu, ownBlocks)) {
            expected_.insert(region, bytesOf(ecu, region));
            if (!ecu.blocks().hasBlock(region))
                continue;
            const QList<SimField>& fields = ecu.blocks().layout(region).fields;
            for (qsizetype f = 0; f < fields.size(); ++f)
                for (int k = 0; k < fields[f].size(); ++k)
                    fieldOfByte_[region].insert(fields[f].position - 6 + k, static_cast<int>(f));
        }
        open_.clear();
        openCells_.clear();
        openFields_.clear();
        ownBytes_.clear();
        ownStates_.clear();
        ownBits_.clear();
        openBits_.clear();
        heldBits_.clear();
        for (auto it = ownFields.cbegin(); it != ownFields.cend(); ++it) {
            if (!ecu.blocks().hasBlock(it.key()))
                continue;
            const QList<SimField>& fields = ecu.blocks().layout(it.key()).fields;
            for (int f : it.value())
                if (f >= 0 && f < fields.size())
                    for (int k = 0; k < fields[f].size(); ++k)
                        ownBytes_[it.key()].insert(fields[f].position - 6 + k);
        }
    }

    // Bytes of `fields` the ECU moves itself among `states` (an injector
    // enabled, waiting, switched): any other value is not its own.
    void ownStates(const SimEcu& ecu, int block, const QList<int>& fields, const QSet<int>& states)
    {
        for (int i : fieldBytes(ecu, block, fields))
            ownStates_[block][i] = states;
    }

    // The bytes of the block's fields.
    static QList<int> fieldBytes(const SimEcu& ecu, int block, const QList<int>& fields)
    {
        QList<int> bytes;
        if (!ecu.blocks().hasBlock(block))
            return bytes;
        const QList<SimField>& all = ecu.blocks().layout(block).fields;
        for (int f : fields)
            if (f >= 0 && f < all.size())
                for (int k = 0; k < all[f].size(); ++k)
                    bytes << all[f].position - 6 + k;
        return bytes;
    }

    // An installer's choice may change the whole region until the sequence is
    // next idle.
    void open(int region) { open_.insert(region); }
    // ... or only one byte of it.
    void openByte(int region, int index) { openCells_[region].insert(index); }
    // ... or any one of its fields (a table's cell), or as many as one
    // setting writes: a write made from other values than the ECU's changes more.
    void openOneField(int region, int fields = 1) { openFields_[region] += fields; }
    // What the program owes the ECU may reach it at any later time.
    void owe(int region) { owed_.insert(region); }
    // ... or only some bytes of it (a mark the page serves later).
    void oweBytes(int region, const QList<int>& bytes)
    {
        for (int i : bytes)
            owedBytes_[region].insert(i);
    }
    // Idle: what was owed and has reached the ECU is settled, and what it
    // holds there is what it must hold from now on; what has not reached it
    // stays owed.
    void settleOwed(const SimEcu& ecu)
    {
        for (auto it = owed_.begin(); it != owed_.end();) {
            const int region = *it;
            if (expected_.contains(region) && bytesOf(ecu, region) != expected_[region]) {
                expected_[region] = bytesOf(ecu, region);
                it = owed_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = owedBytes_.begin(); it != owedBytes_.end();) {
            const QByteArray now = bytesOf(ecu, it.key());
            QByteArray& was = expected_[it.key()];
            bool landed = false;
            for (int i : it.value())
                landed = landed || (i < was.size() && i < now.size() && was[i] != now[i]);
            if (!landed) {
                ++it;
                continue;
            }
            for (int i : it.value())
                if (i < was.size() && i < now.size())
                    was[i] = now[i];
            it = owedBytes_.erase(it);
        }
    }
    bool isOwed(int region) const { return owed_.contains(region); }

    // Bits of one byte the ECU changes itself (a flag it lowers once it has
    // acted on it): the byte's other bits are still checked.
    void ownBits(int region, int index, int mask) { ownBits_[region][index] |= mask; }
    // Bits a choice may change until the sequence is next idle.
    void openBits(int region, int index, int mask) { openBits_[region][index] |= mask; }
    // Bits the program owes the ECU (a restore, a flag to lower): free until
    // the simulation sees them settled and releases them.
    void holdBits(int region, int index, int mask) { heldBits_[region][index] |= mask; }
    void holdBytes(int region, const QList<int>& bytes)
    {
        for (int i : bytes)
            holdBits(region, i, 0xFF);
    }
    // Settled: what the ECU holds in them is what it must hold from now on.
    void releaseBits(const SimEcu& ecu, int region, int index, int mask)
    {
        takeBits(ecu, region, index, mask);
        int& held = heldBits_[region][index];
        held &= ~mask;
        if (held == 0)
            heldBits_[region].remove(index);
    }
    void releaseBytes(const SimEcu& ecu, int region, const QList<int>& bytes)
    {
        for (int i : bytes)
            releaseBits(ecu, region, i, 0xFF);
    }

    // The bytes of the ECU that differ from the record and from what was
    // chosen or owed: empty when it holds what it must.
    QStringList differences(const SimEcu& ecu, const QString& name) const
    {
        QStringList found;
        for (auto it = expected_.cbegin(); it != expected_.cend(); ++it) {
            const int region = it.key();
            if (open_.contains(region) || owed_.contains(region))
                continue;
            const QByteArray now = bytesOf(ecu, region);
            const QByteArray& was = it.value();
            const QSet<int> free = openCells_.value(region) + ownBytes_.value(region) + owedBytes_.value(region);
            int count = 0;
            QString first;
            QSet<int> fieldsChanged;
            for (qsizetype i = 0; i < std::max(now.size(), was.size()); ++i) {
                const int a = i < was.size() ? static_cast<quint8>(was[i]) : -1;
                const int b = i < now.size() ? static_cast<quint8>(now[i]) : -1;
                if (a == b || free.contains(static_cast<int>(i)))
                    continue;
                const int loose = freeBits(region, static_cast<int>(i));
                if (a >= 0 && b >= 0 && (a & ~loose) == (b & ~loose))
                    continue;
                const QSet<int> states = ownStates_.value(region).value(static_cast<int>(i));
                if (states.contains(a) && states.contains(b))
                    continue;
                if (count++ == 0)
                    first = QStringLiteral("byte %1: %2 -> %3").arg(i).arg(a).arg(b);
                fieldsChanged.insert(fieldOfByte_.value(region).value(static_cast<int>(i), -1 - static_cast<int>(i)));
            }
            if (count > 0 && fieldsChanged.size() <= openFields_.value(region))
                continue;
            if (count > 0 && openFields_.value(region) > 0)
                found << QStringLiteral("ECU %1 %2: %3 fields changed where %4 were chosen (first %5)")
                             .arg(name, regionName(region))
                             .arg(fieldsChanged.size())
                             .arg(openFields_.value(region))
                             .arg(first);
            else if (count > 0)
                found << QStringLiteral("ECU %1 %2: %3 bytes not chosen for it (first %4)")
                             .arg(name, regionName(region))
                             .arg(count)
                             .arg(first);
        }
        return found;
    }

    // Idle: what the choices made of the open regions is now what the ECU must
    // hold; the owed regions stay open.
    void settle(const SimEcu& ecu)
    {
        for (int region : open_ + QSet<int>(openFields_.keyBegin(), openFields_.keyEnd()))
            if (expected_.contains(region))
                expected_[region] = bytesOf(ecu, region);
        for (auto it = openCells_.cbegin(); it != openCells_.cend(); ++it) {
            if (!expected_.contains(it.key()))
                continue;
            const QByteArray now = bytesOf(ecu, it.key());
            QByteArray& was = expected_[it.key()];
            for (int i : it.value())
                if (i < was.size() && i < now.size())
                    was[i] = now[i];
        }
        for (auto it = openBits_.cbegin(); it != openBits_.cend(); ++it)
            for (auto bit = it.value().cbegin(); bit != it.value().cend(); ++bit)
                takeBits(ecu, it.key(), bit.key(), bit.value());
        open_.clear();
        openCells_.clear();
        openFields_.clear();
        openBits_.clear();
    }

    bool isOpenByte(int region, int index) const
    {
        return open_.contains(region) || openCells_.value(region).contains(index);
    }

    // The byte as the record has it; -1 outside it.
    int expectedByte(int region, int index) const
    {
        const QByteArray bytes = expected_.value(region);
        return index >= 0 && index < bytes.size() ? static_cast<quint8>(bytes[index]) : -1;
    }

    static QByteArray bytesOf(const SimEcu& ecu, int region)
    {
        switch (region) {
        case SimRegion::Map: return ecu.fuelMap();
        case SimRegion::Descriptor: return ecu.mapDescriptor();
        case SimRegion::RpmAxis: return ecu.rpmVector();
        case SimRegion::InjectionAxis: return ecu.injVector();
        default: return ecu.blocks().hasBlock(region) ? ecu.blocks().data(region) : QByteArray();
        }
    }

    static QString regionName(int region)
    {
        switch (region) {
        case SimRegion::Map: return QStringLiteral("map");
        case SimRegion::Descriptor: return QStringLiteral("map descriptor");
        case SimRegion::RpmAxis: return QStringLiteral("rpm axis");
        case SimRegion::InjectionAxis: return QStringLiteral("injection-time axis");
        default: return QStringLiteral("block %1").arg(region);
        }
    }

private:
    int freeBits(int region, int index) const
    {
        return ownBits_.value(region).value(index) | openBits_.value(region).value(index)
            | heldBits_.value(region).value(index);
    }
    void takeBits(const SimEcu& ecu, int region, int index, int mask)
    {
        const QByteArray now = bytesOf(ecu, region);
        if (!expected_.contains(region) || index < 0 || index >= now.size() || index >= expected_[region].size())
            return;
        char& was = expected_[region][index];
        was = static_cast<char>((static_cast<quint8>(was) & ~mask) | (static_cast<quint8>(now[index]) & mask));
    }

    static QList<int> regionsOf(const SimEcu& ecu, const QSet<int>& ownBlocks)
    {
        QList<int> regions {SimRegion::Map, SimRegion::Descriptor, SimRegion::RpmAxis, SimRegion::InjectionAxis};
        for (const SimBlockLayout& layout : ecu.blocks().layouts())
            if (layout.writeCommand >= 0 && !ownBlocks.contains(layout.index))
                regions << layout.index;
        return regions;
    }

    QMap<int, QByteArray> expected_;
    QSet<int> open_;
    QMap<int, QSet<int>> openCells_;
    QMap<int, int> openFields_;
    QMap<int, QMap<int, int>> fieldOfByte_;
    QSet<int> owed_;
    QMap<int, QSet<int>> owedBytes_;
    QMap<int, QSet<int>> ownBytes_;
    QMap<int, QMap<int, QSet<int>>> ownStates_;
    QMap<int, QMap<int, int>> ownBits_;
    QMap<int, QMap<int, int>> openBits_;
    QMap<int, QMap<int, int>> heldBits_;
};
