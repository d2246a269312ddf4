#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The car behind the ECU's OBD connection (command 0x0B): one CAN unit at
// 00 00 07 E8 by default, with the few services the program uses.
class SimCar {
public:
    enum class Kind { Can, KLine, None, TwoUnits, NoPid06 };

    void setKind(Kind kind) { kind_ = kind; }
    Kind kind() const { return kind_; }
    // "can", "kline", "none", "two_units", "no_pid06"; false when unknown.
    bool setKind(const QString& name);

    int protocolCode() const { return kind_ == Kind::KLine ? 3 : 6; }
    int linkKind() const { return kind_ == Kind::KLine ? 1 : 4; }
    QByteArray answeringAddress() const;
    bool isCan() const { return kind_ != Kind::KLine; }

    void setRpm(double rpm) { rpm_ = rpm; }

    // The whole reply frame to a 0x0B request: the bus initialisation
    // (first data byte 0) or a service for the unit the request addresses.
    QByteArray answer(const QByteArray& requestData, bool keyOn);

    // The 4 data bytes of a mode $01 PID, or nothing when it is not supported.
    std::optional<QByteArray> pidData(int pid) const;
    QList<quint16> storedDtcs() const { return cleared_ ? QList<quint16>{} : QList<quint16>{0x0171, 0x0300}; }
    QList<quint16> pendingDtcs() const { return cleared_ ? QList<quint16>{} : QList<quint16>{0x0420}; }
    bool milOn() const { return !cleared_; }
    // $04 from the car's point of view.
    void clearDtcs() { cleared_ = true; }

    // One service (and, for $01, $02 and $09, one PID or information type;
    // -1 any) answers negatively, with no data or with a wrong service byte.
    // "off", or "<service>[:<argument>]:<negative|nodata|wrong>" in hex,
    // such as "09:00:negative"; false when the text is none of these.
    bool setFault(const QString& text);

private:
    enum class FaultKind { Negative, NoData, WrongService };
    struct Fault {
        int service = -1;
        int argument = -1;
        FaultKind kind = FaultKind::Negative;
    };
    std::optional<QByteArray> faultAnswer(int service, const QByteArray& args) const;
    std::optional<Fault> fault_;

    QByteArray initAnswer(const QByteArray& data, bool keyOn) const;
    QByteArray serviceAnswer(int service, const QByteArray& args);
    QByteArray vehicleInfo(int infoType) const;

    Kind kind_ = Kind::Can;
    double rpm_ = 800.0;
    bool cleared_ = false;
};
