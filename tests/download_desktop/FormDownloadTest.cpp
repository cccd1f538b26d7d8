// The download window's controls, its port and download states, and its
// temporary image file.

#include "download/CommControl.h"
#include "download/DownloadError.h"
#include "download/frmDownload.h"
#include "tests/download_desktop/MessageBoxCloser.h"
#include "tests/download_desktop/PtyRobot.h"
#include "tests/files/SmallDisk.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Exercises the download form through its buttons, port box, labels and trace, with a
// pseudo-terminal robot on the far end, while TMessageBoxCloser records and answers each message
// box that is shown. Each fixture points TMPDIR at its own temporary directory so that a leftover
// image file shows up in TempFiles, clears the remembered port, and builds the form with an empty
// port lister. OpenOn and DownloadListing give the usual order: open the port on the robot's
// device, set the listing, press download, then wait for DownloadFinished, whose first argument is
// 0 on success and 1 on failure. FormDownloadPorts instead hands the form a lister that the test
// changes between popups.
class FormDownload : public ::testing::Test {
protected:
    FormDownload() {
        // Temporary image files land here, so a leftover one is seen.
        OldTemp = qgetenv("TMPDIR");
        // Runs after every member is built, so Temp's path already exists; the destructor puts
        // back the value saved just above.
        qputenv("TMPDIR", QFile::encodeName(Temp.path()));
    }
    ~FormDownload() override { qputenv("TMPDIR", OldTemp); }

