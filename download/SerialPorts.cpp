/*
 * Lists the serial ports that Qt's port information reports. Each becomes an entry with the port's
 * system location, a USB flag, and a description built from a known chip name or else the port's
 * own description text. The entries are returned sorted by device name.
 */
#include "download/SerialPorts.h"

#include <QSerialPortInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The chips of the common USB serial adapters by their vendor number; their
// own product texts ("USB Serial", "USB2.0-Serial") say less.
QString ChipName(const QSerialPortInfo& info) {
    if (!info.hasVendorIdentifier())
        return QString();
    switch (info.vendorIdentifier()) {
    case 0x1A86:
        return u"CH340"_s;
    case 0x10C4:
        return u"CP210x"_s;
    case 0x067B:
        return u"PL2303"_s;
    case 0x0403:
        return u"FT232"_s;
    default:
        return QString();
    }
}

} // namespace

// Description, then the device in parentheses: "串口" on "COM3" gives "串口 (COM3)".
QString TSerialPortEntry::Label() const {
    return u"%1 (%2)"_s.arg(Description, Device);
}

QList<TSerialPortEntry> PresentSerialPorts() {
    QList<TSerialPortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        TSerialPortEntry entry;
        entry.Device = info.systemLocation();
        // A port counts as USB only when it reports a vendor number, so ChipName can name a chip
        // only for USB entries.
        entry.Usb = info.hasVendorIdentifier();
        QString product = ChipName(info);
        if (product.isEmpty())
            product = info.description().trimmed();
        entry.Description = entry.Usb ? u"USB 串口"_s : u"串口"_s;
        // The chip or description is added after a space only when there is one: vendor 0x1A86
        // gives "USB 串口 CH340", while a port with neither stays "串口".
        if (!product.isEmpty())
            entry.Description += u' ' + product;
        ports << entry;
    }
    // Plain string order, so "COM10" sorts before "COM2".
    std::sort(ports.begin(), ports.end(),
              [](const auto& a, const auto& b) { return a.Device < b.Device; });
    return ports;
}
