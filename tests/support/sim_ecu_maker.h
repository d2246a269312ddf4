#pragma once

// Makes the simulated ECUs as makeSimulatedEcu does (with no settings), but
// reads each dictionary and preset only once: the same bytes make the same
// ECU, so later ECUs are copies of the first. Reading the dictionary pumps
// the events once, or twice when it is scrambled; a copy pumps them as
// often, so that what runs around the making runs as before.
//
//   SimEcuMaker maker;
//   std::unique_ptr<SimEcu> ecu = maker.make(standIn.dictionary(), standIn.preset(), &error);
//
// Needs linkserver_core.

#include "sim_ecu.h"
// The link server's header, not this folder's stand_in.h.
#include <stand_in.h>

#include "base/clock.h"
#include "base/text_file.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <memory>
#include <optional>

class SimEcuMaker {
public:
    std::unique_ptr<SimEcu> make(const QString& dictionary, const QString& preset, QString* error)
    {
        const QByteArray files = filesOf(dictionary, preset);
        if (!made_ || made_->files != files) {
            std::unique_ptr<SimEcu> ecu = makeSimulatedEcu(dictionary, preset, {}, error);
            if (!ecu)
                return nullptr;
            NoPumps clock;
            made_.emplace(Made {files, *ecu, IsScrambledTextFile(dictionary, clock) ? 2 : 1});
            return ecu;
        }
        for (int i = 0; i < made_->pumps && QCoreApplication::instance(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return std::make_unique<SimEcu>(made_->ecu);
    }

private:
    // Only to tell whether the dictionary is scrambled.
    class NoPumps final : public Clock {
    public:
        double microseconds() override { return 0.0; }
        void pumpEvents(int /*maxWaitMs*/) override {}
    };

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    static QByteArray filesOf(const QString& dictionary, const QString& preset)
    {
        const QByteArray first = bytesOf(dictionary);
        return QByteArray::number(first.size()) + ':' + first + bytesOf(preset);
    }

    struct Made {
        QByteArray files;
        SimEcu ecu;
        int pumps;
    };
    std::optional<Made> made_;
};
