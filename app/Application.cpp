/*
 * Sets up the Qt application object with its title, an optional Qt translation for Chinese, and
 * the error display. Every reported error reaches that display through the reporter installed at
 * construction and removed at destruction.
 */
#include "app/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>


using namespace Qt::StringLiterals;

QString ApplicationTitle() {
    return u"DEDEVAV流程图(ZR550)------Veltrano"_s;
}

bool InstallToolkitTranslation(QCoreApplication& application) {
    // Parented to the application, so a loaded translator lives as long as the application does;
    // on a failed load it is deleted here at once.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), u"qtbase"_s, u"_"_s,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ApplicationTitle());
    SetErrorReporter([](const QString& text) { ShowException(text); });
}

TApplication::~TApplication() {
    SetErrorReporter(nullptr);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // The last resort: commands report their own errors where they are
    // connected (Guarded); anything else still ends in the one display.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
    }
    // An event whose handling threw counts as not handled.
    return false;
}

void TApplication::ShowException(const QString& message) {
    QMessageBox::critical(activeWindow(), applicationName(), ErrorMessageText(message),
                          QMessageBox::Ok);
}
