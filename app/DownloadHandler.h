#pragma once

// 下载: sends the listing a run would take (compiled afresh when the chart
// changed) through the download window, after asking when the last compile's
// check found errors in it.

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class TFormDownload;
class TListingController;

class TDownloadHandler : public QObject {
    Q_OBJECT
public:
    // form is the window's slot for the download window: start-up may have
    // filled it, otherwise the first download makes the window (a child of
    // parentWindow) and puts it there. confirmErrors asks whether to send a
    // listing with errors; true to send. listing and form must outlive the
    // handler.
    TDownloadHandler(QWidget* parentWindow, TListingController& listing, TFormDownload*& form,
                     std::function<bool(const QString& question)> confirmErrors,
                     QObject* parent = nullptr);

    // 下载… (F5), for the window's menus.
    QAction* DownloadAction = nullptr;

    void Download();

private:
    QWidget* ParentWindow;
    TListingController& Listing;
    TFormDownload*& Form;
    std::function<bool(const QString&)> ConfirmErrors;
};
