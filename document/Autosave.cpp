#include "document/Autosave.h"

#include "document/RecoveryFiles.h"
#include "document/TDocument.h"
#include "files/OwnFiles.h"
#include "files/UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUndoStack>
#include <QUuid>

#include <algorithm>
#include <map>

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

// True when something, of any kind, is at path.
bool Present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The files of recovery NAME: the chart, the name, the lock (unless its
// holder removes it as it lets go) and the temporary files a write that was
// cut short left beside them; nothing else, whatever else the folder holds.
void RemoveFiles(const QDir& folder, const QString& name, bool withLock = true) {
    for (const QString& suffix : {u".rer"_s, u".info"_s})
        QFile::remove(folder.filePath(name + suffix));
    if (withLock)
        QFile::remove(folder.filePath(name + u".lock"_s));
    for (const QString& temp :
         folder.entryList({u"."_s + name + u".*"_s}, QDir::Files | QDir::Hidden | QDir::System)) {
        const TRecoveryFileName kind = ClassifyRecoveryFileName(QFile::encodeName(temp).toStdString());
        if (kind.Kind == TRecoveryFileKind::Temporary && QString::fromStdString(kind.Base) == name)
            QFile::remove(folder.filePath(temp));
    }
}

// The owner a recovery's lock names, when the lock is a small regular file
// (nothing else is read: a pipe there would block the start for ever);
// nullopt in .first when it is not.
std::pair<bool, std::optional<TRecoveryLockOwner>> LockOwnerOf(const QString& path) {
    const std::optional<QByteArray> bytes = ReadOwnFile(path, qint64(MaxRecoveryNoteSize));
    if (!bytes)
        return {false, std::nullopt};
    return {true, ParseRecoveryLockOwner(std::string_view(bytes->constData(), size_t(bytes->size())))};
}

// The other computer an owner names, or empty for this one.
QString OtherHostOf(const std::optional<TRecoveryLockOwner>& owner) {
    if (!owner || owner->Host.empty())
        return QString();
    const QString host = QString::fromStdString(owner->Host);
    return host == QSysInfo::machineHostName() ? QString() : host;
}

} // namespace

