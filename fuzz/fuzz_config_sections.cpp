// Configuration files (presets, saved configurations, the temporary file of a
// firmware update) through the single-section readers and the preset list.
#include "fuzz_support.h"

#include "config/config_file.h"
#include "config/config_sections.h"
#include "config/presets.h"

#include <QDir>

namespace {

// Every section from the lines in memory; the readers that open the file
// themselves for the key the input picks and for the preset's "[BLK_6]".
void readSections(const QString& path, const QStringList& lines, const LinkData& link, qsizetype pick)
{
    const QStringList& keys = ConfigFileSectionKeys();
    for (const QString& key : keys) {
        // A key may occur more than once in the lines, so the first and the last value are both
        // decoded. An absent key gives an empty optional and is skipped.
        for (const auto& value : {firstValueAfterKey(lines, key), lastValueAfterKey(lines, key)})
            if (value)
                ConfigFramePayload(*value);
        const int block = SectionBlock(key);
        // A negative block marks a section that belongs to no ECU block; only the others can be
        // mapped back to their key.
        if (block >= 0)
            fuzz::require(BlockSectionKey(block) == key, "a section and its block do not map back");
    }
    // The modulo keeps any pick inside the key list, so one file-reading key varies with the input
    // while the second stays fixed.
    for (const QString& key : {keys[pick % keys.size()], ConfigKey::Blk6}) {
        QString line;
        fuzz::require(ReadLineAfterKey(path, key, line) == firstValueAfterKey(lines, key).has_value(),
                      "the file and line searches disagree");
        // A section can name a block that the loaded dictionary does not have, and indexing
        // EcuBlocks with it would run past the list.
        const int block = SectionBlock(key);
        if (block < 0 || block >= link.EcuBlocks.size())
            continue;
        const int fields = static_cast<int>(link.EcuBlocks[block].FieldTypes.size());
        // Valid parameters run from 0 to fields - 1, so the first and last choices lie just
        // outside. Ten fields give -1, 0, 5, 9 and 10.
        for (const int parameter : {-1, 0, fields / 2, fields - 1, fields}) {
            // Starting from -7 shows whether a failed read really writes 0, as an untouched value
            // trips the check below.
            qint32 value = -7;
            if (!ReadFileBlockParameter(link, block, path, key, parameter, value))
                fuzz::require(value == 0, "a failed parameter read left a value");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    QDir().mkpath(fuzz::scratchPath(QStringLiteral("lng")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The name is the same for each input, so the folder keeps holding a single preset, which the
    // count check further down relies on.
    const QString path =
        fuzz::writeScratch(QStringLiteral("lng/06 LPG_STL14.xmx"), fuzz::bytesOf(data, size));
    LinkData link;
    fuzz::loadSampleDictionary(link);

    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    fuzz::require(lines.has_value(), "an existing file read as missing");
    readSections(path, *lines, link, static_cast<qsizetype>(size));

    QByteArray rpm(2 * RpmVectorHalf, '\x11');
    QByteArray injTime(2 * InjTimeVectorHalf, '\x22');
    ClsLingue dictionary;
    SilentPrompts prompts;
    ReadAxisVectorsFromFile(rpm, injTime, path, dictionary, prompts, QStringLiteral("fuzz"));
    fuzz::require(rpm.size() == 2 * RpmVectorHalf && injTime.size() == 2 * InjTimeVectorHalf,
                  "reading the axis vectors changed their sizes");

    ConfigData config;
    const QString folder = fuzz::scratchPath(QStringLiteral("lng"));
    LoadPresetList(folder, QStringLiteral(".xmx"), link, config);
    fuzz::require(config.PresetNames.size() == 1 && config.PresetConfigIndexes.size() == 1,
                  "one preset file did not give one preset");
    // Calling first() needs a non-empty list, so this line has to stay after the count check.
    GetPresetFilePath(config, folder, QStringLiteral(".xmx"), 0x20, config.PresetConfigIndexes.first());
    GetPresetFilePath(config, link, folder, QStringLiteral(".xmx"));
    return 0;
}
