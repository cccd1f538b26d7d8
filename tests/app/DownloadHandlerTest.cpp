// The download handler on its own: it sends the listing a run takes, asks
// first when the last compile found errors in it, and sends a listing typed
// by hand as it is.

#include "app/DownloadHandler.h"
#include "app/ListingController.h"
#include "download/frmDownload.h"

#include "HandlerWindow.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TDownloadWindow : THandlerWindow {
    TListingController Listing{Views(), Doc, Chain, Scratch, [](bool) { return QString(); }};
    TFormDownload* Form = nullptr;
    QStringList Questions;
    bool Answer = false;
    TDownloadHandler Download{&Window, Listing, Form, [this](const QString& question) {
                                  Questions << question;
                                  return Answer;
                              }};

    // Triggers 下载 and closes the download window when it shows; the
    // listing it was given, or none when it did not show.
    std::optional<QString> Sent() {
        std::optional<QString> sent;
        QTimer::singleShot(0, &Window, [&] {
            if (auto* shown = qobject_cast<TFormDownload*>(QApplication::activeModalWidget())) {
                sent = shown->findChild<QPlainTextEdit*>(u"Memo2"_s)->toPlainText();
                shown->reject();
            }
        });
        Download.DownloadAction->trigger();
        // When no window showed, the close above runs here and finds none.
        QApplication::processEvents();
        return sent;
    }
};

TEST(DownloadHandler, AListingWithErrorsGoesOutOnlyWhenTheUserSaysSo) {
    TDownloadWindow w;
    w.Add(TKindId::GOTOEnd, [](TRecordValues& v) { v.SetText("label", "X"); });
    EXPECT_FALSE(w.Sent());
    EXPECT_EQ(w.Questions, QStringList{u"程序有1个错误，仍然下载吗？"_s});
    EXPECT_EQ(w.Form, nullptr) << "no window for a refused download";

    w.Answer = true;
    EXPECT_EQ(w.Sent(), u"10 REM \"DEDEVAV\"\n20 REM \"GOTO label: X\""_s);
    ASSERT_NE(w.Form, nullptr);
    EXPECT_EQ(w.Form->parent(), &w.Window);
    EXPECT_EQ(w.Questions.size(), 2);
}

TEST(DownloadHandler, AStaleListingIsCompiledAfreshAndOneTypedInIsSentAsItIs) {
    TDownloadWindow w;
    TFormDownload ownWindow; // as start-up gives it
    w.Form = &ownWindow;
    w.Add(TKindId::ZhiXing);
    w.Listing.CompileAction->trigger();
    w.Add(TKindId::YanShi, [](TRecordValues& v) { v.SetInt("wait", 100); });
    EXPECT_EQ(w.Sent(), u"10 REM \"DEDEVAV\"\n20 REM \"FDX\"\n30 REM \"WAIT 100\""_s);
    EXPECT_EQ(w.Form, &ownWindow);

    w.Add(TKindId::GOTOEnd, [](TRecordValues& v) { v.SetText("label", "X"); });
    w.Pane->setPlainText(u"10 REM \"DEDEVAV\"\n20 REM \"GOTO label: X\""_s);
    EXPECT_EQ(w.Sent(), u"10 REM \"DEDEVAV\"\n20 REM \"GOTO label: X\""_s);
    EXPECT_TRUE(w.Questions.isEmpty()) << "the check speaks for the chart's listing only";
}

} // namespace
