// The serial port on POSIX terminals: termios on a non-blocking descriptor,
// TIOCOUTQ for what is still to be sent, a socket notifier for what arrives.
// Devices are files under /dev/; COM1..COM8 are /dev/ttyS0..7.

#include "download/SerialBackend.h"

#include "download/DownloadError.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Text of an errno value in the locale's 8-bit encoding.
QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Groups errno values into messages a user can act on. An unlisted value falls back to the system
// text, and ENOTTY carries both.
QString OpenFailureReason(int error) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return u"设备不存在"_s;
    case EACCES:
    case EPERM:
        return u"没有使用权限。当前用户必须获准使用串口（在 Debian 上须是 dialout 组的成员，"
               u"加入后重新登录）"_s;
    case EBUSY:
    case EWOULDBLOCK:
        return u"串口正被其他程序使用"_s;
    case ENOTTY:
        return u"这不是串口设备，请选择 1 到 8 或串口的设备路径（如 %1）：%2"_s.arg(
            SerialDeviceExample(), SystemReason(error));
    default:
        return SystemReason(error);
    }
}

// Only these eight rates are supported. Any other rate leaves *speed unchanged and returns false,
// and Open then refuses before touching the device.
bool Speed(int baud, speed_t* speed) {
    static const std::pair<int, speed_t> speeds[] = {
        {1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
        {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& [b, s] : speeds)
        if (b == baud) {
            *speed = s;
            return true;
        }
    return false;
}

// Holds the descriptor (-1 while closed), the device name for messages and the read notifier,
// which is a child of Owner.
class TPosixSerialBackend : public ISerialBackend {
public:
    explicit TPosixSerialBackend(QObject* owner) : Owner(owner) {}
    ~TPosixSerialBackend() override { Close(); }

    void Open(const QString& device, const TSerialLine& line,
              std::function<void()> readable) override {
        // Closing first makes a reopen replace the old device. Because the fields are set only at
        // the end, any throw below leaves the backend closed.
        Close();
        const auto fail = [&](int error) {
            throw EDownloadError(u"无法打开串口 %1：%2"_s.arg(device, OpenFailureReason(error)));
        };
        speed_t speed = B9600;
        if (!Speed(line.Baud, &speed))
            throw EDownloadError(u"串口 %1 不支持 %2 波特"_s.arg(device).arg(line.Baud));
        const QByteArray path = QFile::encodeName(device);
        // With O_NONBLOCK, read and write return EAGAIN instead of waiting. O_NOCTTY keeps the
        // device from becoming the controlling terminal.
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            fail(errno);
        // Once the descriptor exists, every failure closes it before throwing.
        const auto failClosing = [&](int error) {
            ::close(fd);
            fail(error);
        };
        if (!isatty(fd))
            failClosing(ENOTTY);
        // Two programs talking to one robot at once garble both downloads.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            failClosing(errno == EWOULDBLOCK ? EBUSY : errno);
        ::ioctl(fd, TIOCEXCL);
        // cfmakeraw turns off echo, line editing and character translation; the flags below then
        // set the frame.
        termios tio{};
        if (::tcgetattr(fd, &tio) != 0)
            failClosing(errno);
        ::cfmakeraw(&tio);
        static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
        tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        // Data bits outside 5..8 are clamped: 7 picks sizes[2], which is CS7, and 9 picks CS8.
        tio.c_cflag |= CLOCAL | CREAD | sizes[std::clamp(line.DataBits, 5, 8) - 5];
        if (line.Parity == 'e')
            tio.c_cflag |= PARENB;
        else if (line.Parity == 'o')
            tio.c_cflag |= PARENB | PARODD;
        // Any stop-bit count other than 2 gives one stop bit.
        if (line.StopBits == 2)
            tio.c_cflag |= CSTOPB;
        // Software flow control is off as well as hardware flow control, so XON and XOFF bytes in
        // the data pass through.
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        // One byte at a time; with O_NONBLOCK an empty line reads as EAGAIN,
        // so a read of 0 bytes can only mean the device has gone.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0)
            failClosing(errno);
        // Only the requested modem lines are raised; the others keep whatever state the device
        // had.
        int lines = (line.Rts ? TIOCM_RTS : 0) | (line.Dtr ? TIOCM_DTR : 0);
        if (lines != 0)
            ::ioctl(fd, TIOCMBIS, &lines); // a pseudo-terminal has no modem lines
        ::tcflush(fd, TCIOFLUSH);

        // These are set only after every step has succeeded; the notifier then calls readable on
        // Owner's thread whenever the descriptor turns readable.
        Fd = fd;
        Device = device;
        Notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, Owner);
        QObject::connect(Notifier, &QSocketNotifier::activated, Owner,
                         [readable = std::move(readable)] { readable(); });
    }

    // Does nothing on a closed backend, so Open and the destructor can both call it.
    void Close() override {
        if (Notifier) {
            Notifier->setEnabled(false);
            // Close may run inside the notifier's own signal.
            Notifier->deleteLater();
            Notifier = nullptr;
        }
        if (Fd >= 0) {
            ::close(Fd);
            Fd = -1;
        }
    }

    bool IsOpen() const override { return Fd >= 0; }

    bool ReadAll(QByteArray& bytes) override {
        // A closed backend reports nothing read and no lost device.
        if (Fd < 0)
            return true;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(Fd, buffer, sizeof buffer);
            if (n > 0) {
                bytes.append(buffer, qsizetype(n));
                continue;
            }
            // A read interrupted by a signal is simply retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            // End of file, or EIO once the other end is gone. Such a device
            // stays readable forever: listening on would spin.
            if (Notifier)
                Notifier->setEnabled(false);
            return false;
        }
    }

    // Returns 0 when the port is closed or the query fails.
    int Waiting() override {
        int waiting = 0;
        if (Fd < 0 || ::ioctl(Fd, FIONREAD, &waiting) != 0)
            return 0;
        return waiting;
    }

    void Write(const char* data, qsizetype size) override {
        if (Fd < 0)
            throw EDownloadError(u"串口未打开：请先打开串口"_s);
        qsizetype done = 0;
        // write may accept only part of the data; the loop continues from where it stopped.
        while (done < size) {
            const ssize_t n = ::write(Fd, data + done, size_t(size - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // When the output buffer is full, each stall gets up to 1000 ms to make room. No
                // room, or a failing poll, ends the write as a timeout.
                pollfd p{Fd, POLLOUT, 0};
                if (::poll(&p, 1, 1000) == 1 && (p.revents & POLLOUT))
                    continue;
                throw EDownloadError(u"串口 %1 发送超时"_s.arg(Device));
            }
            throw EDownloadError(u"串口 %1 发送失败：%2"_s.arg(Device, SystemReason(errno)));
        }
    }

    int PendingOutput() override {
        if (Fd < 0)
            throw EDownloadError(u"串口未打开：请先打开串口"_s);
        int pending = 0;
        // TIOCOUTQ reports the bytes queued in the driver but not yet sent.
        if (::ioctl(Fd, TIOCOUTQ, &pending) != 0)
            throw EDownloadError(u"串口 %1 出错：%2"_s.arg(Device, SystemReason(errno)));
        return pending;
    }

    // Both discards do nothing while the port is closed.
    void DiscardInput() override {
        if (Fd >= 0)
            ::tcflush(Fd, TCIFLUSH);
    }

    void DiscardOutput() override {
        if (Fd >= 0)
            ::tcflush(Fd, TCOFLUSH);
    }

private:
    QObject* Owner;
    int Fd = -1;
    QString Device;
    QSocketNotifier* Notifier = nullptr;
};

// Port numbers map under this prefix, and the bare prefix is refused as a device path.
const QString DevicePrefix = u"/dev/"_s;

} // namespace

std::unique_ptr<ISerialBackend> CreateSerialBackend(QObject* owner) {
    return std::make_unique<TPosixSerialBackend>(owner);
}

QString SerialDeviceOfPortNumber(int number) {
    // Port 1 is /dev/ttyS0 and port 8 is /dev/ttyS7; the number is not range-checked here.
    return u"%1ttyS%2"_s.arg(DevicePrefix).arg(number - 1);
}

// Relative names such as ttyS0 are not device paths, and neither are / and /dev/.
bool IsSerialDevicePath(const QString& text) {
    // Any absolute path is tried: a link made for a virtual port lives
    // anywhere; opening tells whether it is a serial device.
    return text.startsWith(u'/') && text.size() > 1 && text != DevicePrefix;
}

QString SerialDeviceExample() {
    return DevicePrefix + u"ttyUSB0"_s;
}
