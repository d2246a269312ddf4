#pragma once

#include <QtGlobal>

// Results of the OBD initialisation (ObdInitOutcome).
namespace ObdInitOutcomes {
inline constexpr quint8 NotStarted = 255;  // the link mode was refused
inline constexpr quint8 Answered = 0;      // a protocol answered, or the user cancelled a wait
inline constexpr quint8 LinkFailed = 1;
inline constexpr quint8 NoProtocol = 2;
inline constexpr quint8 NoUnitAccepted = 3;
}

// Program-wide state of the OBD protocol search, shared with its dialog.
struct ObdData {
    // The protocol code under trial.
    quint8 ObdSearchProtocol = 0;
    // -1 after a click on the dialog's button; the search resets it.
    qint16 ObdSearchCancel = 0;
    quint8 ObdInitOutcome = ObdInitOutcomes::NotStarted;
};
