/*
 * Carries out the window's file commands on a TDocument: new, open, save, save as, recent files,
 * building a chart from a listing, and restoring autosaved charts. Each command that would replace
 * the chart first goes through AskToSave, which can save and then checks whether the save really
 * happened. Questions, file choices and warnings go through the TAsk callbacks; ChooseListing,
 * ShowWarning and ShowChartTop are tested before use. The chosen folders and the recent-file list
 * are stored in the QSettings passed in.
 */
#include "app/DocumentController.h"

#include "app/RecentFiles.h"
#include "codegen/Decompile.h"
#include "document/ListingFile.h"
#include "document/Autosave.h"
#include "document/TDocument.h"
#include "errors/ErrorReport.h"
#include "download/ProgramImage.h"
#include "download/TransferText.h"
#include "files/UserFile.h"
#include "sim/SimListing.h"
#include "xml/SimpleXML.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// Compares from the last dot and ignores case, so "A.RER" matches ".rer", while a path with no dot
// never matches.
bool HasExtension(const QString& path, const QString& extension) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= 0 && path.mid(dot).compare(extension, Qt::CaseInsensitive) == 0;
}

} // namespace

TDocumentController::TDocumentController(QWidget* window, TDocument& document,
                                         TAutosave& autosave, QSettings& settings, TAsk ask)
    : QObject(window), Window(window), Doc(document), Autosave(autosave), Settings(settings),
      Ask(std::move(ask)) {
    FromListingAction = new QAction(u"从清单生成流程图…"_s, this);
    connect(FromListingAction, &QAction::triggered, this, Guarded([this] { NewFromListing(); }));
}

// Charts and listings each remember their own folder. An empty one borrows the other's, then falls
// back to the documents folder, then to the home folder. The folder is updated and stored even
// when the dialog is cancelled, in which case the function returns an empty string.
QString TDocumentController::RunFileDialog(bool chart, bool save, QString& listingFolder) {
    // The current folder is the program's own, where the phrase file lives;
    // the user's files belong in the documents folder, and after that in the
    // folder the user last chose.
    QString& folder = chart ? Folder : listingFolder;
    if (folder.isEmpty())
        folder = chart ? listingFolder : Folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    QFileDialog dialog(Window, QString(), folder,
                       chart ? u"流程图文件(*.rer)"_s : u"DEDEVAV文件文本格式(*.txt)"_s);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.setDefaultSuffix(chart ? u"rer"_s : u"txt"_s);
    // A restored chart's own name is offered, for the user to confirm.
    if (chart && save && Doc.NeedsSaveLocation()) {
        const QFileInfo suggested(Doc.SuggestedFileName());
        if (suggested.isAbsolute() && suggested.dir().exists())
            dialog.setDirectory(suggested.absolutePath());
        if (!suggested.fileName().isEmpty())
            dialog.selectFile(suggested.fileName());
    }
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    const QString chosen = accepted ? dialog.selectedFiles().constFirst() : QString();
    folder = accepted ? QFileInfo(chosen).absolutePath() : dialog.directory().absolutePath();
    Settings.setValue(chart ? u"folders/chart"_s : u"folders/listing"_s, folder);
    return chosen;
}

// Returns true when the chart may be replaced: no question needed, or the answer No, which
// discards the changes. Cancel returns false, and Yes returns true only after a save that went
// through.
bool TDocumentController::AskToSave() {
    const std::optional<QString> question = Doc.SaveQuestion();
    if (!question)
        return true;
    const int answer = Ask.AskQuestion(*question);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes) {
        Save();
        // A save that did not happen (its file dialog cancelled) must not let
        // New or Open throw the chart away.
        if (Doc.DocumentName().isEmpty() || Doc.IsModified())
            return false;
    }
    return true;
}

// An empty path, as from a cancelled dialog, does nothing. "robot" becomes "robot.rer". "robot."
// and "robot.txt" fail the extension check and are refused with a warning.
void TDocumentController::SaveTo(const QString& path) {
    if (path.isEmpty())
        return;
    // A name typed without an extension gets the chart's; another extension
    // is not silently turned into a chart nobody can find.
    QString target = path;
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(u'.'))
        target += u".rer"_s;
    if (!HasExtension(target, u".rer"_s)) {
        if (Ask.ShowWarning)
            Ask.ShowWarning(
                u"流程图只能保存为 .rer 文件，“%1”没有保存。请用以 .rer 结尾的文件名。"_s.arg(
                    QDir::toNativeSeparators(path)));
        return;
    }
    Doc.SaveDocument(target);
    // The path added to the recent list is the target, with the extension added.
    TRecentFiles(Settings).Add(target);
}

void TDocumentController::New() {
    if (AskToSave())
        Doc.NewDocument();
}

