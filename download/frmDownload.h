#pragma once

// The download window: the user picks a serial port, may still edit the
// listing copy, and downloads it to the robot, watching its progress and
// able to stop it. Its download session owns the serial port and the running
// transfer and ends that transfer before the port goes away. The port box
// lists "1" to "8" and the ports present, and remembers the last port opened.

#include "download/DownloadSession.h"
#include "download/SerialPorts.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TFormDownload;
}
class TCommControl;

class TFormDownload : public QDialog {
    Q_OBJECT
public:
    // ports lists the serial ports present; tests put their own in.
    explicit TFormDownload(QWidget* parent = nullptr,
                           TSerialPortLister ports = PresentSerialPorts);
    ~TFormDownload() override;

    // The main window's download command: the listing pane's text becomes the
    // listing copy, then the window is shown modally. Returns the modal result.
    int ShowWithListing(const QString& listing);
    void SetListing(const QString& listing);

    void Button1Click();
    void Button2Click();
    void Button6Click();
    // The Stop button: the running download ends as "stopped".
    void Button7Click();
    void SendImageFile(const QString& fileName);
    static QString NewTempFileName() { return TDownloadSession::NewTempFileName(); }

    // Asked before a listing without a program line is sent, since its image
    // only erases the robot's program; true goes on. Tests put their own in.
    std::function<bool(const QString& question)> ConfirmEmptyProgram;

    bool Downloading() const { return Session.Downloading(); }

    // The port last opened in any run, as opening takes it; empty for
    // none. The window chooses it when it is created.
    static QString LastPort();
    static void SetLastPort(const QString& port);

    // Lists the ports present again, keeping what the box shows.
    void RefreshPorts();
    // What opening takes for the box's text: an entry's port, or the text
    // as typed.
    QString ChosenPort() const;
    TDownloadSession Session;
    TCommControl* const Comm1;

    // However the window is left ("退出下载", the close box, Esc), a running
    // transfer is stopped first: its completion box would otherwise pop up
    // later over the main window, and the robot would go on being written to
    // by a window that is gone.
    void done(int result) override;

signals:
    // After each transfer, just before its completion message is shown.
    void DownloadFinished(int result, int imageLength);

private:
    void TransferDone(int result, int imageLength);
    // "1" to "8", then the ports present; keeps the port the box shows.
    void FillPorts(const QList<TSerialPortEntry>& present);
    void ShowProgress(const TTransferProgress& progress);
    void ClearStatus();
    void SetRunning(bool running);

    std::unique_ptr<Ui::TFormDownload> UI;
    TSerialPortLister Ports;
};
