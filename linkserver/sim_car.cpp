/*
 * Plays the car's side of on-board diagnostics, turning request bytes into framed replies.
 * answer() is the way in: a request starting with 00 goes to initAnswer(), and others must find
 * the key on and carry a known unit address at their end. A fault stored by setFault() is then
 * asked first, and serviceAnswer() builds the normal reply if none applies. The kind of car
 * decides the connection, the units and some of the data, and cleared_ changes what is reported
 * about trouble codes.
 */
#include "sim_car.h"

#include "sim_frames.h"

#include <cmath>

namespace {

constexpr int kObdCommand = 0x0B;
const QByteArray kUnitAddress = QByteArray::fromHex("000007E8");
// This address answers for the two-unit car alone, and then with a refusal whatever the service.
const QByteArray kNegativeUnitAddress = QByteArray::fromHex("000007E9");
// The lengths matter for the K-line form: 17 characters here need five 4-byte pieces, and the 16
// of the calibration ID below fill exactly four.
const char kVin[] = "TSTVIN0SIM0000001";
const char kCalId[] = "SIMCAL0000000001";

// Stands for a car that stays silent, unlike negative(), where a unit answers but refuses.
QByteArray noData()
{
    return simReplyFrame(kObdCommand, 0x00, QByteArray::fromHex("00FFFF"));
}

QByteArray carReply(const QByteArray& answer)
{
    return simReplyFrame(kObdCommand, 0x00, answer);
}

// The standard refusal: 7F, the service asked for, then the reason, 12 for not supported. Service
// 05 gives 7F 05 12.
QByteArray negative(int service)
{
    QByteArray a;
    a.append(char(0x7F));
    a.append(static_cast<char>(service));
    a.append(char(0x12));
    return a;
}

void appendDtcs(QByteArray& a, const QList<quint16>& codes)
{
    // The program reads pairs up to the checksum, so an empty list still
    // carries one 00 00 pair.
    if (codes.isEmpty()) {
        a.append(QByteArray(2, '\0'));
        return;
    }
    for (quint16 c : codes) {
        // High byte first, as the codes travel on the bus: 0x0171 goes out as 01 71.
        a.append(static_cast<char>(c >> 8));
        a.append(static_cast<char>(c & 0xFF));
    }
}

} // namespace

// An unknown name returns false and leaves the present kind as it was.
bool SimCar::setKind(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("can"))
        kind_ = Kind::Can;
    else if (n == QLatin1String("kline"))
        kind_ = Kind::KLine;
    else if (n == QLatin1String("none"))
        kind_ = Kind::None;
    else if (n == QLatin1String("two_units"))
        kind_ = Kind::TwoUnits;
    else if (n == QLatin1String("no_pid06"))
        kind_ = Kind::NoPid06;
    else
        return false;
    return true;
}

QByteArray SimCar::answeringAddress() const
{
    return kUnitAddress;
}

QByteArray SimCar::answer(const QByteArray& data, bool keyOn)
{
    if (data.isEmpty())
        return noData();
    // Handled before the key and length tests because a failed connection has a reply of its own,
    // one byte longer than noData().
    if (static_cast<quint8>(data[0]) == 0x00)
        return initAnswer(data, keyOn);
    // Five bytes are the least a request can have, the service and a 4-byte address. This also
    // keeps the argument length below from going negative: 01 0C 00 00 07 E8 has 6 bytes, which
    // leaves one argument, 0C.
    if (!keyOn || kind_ == Kind::None || data.size() < 5)
        return noData();
    const QByteArray address = data.right(4);
    const int service = static_cast<quint8>(data[0]);
    if (kind_ == Kind::TwoUnits && address == kNegativeUnitAddress)
        return carReply(negative(service));
    if (address != kUnitAddress)
        return noData();
    // Asked before serviceAnswer(), so that a service 04 request answered by a fault does not
    // clear the codes.
    if (const auto refused = faultAnswer(service, data.mid(1, data.size() - 5)))
        return *refused;
    return serviceAnswer(service, data.mid(1, data.size() - 5));
}

QByteArray SimCar::initAnswer(const QByteArray& data, bool keyOn) const
{
    // -1 marks a request too short to hold a protocol code; no byte can have that value.
    const int code = data.size() > 2 ? static_cast<quint8>(data[2]) : -1;
    if (!keyOn || kind_ == Kind::None || code != protocolCode())
        return simReplyFrame(kObdCommand, 0x00, QByteArray::fromHex("00FFFF00"));
    QByteArray a;
    a.append(char(0x00));
    a.append(static_cast<char>(linkKind()));
    a.append(static_cast<char>(protocolCode()));
    if (kind_ == Kind::TwoUnits) {
        // The count comes first, then the addresses. The refusing unit is listed ahead of the
        // working one, so a client that just takes the first entry gets nothing but refusals.
        a.append(char(2));
        a.append(kNegativeUnitAddress);
        a.append(kUnitAddress);
    } else {
        a.append(char(1));
        a.append(kUnitAddress);
    }
    return simReplyFrame(kObdCommand, 0x00, a);
}

