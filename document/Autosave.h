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
};

class TAutosave : public QObject {
    Q_OBJECT
public:
    // folder: where recoveries live; RecoveryFolder() in the program.
    TAutosave(TDocument& document, QString folder, QObject* parent = nullptr);
    ~TAutosave() override;

    static QString RecoveryFolder();
    static constexpr int DefaultIntervalMs = 60000;
    void SetInterval(int ms);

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
    // file (saved since) and left-over temporary files are removed.
    static std::vector<TRecovery> Orphans(const QString& folder);
    // Removes a recovery's files.
    static void Remove(const TRecovery& recovery);

signals:
    // A recovery was written (tests and the status line listen).
    void Saved();

private:
    TDocument& Document;
    QString Folder;
    QString Name;
    std::unique_ptr<QLockFile> Lock;
    QTimer* Timer;
    bool Written = false;
    bool Kept = false;
};