void TDocumentController::Open() {
    if (AskToSave())
        OpenChart(Ask.ChooseChart(false));
}

void TDocumentController::NewFromListing() {
    if (AskToSave() && Ask.ChooseListing)
        OpenListingAsChart(Ask.ChooseListing());
}

void TDocumentController::OpenListingAsChart(const QString& path) {
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    // The file's bytes as they are: its lines go into records as GBK.
    const QByteArray bytes = ReadUserFile(path, ListingFileWhat());
    const std::vector<std::string> lines =
        SplitListingText(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (ProgramLineCount(lines) == 0)
        throw EFileError(u"程序清单“%1”中没有程序行（如 20 REM \"FD 100\"），无法生成流程图。"_s
                             .arg(shown)
                             .toStdString());
    TSimpleXML scratch;
    const TDecompiled chart = DecompileListing(lines, scratch);
    Doc.NewDocumentOf(chart.Blocks);
    if (Ask.ShowChartTop)
        Ask.ShowChartTop();
    if (const QString skipped = SkippedLinesText(chart.SkippedRows);
        !skipped.isEmpty() && Ask.ShowWarning)
        Ask.ShowWarning(u"程序清单“%1”%2。"_s.arg(shown, skipped));
}

void TDocumentController::OpenChart(const QString& path) {
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    // Existence is checked before the extension, so a missing file gets the not-found message
    // whatever its name.
    if (!QFileInfo::exists(path))
        throw EFileError(u"找不到流程图文件“%1”，编辑器里是一个新的流程图。"_s.arg(shown).toStdString());
    if (!HasExtension(path, u".rer"_s))
        throw EFileError(
            u"“%1”不是流程图文件：只能打开以 .rer 结尾的文件。"_s.arg(shown).toStdString());
    // A non-empty result means the chart loaded with damage; it still goes into the recent list
    // and the damage is shown as a warning.
    const QString damage = Doc.LoadDocument(path);
    TRecentFiles(Settings).Add(path);
    // The new chart starts at its top, where 开始 is, with the keys on it.
    if (Ask.ShowChartTop)
        Ask.ShowChartTop();
    if (!damage.isEmpty() && Ask.ShowWarning)
        Ask.ShowWarning(damage);
}

void TDocumentController::Save() {
    // A restored chart's name came from the recovery folder: it is saved
    // where the user confirms, never silently there.
    if (Doc.NeedsSaveLocation())
        SaveTo(Ask.ChooseChart(true));
    else
        Doc.SaveDocument(Doc.DocumentName());
}

void TDocumentController::SaveAs() {
    SaveTo(Ask.ChooseChart(true));
}

// Clears the menu first so repeated calls do not pile up entries. Items are numbered from 1 with
// an & shortcut, and each captures its path by value.
void TDocumentController::FillRecentMenu(QMenu* menu) {
    menu->clear();
    const QStringList files = TRecentFiles(Settings).Files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* action =
            menu->addAction(u"&%1 %2"_s.arg(i + 1).arg(QDir::toNativeSeparators(path)));
        connect(action, &QAction::triggered, this, Guarded([this, path] { OpenRecent(path); }));
    }
    if (files.isEmpty())
        menu->addAction(u"（没有）"_s)->setEnabled(false);
}

void TDocumentController::OpenRecent(const QString& path) {
    // A missing file is dropped from the list before AskToSave, so the user is never asked to save
    // for a stale entry.
    if (!QFileInfo(path).isFile()) {
        TRecentFiles(Settings).Remove(path);
        if (Ask.ShowWarning)
            Ask.ShowWarning(u"找不到流程图文件“%1”，已把它从最近打开的文件中去掉。"_s.arg(
                QDir::toNativeSeparators(path)));
        return;
    }
    if (AskToSave())
        OpenChart(path);
}

// Goes through the orphans from the back. Answer 0 restores one and stops; 1 deletes that recovery
// and goes on; any other answer keeps the file and goes on. Returns true only when a chart was
// restored.
bool TDocumentController::OfferRecoveries() {
    const TRecoveryFolder folder = TAutosave::RecoveryFolder();
    if (!folder.Problem.isEmpty())
        return false; // the status line says why
    std::vector<TRecovery> recoveries = TAutosave::Orphans(folder.Path);
    for (auto it = recoveries.rbegin(); it != recoveries.rend(); ++it) {
        switch (Ask.AskRecovery(*it)) {
        case 0:
            Doc.RestoreRecovered(it->ChartPath, it->OriginalName);
            if (Ask.ShowChartTop)
                Ask.ShowChartTop();
            // This window's own recovery holds it from now on.
            Autosave.SaveNow();
            TAutosave::Remove(*it);
            return true;
        case 1:
            TAutosave::Remove(*it);
            break;
        default:
            break;
        }
    }
    return false;
}
