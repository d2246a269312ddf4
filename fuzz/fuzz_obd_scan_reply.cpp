// Any 0x0B reply frame through the scan tool's readers: classification, the
// trouble-code walk and the vehicle-information decoders never read past it.
#include "fuzz_support.h"

#include "pages/scantool/obd_answers.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

// Both the raw reply and the text taken from it drive readers here: the trouble-code walk takes
// the reply itself, the decoders further down take the text. Calls whose result is dropped have no
// rule of their own, so only a crash or a sanitizer report can fail them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = fuzz::bytesOf(data, size);
    for (int service : {0x02, 0x03, 0x04, 0x07, 0x09}) {
        classifyObdAnswer(padObdReply(reply, 8), service, 2);
        classifyObdAnswer(padObdReply(reply, 12, true), service, 0);
    }
    const QList<quint16> codes = ObdDtcCodes(reply);
    // A code takes two bytes and the integer division drops an odd last one, so a 5-byte reply may
    // give at most 2 codes.
    fuzz::require(codes.size() <= reply.size() / 2, "more codes than byte pairs");
    const QByteArray text = ObdAnswerText(reply);
    fuzz::require(text.size() <= reply.size(), "an answer longer than its reply");
    for (qint32 protocol : {3, 6}) {
        for (int type = 0; type <= 7; ++type)
            IsInfoTypeSupported(text, type, protocol);
        DecodeInfoTypeValue(text, protocol);
        fuzz::require(DecodeVin(text, protocol).size() <= 20, "a VIN longer than its groups");
        fuzz::require(DecodeCalibrationId(text, protocol).size() <= 16, "a calibration id longer than its groups");
    }
    // The length holds for an empty text too, since no input is filtered out before this point.
    fuzz::require(DecodeCvn(text).size() == 8, "a CVN of other than 8 digits");
    // The second description is empty, and a reply under five bytes gives a shorter code to look
    // up, down to an empty one.
    FindDtcDescription({QStringLiteral("P0171 x"), QString()}, QString::fromLatin1(reply.left(5)));
    return 0;
}
