#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// How one ECU block lies in its reply frame, as the message dictionary says.
// The simulated ECU keeps each block as the data bytes of its reply (bytes 6
// .. N+1), which are exactly the bytes a write frame carries, so a write is
// stored as it comes and the next read shows it.

enum class SimFieldType { UB, SB, UW, SW, SL };

struct SimField {
    SimFieldType type = SimFieldType::UB;
    int position = 6; // 1-based in the whole reply frame
    double scale = 1.0;

    int size() const;
};

struct SimBlockLayout {
    int index = 0;
    QString name;
    QByteArray readFrame;  // the request the program sends for this block
    int writeCommand = -1; // -1: the block cannot be written
    QList<SimField> fields;

    int readCommand() const { return readFrame.size() > 3 ? static_cast<quint8>(readFrame[3]) : -1; }
    // Data bytes of the reply: from position 6 to the end of the last field.
    int dataLength() const;
};

inline constexpr int kSimBlockCount = 22;

// The write command of each block (the dictionary only names the read).
int simWriteCommandOfBlock(int block);

// "UB,6,1;SB,7,1" -> fields; false on any malformed entry. A trailing ";"
// is allowed.
bool parseSimFieldList(const QString& text, QList<SimField>& out);

// Data bytes of all blocks, addressed through their layouts.
class SimBlockStore {
public:
    explicit SimBlockStore(QList<SimBlockLayout> layouts = {});

    bool hasBlock(int block) const { return block >= 0 && block < layouts_.size(); }
    const SimBlockLayout& layout(int block) const { return layouts_[block]; }
    const QList<SimBlockLayout>& layouts() const { return layouts_; }

    const QByteArray& data(int block) const { return data_[block]; }
    // Replaces the data from its start; a shorter text keeps the old tail,
    // bytes beyond the block's length are dropped.
    void writeData(int block, const QByteArray& bytes);

    int fieldCount(int block) const { return hasBlock(block) ? layouts_[block].fields.size() : 0; }
    // Raw value times the scale; 0 for a field that does not exist.
    double value(int block, int field) const;
    int intValue(int block, int field) const;
    // Stores value / scale as the encoder does (UB/UW/SW halves to even and
    // low bits, SB floor and clamp). Unknown fields are ignored.
    void setValue(int block, int field, double value);

    // The reply frame of a block read: 42 01 N cmd 00 data X.
    QByteArray replyFrame(int block) const;

private:
    QList<SimBlockLayout> layouts_;
    QVector<QByteArray> data_;
};
