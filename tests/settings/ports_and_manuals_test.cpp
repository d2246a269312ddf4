/*
 * Checks how a port list becomes a fixed row of options, how the chosen port is written to its
 * file, and how manuals are picked from a folder. A port list is sorted first, then portOptions
 * fills the slots in that order, and portSelection finds the port in use by its tag. The port
 * memory and manual tests work on real files below the fixture's root folder.
 */
#include "pages/settings/manual_list.h"
#include "pages/settings/port_memory.h"
#include "pages/settings/port_options.h"
#include "settings_test_support.h"

#include <QFileInfo>

namespace {

// Replaces the caption of a hidden option by "<hidden>", so one list comparison covers both text
// and visibility.
QStringList captions(const std::array<PortOption, PortOptionCount>& options)
{
    QStringList out;
    for (const PortOption& o : options)
        out << (o.visible ? o.caption : QStringLiteral("<hidden>"));
    return out;
}

}

TEST(PortOptions, SortedPortsGiveTheirCaptionsTagsAndVisibility)
{
    // Each entry is a number and a type. Type 2 adds "(BT)", and type 0 gives "Usb".
    QList<ComPort> ports {{0, 0}, {7, 1}, {3, 2}, {12, 1}};
    sortComPorts(ports);
    EXPECT_EQ(ports, (QList<ComPort> {{0, 0}, {3, 2}, {7, 1}, {12, 1}}));

    const auto options = portOptions(ports, 0);
    EXPECT_EQ(captions(options), (QStringList {"Usb", "Com 03 (BT)", "Com 07", "Com 12", "<hidden>", "<hidden>",
                                               "<hidden>", "<hidden>"}));
    EXPECT_EQ(options[0].tag, "0");
    EXPECT_EQ(options[3].tag, "12");
    // Slots without a port carry the tag "-1", which keeps them apart from port 0, whose tag is
    // "0".
    for (int i = 4; i < PortOptionCount; ++i)
        EXPECT_EQ(options[i].tag, "-1");
}

// The hidden option keeps its slot and caption, so the Com port stays at index 1 for every
// setting.
TEST(PortOptions, PortTypeSettingTwoHidesTheUsbOption)
{
    for (const qint32 setting : {0, 1, 2}) {
        const auto options = portOptions({{0, 0}, {5, 1}}, setting);
        EXPECT_EQ(options[0].visible, setting != 2) << setting;
        EXPECT_EQ(options[0].caption, "Usb");
        EXPECT_TRUE(options[1].visible);
    }
}

