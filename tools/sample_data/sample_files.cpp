/*
 * Builds the contents of the sample install tree in memory, as a map from relative path to bytes.
 * The message dictionary is loaded first because the preset makers work from its link data; the
 * text table is read next and laid out once per edition. Small encoders here produce the PNG, WAV
 * and INI-like files without an image or sound library, so their bytes depend only on the
 * arguments. An unreadable source or a malformed table gives up the whole result, so a caller
 * never gets a partial map.
 */
#include "sample_files.h"

#include "sample_calibration.h"
#include "sample_dictionary.h"
#include "sample_presets.h"
#include "sample_scan_tool.h"

#include "link/message_dictionary.h"
#include "pages/logger/logger_channels.h"
#include "base/clock.h"
#include "base/line_reader.h"
#include "base/user_prompts.h"

#include <QDir>
#include <QtEndian>

#include <array>

namespace sample_data {
namespace {

// The CRC-32 that PNG asks for, in its reflected form: the table holds the effect of each byte
// value, and the data is taken in low bits first. The register starts with all bits set and is
// inverted at the end; leaving out either step makes the chunk checksums wrong.
quint32 crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char b : data)
        c = table[(c ^ static_cast<quint8>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// The length counts the data alone, while the checksum covers the type and the data. An empty
// chunk such as IEND still has a length of 0 and a checksum over its four type letters.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian32(static_cast<quint32>(data.size())) + typed + bigEndian32(crc32(typed));
}

// zlib stream of stored (uncompressed) blocks: the same bytes on every platform.
QByteArray storedZlib(const QByteArray& data)
{
    QByteArray out("\x78\x01", 2);
    qsizetype pos = 0;
    // A stored block holds at most 65535 bytes, as its length has 16 bits. The head is the
    // last-block flag, the length and its complement, both low byte first: 1168 bytes give 01 90
    // 04 6F FB. The loop runs at least once, so empty data still gets the final block a valid
    // stream needs.
    do {
        const qsizetype n = std::min<qsizetype>(65535, data.size() - pos);
        const bool last = pos + n >= data.size();
        out.append(char(last ? 1 : 0));
        out.append(char(n & 0xFF));
        out.append(char(n >> 8));
        out.append(char(~n & 0xFF));
        out.append(char((~n >> 8) & 0xFF));
        out.append(data.mid(pos, n));
        pos += n;
    } while (pos < data.size());
    // Adler-32 over the uncompressed bytes ends the stream. Unlike the block lengths it is stored
    // high byte first, with b in the upper half.
    quint32 a = 1, b = 0;
    for (char c : data) {
        a = (a + static_cast<quint8>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return out + bigEndian32((b << 16) | a);
}

// Each map is 23 lines of 24 comma-separated whole numbers; the callback gets the row first, then
// the column, both from 0.
QByteArray coefficientRows(int (*cell)(int row, int column))
{
    QByteArray rows;
    for (int r = 0; r < 23; ++r) {
        QStringList row;
        for (int c = 0; c < 24; ++c)
            row.append(QString::number(cell(r, c)));
        rows += row.join(QLatin1Char(',')).toLatin1() + "\r\n";
    }
    return rows;
}

// A short mono 8 kHz tone as a PCM wave file, for the adaptive map page's
// sampling sounds.
QByteArray toneWave(int hertz, int milliseconds)
{
    constexpr int rate = 8000;
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        // A square wave fading out, so the end does not click.
        const int level = 6000 * (samples - i) / samples;
        // The product counts half periods, and its parity picks the sign. At 660 Hz, samples 0 to
        // 6 fall in half period 0 and are negative, 7 to 12 in half period 1 and are positive. The
        // level falls from 6000 to 5 over the 1200 samples of a 150 ms tone.
        const qint16 v = static_cast<qint16>((i * hertz * 2 / rate) % 2 ? level : -level);
        qToLittleEndian(v, pcm.data() + 2 * i);
    }
    QByteArray wave("RIFF");
    const auto u32 = [&wave](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wave.append(b, 4);
    };
    const auto u16 = [&wave](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wave.append(b, 2);
    };
    // The RIFF size leaves out its own 8 bytes of tag and length: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data head make 36, plus the samples. A 150 ms tone has 2400 sample
    // bytes, so 2436 is written and the file is 2444 bytes long.
    u32(36 + pcm.size());
    wave.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Bytes per second: 8000 samples of 2 bytes each. The next two values, 2 bytes per sample
    // frame and 16 bits per sample, have to agree with it.
    u32(rate * 2);
    u16(2);
    u16(16);
    wave.append("data");
    u32(pcm.size());
    return wave + pcm;
}

} // namespace

QByteArray stripedPng(int width, int height, const QList<quint32>& stripes)
{
    QByteArray header = bigEndian32(width) + bigEndian32(height);
    // The explicit length is needed because the bytes include NULs, which would end a plain C
    // string.
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    QByteArray pixels;
    for (int y = 0; y < height; ++y) {
        // Scales the row to a stripe number. With 3 stripes on 16 rows, rows 0 to 5 give 0, 6 to
        // 10 give 1 and 11 to 15 give 2, so the first stripe is one row taller. An empty stripe
        // list yields 0, which is black.
        const quint32 rgb = stripes.value(static_cast<int>(qint64(y) * stripes.size() / height));
        pixels.append('\0'); // no filter
        for (int x = 0; x < width; ++x) {
            pixels.append(char(rgb >> 16));
            pixels.append(char(rgb >> 8));
            pixels.append(char(rgb));
        }
    }
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", storedZlib(pixels))
        + pngChunk("IEND", {});
}

QByteArray sampleCoefficientFile()
{
    QByteArray f;
    f += "[note]\r\nStandard 4-cylinder LPG coefficients\r\n[id]\r\n6\r\n[div_fact]\r\n100\r\n";
    f += "[x_max_retta]\r\n156\r\n[x_min_retta]\r\n0\r\n";
    // Row and column shift the value by one each, from 78 at the bottom left to 123 at the top
    // right, so a swapped or shifted axis shows in the numbers.
    f += "[m_mappa]\r\n" + coefficientRows([](int r, int c) { return 100 + c - r; });
    f += "[q_mappa]\r\n" + coefficientRows([](int, int) { return 0; });
    f += "[m_retta]\r\n100,100,100,100,100,100,100,100,100\r\n[q_retta]\r\n0,0,0,0,0,0,0,0,0\r\n";
    return f;
}

// The logger's variables: one "[Var]" block each, names "English,Deutsch".
QByteArray sampleLoggerVariableList()
{
    // The divisor turns the raw value into the unit beside it: a petrol time of 2500 us with
    // divisor 1000 is 2.5 ms. The ids are the ones the channel set below refers to, so a change to
    // an id has to be made in both tables.
    const struct {
        const char* names;
        int id;
        const char* divisor;
        const char* unit;
    } variables[] = {
        {"Petrol time cyl. 1,Benzinzeit Zyl. 1", 15, "1000", "ms"},
        {"Gas time cyl. 1,Gaszeit Zyl. 1", 7, "1000", "ms"},
        {"Gas pressure,Gasdruck", 33, "1000", "bar"},
        {"Manifold pressure,Saugrohrdruck", 48, "1000", "bar"},
        {"Lambda 1,Lambda 1", 35, "1000", "V"},
        {"Lambda 2,Lambda 2", 36, "1000", "V"},
        {"Reducer temperature,Verdampfertemperatur", 42, "1", "C"},
        {"Gas temperature,Gastemperatur", 43, "1", "C"},
        {"Engine speed,Drehzahl", 32, "1", "rpm"},
        {"Battery,Batterie", 34, "1", "V"},
    };
    QByteArray f;
    for (const auto& v : variables) {
        f += QByteArray("[Var]\r\n") + v.names + "\r\n" + QByteArray::number(v.id) + "\r\n" + v.divisor + "\r\n"
            + v.unit + "\r\n";
    }
    return f;
}

// The logger's first channel set: the default variables, each in a colour of
// its own that shows on the black picture, with zero lines spread over the
// height and gains that keep an idling and a revving engine on the picture.
QByteArray sampleLoggerChannelSet()
{
    const struct {
        qint32 variableId;
        // Red is in the low byte, the reverse of the stripe colours for the PNGs: 0x0080FF is red
        // FF, green 80, blue 00, an orange.
        qint32 colour; // 0x00BBGGRR
        qint32 offset;
        qint32 zoom;
    } set[LoggerChannelCount] = {
        {15, 0x0000FF, 18, 100},  // petrol time, us: red
        {7, 0x00FF00, 30, 100},   // gas time, us: green
        {33, 0xFFFF00, 42, 500},  // gas pressure, mbar: cyan
        {48, 0xFF00FF, 54, 500},  // manifold pressure, mbar: magenta
        {35, 0x0080FF, 66, 600},  // lambda 1, mV: orange
        {42, 0xFF8000, 76, 6000}, // reducer temperature, C: azure
        {43, 0x8080FF, 86, 6000}, // gas temperature, C: pink
        {32, 0x00FFFF, 98, 250},  // rpm: yellow
    };
    // The row number becomes the channel index, so moving a row in the table moves its variable to
    // another channel.
    QList<LoggerChannel> channels;
    for (int k = 0; k < LoggerChannelCount; ++k) {
        LoggerChannel c;
        c.Index = k;
        c.VariableId = set[k].variableId;
        c.Visible = true;
        c.Colour = set[k].colour;
        c.Offset = set[k].offset;
        c.Zoom = set[k].zoom;
        channels.append(c);
    }
    return channelSetText(channels);
}

std::optional<QMap<QString, QByteArray>> generateSampleFiles(const QString& sourceDir, QString* error)
{
    auto failed = [&](const QString& why) -> std::optional<QMap<QString, QByteArray>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QDir source(sourceDir);
    LinkData link;
    FakeClock clock;
    SilentPrompts prompts;
    // Has to run before the preset makers below, which are handed the same link object.
    const auto dictionary = LoadMessageDictionary(source.filePath(QStringLiteral("install/bin/SetObd.ini")), link, clock, prompts);
    if (!dictionary)
        return failed(dictionary.error);
    const std::optional<QByteArray> table = ReadWholeFile(source.filePath(QStringLiteral("tools/sample_data/dictionary.tsv")));
    if (!table)
        return failed(QStringLiteral("tools/sample_data/dictionary.tsv cannot be read"));

    QMap<QString, QByteArray> files;
    files[QStringLiteral("lng/") + DefaultLpgPresetName + QStringLiteral(".xmx")] = samplePresetFile(link, Fuel::Lpg);
    files[QStringLiteral("lng/") + DefaultCngPresetName + QStringLiteral(".xmx")] = samplePresetFile(link, Fuel::Cng);
    // Assigning to a path already in the map replaces its bytes, so a product preset needs a name
    // that differs from the default presets and from the other products.
    for (const ProductPreset& preset : productPresets())
        files[QStringLiteral("lng/") + preset.name + QStringLiteral(".xmx")] = productPresetFile(link, preset);
    files[QStringLiteral("Data/Costruttori.txt")] = sampleManufacturerList();
    // Line presets are read as ".xzq" by both editions.
    files[QStringLiteral("lng/") + DefaultLpgPresetName + LinePresetSuffix + QStringLiteral(".xzq")] =
        sampleLinePresetFile(link, Fuel::Lpg);
    files[QStringLiteral("lng/") + DefaultCngPresetName + LinePresetSuffix + QStringLiteral(".xzq")] =
        sampleLinePresetFile(link, Fuel::Cng);
    const struct {
        const char* path;
        const char* program;
    } dictionaries[] = {{"lng/dmx.diz", "TORVIN OBD"}, {"second/lng/dzn.diz", "TORVIN SX"}};
    for (const auto& d : dictionaries) {
        QString why;
        // The table is parsed again for each edition because the program name is put into the
        // texts during parsing; one layout could not serve both names.
        const auto layout = layoutDictionary(QString::fromUtf8(*table), QString::fromLatin1(d.program), &why);
        if (!layout)
            return failed(QStringLiteral("dictionary.tsv: ") + why);
        files[QString::fromLatin1(d.path)] = formatDictionary(*layout);
    }
    files[QStringLiteral("lng/06 std.coe")] = sampleCoefficientFile();
    files[QStringLiteral("snd/sample_ok.wav")] = toneWave(1320, 150);
    files[QStringLiteral("snd/sampling_run.wav")] = toneWave(660, 120);
    const struct {
        const char* name;
        Fuel fuel;
        bool lowPressure;
    } compensationPresets[] = {{"KandrexCompPressLpg.ini", Fuel::Lpg, false},
                               {"KandrexCompLowPrLpg.ini", Fuel::Lpg, true},
                               {"KandrexCompPressCng.ini", Fuel::Cng, false},
                               {"KandrexCompLowPrCng.ini", Fuel::Cng, true}};
    for (const auto& c : compensationPresets)
        files[QStringLiteral("lng/") + QLatin1String(c.name)] =
            sampleCompensationPresetFile(link, c.fuel, c.lowPressure);
    files[QStringLiteral("lng/MRLXTun.Txt")] = sampleCalibrationSettingsFile();
    files[QStringLiteral("lng/OsciList.ini")] = sampleLoggerVariableList();
    // Staged as the second edition's "OsciSetZN.ini".
    files[QStringLiteral("lng/OsciSetMX.ini")] = sampleLoggerChannelSet();
    files[QStringLiteral("lng/PIDs$01$02.ini")] = samplePidDictionary();
    files[QStringLiteral("lng/DTC_DESC.ini")] = sampleDtcDescriptions();
    files[QStringLiteral("lng/INFO_DESC.OBD")] = sampleInfoTypes();
    files[QStringLiteral("lng/scan.html")] = sampleScanTemplate();
    files[QStringLiteral("second/lng/ZntrTun.Txt")] = sampleCalibrationSettingsFile();
    files[QStringLiteral("lng/ico/en.png")] = stripedPng(24, 16, {0x012169, 0xFFFFFF, 0xC8102E});
    files[QStringLiteral("lng/ico/de.png")] = stripedPng(24, 16, {0x000000, 0xDD0000, 0xFFCE00});
    return files;
}

} // namespace sample_data
