// The language dictionary and its current-language file, the font file and
// the icon lookup that reads an entry as a file name.
#include "fuzz_support.h"

#include "lang/cls_lingue.h"
#include "lang/font_settings.h"
#include "lang/language_data.h"

#include <QDir>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

void walk(const ClsLingue& d)
{
    const int languages = d.UboundLingue();
    // The caps of 400 entries and 40 languages bound the nested loops for a large dictionary.
    const int entries = std::min<int>(d.UboundVoci(), 400);
    // The walk starts before the first language and ends one past the last, so the lookups also
    // meet indexes outside the dictionary. An upper bound of 2 gives -1 to 3.
    for (int language = -1; language <= std::min(languages, 40) + 1; ++language) {
        d.NomeLingua(language);
        d.Sigla(language);
        for (int entry = -1; entry <= entries + 1; ++entry)
            d.VoceDizionario(language, entry);
        d.findEntry(QStringLiteral("[Frm_Generale]"), language);
        d.findLastEntry(QStringLiteral("[START_ICONA]"), language);
        GetLanguageIconPath(d, language, fuzz::scratchPath(QStringLiteral("ico")));
    }
    d.currentText(0);
    d.currentText(entries);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    QDir().mkpath(fuzz::scratchPath(QStringLiteral("ico")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The two strings come off the front of the input and the rest is the dictionary. A backslash
    // followed by another character ends a string before its limit.
    const std::string current = in.ConsumeRandomLengthString(24);
    const std::string font = in.ConsumeRandomLengthString(64);
    const std::vector<uint8_t> dictionary = in.ConsumeRemainingBytes<uint8_t>();

    ClsLingue d;
    d.setPathDizionario(fuzz::writeScratch(QStringLiteral("dmx.diz"),
                                           fuzz::bytesOf(dictionary.data(), dictionary.size())));
    // Both paths have to be set before the dictionary is loaded.
    d.setPathAttualeLingua(fuzz::writeScratch(QStringLiteral("dmx.con"), QByteArray::fromStdString(current)));
    d.LoadDizionario();
    // Language 0 is accepted even when the dictionary holds no language and the upper bound is
    // negative.
    fuzz::require(d.IdLingua() <= std::max<int>(d.UboundLingue(), 0), "the current language lies beyond the dictionary");
    walk(d);

    LanguageData language;
    const QString fontPath = fuzz::writeScratch(QStringLiteral("font.con"), QByteArray::fromStdString(font));
    // The callback always supplies the same font and reports success, so no user is needed.
    LoadFontSettings(fontPath, language, [](QString& name, quint8& charset) {
        name = QStringLiteral("Sans");
        charset = 0;
        return true;
    });
    // Latin-1 turns each byte into one character, so no input is rejected.
    readDelimitedFields(QString::fromLatin1(font));
    ZeroTerminatedBytesToText(QByteArray::fromStdString(font));
    return 0;
}