    QPushButton* Button(const char* name) {
        return Form.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QComboBox* Ports() { return Form.findChild<QComboBox*>(u"ComboBox1"_s); }
    QLabel* Label(const char* name) { return Form.findChild<QLabel*>(QString::fromLatin1(name)); }
    // Lists only files, so the directory entries themselves never count as a leftover image.
    QStringList TempFiles() const { return QDir(Temp.path()).entryList(QDir::Files); }

    // Typing the device path into the editable box is enough; Button1Click takes the box's text as
    // the port to open.
    void OpenOn(const TPtyRobot& robot) {
        Ports()->setEditText(robot.DevicePath());
        Form.Button1Click();
    }

    // Presses the download button and runs the event loop until it ends.
    int DownloadListing(const QString& listing) {
        // The spy is created after SetListing but before the press, so an emission made
        // synchronously inside Button6Click is still caught.
        Form.SetListing(listing);
        QSignalSpy finished(&Form, &TFormDownload::DownloadFinished);
        Form.Button6Click();
        EXPECT_TRUE(finished.wait(30000));
        // Gives -1 when no DownloadFinished came within the 30 s wait; otherwise the first
        // argument of the first emission, 0 for success and 1 for failure in these tests.
        return finished.isEmpty() ? -1 : finished.first().first().toInt();
    }

    QByteArray OldTemp;
    QTemporaryDir Temp;
    // Installed before Form exists, so even a box the form shows while it is being built is
    // recorded and answered.
    TMessageBoxCloser Boxes;
    // No port remembered from another test, and none present.
    const bool Forgotten = (TFormDownload::SetLastPort({}), true);
    // Declared after Forgotten, so the remembered port is already cleared when the form is built;
    // the empty second argument is the port lister, so no extra ports are listed.
    TFormDownload Form{nullptr, {}};
};

TEST_F(FormDownload, StartsClosedWithTheRobotsLine) {
    EXPECT_EQ(Form.windowTitle(), u"DEDEVAV下载"_s);
    EXPECT_EQ(Form.size(), QSize(569, 343));
    EXPECT_TRUE(Button("Button1")->isEnabled());
    EXPECT_FALSE(Button("Button2")->isEnabled());
    EXPECT_TRUE(Button("Button6")->isEnabled());
    EXPECT_EQ(Button("Button1")->text(), u"打开串口"_s);
    EXPECT_EQ(Button("Button2")->text(), u"关闭串口"_s);
    EXPECT_EQ(Button("Button6")->text(), u"下载"_s);
    EXPECT_EQ(Button("Button5")->text(), u"退出下载"_s);
    // Only the eight numbered ports appear here because the fixture's lister adds none.
    ASSERT_EQ(Ports()->count(), 8);
    EXPECT_EQ(Ports()->itemText(0), u"1"_s);
    EXPECT_EQ(Ports()->itemText(7), u"8"_s);
    EXPECT_EQ(Ports()->currentText(), u"1"_s);
    EXPECT_TRUE(Ports()->isEditable());
    EXPECT_TRUE(Form.findChild<QPlainTextEdit*>(u"Memo1"_s)->isHidden());
    // A freshly built form already has the port configured: these settings and flags are in place
    // before any port is opened.
    EXPECT_EQ(Form.Comm1->Settings(), u"115200,n,8,1"_s);
    EXPECT_TRUE(Form.Comm1->RTSEnable() && Form.Comm1->DTREnable());
    EXPECT_EQ(Form.Comm1->RThreshold(), 1);
    EXPECT_EQ(Form.Comm1->InputMode(), 1);
    EXPECT_FALSE(Form.Comm1->PortOpen());
}

TEST_F(FormDownload, OpenAndCloseSwitchTheButtons) {
    TPtyRobot robot;
    OpenOn(robot);
    EXPECT_TRUE(Form.Comm1->PortOpen());
    EXPECT_FALSE(Button("Button1")->isEnabled());
    EXPECT_TRUE(Button("Button2")->isEnabled());
    Form.Button2Click();
    EXPECT_FALSE(Form.Comm1->PortOpen());
    EXPECT_TRUE(Button("Button1")->isEnabled());
    EXPECT_FALSE(Button("Button2")->isEnabled());
}

TEST_F(FormDownload, APortThatCannotBeOpenedLeavesTheButtons) {
    // Covers an empty name, numbers just outside 1 to 8, a name that is no port number or path,
    // and a path that does not exist; each must throw and leave the form as it was.
    for (const QString& text : {u""_s, u"0"_s, u"9"_s, u"COM1"_s, u"/dev/ttyNoSuchPort"_s}) {
        Ports()->setEditText(text);
        EXPECT_THROW(Form.Button1Click(), EDownloadError) << text.toStdString();
        EXPECT_TRUE(Button("Button1")->isEnabled());
        EXPECT_FALSE(Button("Button2")->isEnabled());
        EXPECT_FALSE(Form.Comm1->PortOpen());
    }
}

// A name that is neither a port number nor a device path is named, with
// what the box takes; never "串口号 0".
TEST_F(FormDownload, APortNameThatIsNoneSaysWhatIsAccepted) {
    // Each Message is only the start of the expected text, checked with startsWith, so the longer
    // cases spell out the advice and the others just the opening words.
    const struct {
        QString Text;
        QString Message;
    } cases[] = {
        {u"COM1"_s, u"“COM1”不是这里能用的串口名：请给出串口号 1 到 8（COM1 写作 1），或设备的完整路径"_s},
        {u"ttyUSB0"_s, u"“ttyUSB0”不是这里能用的串口名"_s},
        {u"99999999999"_s, u"“99999999999”不是这里能用的串口名"_s},
        {u" "_s, u"没有给出串口：请给出串口号 1 到 8"_s},
    };
    for (const auto& c : cases) {
        Ports()->setEditText(c.Text);
        try {
            Form.Button1Click();
            ADD_FAILURE() << "opened " << c.Text.toStdString();
        } catch (const EDownloadError& e) {
            EXPECT_TRUE(e.Message().startsWith(c.Message)) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(u"串口号 0"_s)) << e.Message().toStdString();
        }
    }
}

// A wait for the robot's answers that is not taken is said first in the
// trace, and the download runs with the robot's own 100 ms.
TEST_F(FormDownload, TheTraceSaysAnAnswerWaitThatIsNotTaken) {
    // "abc" is no integer and 60001 is just above the 100 to 60000 range that the expected trace
    // line names, so both must be reported and ignored.
    for (const char* wait : {"abc", "60001"}) {
        const TRobotAnswerWait refused(wait);
        TPtyRobot robot;
        OpenOn(robot);
        auto* trace = Form.findChild<QPlainTextEdit*>(u"Memo1"_s);
        // Cleared after opening the port so that the first line of the trace is the download's own
        // first line.
        trace->clear();
        DownloadListing(u"10 REM \"DEDEVAV\"\n20 REM \"FD 100\""_s);
        robot.Finish();
        EXPECT_EQ(trace->toPlainText().section(u'\n', 0, 0),
                  u"环境变量 DEDEVAV_ANSWER_WAIT_MS 的值“%1”无效：应为 100 到 60000 的整数（毫秒）。"
                  u"每次等待机器人应答仍为 100 毫秒。"_s.arg(QString::fromLatin1(wait)));
        // Closes the port so that the next loop pass can open the new robot's device.
        Form.Button2Click();
    }
    // 300 lies inside 100 to 60000, so the download must succeed and the trace must not name the
    // variable at all.
    const TRobotAnswerWait taken("300");
    TPtyRobot robot;
    OpenOn(robot);
    auto* trace = Form.findChild<QPlainTextEdit*>(u"Memo1"_s);
    trace->clear();
    EXPECT_EQ(DownloadListing(u"10 REM \"DEDEVAV\"\n20 REM \"FD 100\""_s), 0);
    robot.Finish();
    EXPECT_FALSE(trace->toPlainText().contains(u"DEDEVAV_ANSWER_WAIT_MS"_s));
}

