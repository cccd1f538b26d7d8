// Saves a chart over one file again and again, alternating between two
// charts of different lengths, until it is killed: the crash test's victim.
//   save_loop TARGET             saves until killed; prints "ready" first
//   save_loop --charts A B       saves each chart once, to A and to B

#include "blocks/BlockCatalogue.h"
#include "document/TDocument.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

struct TChart {
    explicit TChart(int kind, int blocks) {
        std::vector<TProgramBlock> made;
        for (int i = 0; i < blocks; ++i)
            made.push_back({0, kind, BuildDefaultRecord(scratch, kind)});
        doc.InsertBlocks(0, std::move(made), QStringLiteral("插入"));
    }
    TSimpleXML scratch;
    TDocument doc{scratch};
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    TChart a(1, 120);
    TChart b(6, 200);
    if (args.size() == 4 && args[1] == QStringLiteral("--charts")) {
        a.doc.SaveDocument(args[2]);
        b.doc.SaveDocument(args[3]);
        return 0;
    }
    if (args.size() != 2)
        return 2;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;) {
        a.doc.SaveDocument(args[1]);
        b.doc.SaveDocument(args[1]);
    }
}
