// The diagnosis page's sections over any configuration lines: the pictures
// stay within the reference set and the pressure table is never read past
// the lines.
#include "fuzz_support.h"

#include "pages/diagnosis/diagnosis_page.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList lines = fuzz::linesOf(fuzz::bytesOf(data, size));
    const DiagnosisConfig c = readDiagnosisConfig(lines, {});
    if (c.icons)
        for (const auto& row : *c.icons)
            for (int index : row)
                fuzz::require(index >= -1 && index < ConditionPicture::Count, "a picture outside the set");
    fuzz::require(c.settings.PressureTable.size() <= lines.size(), "more table rows than lines");
    return 0;
}