TEST_F(FormDownload, AnEmptyListingDoesNothing) {
    Form.SetListing(QString());
    // An empty listing returns before the port is checked, so no EDownloadError is thrown here.
    Form.Button6Click(); // even with the port closed: not an error
    EXPECT_FALSE(Form.Downloading());
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(FormDownload, AListingWithoutProgramLinesIsSentOnlyWhenTheUserSaysYes) {
    TPtyRobot robot;
    OpenOn(robot);
    QStringList questions;
    bool yes = false;
    // Replaces the question box: the hook records each question and answers with the current value
    // of yes, so the test can first refuse and then accept.
    Form.ConfirmEmptyProgram = [&](const QString& question) {
        questions << question;
        return yes;
    };
    // A chart file chosen by mistake.
    Form.SetListing(u"<?xml version=\"1.0\"?>\n<VAZIREZA>\n</VAZIREZA>"_s);
    Form.Button6Click();
    // With the answer no, the form returns before writing the temporary file or starting the
    // transfer.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.value(0).contains(u"清除机器人中原有的程序"_s));
    EXPECT_FALSE(Form.Downloading());
    EXPECT_TRUE(TempFiles().isEmpty());

    yes = true;
    // The REM label line and the loose text produce no program bytes, so the image is only the
    // three zero bytes the robot logs below, and the box reports 3 bytes.
    EXPECT_EQ(DownloadListing(u"10 REM \"REM 开始\"\n随便写的字\n"_s), 0);
    robot.Finish();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(robot.Log().Image, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(Boxes.Texts, QStringList{u"3字节数据发送成功"_s});
}

TEST_F(FormDownload, AFullTemporaryDiskSendsNothing) {
    TSmallDisk disk;
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.Why.toStdString();
    disk.Fill();
    // Set after the fixture constructor, so this full disk is where the temporary image must be
    // written; the fixture destructor restores the original TMPDIR.
    qputenv("TMPDIR", QFile::encodeName(disk.Path()));
    TPtyRobot robot;
    OpenOn(robot);
    Form.SetListing(u"10 REM \"DEDEVAV\"\n20 REM \"FD 100\""_s);
    try {
        Form.Button6Click();
        ADD_FAILURE() << "downloaded";
    } catch (const EDownloadError& e) {
        EXPECT_TRUE(e.Message().contains(u"临时程序文件"_s)) << e.Message().toStdString();
    }
    EXPECT_FALSE(Form.Downloading());
    robot.Finish();
    // The failure to write the file must come before anything is sent, so the robot never sees an
    // opening frame.
    EXPECT_EQ(robot.Log().OpeningFrames, 0);
    // The half-written temporary file must not be left on the full disk either.
    EXPECT_TRUE(disk.Names().isEmpty());
}

TEST_F(FormDownload, TheEmptyProgramQuestionDefaultsToNo) {
    // Enter on the box, as a pupil hurrying through would press it.
    QMetaObject::invokeMethod(
        &Form,
        [] {
            // Queued before Button6Click, so it runs as soon as the question box's modal loop
            // starts, ahead of the accept that TMessageBoxCloser queues on Show.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                    // Clicking the default button is what Enter would do; it must be No, so
                    // nothing is downloaded.
                    box->defaultButton()->click();
                }
        },
        Qt::QueuedConnection);
    Form.SetListing(u"garbage"_s);
    Form.Button6Click();
    EXPECT_FALSE(Form.Downloading());
    // The only recorded box is the question itself; a started download would add a completion box.
    EXPECT_EQ(Boxes.Texts.size(), 1);
}

TEST_F(FormDownload, OneDownloadAtATimeAndItsFileIsGoneOnceItRuns) {
    TPtyRobot robot;
    OpenOn(robot);
    // Two records and the end mark still give the 32-byte image reported below, so the CR before
    // each LF adds nothing.
    Form.SetListing(u"10 REM \"DEDEVAV\"\r\n20 REM \"FD 100\"\r\n"_s); // pasted CR LF
    QSignalSpy finished(&Form, &TFormDownload::DownloadFinished);
    Form.Button6Click();
    EXPECT_TRUE(Form.Downloading());
    EXPECT_FALSE(Button("Button6")->isEnabled());
    // The temporary image file is already removed while the transfer is still running.
    EXPECT_TRUE(TempFiles().isEmpty());
    // Ignored while Downloading() is true: finished fires once and the robot sees a single opening
    // frame.
    Form.Button6Click(); // a second press while running
    ASSERT_TRUE(finished.wait(30000));
    robot.Finish();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(robot.Log().OpeningFrames, 1);
    EXPECT_EQ(Boxes.Texts, QStringList{u"32字节数据发送成功"_s});
    EXPECT_TRUE(Button("Button6")->isEnabled());
    EXPECT_FALSE(Form.findChild<QPlainTextEdit*>(u"Memo1"_s)->toPlainText().isEmpty());
}

TEST_F(FormDownload, AFailedDownloadSaysSo) {
    TRobotScript silent;
    silent.Silent = true;
    const TRobotAnswerWait robotsOwnWait;
    // The silent robot never answers, so the transfer fails at the connecting stage; robotsOwnWait
    // keeps each answer wait at the robot's own length so the failure comes quickly.
    TPtyRobot robot(silent);
    OpenOn(robot);
    EXPECT_EQ(DownloadListing(u"10 REM \"DEDEVAV\"\n20 REM \"FD 100\""_s), 1);
    EXPECT_EQ(Boxes.Texts, QStringList{u"32字节数据发送失败"_s});
    EXPECT_TRUE(Button("Button6")->isEnabled());
    // Under the completion text: the reason and what to try, also kept in
    // the window once the box is gone.
    const QString reason = Boxes.InformativeTexts.value(0);
    EXPECT_TRUE(reason.startsWith(u"连接机器人时机器人没有应答"_s)) << reason.toStdString();
    EXPECT_TRUE(reason.contains(u"下载状态"_s) && reason.contains(u"数据线"_s) &&
                reason.contains(u"串口"_s))
        << reason.toStdString();
    // Label4 keeps the same reason text that the box showed as its informative text, and Label3
    // keeps the completion text.
    EXPECT_EQ(Label("Label4")->text(), reason);
    EXPECT_EQ(Label("Label3")->text(), u"32字节数据发送失败"_s);
}

// What the window says under the bar belongs to the last attempt: a
// success is not left standing under a later attempt that was refused (the
// robot's port gone), and another chart's listing starts with nothing.
TEST_F(FormDownload, TheStatusIsTheLastAttemptsAndANewListingClearsIt) {
    TPtyRobot robot;
    OpenOn(robot);
    EXPECT_EQ(DownloadListing(u"10 REM \"DEDEVAV\"\n20 REM \"FD 100\""_s), 0);
    EXPECT_EQ(Label("Label3")->text(), u"32字节数据发送成功"_s);
    Form.Button2Click();
    // With the port closed the download is refused and both labels are emptied, so the earlier
    // success is no longer shown.
    EXPECT_THROW(Form.Button6Click(), EDownloadError);
    EXPECT_EQ(Label("Label3")->text(), QString());
    EXPECT_EQ(Label("Label4")->text(), QString());

    TRobotScript silent;
    silent.Silent = true;
    const TRobotAnswerWait robotsOwnWait;
    TPtyRobot deaf(silent);
    OpenOn(deaf);
    EXPECT_EQ(DownloadListing(u"10 REM \"DEDEVAV\"\n20 REM \"FD 100\""_s), 1);
    EXPECT_FALSE(Label("Label4")->text().isEmpty());
    // Setting a different listing clears both labels and hides the bar's text even after a
    // failure.
    Form.SetListing(u"10 REM \"DEDEVAV\"\n20 REM \"BK 50\""_s);
    EXPECT_EQ(Label("Label3")->text(), QString());
    EXPECT_EQ(Label("Label4")->text(), QString());
    EXPECT_FALSE(Form.findChild<QProgressBar*>(u"ProgressBar1"_s)->isTextVisible());
}

TEST_F(FormDownload, ShowsTheProgressAndTheStageOfEachPacket) {
    TPtyRobot robot;
    OpenOn(robot);
    // 10 records of 21 bytes plus a 3-byte end mark make 213 bytes; at 64 bytes per data packet
    // that is 4 packets (3 × 64 = 192 < 213).
    QString listing; // 10 records of 21 bytes and the end mark: four data packets
    for (int i = 1; i <= 10; ++i)
        listing += u"%1 REM \"MOTOR 100,100\"\n"_s.arg(i * 10);
    auto* bar = Form.findChild<QProgressBar*>(u"ProgressBar1"_s);
    QStringList seen; // value/maximum and the status line at each report
    // Reads the bar and the status label at each ProgressChanged, so the list shows what the user
    // saw at each report.
    QObject::connect(&Form.Session, &TDownloadSession::ProgressChanged, &Form, [&] {
        seen << u"%1/%2 %3"_s.arg(bar->value()).arg(bar->maximum()).arg(Label("Label3")->text());
    });
    Form.SetListing(listing);
    QSignalSpy finished(&Form, &TFormDownload::DownloadFinished);
    Form.Button6Click();
    // Before the first packet is acknowledged.
    EXPECT_EQ(bar->value(), 0);
    // 8 steps: one for connecting, two for the program header, one for each of the 4 data packets,
    // and one for ending, the same order that seen lists below.
    EXPECT_EQ(bar->maximum(), 8);
    EXPECT_EQ(Label("Label3")->text(), u"正在连接机器人…"_s);
    EXPECT_FALSE(Button("Button6")->isEnabled());
    // Button7 is the stop button; it is enabled only while a transfer runs, as checked again after
    // it ends.
    EXPECT_TRUE(Button("Button7")->isEnabled());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(seen, (QStringList{u"1/8 正在连接机器人…"_s, u"2/8 正在发送程序头…"_s,
                                 u"3/8 正在发送程序头…"_s, u"4/8 正在发送第 1/4 个数据包…"_s,
                                 u"5/8 正在发送第 2/4 个数据包…"_s,
                                 u"6/8 正在发送第 3/4 个数据包…"_s,
                                 u"7/8 正在发送第 4/4 个数据包…"_s, u"8/8 正在结束…"_s}))
        << seen.join(u'|').toStdString();
    EXPECT_EQ(bar->value(), 8);
    EXPECT_EQ(Label("Label3")->text(), u"213字节数据发送成功"_s);
    EXPECT_TRUE(Button("Button6")->isEnabled());
    EXPECT_FALSE(Button("Button7")->isEnabled());
}

TEST_F(FormDownload, TheStopButtonEndsTheDownloadAsStopped) {
    TRobotScript slow;
    // Slowing each data acknowledgement by 20 ms gives the ProgressChanged handler time to press
    // stop before the transfer ends.
    slow.DataAckDelay = std::chrono::milliseconds(20);
    TPtyRobot robot(slow);
    OpenOn(robot);
    QString listing;
    // 60 records of 21 bytes plus the 3-byte end mark make 1263 bytes, the count the failure box
    // names.
    for (int i = 1; i <= 60; ++i)
        listing += u"%1 REM \"MOTOR 100,100\"\n"_s.arg(i * 10);
    // Stop once the second data packet is in.
    QObject::connect(&Form.Session, &TDownloadSession::ProgressChanged, &Form,
                     [this](const TTransferProgress& progress) {
                         // PacketsDone counts the connecting and header steps as well as the data
                         // packets.
                         if (progress.PacketsDone == 6)
                             Button("Button7")->click();
                     });
    EXPECT_EQ(DownloadListing(listing), 1);
    robot.Finish();
    const TTransferResult& end = Form.Session.LastResult();
    EXPECT_EQ(end.Reason, TTransferReason::Stopped);
    EXPECT_EQ(int(end.Progress.Stage), int(TTransferStage::Data));
    // The stop is taken up inside the data stage, so the packet reached lies between 2 and 5, not
    // at the last one.
    EXPECT_GE(end.Progress.Packet, 2u);
    EXPECT_LT(end.Progress.Packet, 6u);
    EXPECT_FALSE(robot.Log().Completed);
    EXPECT_EQ(Boxes.Texts, QStringList{u"1263字节数据发送失败"_s});
    // A stop counts as a failed download: result 1, a failure box, and a reason that names it as
    // stopped.
    EXPECT_TRUE(Boxes.InformativeTexts.value(0).contains(u"被停止"_s));
    EXPECT_TRUE(Button("Button6")->isEnabled());
    EXPECT_FALSE(Button("Button7")->isEnabled());
}

TEST_F(FormDownload, NamesTheListingLinesItSkips) {
    TPtyRobot robot;
    OpenOn(robot);
    EXPECT_EQ(DownloadListing(u"10 REM \"DEDEVAV\"\nFD 100\n20 REM \"REM 标号1\"\n"
                              u"30 rem \"FD 100\"\n40 REM \"FD 100\"\n"_s),
              0);
    EXPECT_EQ(Label("Label4")->text(), u"第2、4行不是程序行，已跳过"_s);
}

TEST_F(FormDownload, RefusedDownloadsStartNothingAndLeaveNoFile) {
    TPtyRobot robot;
    // 300 characters in one statement are too long, and the error names the statement's number 30,
    // not its position in the listing.
    const QString longStatement = u"30 REM \""_s + QString(300, u'A') + u"\""_s;
    // 251 × 262 = 65762 bytes plus the 3-byte end mark gives 65765, the size that the refusal must
    // name.
    QString hugeListing; // 251 records of 262 bytes and the end mark
    for (int i = 0; i < 251; ++i)
        hugeListing += u"10 REM \""_s + QString(254, u'C') + u"\"\n"_s;
    struct TCase {
        QString Listing;
        bool PortOpen;
        QString MessagePart;
    } cases[] = {
        {u"10 REM \"FD 100\""_s, false, u"未打开"_s},
        {u"10 REM \"FD 100\"\n20 REM \"SAY 😀\""_s, true, u"第 2 行"_s},
        {u"10 REM \"FD 100\"\n"_s + longStatement, true, u"第 30 行"_s},
        {hugeListing, true, u"65765"_s},
    };
    for (const TCase& c : cases) {
        // Opens or closes the port only when the case needs a change, so the first case runs with
        // the port closed and the rest with it open.
        if (c.PortOpen != Form.Comm1->PortOpen()) {
            if (c.PortOpen)
                OpenOn(robot);
            else
                Form.Button2Click();
        }
        Form.SetListing(c.Listing);
        try {
            Form.Button6Click();
            ADD_FAILURE() << "no error for " << c.Listing.toStdString();
        } catch (const EDownloadError& e) {
            // Each refusal must be thrown before a temporary file is written or a transfer is
            // started, as checked below.
            EXPECT_TRUE(e.Message().contains(c.MessagePart)) << e.Message().toStdString();
        }
        EXPECT_FALSE(Form.Downloading());
        EXPECT_TRUE(Button("Button6")->isEnabled());
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(u' ').toStdString();
    }
    EXPECT_TRUE(Boxes.Texts.isEmpty());
}

TEST_F(FormDownload, NewTempFileNameMakesAnEmptyQxrFile) {
    // Creates the file in TMPDIR, here the fixture's Temp directory, instead of only choosing a
    // name.
    const QString name = TFormDownload::NewTempFileName();
    const QFileInfo info(name);
    EXPECT_EQ(info.absolutePath(), QDir(Temp.path()).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith(u"qxr"_s));
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 0);
    // A second call gives another name, so two downloads never share a file.
    EXPECT_NE(TFormDownload::NewTempFileName(), name);
}

