// Downloads through the real port layer to robot emulators on
// pseudo-terminals.
//
// BM_Download4096BytesOverPty: a 4,096-byte image through the download
// window. The protocol itself mandates a 50 ms pause after each of the 64
// data packets; with the emulator's own reply time that is the floor, and
// "ratio" says how close the transfer comes to it.
//
// BM_EightRobotsAtOnce: the same image to eight robots at once, one session
// and transfer thread each, as the command line's several --port do; each
// iteration also times one robot alone, and "ratio" is eight over one.
//
// BM_StopDuringDownload: the window's Stop button pressed in the middle of a
// 4 KB download; the time is from the press to the download's end.

#include "download/DownloadSession.h"
#include "download/frmDownload.h"
#include "tests/download_desktop/MessageBoxCloser.h"
#include "tests/download_desktop/PtyRobot.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray Image4096() {
    QByteArray image(4096, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + 3);
    return image;
}

// Seconds for the image to reach every one of count robots at once; the
// reason code of the first robot that failed, or nothing.
std::string DownloadToRobots(int count, const QByteArray& image, double* seconds) {
    std::vector<std::unique_ptr<TPtyRobot>> robots;
    std::vector<std::unique_ptr<TDownloadSession>> sessions;
    int running = 0;
    std::string failure;
    QEventLoop loop;
    for (int i = 0; i < count; ++i) {
        robots.push_back(std::make_unique<TPtyRobot>());
        sessions.push_back(std::make_unique<TDownloadSession>());
        TDownloadSession* session = sessions.back().get();
        session->OpenPort(robots.back()->DevicePath());
        QObject::connect(session, &TDownloadSession::Finished, &loop, [&, session](int result) {
            if (result != 0 && failure.empty())
                failure = std::string(ReasonCode(session->LastResult().Reason));
            if (--running == 0)
                loop.quit();
        });
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto& session : sessions) {
        session->SendImage(image);
        ++running;
    }
    loop.exec();
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (auto& robot : robots) {
        robot->Finish();
        if (failure.empty() && robot->Log().Image != std::vector<std::uint8_t>(image.begin(), image.end()))
            failure = "the robot got another image";
    }
    return failure;
}

void BM_EightRobotsAtOnce(benchmark::State& state) {
    const QByteArray image = Image4096();
    double totalOne = 0;
    double totalEight = 0;
    for (auto _ : state) {
        double one = 0;
        double eight = 0;
        std::string failure = DownloadToRobots(1, image, &one);
        if (failure.empty())
            failure = DownloadToRobots(8, image, &eight);
        if (!failure.empty()) {
            state.SkipWithError(("download failed: " + failure).c_str());
            break;
        }
        state.SetIterationTime(eight);
        totalOne += one;
        totalEight += eight;
    }
    if (totalOne > 0) {
        state.counters["one_ms"] = 1000 * totalOne / double(state.iterations());
        state.counters["ratio"] = totalEight / totalOne;
    }
}
BENCHMARK(BM_EightRobotsAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StopDuringDownload(benchmark::State& state) {
    QTemporaryDir dir;
    const QString imageFile = dir.filePath(u"image.bin"_s);
    {
        QFile file(imageFile);
        file.open(QIODevice::WriteOnly);
        file.write(Image4096());
    }
    TMessageBoxCloser boxes;
    for (auto _ : state) {
        TPtyRobot robot;
        TFormDownload form(nullptr, {});
        form.findChild<QComboBox*>(u"ComboBox1"_s)->setEditText(robot.DevicePath());
        form.Button1Click();
        QSignalSpy finished(&form, &TFormDownload::DownloadFinished);
        std::chrono::steady_clock::time_point pressed;
        // Half way through: the 32nd data packet is in.
        QObject::connect(&form.Session, &TDownloadSession::ProgressChanged, &form,
                         [&](const TTransferProgress& progress) {
                             if (progress.PacketsDone == 4 + 32) {
                                 pressed = std::chrono::steady_clock::now();
                                 form.findChild<QPushButton*>(u"Button7"_s)->click();
                             }
                         });
        QObject::connect(&form, &TFormDownload::DownloadFinished, &form, [&] {
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count());
        });
        form.SendImageFile(imageFile);
        while (finished.isEmpty())
            finished.wait(60000);
        robot.Finish();
        if (form.Session.LastResult().Reason != TTransferReason::Stopped) {
            state.SkipWithError("the download did not end as stopped");
            break;
        }
    }
}
BENCHMARK(BM_StopDuringDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Download4096BytesOverPty(benchmark::State& state) {
    QTemporaryDir dir;
    const QString imageFile = dir.filePath(u"image.bin"_s);
    {
        QFile file(imageFile);
        file.open(QIODevice::WriteOnly);
        file.write(Image4096());
    }
    TMessageBoxCloser boxes;
    double totalSeconds = 0;
    double totalFloor = 0;
    for (auto _ : state) {
        TPtyRobot robot;
        TFormDownload form(nullptr, {});
        form.findChild<QComboBox*>(u"ComboBox1"_s)->setEditText(robot.DevicePath());
        form.Button1Click();
        QSignalSpy finished(&form, &TFormDownload::DownloadFinished);
        const auto start = std::chrono::steady_clock::now();
        form.SendImageFile(imageFile);
        while (finished.isEmpty())
            finished.wait(60000);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        robot.Finish();
        if (finished.first().first().toInt() != 0 || !robot.Log().Completed) {
            state.SkipWithError("download failed");
            break;
        }
        const double floor =
            64 * 0.050 + std::chrono::duration<double>(robot.Log().ReplyTime).count();
        state.SetIterationTime(elapsed.count());
        totalSeconds += elapsed.count();
        totalFloor += floor;
    }
    if (totalFloor > 0) {
        state.counters["floor_ms"] = 1000 * totalFloor / double(state.iterations());
        state.counters["ratio"] = totalSeconds / totalFloor;
    }
}
BENCHMARK(BM_Download4096BytesOverPty)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
