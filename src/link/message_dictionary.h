#pragma once

#include "link/link_data.h"
#include "base/clock.h"
#include "base/user_prompts.h"

#include <QString>
#include <QStringList>

// Outcome of loading the message dictionary: ok, or a text saying what is
// missing. Without a usable dictionary every link transaction would time out
// at once and the other parts would address blocks that do not exist, so the
// caller reports the text and does not go on.
struct MessageDictionaryResult {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

// Reads "SetObd.ini" (plain or scrambled) into the block table, the link
// timings and the identity lists of `link`. Malformed lines are skipped as
// the loader always did; a missing file, fewer than EcuBlockCount blocks or a
// timing that is not above 0 is reported as an error (what was read is kept).
MessageDictionaryResult LoadMessageDictionary(const QString& path, LinkData& link, Clock& clock,
                                              UserPrompts& prompts);

// The same from lines already read: fills `link` and checks the result.
MessageDictionaryResult applyMessageDictionaryLines(const QStringList& lines, LinkData& link);