TEST_F(FormDownload, ShownModallyWithTheListingAndReopenedWithThePortStillOpen) {
    TPtyRobot robot;
    OpenOn(robot);
    QString seen;
    bool button1Enabled = true;
    // The zero-delay timer fires inside ShowWithListing's modal loop, where it reads the shown
    // listing and presses Button5 to end the dialog.
    const auto closeSoon = [&] {
        QTimer::singleShot(0, &Form, [&] {
            seen = Form.findChild<QPlainTextEdit*>(u"Memo2"_s)->toPlainText();
            button1Enabled = Button("Button1")->isEnabled();
            Button("Button5")->click();
        });
    };
    closeSoon();
    // Leaving through Button5 still gives Accepted.
    EXPECT_EQ(Form.ShowWithListing(u"10 REM \"DEDEVAV\""_s), QDialog::Accepted);
    EXPECT_EQ(seen, u"10 REM \"DEDEVAV\""_s);
    closeSoon();
    EXPECT_EQ(Form.ShowWithListing(u"10 REM \"FD 1\""_s), QDialog::Accepted);
    EXPECT_EQ(seen, u"10 REM \"FD 1\""_s);
    // Reopening keeps the port open from OpenOn, so the open button stays disabled.
    EXPECT_FALSE(button1Enabled);
    EXPECT_TRUE(Form.Comm1->PortOpen());
}

