#pragma once

// The chart as a file, as the window offers it: 新建, 打开, 保存, 另存为, the
// recent files, the save-changes question before New, Open and closing, the
// chart file dialogs and their folders, and the recoveries that programs
// which ended without saving left behind. The questions and dialogs come in
// as callbacks, so that tests answer them.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QSettings;
class QWidget;
class TAutosave;
class TDocument;
struct TRecovery;

class TDocumentController : public QObject {
    Q_OBJECT
public:
    struct TAsk {
        // The chart file dialog (save or open); empty when cancelled.
        std::function<QString(bool save)> ChooseChart;
        // The listing file dialog for reading one; empty when cancelled.
        std::function<QString()> ChooseListing;
        // The save-changes question: QMessageBox::Yes, No or Cancel.
        std::function<int(const QString& question)> AskQuestion;
        // A warning after a command that went through with a caveat.
        std::function<void(const QString& text)> ShowWarning;
        // One recovery: 0 restore, 1 discard, 2 keep it for later.
        std::function<int(const TRecovery& recovery)> AskRecovery;
        // After Open and a restore: the chart shows its top, the keys on it.
        std::function<void()> ShowChartTop;
    };

    // All of these must outlive the controller.
    TDocumentController(QWidget* window, TDocument& document, TAutosave& autosave,
                        QSettings& settings, TAsk ask);

    // 从清单生成流程图…, for the 文件 menu.
    QAction* FromListingAction = nullptr;

    void New();
    void Open();
    // Asks the save question, then a listing file, and shows it as a new
    // chart (OpenListingAsChart).
    void NewFromListing();
    // The listing file read back into blocks, as a new chart without a name;
    // the lines that are no program lines are named in a warning. Throws
    // EFileError for a file that cannot be read or holds no program line,
    // leaving the open chart as it was.
    void OpenListingAsChart(const QString& path);
    void Save();
    void SaveAs();
    // Opens a chart. Throws EFileError for a name that does not exist or is
    // not a .rer file.
    void OpenChart(const QString& path);
    // One that is gone is taken off the list, with a warning.
    void OpenRecent(const QString& path);
    // False when the user cancels, also by cancelling the file dialog of the
    // save that "Yes" starts.
    bool AskToSave();
    // Offers the recoveries left behind, newest first, until one is
    // restored; true when one was.
    bool OfferRecoveries();
    void FillRecentMenu(QMenu* menu);

    // The file dialog of charts (chart) or listings, starting in the folder
    // of its kind (the other's, the documents folder, home when none is
    // known) and remembering where the user went.
    QString RunFileDialog(bool chart, bool save, QString& listingFolder);
    // Where the chart dialogs start; the window puts in what the settings
    // remember when it restores its state.
    QString Folder;

private:
    void SaveTo(const QString& path);

    QWidget* Window;
    TDocument& Doc;
    TAutosave& Autosave;
    QSettings& Settings;
    TAsk Ask;
};
