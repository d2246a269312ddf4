/*
 * Keeps each ECU block as raw data bytes and converts single fields between those bytes and scaled
 * numbers. parseSimFieldList turns text into fields, and the furthest field end sets the size of
 * the block's array in SimBlockStore. value and setValue reach the same bytes through 1-based
 * frame positions, so position 6 is index 0, while writeData replaces bytes without looking at
 * fields. replyFrame wraps the stored bytes as they are.
 */
#include "sim_layout.h"

#include "sim_frames.h"

#include <QStringList>

#include <cmath>

int SimField::size() const
{
    switch (type) {
    case SimFieldType::UB:
    case SimFieldType::SB:
        return 1;
    case SimFieldType::UW:
    case SimFieldType::SW:
        return 2;
    case SimFieldType::SL:
        return 5; // read from P+1 .. P+4
    }
    return 1;
}

int SimBlockLayout::dataLength() const
{
    // Only the furthest end counts, so fields may overlap or leave gaps. A UW at 8 ends at 9 and
    // gives 4 data bytes; no fields give 0.
    int end = 5; // last byte (1-based) before the data
    for (const SimField& f : fields)
        end = std::max(end, f.position + f.size() - 1);
    return end - 5;
}

int simWriteCommandOfBlock(int block)
{
    static constexpr int commands[kSimBlockCount] = {
        -1, -1, 0x10, 0x11, -1, 0x2C, 0x3D, 0x39, 0x3A, 0x3B, -1,
        0x42, 0x45, 0x5E, 0x63, 0x6F, 0x77, 0x52, -1, 0x93, 0x9C, -1};
    return block >= 0 && block < kSimBlockCount ? commands[block] : -1;
}

bool parseSimFieldList(const QString& text, QList<SimField>& out)
{
    // On false, out still holds the entries parsed before the bad one.
    out.clear();
    const QStringList entries = text.split(QLatin1Char(';'));
    for (int i = 0; i < entries.size(); ++i) {
        const QString entry = entries[i].trimmed();
        // Only the last piece may be empty: "UB,6,1;;SB,7,1" fails on its middle entry, while an
        // empty text gives no fields and true.
        if (entry.isEmpty() && i == entries.size() - 1)
            break;
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() != 3)
            return false;
        SimField f;
        const QString type = parts[0].trimmed().toUpper();
        if (type == QLatin1String("UB"))
            f.type = SimFieldType::UB;
        else if (type == QLatin1String("SB"))
            f.type = SimFieldType::SB;
        else if (type == QLatin1String("UW"))
            f.type = SimFieldType::UW;
        else if (type == QLatin1String("SW"))
            f.type = SimFieldType::SW;
        else if (type == QLatin1String("SL"))
            f.type = SimFieldType::SL;
        else
            return false;
        bool okPos = false;
        bool okScale = false;
        f.position = parts[1].trimmed().toInt(&okPos);
        f.scale = parts[2].trimmed().toDouble(&okScale);
        // setValue divides by the scale, so zero is refused here.
        if (!okPos || !okScale || f.position < 6 || f.position > 256 || f.scale == 0.0)
            return false;
        out.append(f);
    }
    return true;
}

SimBlockStore::SimBlockStore(QList<SimBlockLayout> layouts)
    : layouts_(std::move(layouts))
{
    // Blocks are addressed by their place in the list, not by SimBlockLayout::index.
    data_.resize(layouts_.size());
    for (int b = 0; b < layouts_.size(); ++b)
        data_[b] = QByteArray(layouts_[b].dataLength(), '\0');
}

void SimBlockStore::writeData(int block, const QByteArray& bytes)
{
    if (!hasBlock(block))
        return;
    QByteArray& d = data_[block];
    const int n = std::min<int>(d.size(), bytes.size());
    for (int i = 0; i < n; ++i)
        d[i] = bytes[i];
}

