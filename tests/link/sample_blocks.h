#pragma once

// The sample message dictionary as a block table, and ECU replies built
// from block values, for the codec and logger tests.

#include "link/block_codec.h"
#include "support/test_paths.h"
#include "link/ecu_frame.h"
#include "link/link_data.h"
#include "link/message_dictionary.h"
#include "base/hex.h"
#include "base/text_file.h"

#include <QMap>

#include <gtest/gtest.h>

inline QString sampleDictionaryPath()
{
    return sourcePath("/install/bin/SetObd.ini");
}

inline void loadSampleDictionary(LinkData& link)
{
    const MessageDictionaryResult result = applyMessageDictionaryLines(ReadPlainTextFile(sampleDictionaryPath()), link);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
}

// The reply command of a block: its read command (the ECU echoes it).
inline quint8 replyCommand(const EcuBlock& block)
{
    const QByteArray frame = HexToBytes(block.RequestFrame);
    return frame.size() > 3 ? static_cast<quint8>(frame[3]) : 0;
}

// 42 01 N cmd 00, the encoded values, checksum.
inline QByteArray replyOf(const EcuBlock& block)
{
    return BuildEcuFrame(EcuReplyFirstByte, EcuReplySecondByte, replyCommand(block),
                         QByteArray(1, '\0') + EncodeBlockValues(block));
}

// The reply of the block's layout with the given values (others 0).
inline QByteArray replyWithValues(const EcuBlock& layout, const QMap<int, qint32>& values)
{
    EcuBlock block = layout;
    block.Values.fill(0);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        block.Values[it.key()] = it.value();
    return replyOf(block);
}
