#pragma once

// The chart as a picture and its zoom: 导出图片… (PNG, SVG or PDF by the
// name's extension), 打印预览…, 打印…, their options (PNG at twice the size,
// the listing with the pages, the pages with the canvas's colour and the
// spots as on screen), 复制为图片, and 放大, 缩小, 实际大小 with the
// zoom shown in the 视图 menu.

#include "chart/ChartPicture.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QSettings;
class TFlowChart;
class TProgramChain;
class TSimpleXML;

class TPictureHandler : public QObject {
    Q_OBJECT
public:
    // documentName gives the open chart's file name (empty for a new one);
    // choosePicture asks where to export, empty when the user cancelled.
    // The chain, scratch and settings must outlive the handler.
    TPictureHandler(QMainWindow* window, TFlowChart* chart, TProgramChain& chain, TSimpleXML& scratch,
                    QSettings& settings, std::function<QString()> documentName,
                    std::function<QString()> choosePicture, QObject* parent = nullptr);
    ~TPictureHandler() override;

    // For the window's menus: 文件 (export, preview, print, the three
    // options, checkable and remembered) and 视图 (the zoom, ZoomShownAction only
    // says it).
    QAction* ExportPictureAction = nullptr;
    QAction* PrintPreviewAction = nullptr;
    QAction* PrintAction = nullptr;
    QAction* PngTwiceAction = nullptr;
    QAction* WithListingAction = nullptr;
    QAction* PageBackgroundAction = nullptr;
    QAction* ZoomInAction = nullptr;
    QAction* ZoomOutAction = nullptr;
    QAction* ZoomResetAction = nullptr;
    QAction* ZoomShownAction = nullptr;

    void ExportPicture();
    // Writes the chart to path as the export does (format by extension),
    // says where in the status line and remembers the type for next time.
    void ExportPictureTo(const QString& path);
    // The file name the export offers: the chart's name with the type
    // exported last (PNG at first).
    QString PictureFileSuggestion() const;
    void PrintPreview();
    void PrintChart();
    // The selection, or the whole chart, to the clipboard as an image.
    void CopyPicture();
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    // The title, listing and look the pages of a print or PDF have.
    TChartPageOptions PageOptions() const;

    // The export's file dialog, starting where the last export went, else in
    // chartFolder, else in the pictures, documents or home folder, the first
    // that is there; empty when cancelled.
    QString RunPictureDialog(const QString& chartFolder);
    // Where the last export went (remembered in the settings).
    QString Folder;

private:
    void ShowZoom();

    QMainWindow* Window;
    TFlowChart* Chart;
    TProgramChain& Chain;
    TSimpleXML& Scratch;
    QSettings& Settings;
    std::function<QString()> DocumentName;
    std::function<QString()> ChoosePicture;
};
