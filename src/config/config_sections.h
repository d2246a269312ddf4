#pragma once

#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "link/link_data.h"
#include "base/user_prompts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Single sections read from a configuration file without loading it. The
// first two readers take the first occurrence of a key, the axis-vector
// reader the last; a key on the last line counts as a missing section.

// True and the line after the key; false and "" when the file or the key is
// missing or the key is the last line.
bool ReadLineAfterKey(const QString& path, const QString& key, QString& line);

// One parameter of the block held under the key, decoded by the block's field
// list into a copy (the block table is not changed). False and 0 when the
// file, the key, the block or the parameter is missing.
bool ReadFileBlockParameter(const LinkData& link, int blockIndex, const QString& path, const QString& key,
                            int parameterIndex, qint32& value);

// The dictionary entry that says the default file holds no axis vectors.
inline constexpr int NoAxisVectorsEntry = 360;

// Fills the two axis vectors from "[VET_RPM_0/1]" and "[VET_TINJ_0/1]" (the
// last occurrence of each). Each vector keeps its size: it is filled from its
// first byte, extra bytes are dropped and a short payload leaves the rest as
// it was. When the file or any of the four lines is missing or empty, a box
// with entry 360 (current language) is shown and nothing changes.
void ReadAxisVectorsFromFile(QByteArray& rpmVector, QByteArray& injTimeVector, const QString& path,
                             const ClsLingue& dictionary, UserPrompts& prompts, const QString& title);