double SimBlockStore::value(int block, int field) const
{
    if (!hasBlock(block) || field < 0 || field >= layouts_[block].fields.size())
        return 0.0;
    const SimField& f = layouts_[block].fields[field];
    const QByteArray& d = data_[block];
    auto at = [&](int position) -> int {
        const int i = position - 6;
        return i >= 0 && i < d.size() ? static_cast<quint8>(d[i]) : 0;
    };
    double raw = 0.0;
    switch (f.type) {
    case SimFieldType::UB:
        raw = at(f.position);
        break;
    case SimFieldType::SB:
        raw = static_cast<qint8>(at(f.position));
        break;
    case SimFieldType::UW:
        raw = at(f.position) + 256 * at(f.position + 1);
        break;
    case SimFieldType::SW:
        // Low byte first: FE FF is 65534, which the cast turns into -2.
        raw = static_cast<qint16>(at(f.position) + 256 * at(f.position + 1));
        break;
    case SimFieldType::SL:
        // The low word comes first, each word with its high byte first: 0x11223344 lies as 33 44
        // 11 22 from P+1 on.
        raw = static_cast<qint32>((static_cast<quint32>(at(f.position + 3)) << 24)
                                  | (static_cast<quint32>(at(f.position + 4)) << 16)
                                  | (static_cast<quint32>(at(f.position + 1)) << 8)
                                  | static_cast<quint32>(at(f.position + 2)));
        break;
    }
    return raw * f.scale;
}

int SimBlockStore::intValue(int block, int field) const
{
    // Halves go away from zero here, so 2.5 reads as 3, where setValue would store 2.
    return static_cast<int>(std::lround(value(block, field)));
}

void SimBlockStore::setValue(int block, int field, double v)
{
    if (!hasBlock(block) || field < 0 || field >= layouts_[block].fields.size())
        return;
    const SimField& f = layouts_[block].fields[field];
    QByteArray& d = data_[block];
    auto put = [&](int position, quint8 byte) {
        const int i = position - 6;
        if (i >= 0 && i < d.size())
            d[i] = static_cast<char>(byte);
    };
    const double q = v / f.scale;
    switch (f.type) {
    case SimFieldType::UB:
        // Values out of range wrap instead of clamping: at scale 1, 300 stores 44 and -1 stores
        // 255.
        put(f.position, static_cast<quint8>(static_cast<qint64>(std::nearbyint(q)) & 0xFF));
        break;
    case SimFieldType::SB: {
        // The floor takes -0.5 to -1. The clamp has to come before the narrowing cast, which would
        // otherwise wrap.
        const double c = std::clamp(std::floor(q), -128.0, 127.0);
        put(f.position, static_cast<quint8>(static_cast<qint8>(c)));
        break;
    }
    case SimFieldType::UW:
    case SimFieldType::SW: {
        // Signed and unsigned words share this path because their low 16 bits are the same: -2
        // becomes 0xFFFE, stored as FE FF.
        const auto w = static_cast<quint16>(static_cast<qint64>(std::nearbyint(q)) & 0xFFFF);
        put(f.position, static_cast<quint8>(w & 0xFF));
        put(f.position + 1, static_cast<quint8>(w >> 8));
        break;
    }
    case SimFieldType::SL: {
        // The step through qint64 lets negative values wrap; converting a negative double straight
        // to quint32 is undefined.
        const auto l = static_cast<quint32>(static_cast<qint64>(std::nearbyint(q)));
        put(f.position + 1, static_cast<quint8>(l >> 8));
        put(f.position + 2, static_cast<quint8>(l));
        put(f.position + 3, static_cast<quint8>(l >> 24));
        put(f.position + 4, static_cast<quint8>(l >> 16));
        break;
    }
    }
}

QByteArray SimBlockStore::replyFrame(int block) const
{
    // An unknown block gives an empty array, not a refusal frame.
    if (!hasBlock(block))
        return {};
    return simReplyFrame(layouts_[block].readCommand(), 0x00, data_[block]);
}
