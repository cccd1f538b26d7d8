// The note player on a real sound server: a private PulseAudio daemon with a
// null sink, started for this test, so the samples go through Qt Multimedia
// and the server exactly as on a pupil's computer, and what reaches the sink
// is recorded from its monitor. Skipped, with the reason, where the daemon or
// Qt Multimedia is not installed.

#include "audio/NotePlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A PulseAudio daemon of our own on a socket in a temporary folder, with one
// null sink as the default output.
class TPrivateSoundServer {
public:
    TPrivateSoundServer() {
        const QString daemon = QStandardPaths::findExecutable(u"pulseaudio"_s);
        const QString control = QStandardPaths::findExecutable(u"pactl"_s);
        if (daemon.isEmpty() || control.isEmpty() || !Dir.isValid()) {
            Reason = u"pulseaudio and pactl are not installed"_s;
            return;
        }
        QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Socket = Dir.filePath(u"native"_s);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, Dir.path());
        env.insert(u"HOME"_s, Dir.path());
        env.remove(u"PULSE_SERVER"_s);
        Daemon.setProcessEnvironment(env);
        Daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Daemon.start(daemon,
                     {u"-n"_s, u"--daemonize=no"_s, u"--exit-idle-time=-1"_s,
                      u"--use-pid-file=no"_s, u"--log-target=stderr"_s, u"--log-level=error"_s,
                      u"--load=module-null-sink sink_name=dd_null"_s,
                      u"--load=module-native-protocol-unix auth-anonymous=1 socket="_s + Socket});
        // Ready once the control tool reaches it; a few seconds at most.
        for (int i = 0; i < 50 && Reason.isEmpty(); ++i) {
            QProcess probe;
            probe.start(control, {u"--server=unix:"_s + Socket, u"info"_s});
            if (probe.waitForFinished(2000) && probe.exitCode() == 0)
                return;
            if (Daemon.state() == QProcess::NotRunning)
                Reason = u"pulseaudio did not start"_s;
            QThread::msleep(100);
        }
        if (Reason.isEmpty())
            Reason = u"pulseaudio did not answer"_s;
    }
    ~TPrivateSoundServer() {
        Daemon.kill();
        Daemon.waitForFinished(5000);
    }
    bool Ready() const { return Reason.isEmpty(); }
    QString Server() const { return u"unix:"_s + Socket; }
    QString Reason;

private:
    QTemporaryDir Dir;
    QString Socket;
    QProcess Daemon;
};

TPrivateSoundServer* Server = nullptr;

} // namespace

TEST(NotePlayer, PlaysTheMelodyToTheOutputAndSaysWhenItIsDone) {
    if (!Server->Ready())
        GTEST_SKIP() << Server->Reason.toStdString();
#ifndef DD_HAVE_MULTIMEDIA
    GTEST_SKIP() << "built without Qt Multimedia";
#endif
    // Record what reaches the sink while the melody plays.
    QTemporaryDir dir;
    QProcess recorder;
    recorder.setStandardOutputFile(dir.filePath(u"heard.raw"_s));
    recorder.start(QStandardPaths::findExecutable(u"parec"_s),
                   {u"--server="_s + Server->Server(), u"--device=dd_null.monitor"_s,
                    u"--format=s16le"_s, u"--channels=1"_s, u"--rate=22050"_s, u"--raw"_s});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    QThread::msleep(300);

    TNotePlayer player;
    int finished = 0;
    QObject::connect(&player, &TNotePlayer::Finished, [&] { ++finished; });
    const std::vector<TPlayedNote> notes{{0, 69, 250}, {250, 0, 125}, {375, 72, 250}};
    ASSERT_TRUE(player.Play(notes));
    EXPECT_TRUE(player.Playing());
    QElapsedTimer waited;
    waited.start();
    while (finished == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player.Playing());
    QThread::msleep(300);
    recorder.terminate();
    recorder.waitForFinished(5000);

    QFile heard(dir.filePath(u"heard.raw"_s));
    ASSERT_TRUE(heard.open(QIODevice::ReadOnly));
    const QByteArray bytes = heard.readAll();
    // The last note follows the rest: it must sound its whole 250 ms (5512
    // samples), not lose its end in the device's buffer. The recorder may
    // join late and miss the start of the first note, so that one is not
    // measured. What counts is the sound after the first rest, its gaps
    // left out: a busy machine may starve the stream for a moment (a gap of
    // silence inside the note), and the gap must not pass for sound.
    // Quiet runs of a few samples are the tone's own zero crossings.
    constexpr qsizetype ZeroCrossing = 100, Rest = 1500;
    qsizetype quietRun = 0, sounded = 0;
    bool heardTone = false, afterRest = false;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample =
            std::int16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
        if (std::abs(int(sample)) < 1000) {
            ++quietRun;
            continue;
        }
        if (heardTone && quietRun > Rest)
            afterRest = true;
        if (afterRest)
            sounded += 1 + (quietRun <= ZeroCrossing ? quietRun : 0);
        heardTone = true;
        quietRun = 0;
    }
    ASSERT_TRUE(afterRest) << bytes.size() << " bytes heard, no rest between tones";
    EXPECT_GT(sounded, 5000) << bytes.size() << " bytes heard";
}

TEST(NotePlayer, StopEndsTheMelodyAtOnceAndNothingIsNothing) {
    if (!Server->Ready())
        GTEST_SKIP() << Server->Reason.toStdString();
#ifndef DD_HAVE_MULTIMEDIA
    GTEST_SKIP() << "built without Qt Multimedia";
#endif
    TNotePlayer player;
    int finished = 0;
    QObject::connect(&player, &TNotePlayer::Finished, [&] { ++finished; });
    EXPECT_FALSE(player.Play({}));
    EXPECT_FALSE(player.Playing());
    const std::vector<TPlayedNote> long_{{0, 60, 5000}};
    ASSERT_TRUE(player.Play(long_));
    player.Stop();
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(finished, 1);
    // Playing again replaces the melody under way.
    ASSERT_TRUE(player.Play(long_));
    ASSERT_TRUE(player.Play(long_));
    EXPECT_EQ(finished, 2);
    QCoreApplication::processEvents();
}

int main(int argc, char** argv) {
    // The sound server must be chosen before Qt first looks for devices.
    TPrivateSoundServer server;
    Server = &server;
    if (server.Ready())
        qputenv("PULSE_SERVER", server.Server().toUtf8());
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