std::optional<QByteArray> SimCar::pidData(int pid) const
{
    auto bytes = [](std::initializer_list<int> v) {
        QByteArray b;
        for (int x : v)
            b.append(static_cast<char>(x));
        // Short values are filled with zero bytes, so the data of each PID is four bytes long.
        while (b.size() < 4)
            b.append('\0');
        return b;
    };
    // Engine speed travels in quarter turns: 850 rpm becomes 3400, which is 0D 48.
    const int rpmRaw = static_cast<int>(std::lround(rpm_ * 4.0));
    switch (pid) {
    // A unit without PID 06 says so in its bitmap too (bit 0x04 of A).
    case 0x00: return kind_ == Kind::NoPid06 ? bytes({0xBA, 0x3E, 0xB8, 0x11}) : bytes({0xBE, 0x3E, 0xB8, 0x11});
    // These bitmaps have to match the cases of this switch, the top bit of the first byte being
    // the next PID. Here 80 names 21, A0 names 31 and 33, and the last bit names 40, where the
    // next bitmap is. A PID added without its bit is not found by a client that goes by the
    // bitmap.
    case 0x20: return bytes({0x80, 0x00, 0xA0, 0x01});
    case 0x40: return bytes({0x44, 0x00, 0x80, 0x00});
    // 82 is the warning lamp bit (80) plus a count of two stored codes; after clearing both are 0.
    case 0x01: return cleared_ ? bytes({0x00, 0x07, 0x65, 0x00}) : bytes({0x82, 0x07, 0x65, 0x00});
    case 0x03: return bytes({0x02, 0x00});
    case 0x04: return bytes({0x40});
    // Temperatures are sent with 40 added: 130 is 90 degrees C, and 70 under PID 0F is 30.
    case 0x05: return bytes({130});
    case 0x06:
        if (kind_ == Kind::NoPid06)
            return std::nullopt;
        return bytes({131});
    case 0x07: return bytes({124});
    case 0x0B: return bytes({35});
    case 0x0C: return bytes({(rpmRaw >> 8) & 0xFF, rpmRaw & 0xFF});
    case 0x0D: return bytes({0});
    case 0x0E: return bytes({148});
    case 0x0F: return bytes({70});
    case 0x11: return bytes({38});
    case 0x13: return bytes({0x03});
    case 0x14: return bytes({90, 0x80});
    // The probe trim is copied from B into C, where the program reads it.
    case 0x15: return bytes({140, 0x80, 0x80});
    case 0x1C: return bytes({0x06});
    case 0x21: return bytes({0x00, 0x2A});
    case 0x31: return bytes({0x01, 0x2C});
    case 0x33: return bytes({101});
    // Millivolts, high byte first: 3778 is 14200, or 14.2 V.
    case 0x42: return bytes({0x37, 0x78});
    case 0x46: return bytes({60});
    case 0x51: return bytes({0x01});
    default: return std::nullopt;
    }
}

// A positive reply starts with the service plus 0x40, so 01 is answered with 41. Data the car does
// not have gives noData(), and an unknown service a refusal.
QByteArray SimCar::serviceAnswer(int service, const QByteArray& args)
{
    QByteArray a;
    switch (service) {
    case 0x01: {
        const int pid = args.isEmpty() ? -1 : static_cast<quint8>(args[0]);
        const auto d = pidData(pid);
        if (!d)
            return noData();
        a.append(char(0x41));
        a.append(static_cast<char>(pid));
        a.append(*d);
        return carReply(a);
    }
    case 0x02: {
        const int pid = args.isEmpty() ? -1 : static_cast<quint8>(args[0]);
        QByteArray d;
        // PID 02 asks which code stored the freeze frame, and pidData() does not know it. After
        // clearing it still answers, with zeros, while the other PIDs of this service give no
        // data.
        if (pid == 0x02) {
            d = cleared_ ? QByteArray(4, '\0') : QByteArray::fromHex("01710000");
        } else if (cleared_) {
            return noData();
        } else {
            const auto p = pidData(pid);
            if (!p)
                return noData();
            d = *p;
        }
        a.append(char(0x42));
        a.append(static_cast<char>(pid));
        // The frame number, which service 01 replies do not have; the data starts one byte later
        // here.
        a.append(char(0x00));
        a.append(d);
        return carReply(a);
    }
    case 0x03:
        a.append(char(0x43));
        appendDtcs(a, storedDtcs());
        return carReply(a);
    case 0x07:
        a.append(char(0x47));
        appendDtcs(a, pendingDtcs());
        return carReply(a);
    case 0x04:
        clearDtcs();
        a.append(char(0x44));
        return carReply(a);
    case 0x09: {
        const int info = args.isEmpty() ? -1 : static_cast<quint8>(args[0]);
        const QByteArray v = vehicleInfo(info);
        if (v.isEmpty())
            return noData();
        return carReply(v);
    }
    default:
        return carReply(negative(service));
    }
}

