// The error page's list over any dictionary: every entry between the markers
// parses and every state value gives one of its texts.
#include "fuzz_support.h"

#include "pages/diagnosis/error_page.h"
#include "lang/cls_lingue.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    ClsLingue d;
    d.setPathDizionario(fuzz::writeScratch(QStringLiteral("errors.diz"), bytes));
    d.setPathAttualeLingua(fuzz::writeScratch(QStringLiteral("errors.con"), "0\r\n"));
    d.LoadDizionario();
    for (int language = -1; language <= d.UboundLingue(); ++language) {
        const std::optional<QList<ErrorEntry>> list = readErrorList(d, language);
        if (!list)
            continue;
        for (int r = 1; r <= list->size(); ++r) {
            const ErrorEntry& e = (*list)[r - 1];
            fuzz::require(e.name == e.name.trimmed(), "an untrimmed name");
            for (qint32 v : {-1, 0, 1, 2, 3, 8, 9, 255})
                errorStateText(e, r, v);
            errorRowLabel(r);
        }
    }
    readErrorPageTexts(d, 0);
    return 0;
}
