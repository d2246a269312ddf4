// The program's small files, any bytes in each (the first byte chooses):
// the port memory "PortCom.ini", the password file "access.ini", the scan
// report's template "scan.html", the manufacturer list "Costruttori.txt",
// and the feature lines of the message dictionary that CheckFirmwareFeature
// reads, with an identification from the input.
#include "fuzz_support.h"

#include "access/access_passwords.h"
#include "base/line_reader.h"
#include "config/load_save_page.h"
#include "link/firmware_feature.h"
#include "pages/scantool/scan_report.h"
#include "program/program_state.h"
#include "session/connect_ecu.h"

#include <fuzzer/FuzzedDataProvider.h>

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

void checkFeatures(const QByteArray& bytes)
{
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state(fuzz::sampleEdition(), clock, prompts);
    FuzzedDataProvider in(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    const QByteArray identification = fuzz::consumeBytes(in, 64);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray dictionary(rest.data(), qsizetype(rest.size()));
    state.startup.paths.MessageDictionaryPath = fuzz::writeScratch(QStringLiteral("SetObd.ini"), dictionary);
    const QStringList lines = fuzz::linesOf(dictionary);
    for (const QString& key : {FeatureTester, FeatureCancErrSel, FeatureEuro6}) {
        CheckFirmwareFeature(state, identification, key);
        checkFirmwareFeatureInLines(lines, identification, key);
    }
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