TAutosave::TAutosave(TDocument& document, TRecoveryFolder folder, QObject* parent)
    : QObject(parent), Document(document), Folder(std::move(folder.Path)),
      FolderProblem(std::move(folder.Problem)),
      Name(u"chart-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      Timer(new QTimer(this)), FirstChangeTimer(new QTimer(this)) {
    if (FolderProblem.isEmpty())
        FolderProblem = OwnFolderProblem(Folder, true);
    ProblemText = FolderProblem;
    Document.OnSnapshot = [this] { Discard(); };
    Timer->setInterval(DefaultIntervalMs);
    connect(Timer, &QTimer::timeout, this, &TAutosave::SaveNow);
    Timer->start();
    FirstChangeTimer->setSingleShot(true);
    FirstChangeTimer->setInterval(FirstChangeDelayMs);
    connect(FirstChangeTimer, &QTimer::timeout, this, &TAutosave::SaveNow);
    connect(&Document.UndoStack(), &QUndoStack::indexChanged, this, [this] {
        if (!Written && !Kept && !FirstChangeTimer->isActive())
            FirstChangeTimer->start();
    });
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

TRecoveryFolder TAutosave::RecoveryFolder() {
    // Tests and classroom set-ups may put it elsewhere.
    QString path = qEnvironmentVariable("DEDEVAV_RECOVERY_DIR");
    if (path.isEmpty()) {
#ifndef Q_OS_WIN
        // Without a home folder the toolkit's answer would be a folder at the
        // root of the disk ("//.local/share"), nobody's. Windows asks the
        // system for the user's folders and never sets HOME.
        if (!QDir::isAbsolutePath(qEnvironmentVariable("XDG_DATA_HOME")) &&
            !QDir::isAbsolutePath(qEnvironmentVariable("HOME")))
            return {QString(), u"没有设置主文件夹（环境变量 HOME），找不到存放恢复文件的地方"_s};
#endif
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               u"/dedevav-flow/recovery"_s;
    }
    if (!QDir::isAbsolutePath(path))
        return {path, u"恢复文件夹“%1”不是绝对路径"_s.arg(QDir::toNativeSeparators(path))};
    return {QDir::cleanPath(path), QString()};
}

void TAutosave::SetInterval(int ms) {
    Timer->setInterval(ms);
}

void TAutosave::SetFirstChangeDelay(int ms) {
    FirstChangeTimer->setInterval(ms);
}

QString TAutosave::ChartPath() const {
    return QDir(Folder).filePath(Name + u".rer"_s);
}

void TAutosave::SetProblem(const QString& text) {
    if (text == ProblemText)
        return;
    ProblemText = text;
    emit ProblemChanged();
}

void TAutosave::SaveNow() {
    if (Kept)
        return;
    if (!Document.IsModified()) {
        if (Written)
            Discard();
        return;
    }
    if (!FolderProblem.isEmpty())
        return; // the window said so once; the user's own saves still work
    const QDir folder(Folder);
    if (!Lock) {
        // Checked again: the folder may have gone, or been replaced, since.
        const QString problem = OwnFolderProblem(Folder, true);
        if (!problem.isEmpty()) {
            SetProblem(problem);
            return;
        }
        Lock = LockOf(folder.filePath(Name + u".lock"_s));
        if (!Lock->tryLock(0)) {
            Lock.reset();
            SetProblem(u"无法在文件夹“%1”里建立恢复文件"_s.arg(QDir::toNativeSeparators(Folder)));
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
        SetProblem(QString());
        emit Saved();
    } catch (const EUserFileError& e) {
        // A full disk or the like: the next tick tries again; the user's own
        // file is not involved.
        SetProblem(e.Message());
    } catch (const std::exception& e) {
        SetProblem(QString::fromUtf8(e.what()));
    }
}

void TAutosave::Keep() {
    SaveNow();
    Timer->stop();
    FirstChangeTimer->stop();
    Kept = true;
}

void TAutosave::Discard() {
    if (Kept)
        return;
    // Only what this window wrote, under the lock it took in a folder it
    // checked; a window that never wrote has nothing there.
    if (Lock)
        RemoveFiles(QDir(Folder), Name, false);
    // Letting go removes the lock, last: nobody finds the recovery unlocked.
    Lock.reset();
    Written = false;
}

std::vector<TRecovery> TAutosave::Orphans(const QString& folderPath) {
    std::vector<TRecovery> found;
    if (!OwnFolderProblem(folderPath, false).isEmpty())
        return found; // the window tells the user why
    const QDir folder(folderPath);
    // The program's own files by recovery, whatever else lies there.
    struct TFiles {
        bool Chart = false, OriginalName = false, Lock = false;
    };
    std::map<QString, TFiles> recoveries;
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot)) {
        const TRecoveryFileName kind = ClassifyRecoveryFileName(QFile::encodeName(entry).toStdString());
        TFiles& files = recoveries[QString::fromStdString(kind.Base)];
        switch (kind.Kind) {
        case TRecoveryFileKind::Chart:
            files.Chart = true;
            break;
        case TRecoveryFileKind::OriginalName:
            files.OriginalName = true;
            break;
        case TRecoveryFileKind::Lock:
            files.Lock = true;
            break;
        case TRecoveryFileKind::Temporary:
        case TRecoveryFileKind::None:
            break;
        }
    }
    recoveries.erase(QString());

    // A program that died between taking its lock and writing the chart's
    // name left a lock and nothing to recover.
    for (const auto& [name, files] : recoveries) {
        if (!files.Lock || files.OriginalName)
            continue;
        const QString lockPath = folder.filePath(name + u".lock"_s);
        const auto [readable, owner] = LockOwnerOf(lockPath);
        if (!readable || !OtherHostOf(owner).isEmpty())
            continue; // not a lock the program wrote, or another computer's
        const std::unique_ptr<QLockFile> lock = LockOf(lockPath);
        if (lock->tryLock(0)) {
            lock->unlock();
            RemoveFiles(folder, name);
        }
    }

    struct TCandidate {
        QString Name;
        QDateTime Written;
    };
    std::vector<TCandidate> candidates;
    for (const auto& [name, files] : recoveries)
        if (files.OriginalName)
            if (const std::optional<QDateTime> time = OwnFileTime(folder.filePath(name + u".info"_s)))
                candidates.push_back({name, *time});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.Written < b.Written; });

    for (const TCandidate& candidate : candidates) {
        const QString& name = candidate.Name;
        const QString lockPath = folder.filePath(name + u".lock"_s);
        const QString chartPath = folder.filePath(name + u".rer"_s);
        const std::optional<QByteArray> nameBytes =
            ReadOwnFile(folder.filePath(name + u".info"_s), qint64(MaxRecoveryNoteSize));
        if (!nameBytes)
            continue; // a pipe, a device, a link or far too large: not the program's
        std::unique_ptr<QLockFile> lock;
        QString host;
        if (Present(lockPath)) {
            const auto [readable, owner] = LockOwnerOf(lockPath);
            if (!readable)
                continue;
            host = OtherHostOf(owner);
        }
        if (!host.isEmpty()) {
            // Another computer's program, whose life this one cannot see:
            // it is gone when it has stopped writing for a while.
            const std::optional<QDateTime> written = OwnFileTime(chartPath);
            if (!written ||
                written->msecsTo(QDateTime::currentDateTime()) < OtherComputerQuietMs)
                continue;
        } else {
            lock = LockOf(lockPath);
            if (!lock->tryLock(0)) {
                // A window writes the name only once its lock is whole, so a
                // lock that says nobody's name is one whose content never
                // reached the disk (a power cut): nobody holds it.
                qint64 pid = 0;
                QString lockHost, application;
                if (lock->getLockInfo(&pid, &lockHost, &application) || !QFile::remove(lockPath))
                    continue; // a running window's own
                lock = LockOf(lockPath);
                if (!lock->tryLock(0))
                    continue;
            }
        }
        const QString original = QString::fromStdString(
            ParseRecoveryOriginalName(std::string_view(nameBytes->constData(), size_t(nameBytes->size())))
                .value_or(std::string()));
        const std::optional<QDateTime> chartTime = OwnFileTime(chartPath);
        if (!chartTime && Present(chartPath))
            continue; // a link or a pipe where the chart should be: not the program's
        const QFileInfo originalFile(original);
        const bool savedSince = chartTime && !original.isEmpty() && originalFile.exists() &&
                                originalFile.lastModified() > *chartTime;
        if (!chartTime || savedSince) {
            if (lock)
                lock->unlock();
            RemoveFiles(folder, name);
            continue;
        }
        found.push_back({chartPath, original, *chartTime, host});
    }
    return found;
}

void TAutosave::Remove(const TRecovery& recovery) {
    const QFileInfo chart(recovery.ChartPath);
    const TRecoveryFileName kind =
        ClassifyRecoveryFileName(QFile::encodeName(chart.fileName()).toStdString());
    if (kind.Kind != TRecoveryFileKind::Chart || !OwnFolderProblem(chart.absolutePath(), false).isEmpty())
        return;
    RemoveFiles(chart.dir(), chart.completeBaseName());
}
