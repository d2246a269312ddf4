/*
 * Checks the text built for an error report and the warning prompt that carries it. Heading, the
 * word "Error", origin and a colon run together without spaces; a number worth telling follows
 * after two carriage returns.
 */
#include "base/error_message.h"

#include "support/recording_prompts.h"

#include <gtest/gtest.h>

TEST(ErrorMessage, TextCases)
{
    const QString head = QStringLiteral("Config errorErrorError 002:\r");
    struct Case {
        std::int64_t number;
        const char* description;
        bool systemError;
        QString text;
    };
    // Numbers such as 9 or 99999 stay decimal, while 100000 and -1 become eight hex digits of the
    // low 32 bits. Number 0 adds nothing, 3146 shows up just as a system error, and a system error
    // leaves its description out.
    const Case cases[] = {
        {0, "ignored", false, head},
        {0, "", true, head},
        {9, "Subscript out of range", false, head + "\r9 - Subscript out of range"},
        {99999, "d", false, head + "\r99999 - d"},
        {100000, "d", false, head + "\r = &H000186A0 - d"},
        {70000, "Big", false, head + "\r70000 - Big"},
        {-1, "Minus", false, head + "\r = &HFFFFFFFF - Minus"},
        {3146, "quiet", false, head},
        {3146, "not shown", true, head + "\r3146 - "},
        {5, "not shown", true, head + "\r5 - "},
        {0xABCDEF12, "", true, head + "\r = &HABCDEF12 - "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorMessageText("Error 002", "Config error", c.systemError, {c.number, c.description}).toStdString(),
                  c.text.toStdString())
            << c.number;
}

TEST(ErrorMessage, ShownAsAWarningTitledWithTheProgram)
{
    RecordingPrompts prompts;
    ShowErrorMessage(prompts, "TORVIN SX", "Error 009 - Update ", "Comunication error", false, {9, "x"});
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, "TORVIN SX: Error");
    EXPECT_EQ(prompts.shown[0].text, "Comunication errorErrorError 009 - Update :\r\r9 - x");
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Warning);
    EXPECT_EQ(prompts.shown[0].buttons, UserPrompts::Buttons::Ok);
}
