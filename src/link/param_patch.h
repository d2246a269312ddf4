#pragma once

#include <QList>
#include <QtGlobal>

// One change to a block's values before it is written: a record applies when
// its index is 0 or more; a mask below 1 sets the value, otherwise a non-zero
// value sets the mask bits and zero clears them.
struct ParamPatch {
    qint32 value = 0;
    qint32 index = -1;
    qint32 mask = 0;
    bool operator==(const ParamPatch&) const = default;
};

// The list a writer is left with after a good write: one record that
// applies nowhere.
inline QList<ParamPatch> emptyPatchList() { return {ParamPatch {0, -1, 0}}; }
