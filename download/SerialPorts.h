#pragma once

// The serial ports present on this machine, as the toolkit's port
// information lists them: what to open and what to call it.

#include <QList>
#include <QString>

#include <functional>

struct TSerialPortEntry {
    QString Device;      // the name opening takes
    QString Description; // "USB 串口 CH340", "串口"
    bool Usb = false;    // a USB adapter

    // "USB 串口 CH340 (DEVICE)": the port box's entry.
    QString Label() const;
};

using TSerialPortLister = std::function<QList<TSerialPortEntry>()>;

// Sorted by device name.
QList<TSerialPortEntry> PresentSerialPorts();
