#include "download/frmDownload.h"

#include "download/CommControl.h"
#include "download/TransferText.h"
#include "errors/ErrorReport.h"
#include "files/ProgramSettings.h"
#include "ui_frmDownload.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QAbstractItemView>

using namespace Qt::StringLiterals;

namespace {

const QString MakerAddress = u"www.veltrano.example"_s;

QPixmap MakerLogo() {
    QPixmap logo(36, 36);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xE0, 0x20, 0x20));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 34, 34), 7, 7);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(8, 9, 20, 15), 3, 3); // the robot's head
    p.setBrush(QColor(0xE0, 0x20, 0x20));
    p.drawEllipse(QPointF(13.5, 16.5), 2.5, 2.5);
    p.drawEllipse(QPointF(22.5, 16.5), 2.5, 2.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(11, 26, 4, 5));
    p.drawRect(QRectF(21, 26, 4, 5));
    return logo;
}

// Where the last port opened is kept between runs: the program's settings.
const QString LastPortKey = u"download/port"_s;

} // namespace

TFormDownload::TFormDownload(QWidget* parent, TSerialPortLister ports)
    : QDialog(parent), Comm1(Session.Port()), UI(std::make_unique<Ui::TFormDownload>()),
      Ports(std::move(ports)) {
    UI->setupUi(this);
    QFont font;
    // Where 宋体 is missing, one CJK family for all text keeps lines of
    // Chinese and of plain ASCII the same height.
    font.setFamilies({u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s, u"WenQuanYi Zen Hei"_s});
    font.setPixelSize(16);
    setFont(font);
    setFixedSize(569, 343);
    UI->Label2->setText(MakerAddress);
    UI->Image1->setPixmap(MakerLogo());
    UI->Image1->setToolTip(MakerAddress);
    UI->Memo1->setVisible(false);
    // Three lines of the smaller type hold the longest reason: the window
    // keeps its layout whatever it says.
    UI->Label4->setStyleSheet(u"color: #c00000; font-size: 13px;"_s);

    // The port last opened, else the one USB adapter if there is exactly
    // one: a pupil should not have to guess which number it got.
    const QList<TSerialPortEntry> present = Ports ? Ports() : QList<TSerialPortEntry>();
    FillPorts(present);
    QString chosen = LastPort();
    if (chosen.isEmpty()) {
        QStringList usb;
        for (const TSerialPortEntry& port : present)
            if (port.Usb)
                usb << port.Device;
        if (usb.size() == 1)
            chosen = usb.first();
    }
    if (!chosen.isEmpty()) {
        const int index = UI->ComboBox1->findData(chosen);
        UI->ComboBox1->setCurrentIndex(index);
        if (index < 0)
            UI->ComboBox1->setEditText(chosen);
    }
    connect(UI->ComboBox1, &TPortComboBox::AboutToShowPopup, this, &TFormDownload::RefreshPorts);

    // What a button's command throws is reported at the button.
    connect(UI->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(UI->Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
    connect(UI->Button6, &QPushButton::clicked, this, Guarded([this] { Button6Click(); }));
    connect(UI->Button7, &QPushButton::clicked, this, Guarded([this] { Button7Click(); }));
    connect(UI->Button5, &QPushButton::clicked, this, &QDialog::accept);
    connect(&Session, &TDownloadSession::TraceLine, UI->Memo1, &QPlainTextEdit::appendPlainText);
    connect(&Session, &TDownloadSession::Finished, this, &TFormDownload::TransferDone);
    connect(&Session, &TDownloadSession::ProgressChanged, this, &TFormDownload::ShowProgress);
    ConfirmEmptyProgram = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
}

TFormDownload::~TFormDownload() = default;

void TFormDownload::SetListing(const QString& listing) {
    UI->Memo2->setPlainText(listing);
    // What the window says belongs to the last attempt, never to another
    // chart's.
    if (!Downloading())
        ClearStatus();
}

void TFormDownload::ClearStatus() {
    UI->ProgressBar1->setTextVisible(false);
    UI->ProgressBar1->setValue(0);
    UI->Label3->clear();
    UI->Label4->clear();
}

int TFormDownload::ShowWithListing(const QString& listing) {
    SetListing(listing);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    return exec();
}

QString TFormDownload::LastPort() {
    return OpenProgramSettings()->value(LastPortKey).toString();
}

void TFormDownload::SetLastPort(const QString& port) {
    const std::unique_ptr<QSettings> settings = OpenProgramSettings();
    if (port.isEmpty())
        settings->remove(LastPortKey);
    else
        settings->setValue(LastPortKey, port);
}

void TFormDownload::RefreshPorts() {
    FillPorts(Ports ? Ports() : QList<TSerialPortEntry>());
}

void TFormDownload::FillPorts(const QList<TSerialPortEntry>& present) {
    QComboBox* box = UI->ComboBox1;
    const QString port = box->count() > 0 ? ChosenPort() : QString();
    const QSignalBlocker blocker(box);
    box->clear();
    for (int number = 1; number <= 8; ++number)
        box->addItem(QString::number(number), QString::number(number));
    for (const TSerialPortEntry& entry : present)
        box->addItem(entry.Label(), entry.Device);
    const int index = box->findData(port.isEmpty() ? u"1"_s : port);
    if (index >= 0) {
        box->setCurrentIndex(index);
        box->setEditText(box->itemText(index));
    } else {
        // A typed path is no entry: none is marked in the list.
        box->setCurrentIndex(-1);
        box->setEditText(port);
    }
    // An adapter's entry, its chip and its device, is wider than the box.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 8);
}

QString TFormDownload::ChosenPort() const {
    const QString text = UI->ComboBox1->currentText();
    const int index = UI->ComboBox1->findText(text, Qt::MatchExactly);
    if (index >= 0)
        return UI->ComboBox1->itemData(index).toString();
    return text.trimmed();
}

void TFormDownload::Button1Click() {
    const QString port = ChosenPort();
    Session.OpenPort(port);
    SetLastPort(port);
    UI->Button1->setEnabled(false);
    UI->Button2->setEnabled(true);
}

void TFormDownload::Button2Click() {
    Session.ClosePort();
    UI->Button1->setEnabled(true);
    UI->Button2->setEnabled(false);
}

void TFormDownload::Button6Click() {
    if (Downloading() || UI->Memo2->document()->isEmpty())
        return;
    const QString listing = UI->Memo2->toPlainText();
    if (TDownloadSession::ProgramLineCount(listing) == 0 &&
        !ConfirmEmptyProgram(TDownloadSession::EmptyProgramText() + u"\n\n仍要下载吗？"_s))
        return;
    const QString skipped = TDownloadSession::SkippedLinesNote(listing);
    // A new attempt: what the last one said goes, even when this one is
    // refused before it starts.
    ClearStatus();
    Session.DownloadListing(listing);
    if (!Downloading())
        return;
    UI->Label4->setText(skipped);
    ShowProgress(Session.LastResult().Progress);
    SetRunning(true);
}

void TFormDownload::Button7Click() {
    Session.RequestStop();
}

void TFormDownload::SendImageFile(const QString& fileName) {
    ClearStatus();
    Session.SendImageFile(fileName);
    if (!Downloading())
        return;
    UI->Label4->clear();
    ShowProgress(Session.LastResult().Progress);
    SetRunning(true);
}

void TFormDownload::done(int result) {
    if (Downloading()) {
        Session.Stop();
        // Nothing of the abandoned download is left to read next time.
        ClearStatus();
    }
    SetRunning(false);
    QDialog::done(result);
}

void TFormDownload::SetRunning(bool running) {
    UI->Button6->setEnabled(!running);
    UI->Button7->setEnabled(running);
}

void TFormDownload::ShowProgress(const TTransferProgress& progress) {
    // Packets acknowledged of all the download's packets.
    UI->ProgressBar1->setTextVisible(true);
    UI->ProgressBar1->setRange(0, int(progress.PacketsTotal));
    UI->ProgressBar1->setValue(int(progress.PacketsDone));
    UI->Label3->setText(TransferStatusText(progress));
}

void TFormDownload::TransferDone(int result, int imageLength) {
    SetRunning(false);
    const TTransferResult& end = Session.LastResult();
    UI->ProgressBar1->setRange(0, int(end.Progress.PacketsTotal));
    UI->ProgressBar1->setValue(int(end.Progress.PacketsDone));
    const QString text = TDownloadSession::CompletionText(result, imageLength);
    const QString reason = TransferReasonText(end);
    UI->Label3->setText(text);
    if (!reason.isEmpty())
        UI->Label4->setText(reason);
    emit DownloadFinished(result, imageLength);
    QMessageBox box(result == 0 ? QMessageBox::Information : QMessageBox::Warning, windowTitle(),
                    text, QMessageBox::Ok, this);
    // The reason under the completion text, with what to try.
    box.setInformativeText(reason);
    box.exec();
}
