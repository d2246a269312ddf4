#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// Device enumeration in the shape the port list uses: a lister of the
// present devices of one setup class, one record per device and the class
// GUIDs. Devices come from a SerialDeviceSource, which on this system lists
// the serial devices and names each one as the system's own device list would,
// description and " (COMn)".

class GUID_Storage {
public:
    // Copies the 16 bytes of a GUID in its standard layout.
    void CopyFromThisPTR(const void* PtrToSrcGUID);
    void CopyToThisPTR(void* PtrToDstGUID) const;
    void Clear();

    std::uint32_t Data1() const { return data1_; }
    void setData1(std::uint32_t v) { data1_ = v; }
    std::uint16_t Data2() const { return data2_; }
    void setData2(std::uint16_t v) { data2_ = v; }
    std::uint16_t Data3() const { return data3_; }
    void setData3(std::uint16_t v) { data3_ = v; }
    // index 0 to 7; other indices read 0 and write nothing
    std::uint8_t Data4(int index) const;
    void setData4(int index, std::uint8_t v);

    bool operator==(const GUID_Storage&) const = default;

private:
    std::uint32_t data1_ = 0;
    std::uint16_t data2_ = 0;
    std::uint16_t data3_ = 0;
    std::array<std::uint8_t, 8> data4_ {};
};

// One device. The fields are public, so each can be read and written; the
// lister fills Info_DevInst, Info_ClassGUID, SPDRP_DEVICEDESC,
// SPDRP_FRIENDLYNAME and SPDRP_CLASS, the others stay empty.
class DevInfo_Storage {
public:
    std::uint32_t Info_DevInst = 0;
    GUID_Storage Info_ClassGUID;
    QString SPDRP_ADDRESS;
    QString SPDRP_BUSNUMBER;
    GUID_Storage SPDRP_BUSTYPEGUID;
    QString SPDRP_CAPABILITIES;
    QString SPDRP_CHARACTERISTICS;
    QString SPDRP_CLASS;
    QString SPDRP_CLASSGUID;
    QString SPDRP_COMPATIBLEIDS;
    QString SPDRP_CONFIGFLAGS;
    QString SPDRP_DEVICEDESC;
    QString SPDRP_DEVTYPE;
    QString SPDRP_DRIVER;
    QString SPDRP_ENUMERATOR_NAME;
    QString SPDRP_EXCLUSIVE;
    QString SPDRP_FRIENDLYNAME;
    QString SPDRP_HARDWAREID;
    QString SPDRP_LEGACYBUSTYPE;
    QString SPDRP_LOCATION_INFORMATION;
    QString SPDRP_LOWERFILTERS;
    QString SPDRP_MFG;
    QString SPDRP_PHYSICAL_DEVICE_OBJECT_NAME;
    QString SPDRP_SECURITY;
    QString SPDRP_SECURITY_SDS;
    QString SPDRP_SERVICE;
    QString SPDRP_UI_NUMBER;
    QString SPDRP_UI_NUMBER_DESC_FORMAT;
    QString SPDRP_UPPERFILTERS;

    // The friendly name, or the description when there is none.
    QString GetName() const;
    // The digits right after the first "(COM" of the name, or -1.
    std::int32_t GetIDCOM() const;
    // True when the name says "bluetooth" in any mix of case.
    bool isBluetoothCOM() const;
};

// A present device as the system lists it.
struct SerialDevice {
    std::uint32_t devInst = 0;
    QString description;
    QString friendlyName;
    QString className;
};

// Where the lister's devices come from.
class SerialDeviceSource {
public:
    struct Listing {
        bool ok = true;
        QString error; // the system's message when the list cannot be read
        QList<SerialDevice> devices;
    };
    virtual ~SerialDeviceSource() = default;
    virtual Listing presentDevices() = 0;
};

// The present serial devices of this system (QSerialPortInfo), of the setup
// class "Ports".
class SystemSerialDevices final : public SerialDeviceSource {
public:
    Listing presentDevices() override;
};

// The name our device list gives a device: its description, or a generic one
// by device kind, and " (COMn)" when the shared port-number rule covers it.
SerialDevice serialDeviceFor(const QString& systemLocation, const QString& description, std::uint32_t devInst);

// The GUID of the setup class "Ports".
GUID_Storage portsClassGuid();

class DevLister {
public:
    explicit DevLister(SerialDeviceSource& source);

    std::int32_t ListCount() const;
    // 1-based
    const DevInfo_Storage& Item(std::int32_t index) const;
    // "OK" and the class's GUIDs, or a message.
    QString GetGUIDByName(const QString& className, QList<GUID_Storage>& guids) const;
    // Appends the present devices of the class (all classes when classGuid
    // is null); "OK" or a message. The list is not cleared first.
    QString AddToList(const GUID_Storage* classGuid);
    static QString StrTrimToNull(const QString& text);

private:
    SerialDeviceSource& source_;
    QList<DevInfo_Storage> devices_;
};
