#pragma once

// 帮助 > 使用说明 and 帮助 > 示例. The guide for pupils and teachers is an HTML
// page in the program's resources (installed beside its pictures as well, to
// read in a browser), shown in a window of its own that stays open beside the
// chart. The example charts live in the resources too, so the menu works
// wherever the program runs; one is opened as an unsaved copy
// (TDocument::OpenCopy): its first save asks for a file name.

#include <QObject>
#include <QString>

#include <functional>
#include <span>

class QAction;
class QDialog;
class QMenu;
class QWidget;
class TDocument;

// An example chart shipped with the program: its title in the menu and the
// caption, and its place in the resources.
struct THelpExample {
    QString Title;
    QString Path;
};

class THelpHandler : public QObject {
    Q_OBJECT
public:
    struct TAsk {
        // The save question before another chart takes the window; false
        // when the user cancelled.
        std::function<bool()> AskToSave;
        // After an example opened: the chart shows its top, the keys on it.
        std::function<void()> ShowChartTop;
        // A chart that was not whole (no shipped example is: a test reads
        // them all).
        std::function<void(const QString& text)> ShowWarning;
    };

    // window and document must outlive the handler.
    THelpHandler(QWidget* window, TDocument& document, TAsk ask);

    // The guide in the resources; its pictures are named relative to it.
    static QString GuidePath();
    static std::span<const THelpExample> Examples();

    // 使用说明 (F1).
    QAction* GuideAction = nullptr;
    // 示例: one entry per example, in the order of Examples().
    QMenu* ExamplesMenu = nullptr;

    void ShowGuide();
    // Asks the save question, then opens the example as an unsaved copy.
    void OpenExample(const THelpExample& example);
    // The guide's window once it has been shown, else null.
    QDialog* GuideWindow() const { return Guide; }

private:
    QWidget* Window;
    TDocument& Doc;
    TAsk Ask;
    QDialog* Guide = nullptr;
};
