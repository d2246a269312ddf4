// Any 552 map bytes, from the ECU or a file, through the correction line's
// unpack, read, rules, build and pack: the rules must restore the model's
// invariants and the packed map must unpack to the table it was packed from.
#include "fuzz_support.h"

#include "link/correction_line.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray map = fuzz::bytesOf(data, size).left(FuelMapLength + 4);
    const qint32 offset = map.size() >= 2 ? qint32(quint8(map[0])) * 40 - 2000 : 0;
    map.resize(FuelMapLength, '\0');

    CorrectionLineTableArray table {};
    CorrectionLineModelData model;
    UnpackCorrectionLineFromMap(map, table);
    ReadCorrectionLineModel(table, model, offset);
    CalcolaPuntiDaTabellaCorrezioni(table, model, offset);
    ControllaScavalcamentoPunti(model);
    fuzz::require(model.points[0].position == 0 && model.points[8].position == LineLastIndex, "ends not forced");
    for (int i = 1; i < CorrectionLinePointCount; ++i)
        fuzz::require(model.points[i].position >= model.points[i - 1].position + 2, "positions not 2 apart");
    for (const CorrectionLinePoint& p : model.points)
        fuzz::require(p.correction >= LineMinCorrection && p.correction <= LineMaxCorrection, "correction out of range");

    QList<ParamPatch> patches;
    fuzz::require(BuildCorrectionLineTable(table, model, patches), "a model within its invariants did not build");
    fuzz::require(model.offset >= 0 && model.offset <= LineMaxOffset, "offset not clamped");
    QByteArray packed = map;
    PackCorrectionLineIntoMap(packed, table);
    CorrectionLineTableArray back = table;
    UnpackCorrectionLineFromMap(packed, back);
    for (int k = 0; k <= LineLastIndex; ++k)
        fuzz::require(back[k] == float(int(table[k]) & 0xFF), "a correction entry did not survive the packing");
    for (int k = LineSignedEntryFirst; k < CorrectionLineTableLength; ++k)
        fuzz::require(back[k] == table[k], "a 16-bit entry did not survive the packing");
    return 0;
}
