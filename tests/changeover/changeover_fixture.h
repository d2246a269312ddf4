/*
 * Supplies blocks shaped by the sample message dictionary, so edits meet real field types. Values
 * gets one zero per field type, which lets tests index a block's fields directly.
 */
#pragma once

#include "link/link_data.h"
#include "support/test_paths.h"
#include "link/message_dictionary.h"
#include "base/clock.h"
#include "base/user_prompts.h"

#include <gtest/gtest.h>

// The blocks with the sample dictionary's field types, values all 0.
inline QList<EcuBlock> sampleBlocks()
{
    LinkData link;
    FakeClock clock;
    SilentPrompts prompts;
    const auto loaded =
        LoadMessageDictionary(sourcePath("/install/bin/SetObd.ini"), link, clock, prompts);
    EXPECT_TRUE(loaded.ok) << loaded.error.toStdString();
    for (EcuBlock& b : link.EcuBlocks)
        b.Values = QList<qint32>(b.FieldTypes.size(), 0);
    return link.EcuBlocks;
}
