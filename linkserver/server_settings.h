#pragma once

#include "engine_model.h"

#include <QMap>
#include <QString>
#include <QStringList>

class SimEcu;

// Faults of the link itself, for the reliability tests. Each one starts
// after the given number of link requests has been answered normally;
// -1 leaves it off.
struct LinkFaults {
    int silenceAfter = -1;        // no reply record at all
    int exitAfter = -1;           // the stand-in ends without answering
    int statusZeroAfter = -1;     // frame requests: status 0, empty payload
    int corruptChecksumAfter = -1; // frame requests: the ECU frame's last byte is wrong
    int shortRecordAfter = -1;    // the record is cut short of its length field
    int splitReplyAfter = -1;     // the record leaves in two writes
    int mergeRepliesAfter = -1;   // the record leaves together with a copy of itself
    int splitPauseMs = 30;
    // The first reply time-out command after a frame with this command (hex
    // in the file) gets status 0; -1 leaves it off.
    int refuseTimeoutAfterCommand = -1;
};

// The stand-in's own settings file, bin/linkserver.ini.
struct ServerSettings {
    QString port0Device;           // empty: the simulated ECU serves port 0
    QMap<int, QString> portDevices; // port number -> device path, before the built-in rule
    int wireBaud = 0;              // simulated wire speed of the simulated ECU, 0 = instant
    int latencyMs = 0;             // simulated ECU reply latency
    QString dictionaryFile;        // empty: the edition's message dictionary beside the program
    QString startImage;            // empty: the edition's default LPG preset; "none": built-in values
    QString identity = QStringLiteral("S5");
    bool startInBoot = false;
    double delayScale = 1.0;
    int restartDelayMs = 0;
    QString car = QStringLiteral("can");
    QString controlFile = QStringLiteral("linkserver.control");
    bool logCommands = false;      // one log line per link command and control-file reading
    EngineInputs engine;
    LinkFaults faults;
    QString ecuLines;              // [ecu_faults] as control-file lines
    QStringList problems;          // keys that could not be used, for the log
};

// Reads the settings; a missing file gives the defaults. Relative paths are
// taken from the settings file's folder.
ServerSettings readServerSettings(const QString& path);

// Applies "name = value" lines of the control file to the simulated ECU:
// the engine inputs, car, identity, boot, errors and the ECU's own faults
// (silent_commands, silent_after_frames, short_reply, procedure_result,
// procedure_details, short_tables, erase_silent, flash_write_silent_at,
// restart_into_boot, restart_reply_lost, restart_silent_count, restart_delay_ms,
// sequence_impossible, sequence_not_permutation). Unknown names and unusable
// values are returned for the log.
QStringList applyControlLines(const QString& text, SimEcu& ecu);