TEST_F(FormDownload, LeavingTheWindowStopsARunningDownload) {
    // The robot never answers, so a transfer that is not stopped would end
    // with its failure box once the window is gone.
    TRobotScript silent;
    silent.Silent = true;
    struct TCase {
        const char* Way;
        std::function<void()> Leave;
    } cases[] = {
        {"退出下载", [this] { Button("Button5")->click(); }},
        {"close box", [this] { Form.close(); }},
        {"Esc", [this] { QTest::keyClick(&Form, Qt::Key_Escape); }},
    };
    for (const TCase& c : cases) {
        TPtyRobot robot(silent);
        OpenOn(robot);
        QSignalSpy finished(&Form, &TFormDownload::DownloadFinished);
        bool started = false;
        // Fires inside the modal loop of ShowWithListing: it starts the download, records that it
        // is running, and then leaves the window in this case's way.
        QTimer::singleShot(0, &Form, [&] {
            Button("Button6")->click();
            started = Form.Downloading();
            c.Leave();
        });
        Form.ShowWithListing(u"10 REM \"DEDEVAV\"\n20 REM \"FD 100\""_s);
        EXPECT_TRUE(started) << c.Way;
        EXPECT_FALSE(Form.isVisible()) << c.Way;
        EXPECT_FALSE(Form.Downloading()) << c.Way;
        EXPECT_TRUE(Button("Button6")->isEnabled()) << c.Way;
        EXPECT_FALSE(Button("Button7")->isEnabled()) << c.Way;
        EXPECT_TRUE(Label("Label3")->text().isEmpty()) << c.Way;
        // Gives a late DownloadFinished or failure box time to arrive, so that its absence is
        // checked.
        QTest::qWait(100);
        EXPECT_TRUE(finished.isEmpty()) << c.Way;
        EXPECT_TRUE(Boxes.Texts.isEmpty()) << c.Way << ": " << Boxes.Texts.join(u' ').toStdString();
        // Closes the port so that the next case can open the new robot's device.
        Form.Button2Click();
    }
}

