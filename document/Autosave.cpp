#include "document/Autosave.h"

#include "document/TDocument.h"
#include "files/UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString RecoveryWhat() {
    return u"恢复文件"_s;
}

// A lock that only a live process holds: never stale by its age, as a
// window may keep its chart open for days.
std::unique_ptr<QLockFile> LockOf(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

// The files of recovery NAME: the chart, the name, the lock and the
// temporary files a write that was cut short left beside them.
void RemoveFiles(const QDir& folder, const QString& name) {
    for (const QString& suffix : {u".rer"_s, u".info"_s, u".lock"_s})
        QFile::remove(folder.filePath(name + suffix));
    for (const QString& temp :
         folder.entryList({u"."_s + name + u".*"_s}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(folder.filePath(temp));
}

} // namespace

TAutosave::TAutosave(TDocument& document, QString folder, QObject* parent)
    : QObject(parent), Document(document), Folder(std::move(folder)),
      Name(u"chart-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      Timer(new QTimer(this)) {
    Document.OnSnapshot = [this] { Discard(); };
    Timer->setInterval(DefaultIntervalMs);
    connect(Timer, &QTimer::timeout, this, &TAutosave::SaveNow);
    Timer->start();
    // Leaving the program for another is when work is most often lost.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive)
                        SaveNow();
                });
}

TAutosave::~TAutosave() {
    Document.OnSnapshot = nullptr;
}

QString TAutosave::RecoveryFolder() {
    // Tests and classroom set-ups may put it elsewhere.
    const QString chosen = qEnvironmentVariable("DEDEVAV_RECOVERY_DIR");
    if (!chosen.isEmpty())
        return chosen;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/dedevav-flow/recovery"_s;
}

void TAutosave::SetInterval(int ms) {
    Timer->setInterval(ms);
}

QString TAutosave::ChartPath() const {
    return QDir(Folder).filePath(Name + u".rer"_s);
}

void TAutosave::SaveNow() {
    if (Kept)
        return;
    if (!Document.IsModified()) {
        if (Written)
            Discard();
        return;
    }
    const QDir folder(Folder);
    if (!Lock) {
        if (!QDir().mkpath(Folder))
            return; // nowhere to write: the user's own saves still work
        Lock = LockOf(folder.filePath(Name + u".lock"_s));
        if (!Lock->tryLock(0)) {
            Lock.reset();
            return;
        }
    }
    try {
        // The name first: a chart without its name is still offered, as
        // one never saved, but a name never stands without its chart.
        const QByteArray name = Document.DocumentName().toUtf8();
        WriteUserFile(folder.filePath(Name + u".info"_s), name, RecoveryWhat());
        const std::string text = Document.FileText();
        WriteUserFile(ChartPath(), QByteArrayView(text.data(), qsizetype(text.size())),
                      RecoveryWhat());
        Written = true;
        emit Saved();
    } catch (const std::exception&) {
        // A full disk or the like: the next tick tries again; the user's
        // own file is not involved.
    }
}

void TAutosave::Keep() {
    SaveNow();
    Timer->stop();
    Kept = true;
}

void TAutosave::Discard() {
    if (Kept)
        return;
    RemoveFiles(QDir(Folder), Name);
    Lock.reset();
    Written = false;
}

std::vector<TRecovery> TAutosave::Orphans(const QString& folderPath) {
    const QDir folder(folderPath);
    // A program that died between taking its lock and writing the chart's
    // name left a lock and nothing to recover.
    for (const QFileInfo& info : folder.entryInfoList({u"*.lock"_s}, QDir::Files)) {
        const QString name = info.completeBaseName();
        if (QFileInfo::exists(folder.filePath(name + u".info"_s)))
            continue;
        const std::unique_ptr<QLockFile> lock = LockOf(info.filePath());
        if (lock->tryLock(0)) {
            lock->unlock();
            RemoveFiles(folder, name);
        }
    }
    std::vector<TRecovery> found;
    for (const QFileInfo& info : folder.entryInfoList({u"*.info"_s}, QDir::Files, QDir::Time | QDir::Reversed)) {
        const QString name = info.completeBaseName();
        const QString lockPath = folder.filePath(name + u".lock"_s);
        std::unique_ptr<QLockFile> lock = LockOf(lockPath);
        if (!lock->tryLock(0)) {
            // A window writes the name only once its lock is whole, so a lock
            // that says nobody's name is one whose content never reached the
            // disk (a power cut): nobody holds it.
            qint64 pid = 0;
            QString host, application;
            if (lock->getLockInfo(&pid, &host, &application) || !QFile::remove(lockPath))
                continue; // a running window's own
            lock = LockOf(lockPath);
            if (!lock->tryLock(0))
                continue;
        }
        const QFileInfo chart(folder.filePath(name + u".rer"_s));
        QFile nameFile(info.filePath());
        QString original;
        if (nameFile.open(QIODevice::ReadOnly))
            original = QString::fromUtf8(nameFile.readAll());
        const QFileInfo originalFile(original);
        const bool savedSince = !original.isEmpty() && originalFile.exists() &&
                                originalFile.lastModified() > chart.lastModified();
        if (!chart.exists() || savedSince) {
            lock->unlock();
            RemoveFiles(folder, name);
            continue;
        }
        found.push_back({chart.filePath(), original, chart.lastModified()});
    }
    return found;
}

void TAutosave::Remove(const TRecovery& recovery) {
    const QFileInfo chart(recovery.ChartPath);
    RemoveFiles(chart.dir(), chart.completeBaseName());
}
