// The program's small files, any bytes in each (the first byte chooses):
// the port memory "PortCom.ini", the password file "access.ini", the scan
// report's template "scan.html", the manufacturer list "Costruttori.txt",
// and the feature lines of the message dictionary that CheckFirmwareFeature
// reads, with an identification from the input.
#include "fuzz_support.h"

#include "access/access_passwords.h"
#include "base/line_reader.h"
#include "base/scrambled_form.h"
#include "config/load_save_page.h"
#include "link/firmware_feature.h"
#include "pages/scantool/scan_report.h"
#include "program/program_state.h"
#include "session/connect_ecu.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <optional>

namespace {

void readPortMemory(const QByteArray& bytes)
{
    qint32 port = -12345;
    if (readStoredPort(fuzz::writeScratch(QStringLiteral("PortCom.ini"), bytes), port)) {
        const QString first = QString::fromLatin1(bytes.split('\n').first());
        fuzz::require(first.contains(QString::number(qAbs(qint64(port)))), "a stored port its first line does not hold");
    } else {
        fuzz::require(port == -12345, "a refused port memory changed the port");
    }
}

bool sameHash(const std::optional<PasswordHash>& a, const std::optional<PasswordHash>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->iterations == b->iterations && a->salt == b->salt && a->hash == b->hash;
}

void readPasswords(const QByteArray& bytes)
{
    const AccessPasswordStore store = AccessPasswordStore::fromFileText(bytes);
    const AccessPasswordStore again = AccessPasswordStore::fromFileText(store.toFileText());
    for (int i = 0; i < AccessPasswordCount; ++i) {
        const auto which = static_cast<AccessPassword>(i);
        const std::optional<PasswordHash>& stored = store.hash(which);
        fuzz::require(sameHash(stored, again.hash(which)), "a password hash that does not survive its own file");
        if (!stored)
            continue;
        fuzz::require(stored->iterations >= 1 && !stored->salt.isEmpty() && stored->hash.size() == PasswordHashBytes,
                      "a password hash taken with an impossible field");
        // Cheap derivations only: the login's own time is bounded by the cap.
        if (stored->iterations <= 64)
            store.matches(which, QString::fromLatin1(bytes.left(16)));
    }
    const AccessPasswordStore fromFile = loadAccessPasswords(fuzz::writeScratch(QStringLiteral("access.ini"), bytes));
    for (int i = 0; i < AccessPasswordCount; ++i) {
        const auto which = static_cast<AccessPassword>(i);
        fuzz::require(!fromFile.hash(which) || sameHash(fromFile.hash(which), store.hash(which)),
                      "the password file read differs from its text");
    }
}

void readScanTemplate(const QByteArray& bytes)
{
    const QString text = DecodeScanTemplate(bytes);
    const QString report = FillScanReport(text, QStringLiteral("<b>&lt;x&gt;</b>"), QStringLiteral("<tr></tr>"),
                                          QStringLiteral("<tr><td>1</td></tr>"));
    if (!text.contains(QStringLiteral("<!--tab_C")))
        fuzz::require(report == text, "a template without markers changed");
    EncodeScanReport(report);
}

void readManufacturers(const QByteArray& bytes)
{
    const QString text = DecodeAnsiText(bytes);
    const QStringList lines = ManufacturerListLines(text);
    fuzz::require(lines.isEmpty() == text.isEmpty(), "a manufacturer list without lines");
    fuzz::require(lines.join(QStringLiteral("\r\n")) == text, "a manufacturer list that is not its file");
}

// The lines the data-file reader takes from a file of these plain lines:
// after a first line that decodes to the scrambled form's marker, each line
// decoded, up to the first that does not decode.
QStringList dataFileLines(const QStringList& plain)
{
    if (plain.isEmpty() || ScrambledForm::decodeLine(plain.first()) != ScrambledForm::MarkerWord)
        return plain;
    QStringList decoded;
    for (qsizetype i = 1; i < plain.size(); ++i) {
        const std::optional<QString> line = ScrambledForm::decodeLine(plain[i]);
        if (!line)
            break;
        decoded.append(DecodeAnsiText(line->toLatin1()));
    }
    return decoded;
}

// The same lines in the scrambled form, each byte of a line four reversed
// decimal digits (code times the divisor, plus a remainder).
QByteArray scrambled(const QByteArray& plain)
{
    const auto encode = [](const QByteArray& line) {
        QByteArray digits;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const int code = quint8(line[i]);
            const int remainder = (code + int(i)) % ScrambledForm::Divisor;
            digits += QByteArray::number(code * ScrambledForm::Divisor + remainder)
                          .rightJustified(ScrambledForm::DigitsPerCharacter, '0');
        }
        std::reverse(digits.begin(), digits.end());
        return digits;
    };
    QByteArray file = encode(ScrambledForm::MarkerWord.toLatin1());
    if (plain.isEmpty())
        return file;
    qsizetype start = 0;
    for (qsizetype end; (end = plain.indexOf("\r\n", start)) >= 0; start = end + 2)
        file += "\r\n" + encode(plain.mid(start, end - start));
    return file + "\r\n" + encode(plain.mid(start));
}

// The feature check reads only the dictionary's path and the clock and
// prompts of the state, so one state serves every input.
ProgramState& featureState()
{
    static FakeClock clock;
    static SilentPrompts prompts;
    static ProgramState state(fuzz::sampleEdition(), clock, prompts);
    return state;
}

// The dictionary as the input has it, or (as its last byte says) the same
// lines in the scrambled form: the file's feature check agrees with its lines.
void checkFeatures(const QByteArray& bytes)
{
    ProgramState& state = featureState();
    FuzzedDataProvider in(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    const bool scrambledCopy = in.ConsumeBool();
    const QByteArray identification = fuzz::consumeBytes(in, 64);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray dictionary(rest.data(), qsizetype(rest.size()));
    const QStringList lines = fuzz::linesOf(dictionary);
    state.startup.paths.MessageDictionaryPath =
        scrambledCopy ? fuzz::writeScratch(QStringLiteral("SetObd.cod"), scrambled(dictionary))
                      : fuzz::writeScratch(QStringLiteral("SetObd.ini"), dictionary);
    const QStringList read = scrambledCopy ? lines : dataFileLines(lines);
    for (const QString& key : {FeatureTester, FeatureCancErrSel, FeatureEuro6})
        fuzz::require(CheckFirmwareFeature(state, identification, key)
                          == checkFirmwareFeatureInLines(read, identification, key),
                      "the feature check of the dictionary file differs from its lines'");
    state.startup.paths.MessageDictionaryPath = fuzz::scratchPath(QStringLiteral("missing.ini"));
    fuzz::require(!CheckFirmwareFeature(state, identification, FeatureTester), "a feature found in a missing dictionary");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: readPortMemory(bytes); break;
    case 1: readPasswords(bytes); break;
    case 2: readScanTemplate(bytes); break;
    case 3: readManufacturers(bytes); break;
    default: checkFeatures(bytes); break;
    }
    return 0;
}