// The port box with ports present, as a lister says they are.
class FormDownloadPorts : public ::testing::Test {
protected:
    // Cleared on both ends, because the last port is shared by all forms and would otherwise reach
    // the next test.
    FormDownloadPorts() { TFormDownload::SetLastPort({}); }
    ~FormDownloadPorts() override { TFormDownload::SetLastPort({}); }
    static QComboBox* Box(TFormDownload& form) {
        return form.findChild<QComboBox*>(u"ComboBox1"_s);
    }
    TMessageBoxCloser Boxes;
};

TEST_F(FormDownloadPorts, ListedAfterOneToEightAndAgainWheneverTheBoxOpens) {
    QList<TSerialPortEntry> present = {{u"/dev/ttyS0"_s, u"串口"_s, false}};
    int listings = 0;
    // The lister is called once when the form is built and again each time the popup opens;
    // listings counts the calls.
    TFormDownload form(nullptr, [&] {
        ++listings;
        return present;
    });
    QComboBox* box = Box(form);
    ASSERT_EQ(box->count(), 9);
    EXPECT_EQ(box->itemText(7), u"8"_s);
    // Listed ports follow the eight numbers, shown as the lister's label with the device path in
    // brackets.
    EXPECT_EQ(box->itemText(8), u"串口 (/dev/ttyS0)"_s);
    EXPECT_EQ(box->currentText(), u"1"_s);

    // An adapter plugged in while the window is open.
    present << TSerialPortEntry{u"/dev/ttyUSB0"_s, u"USB 串口 CH340"_s, true};
    const int before = listings;
    box->showPopup();
    box->hidePopup();
    EXPECT_EQ(listings, before + 1);
    ASSERT_EQ(box->count(), 10);
    EXPECT_EQ(box->itemText(9), u"USB 串口 CH340 (/dev/ttyUSB0)"_s);
    // Refreshing the list keeps the current choice rather than jumping to the new adapter.
    EXPECT_EQ(box->currentText(), u"1"_s);
    box->setCurrentIndex(9);
    // ChosenPort gives the device path of a listed entry, not its shown label.
    EXPECT_EQ(form.ChosenPort(), u"/dev/ttyUSB0"_s);

    // Unplugged again: the box keeps the port as a typed path.
    present.removeLast();
    box->showPopup();
    box->hidePopup();
    EXPECT_EQ(box->count(), 9);
    // The chosen adapter is gone from the list, yet its path stays in the editable box and is
    // still the chosen port.
    EXPECT_EQ(box->currentText(), u"/dev/ttyUSB0"_s);
    EXPECT_EQ(form.ChosenPort(), u"/dev/ttyUSB0"_s);
}

