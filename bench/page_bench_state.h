#pragma once

// The program state a page bench builds its form on: every block zeroed to
// a given length, optionally the install's ConfigLines and a default preset
// written to a scratch folder.

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "base/user_prompts.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

struct PageBenchState {
    explicit PageBenchState(int valuesPerBlock)
    {
        state.link.EcuBlocks = QList<EcuBlock>(EcuBlockCount);
        for (EcuBlock& b : state.link.EcuBlocks)
            b.Values = QList<qint32>(valuesPerBlock, 0);
    }

    void loadConfigLines()
    {
        QFile config(QStringLiteral(TORVIN_SOURCE_DIR "/install/lng/ConfigScObd.ini"));
        if (config.open(QIODevice::ReadOnly))
            state.startup.config.ConfigLines = QString::fromLatin1(config.readAll()).split(QStringLiteral("\r\n"));
    }

    void writeDefaultPreset(const QByteArray& content)
    {
        const QString preset = dir.filePath(QStringLiteral("default.xmx"));
        QFile file(preset);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        file.close();
        state.startup.config.DefaultLpgPresetPath = preset;
    }

    QTemporaryDir dir;
    FakeClock clock;
    SilentPrompts prompts;
    Edition edition = makeFirstEdition();
    ProgramState state {edition, clock, prompts};
};
