#pragma once

#include "link/ecu_identity.h"

#include <QtGlobal>

struct CoreContext;

// The adaptivity dialog's answers and its request 27. The dialog changes
// only once its request has been taken: after Yes it becomes the reminder
// when the clearing is posted, after Replace (or closing the reminder) it
// closes when the setting is posted; a refused post is tried again by the
// display tick.

namespace AdaptivityPost {
inline constexpr quint8 None = 0;
inline constexpr quint8 Clear = 1;   // both adaptation bits off, after Yes
inline constexpr quint8 Restore = 2; // the suspended bit on again
}

// Yes: the check's wait ends and the check posts the clearing.
void AdaptivityAnswerYes(CoreContext& state);
// No: no further question until the page changes.
void AdaptivityAnswerNo(CoreContext& state);
// The check after Yes: stages both bits for clearing and posts 27; the
// dialog becomes the reminder once taken, else the tick retries.
void postAdaptivityClearing(CoreContext& state);
// Replace, or closing the reminder, made from the connection the reminder
// shows: true when the setting was posted and the dialog may close.
bool RestoreAdaptivity(CoreContext& state, const ConnectedEcu& madeFrom);
// The question closed without an answer, or while its clearing waited.
void AdaptivityQuestionClosed(CoreContext& state);
// The connection changed under the question or the reminder, which close:
// no answer is taken, and the adaptation the reminder would switch on again
// stays owed to its ECU.
void AdaptivityWarningLeft(CoreContext& state);
// Display tick: posts a refused request 27 of the dialog again.
void ServeAdaptivityRequest(CoreContext& state);

// Asks before a manual edit while an adaptation is on, when the
// configuration wants that and block 3 does not forbid it. 0: apply the
// edit. -1: drop it; after a Yes both adaptation bits are staged for clearing
// and request 27 is posted (by the display tick when the mailbox is busy),
// made from the connection asked about, whose ECU is then owed the restore.
// A check asked while one waits for its answer, or while that clearing waits
// for the mailbox, drops its edit at once.
qint32 CheckAdaptivityBeforeEdit(CoreContext& state);