TEST_F(FormDownloadPorts, TheOneUsbAdapterIsChosenUnlessAPortWasOpenedBefore) {
    // Its device path is what the single-adapter case chooses, so Button1Click really opens it.
    TPtyRobot robot; // stands for the adapter, so opening it is real
    const TSerialPortEntry adapter{robot.DevicePath(), u"USB 串口 CH340"_s, true};
    const TSerialPortEntry other{u"/dev/ttyUSB7"_s, u"USB 串口"_s, true};
    const TSerialPortEntry builtIn{u"/dev/ttyS0"_s, u"串口"_s, false};
    const struct {
        const char* Name;
        QList<TSerialPortEntry> Present;
        QString Last;
        QString Shown;
    } cases[] = {
        {"one adapter", {builtIn, adapter}, {}, adapter.Label()},
        {"two adapters", {adapter, other}, {}, u"1"_s},
        {"no adapter", {builtIn}, {}, u"1"_s},
        {"a port opened before", {adapter}, u"3"_s, u"3"_s},
        {"a path opened before", {adapter}, u"/dev/ttyACM0"_s, u"/dev/ttyACM0"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormDownload::SetLastPort(c.Last);
        TFormDownload form(nullptr, [&] { return c.Present; });
        EXPECT_EQ(Box(form)->currentText(), c.Shown);
        if (c.Shown == adapter.Label()) {
            form.Button1Click();
            EXPECT_TRUE(form.Comm1->PortOpen());
            // Opening the chosen adapter remembers its device path, not the label shown in the
            // box.
            EXPECT_EQ(TFormDownload::LastPort(), robot.DevicePath());
            form.Button2Click();
        }
    }
}

TEST_F(FormDownloadPorts, TheLastPortOpenedIsChosenInTheNextRun) {
    TPtyRobot robot;
    {
        TFormDownload form(nullptr, {});
        Box(form)->setEditText(robot.DevicePath());
        form.Button1Click();
        form.Button2Click();
        // A port that cannot be opened is not remembered.
        Box(form)->setEditText(u"/dev/ttyNoSuchPort"_s);
        // The failed open leaves the remembered port as the robot's path from the earlier success.
        EXPECT_THROW(form.Button1Click(), EDownloadError);
    }
    TFormDownload next(nullptr, {});
    // The last port is static, so a form built later shows the path opened by the earlier, already
    // destroyed form.
    EXPECT_EQ(Box(next)->currentText(), robot.DevicePath());
    next.Button1Click();
    EXPECT_TRUE(next.Comm1->PortOpen());
}

TEST(FormDownloadLifetime, DestroyedWhileDownloadingStopsTheTransfer) {
    TMessageBoxCloser boxes;
    TPtyRobot robot;
    // Built without a fixture, so the remembered port and TMPDIR are whatever the process already
    // has; the test types the path itself.
    auto form = std::make_unique<TFormDownload>();
    form->findChild<QComboBox*>(u"ComboBox1"_s)->setEditText(robot.DevicePath());
    form->Button1Click();
    QString listing;
    for (int i = 1; i <= 60; ++i)
        listing += u"%1 REM \"MOTOR 100,100\"\n"_s.arg(i * 10);
    form->SetListing(listing);
    QSignalSpy trace(form->findChild<QPlainTextEdit*>(u"Memo1"_s), &QPlainTextEdit::textChanged);
    form->Button6Click();
    // Waits for five trace changes, so the transfer is already sending data packets when the form
    // is destroyed.
    while (trace.size() < 5) // into the data packets
        ASSERT_TRUE(trace.wait(30000));
    form.reset();
    // Lets any queued completion be delivered; with the form gone none must arrive.
    QCoreApplication::processEvents();
    robot.Finish();
    EXPECT_FALSE(robot.Log().Completed);
    EXPECT_TRUE(boxes.Texts.isEmpty()); // no completion for a window that is gone
}

} // namespace