// An empty result means the type is not supported, and serviceAnswer() turns it into noData().
QByteArray SimCar::vehicleInfo(int info) const
{
    const bool can = isCan();
    auto kLineMessages = [](int type, const QByteArray& text, int count) {
        // K-line: numbered 4-byte pieces, the text right-aligned.
        QByteArray padded = QByteArray(count * 4 - text.size(), '\0') + text;
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            out.append(char(0x49));
            out.append(static_cast<char>(type));
            out.append(static_cast<char>(i + 1));
            out.append(padded.mid(i * 4, 4));
        }
        return out;
    };
    QByteArray a;
    switch (info) {
    // FC names types 01 to 06, so it has to change along with the cases below.
    case 0x00:
        return can ? QByteArray::fromHex("4900FC000000") : QByteArray::fromHex("490001FC000000");
    // Types 01 and 03 tell how many messages the VIN and the calibration ID take; on K-line the 5
    // and 4 must equal the counts given to kLineMessages().
    case 0x01:
        return QByteArray::fromHex("4901") + QByteArray(1, char(can ? 1 : 5));
    case 0x03:
        return QByteArray::fromHex("4903") + QByteArray(1, char(can ? 1 : 4));
    case 0x05:
        return QByteArray::fromHex("490501");
    case 0x02:
        if (can)
            return QByteArray::fromHex("490201") + QByteArray(kVin);
        return kLineMessages(0x02, QByteArray(kVin), 5);
    case 0x04:
        if (can)
            return QByteArray::fromHex("490401") + QByteArray(kCalId);
        return kLineMessages(0x04, QByteArray(kCalId), 4);
    case 0x06:
        return QByteArray::fromHex("4906011A2B3C4D");
    default:
        return {};
    }
    return a;
}

// Takes "off", "service:kind" or "service:argument:kind" with hex numbers, such as "01:0c:nodata".
// The fault is stored only after every part has passed, so bad text leaves the earlier one in
// force.
bool SimCar::setFault(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("off")) {
        fault_.reset();
        return true;
    }
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    Fault f;
    bool ok = false;
    f.service = parts[0].toInt(&ok, 16);
    if (!ok || f.service < 1 || f.service > 0x0F)
        return false;
    if (parts.size() == 3) {
        f.argument = parts[1].toInt(&ok, 16);
        if (!ok || f.argument < 0 || f.argument > 0xFF)
            return false;
    }
    const QString& kind = parts.last();
    if (kind == QLatin1String("negative"))
        f.kind = FaultKind::Negative;
    else if (kind == QLatin1String("nodata"))
        f.kind = FaultKind::NoData;
    else if (kind == QLatin1String("wrong"))
        f.kind = FaultKind::WrongService;
    else
        return false;
    fault_ = f;
    return true;
}

// No value means the request is to be answered normally. A negative argument in the fault matches
// any request of its service; otherwise the first argument byte must be there and be equal.
std::optional<QByteArray> SimCar::faultAnswer(int service, const QByteArray& args) const
{
    if (!fault_ || fault_->service != service)
        return std::nullopt;
    if (fault_->argument >= 0 && (args.isEmpty() || static_cast<quint8>(args[0]) != fault_->argument))
        return std::nullopt;
    switch (fault_->kind) {
    case FaultKind::Negative: return carReply(negative(service));
    case FaultKind::NoData: return noData();
    case FaultKind::WrongService: {
        // Neither the service's answer byte nor the PID or type asked.
        QByteArray a;
        // A right answer to service 01 starts with 41; this one starts with 51, so a client that
        // checks the first byte can tell it is not its answer.
        a.append(static_cast<char>(0x50 + service));
        a.append(static_cast<char>(0xEE));
        a.append(char(0x00));
        return carReply(a);
    }
    }
    return std::nullopt;
}