// Port 123 shows as "Com 23", the same caption port 23 would get, so the port must be identified
// by its tag. The last row shows that "Usb" depends on the type: number 0 with type 1 reads "Com
// 00".
TEST(PortOptions, CaptionsKeepTheLastTwoDigitsAndTheTagTheWholeNumber)
{
    const struct {
        ComPort port;
        const char* caption;
    } cases[] {
        {{5, 1}, "Com 05"}, {{12, 1}, "Com 12"}, {{3, 2}, "Com 03 (BT)"}, {{123, 1}, "Com 23"}, {{0, 1}, "Com 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portCaption(c.port), c.caption);
    EXPECT_EQ(portOptions({{123, 1}}, 0)[0].tag, "123");
}

TEST(PortOptions, AFailedDeviceListShowsTheFirstEightOfPortsZeroToSixty)
{
    QList<ComPort> ports;
    // Added from the highest number down, so the result depends on the sort: without it the eight
    // slots would hold ports 60 to 53.
    for (int n = 60; n >= 0; --n)
        ports.append({n, 1});
    sortComPorts(ports);
    const auto options = portOptions(ports, 0);
    EXPECT_EQ(options[0].caption, "Com 00");
    EXPECT_EQ(options[7].caption, "Com 07");
}

TEST(PortOptions, TheOptionOfThePortInUseIsSelected)
{
    const auto options = portOptions({{0, 0}, {3, 2}, {7, 1}}, 0);
    const auto selected = portSelection(options, 7);
    // The next line dereferences the optional, so the test has to stop here if it is empty.
    ASSERT_TRUE(selected);
    EXPECT_EQ(*selected, (std::array<bool, PortOptionCount> {false, false, true}));
    // A port that is not listed still gives a result, with every option off. That differs from -1
    // below, which gives no result at all.
    EXPECT_EQ(*portSelection(options, 9), (std::array<bool, PortOptionCount> {}));
    // Unused options carry "-1" and are never selected.
    EXPECT_FALSE(portSelection(options, -1));
}

class PortMemoryTest : public SettingsTest {};

TEST_F(PortMemoryTest, WritesOneLineReplacingTheWholeFile)
{
    const QString path = state.startup.paths.PortComPath;
    ASSERT_TRUE(WritePortMemory(path, "123"));
    EXPECT_EQ(read(path), "123\r\n");
    // Going from "123" to an empty text would reveal leftover bytes if the file were overwritten
    // without being cut.
    ASSERT_TRUE(WritePortMemory(path, ""));
    EXPECT_EQ(read(path), "\r\n");
    ASSERT_TRUE(WritePortMemory(path, "0"));
    EXPECT_EQ(read(path), "0\r\n");
    // The settings file must be the only one in the folder, so a helper file left behind by the
    // write would fail here.
    EXPECT_EQ(QDir(root.filePath("bin")).entryList(QDir::Files), QStringList {"PortCom.ini"});
}

TEST_F(PortMemoryTest, AnUnwritableFolderReportsAFailure)
{
    QString error;
    EXPECT_FALSE(WritePortMemory(root.filePath("missing/PortCom.ini"), "7", &error));
    EXPECT_FALSE(error.isEmpty());
}

class ManualListTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // The names mix upper and lower case, put the language at the start or in the middle, and
        // include one file that is not a PDF.
        for (const char* name : {"engl_setup.pdf", "ENGLISH manual.pdf", "deutsch.pdf", "Manual_English_ZN+.pdf",
                                 "Manual_English_ZN_OBD.pdf", "notes.txt"})
            touch(QStringLiteral("pdf/") + name);
        loadDictionary({{"{program}"}, {"entry"}});
    }

    // Makes the comparison independent of the order in which the folder is read. The sort is case
    // sensitive, so capitals come before small letters and "deutsch.pdf" follows "Manual_...".
    QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }
};

TEST_F(ManualListTest, WithoutTheFilterEveryManualIsListed)
{
    EXPECT_EQ(sorted(manualListFor(state.startup.paths.ManualsFolder, false, state.language.LanguageDictionary,
                                   edition)),
              (QStringList {"ENGLISH manual.pdf", "Manual_English_ZN+.pdf", "Manual_English_ZN_OBD.pdf",
                            "deutsch.pdf", "engl_setup.pdf"}));
}

// "Engl" matches without regard to case and anywhere in the name. On top of that each edition
// drops one manual: the first loses the "ZN+" file, the second the "ZN_OBD" one.
TEST_F(ManualListTest, TheLanguageFilterTakesTheNamesFirstFourLettersAndTheEditionsExclusion)
{
    const ClsLingue& dictionary = state.language.LanguageDictionary;
    EXPECT_EQ(manualLanguageFilter(dictionary), "Engl");
    EXPECT_EQ(sorted(manualListFor(state.startup.paths.ManualsFolder, true, dictionary, edition)),
              (QStringList {"ENGLISH manual.pdf", "Manual_English_ZN_OBD.pdf", "engl_setup.pdf"}));
    const Edition second = makeSecondEdition();
    EXPECT_EQ(sorted(manualListFor(state.startup.paths.ManualsFolder, true, dictionary, second)),
              (QStringList {"ENGLISH manual.pdf", "Manual_English_ZN+.pdf", "engl_setup.pdf"}));

    // dictionary is a reference to this same object, so the call below already sees the new
    // language.
    state.language.LanguageDictionary.setIdLingua(1);
    EXPECT_EQ(manualListFor(state.startup.paths.ManualsFolder, true, dictionary, edition),
              QStringList {"deutsch.pdf"});
}

TEST_F(ManualListTest, AMissingFolderListsNothing)
{
    EXPECT_TRUE(FillManualList(root.filePath("nowhere"), QString(), QString()).isEmpty());
}
