// The scan tool's target and priority fields with any text: either nothing is
// staged or exactly the 14 records, each within its field's type.
#include "fuzz_support.h"

#include "link/ecu_block.h"
#include "pages/scantool/scan_tool_window.h"
#include "base/line_reader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = DecodeAnsiText(fuzz::bytesOf(data, size));
    // The first line end splits the input: "12\n3" gives target "12" and priority "3". Without
    // one, the whole text is the target and the priority is empty.
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    const QString target = cut < 0 ? text : text.left(cut);
    const QString priority = cut < 0 ? QString() : text.mid(cut + 1);
    EcuBlock block19;
    block19.Values = QList<qint32>(62, 0);
    block19.FieldTypes = QStringList(62, QStringLiteral("UW"));
    // The list starts with one record so that both outcomes show: a refusal must leave that one in
    // place, and a success that appended its 14 would end with 15 and fail.
    QList<ParamPatch> patches {ParamPatch {1, 1, 1}};
    const HiddenFieldError error = ParseHiddenFields(target, priority, block19, patches);
    if (error != HiddenFieldError::None) {
        fuzz::require(patches.size() == 1, "a refused field staged records");
        return 0;
    }
    fuzz::require(patches.size() == 14, "not the 14 records");
    // The block's fields are all typed "UW", and 0 to 65535 is the range of an unsigned 16-bit
    // word.
    for (const ParamPatch& p : patches)
        fuzz::require(p.value >= 0 && p.value <= 65535 && p.mask == 0, "a value its field cannot hold");
    return 0;
}
