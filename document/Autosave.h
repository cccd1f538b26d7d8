#pragma once

// The safety net for unsaved work. While its chart is modified, each window
// writes it now and then (and whenever the program loses the focus) to a
// recovery file of its own in the user's application data folder, never
// over the user's file. A save, New, Open or a clean exit removes it. A
// program that ended without that (a crash, a power cut, a kill) leaves the
// file behind, and the next start offers it back.
//
// Each recovery is three files with one name: NAME.rer (the chart, written
// as a save writes it: complete or not there), NAME.info (the chart's own
// file name, UTF-8, empty for a chart never saved) and NAME.lock, held by
// the window that writes them, so that several windows and several running
// programs never share one and a live one is never offered.
//
// The folder is used only when it is fit for files the program removes
// again (OwnFolderProblem: a real folder of this user, no link on the way);
// otherwise nothing is written, read or removed there, and Problem() says
// why, for the window to tell the user that unsaved work is not protected.
// Only files named as the program names them are read or removed
// (RecoveryFiles.h), and they are read as small regular files only.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;
class QTimer;
class TDocument;

struct TRecovery {
    QString ChartPath;    // the recovery chart, NAME.rer
    QString OriginalName; // the chart's own file, empty when never saved
    QDateTime Saved;      // when the recovery was written
    // The computer whose program left it, when that is another one (a home
    // folder on the network); empty for this computer.
    QString Host;
};

// Where recoveries live, or why there is no such place.
struct TRecoveryFolder {
    QString Path;
    QString Problem; // a Chinese phrase; empty when Path may be used
};

class TAutosave : public QObject {
    Q_OBJECT
public:
    // folder: where recoveries live; RecoveryFolder() in the program. The
    // folder is made when it is missing and checked at once.
    TAutosave(TDocument& document, TRecoveryFolder folder, QObject* parent = nullptr);
    ~TAutosave() override;

    // ~/.local/share/dedevav-flow/recovery, or DEDEVAV_RECOVERY_DIR. A
    // problem when neither says where (HOME is not set) or the place is not
    // an absolute path.
    static TRecoveryFolder RecoveryFolder();
    static constexpr int DefaultIntervalMs = 60000;
    // The first change after a new, opened or saved chart is written this
    // soon, not at the next minute: the first minute's work is the work of
    // a lesson's start.
    static constexpr int FirstChangeDelayMs = 5000;
    // A recovery of another computer's program is offered once it has not
    // been written for this long: a live window there rewrites it every
    // DefaultIntervalMs while its chart is modified.
    static constexpr int OtherComputerQuietMs = 3 * 60000;
    void SetInterval(int ms);
    void SetFirstChangeDelay(int ms);

    // Why unsaved work is not protected now, a Chinese phrase: the folder
    // was refused, or the last write failed. Empty while it is protected.
    QString Problem() const { return ProblemText; }

    // Writes the chart now when it is modified (and removes the recovery
    // when it is not).
    void SaveNow();
    // Removes this window's recovery: the chart was saved, replaced or the
    // program ends as it should.
    void Discard();
    // The program is asked to end with nobody there to answer (a shutdown,
    // a closed terminal): writes the chart now when it is modified and keeps
    // the recovery from then on, for the next start to offer.
    void Keep();
    QString ChartPath() const;

    // Recoveries that no running window holds and that are newer than their
    // chart's own file, oldest first. Recoveries older than their chart's
    // file (saved since) and left-over temporary files are removed. A
    // recovery locked on another computer is one nobody holds once it has
    // not been written for OtherComputerQuietMs. Nothing is found in, or
    // removed from, a folder that OwnFolderProblem refuses.
    static std::vector<TRecovery> Orphans(const QString& folder);
    // Removes a recovery's files.
    static void Remove(const TRecovery& recovery);

signals:
    // A recovery was written (tests and the status line listen).
    void Saved();
    // Problem() changed.
    void ProblemChanged();

private:
    void SetProblem(const QString& text);

    TDocument& Document;
    QString Folder;
    // Why the folder cannot be used at all; nothing is tried then.
    QString FolderProblem;
    QString ProblemText;
    QString Name;
    std::unique_ptr<QLockFile> Lock;
    QTimer* Timer;
    QTimer* FirstChangeTimer;
    bool Written = false;
    bool Kept = false;
};
