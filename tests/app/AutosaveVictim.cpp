// The recovery test's victim: the main window with a chart being edited and
// autosaved, until it is killed. The recovery folder comes from
// DEDEVAV_RECOVERY_DIR.
//   autosave_victim --once ORIGINAL EXPECTED
//       opens ORIGINAL, edits it, waits for the timer's autosave, writes the
//       bytes a save would write to EXPECTED, prints "saved" and waits
//   autosave_victim --loop
//       edits and autosaves without pause; prints "ready" after the first
//   autosave_victim --asked-to-end ORIGINAL EXPECTED|- [--box]
//       opens ORIGINAL and, unless EXPECTED is "-", edits it and writes the
//       bytes a save would write to EXPECTED, with no autosave due for a
//       minute; prints "ready" and waits for a signal to end, with a modal
//       box open when --box is given
//   autosave_victim --lock FILE
//       holds a recovery's lock as a window does, prints "ready" and waits
//   autosave_victim --start
//       starts as the program does: offers the recoveries it finds before
//       its main loop runs, printing "ready" once the question is open
//   autosave_victim --offer
//       starts as the program does and answers "later" to every recovery
//       offered; prints "offered FILE HOST" for each, "note TEXT" (the
//       status line's note, empty when there is none) and "explained 0|1"
//       (a setting with its default), then ends

#include "app/Unit1.h"
#include "blocks/BlockCatalogue.h"
#include "document/Autosave.h"
#include "document/TDocument.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

TProgramBlock NewBlock(TSimpleXML& scratch, int kind) {
    return {0, kind, BuildDefaultRecord(scratch, kind)};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    TForm1 form;
    TSimpleXML scratch;
    TDocument& doc = *form.Document();
    if (args.size() == 4 && args[1] == QStringLiteral("--once")) {
        form.OpenChart(args[2]);
        doc.InsertBlocks(1, {NewBlock(scratch, 5), NewBlock(scratch, 20)}, QStringLiteral("插入"));
        doc.RemoveBlocks(0, 1, QStringLiteral("删除"));
        QObject::connect(form.Autosave(), &TAutosave::Saved, [&] {
            const std::string text = doc.FileText();
            QFile expected(args[3]);
            if (!expected.open(QIODevice::WriteOnly))
                std::exit(3);
            expected.write(text.data(), qsizetype(text.size()));
            expected.close();
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
        });
        form.Autosave()->SetInterval(50);
        return application.exec();
    }
    if ((args.size() == 4 || args.size() == 5) && args[1] == QStringLiteral("--asked-to-end")) {
        form.OpenChart(args[2]);
        if (args[3] != QStringLiteral("-")) {
            doc.InsertBlocks(1, {NewBlock(scratch, 5)}, QStringLiteral("插入"));
            const std::string text = doc.FileText();
            QFile expected(args[3]);
            if (!expected.open(QIODevice::WriteOnly))
                return 3;
            expected.write(text.data(), qsizetype(text.size()));
        }
        QTimer::singleShot(0, &form, [&] {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            if (args.size() == 5)
                QMessageBox::question(&form, QStringLiteral("?"), QStringLiteral("保存吗？"));
        });
        return application.exec();
    }
    if (args.size() == 3 && args[1] == QStringLiteral("--lock")) {
        QLockFile lock(args[2]);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            return 3;
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        return application.exec();
    }
    if (args.size() == 2 && args[1] == QStringLiteral("--start")) {
        form.show();
        QTimer::singleShot(0, &form, [] {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        });
        form.OfferRecoveries();
        return application.exec();
    }
    if (args.size() == 2 && args[1] == QStringLiteral("--offer")) {
        form.AskRecovery = [](const TRecovery& recovery) {
            std::printf("offered %s %s\n",
                        QFileInfo(recovery.ChartPath).fileName().toUtf8().constData(),
                        recovery.Host.toUtf8().constData());
            return 2;
        };
        form.OfferRecoveries();
        const QString note = form.SafetyNote && !form.SafetyNote->isHidden() ? form.SafetyNote->text()
                                                                              : QString();
        std::printf("note %s\nexplained %d\n", note.toUtf8().constData(),
                    int(form.ExplainAction->isChecked()));
        std::fflush(stdout);
        return 0;
    }
    if (args.size() == 2 && args[1] == QStringLiteral("--loop")) {
        for (int i = 0;; ++i) {
            // The chart grows and shrinks, so writes differ in length.
            if (i % 40 < 20)
                doc.InsertBlocks(0, {NewBlock(scratch, 1 + i % 6), NewBlock(scratch, 9)},
                                 QStringLiteral("插入"));
            else
                doc.RemoveBlocks(0, 2, QStringLiteral("删除"));
            form.Autosave()->SaveNow();
            if (i == 0) {
                std::fputs("ready\n", stdout);
                std::fflush(stdout);
            }
        }
    }
    return 2;
}
