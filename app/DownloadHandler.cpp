/*
 * Builds the 下载… action (F5) and runs a download. The listing comes from the listing controller,
 * which compiles afresh when needed, before the error question is asked. The download window is
 * made only on the first download and is kept in the window's slot for every later one.
 */
#include "app/DownloadHandler.h"

#include "app/ListingController.h"
#include "app/ListingLink.h"
#include "download/frmDownload.h"
#include "errors/ErrorReport.h"

#include <QAction>

using namespace Qt::StringLiterals;

TDownloadHandler::TDownloadHandler(QWidget* parentWindow, TListingController& listing,
                                   TFormDownload*& form,
                                   std::function<bool(const QString& question)> confirmErrors,
                                   QObject* parent)
    : QObject(parent), ParentWindow(parentWindow), Listing(listing), Form(form),
      ConfirmErrors(std::move(confirmErrors)) {
    DownloadAction = new QAction(u"下载…"_s, this);
    DownloadAction->setShortcut(QKeySequence(Qt::Key_F5));
    connect(DownloadAction, &QAction::triggered, this, Guarded([this] { Download(); }));
}

void TDownloadHandler::Download() {
    // The listing is taken before the error check, so that a compile started here has already set
    // the error count that the question below reads.
    const QString listing = Listing.ListingForRun();
    // A listing the check found errors in goes out only when the user says so.
    if (Listing.Link()->State() == TListingLink::TState::Current && Listing.ErrorCount() > 0 &&
        !ConfirmErrors(u"程序有%1个错误，仍然下载吗？"_s.arg(Listing.ErrorCount())))
        return;
    if (Form == nullptr)
        Form = new TFormDownload(ParentWindow);
    Form->ShowWithListing(listing);
}
