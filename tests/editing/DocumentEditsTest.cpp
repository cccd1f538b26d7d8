// The document's edits without a view: every step can be taken back and
// done again, each leaves the selection a pupil expects, a failed one leaves
// everything as it was, and "modified" means what it always meant: saving
// would write other bytes than the last New, Save or Open.

#include "blocks/BlockCatalogue.h"
#include "document/TDocument.h"
#include "tests/support/EditedBlocks.h"
#include "files/UserFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;

namespace {

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

class DocumentEdits : public ::testing::Test {
protected:
    std::vector<int> Kinds() const { return KindsWithRecords(); }
    TProgramBlock NewBlock(int kind) { return DefaultBlock(scratch, kind); }
    std::string EditedRecord(int kind, int step) { return EditedRecordOf(scratch, kind, step); }

    QTemporaryDir dir;
    TSimpleXML scratch;
    TDocument doc{scratch};
};

// What a failed edit must leave as it was.
struct TDocumentState {
    std::vector<TProgramBlock> Blocks;
    TChartSelection Selection;
    int StackCount = 0;
    int StackIndex = 0;
    std::size_t SavedSize = 0;
    bool operator==(const TDocumentState&) const = default;
};

TDocumentState StateOf(TDocument& doc) {
    return {doc.Program().AllBlocks(), doc.Selection(), doc.UndoStack().count(),
            doc.UndoStack().index(), doc.SavedSize()};
}

// Ten thousand random edits, undos and redos: after each the selection is
// what the step gives (the blocks it brought or moved or changed, the spot
// where blocks went away) and stands inside the program; undo to the start
// and redo to the end save the bytes saved there.
TEST_F(DocumentEdits, TenThousandRandomEditsUndoToTheStartAndRedoToTheEnd) {
    std::mt19937 random(20261211);
    const std::vector<int> kinds = Kinds();
    const auto anyKind = [&] { return kinds[random() % kinds.size()]; };
    std::vector<std::pair<int, std::string>> start;
    for (int i = 0; i < 12; ++i) {
        const int kind = anyKind();
        start.emplace_back(kind, EditedRecord(kind, i));
    }
    doc.Program().Reset(start);
    const QString first = dir.filePath(u"start.rer"_s);
    doc.SaveDocument(first);
    QUndoStack& stack = doc.UndoStack();
    const auto expectBlocks = [&](std::size_t from, std::size_t count, int step) {
        ASSERT_EQ(doc.SelectedBlocks(), (std::pair{from, count})) << "step " << step;
    };

    for (int step = 0; step < 10000; ++step) {
        const std::size_t n = doc.Program().Count();
        const auto range = [&](std::size_t& from, std::size_t& count) {
            from = random() % n;
            count = 1 + random() % std::min<std::size_t>(4, n - from);
        };
        const unsigned choice = random() % 100;
        if (choice < 12 && stack.canUndo()) {
            doc.Undo();
        } else if (choice < 20 && stack.canRedo()) {
            doc.Redo();
        } else if (n == 0 || (choice < 40 && n < 200)) {
            const std::size_t at = random() % (n + 1);
            doc.InsertBlocks(at, {NewBlock(anyKind())}, u"插入"_s);
            expectBlocks(at, 1, step);
        } else if (choice < 55 || n >= 200) {
            std::size_t from = 0, count = 0;
            range(from, count);
            doc.RemoveBlocks(from, count, u"删除"_s);
            ASSERT_EQ(doc.SelectionPlace().Spot, from) << "step " << step;
        } else if (choice < 75) {
            const std::size_t at = random() % n;
            const std::string record = EditedRecord(doc.Program().At(at).Kind, step);
            const bool changes = record != doc.Program().At(at).Record;
            doc.EditRecord(at, record);
            if (changes)
                expectBlocks(at, 1, step);
        } else if (choice < 87) {
            std::size_t from = 0, count = 0;
            range(from, count);
            const std::size_t to = random() % (n - count + 1);
            doc.MoveBlocks(from, count, to);
            if (to != from)
                expectBlocks(to, count, step);
        } else {
            std::size_t from = 0, count = 0;
            range(from, count);
            std::vector<TProgramBlock> copies;
            for (std::size_t i = from; i < from + count; ++i)
                copies.push_back({0, doc.Program().At(i).Kind, doc.Program().At(i).Record});
            const bool duplicate = choice % 2 == 0;
            const std::size_t at = duplicate ? from + count : random() % (n + 1);
            doc.InsertBlocks(at, std::move(copies), duplicate ? u"复制一份"_s : u"粘贴"_s);
            expectBlocks(at, count, step);
        }
        const TSelectionPlace place = doc.SelectionPlace();
        ASSERT_TRUE(place.Blocks || place.Spot) << "step " << step;
        if (place.Blocks)
            ASSERT_LE(place.Blocks->first + place.Blocks->second, doc.Program().Count());
        if (step % 500 == 0)
            ASSERT_EQ(doc.SavedSize(), doc.FileText().size()) << "step " << step;
        if (HasFatalFailure())
            return;
    }
    const QString last = dir.filePath(u"end.rer"_s);
    doc.SaveDocument(last);
    const QByteArray endBytes = FileBytes(last);

    while (stack.canUndo())
        doc.Undo();
    const QString undone = dir.filePath(u"undone.rer"_s);
    doc.SaveDocument(undone);
    EXPECT_EQ(FileBytes(undone), FileBytes(first));

    while (stack.canRedo())
        doc.Redo();
    const QString redone = dir.filePath(u"redone.rer"_s);
    doc.SaveDocument(redone);
    EXPECT_EQ(FileBytes(redone), endBytes);
}

// Each edit, its undo and its redo, with a follower of the program failing
// at its 1st, 2nd, ... notice until the edit goes through: every failure
// throws and leaves the program, the selection, the undo stack and the
// saved size as they were.
TEST_F(DocumentEdits, AnEditWhoseFollowerFailsLeavesEverythingAsItWas) {
    int failAt = 0;
    doc.Program().AddListener([&](const TProgramChange& change) {
        if (change.Kind != TProgramChange::TKind::Reverted && failAt > 0 && --failAt == 0)
            throw std::bad_alloc();
    });
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"insert", [&] { doc.InsertBlocks(2, {NewBlock(9), NewBlock(1), NewBlock(10)}, u"粘贴"_s); }},
        {"remove", [&] { doc.RemoveBlocks(1, 3, u"删除"_s); }},
        {"edit", [&] { doc.EditRecord(2, EditedRecord(doc.Program().At(2).Kind, 3)); }},
        {"move", [&] { doc.MoveBlocks(0, 2, 3); }},
        {"replace", [&] { doc.ReplaceBlocks(1, 3, {NewBlock(5), NewBlock(6)}, u"重建"_s); }},
    };
    for (const auto& [name, edit] : edits) {
        doc.NewDocument();
        doc.InsertBlocks(0, {NewBlock(11), NewBlock(9), NewBlock(2), NewBlock(10), NewBlock(20),
                             NewBlock(1)},
                         u"插入"_s);
        doc.SelectBlocks(4, 1);
        const std::vector<std::pair<const char*, std::function<void()>>> steps{
            {"do", edit}, {"undo", [&] { doc.Undo(); }}, {"redo", [&] { doc.Redo(); }}};
        for (const auto& [stepName, step] : steps) {
            SCOPED_TRACE(std::string(name) + " " + stepName);
            const TDocumentState before = StateOf(doc);
            QSignalSpy told(&doc, &TDocument::SelectionChanged);
            failAt = 1;
            EXPECT_THROW(step(), std::bad_alloc);
            failAt = 0;
            ASSERT_EQ(StateOf(doc), before);
            EXPECT_GE(told.count(), 1) << "the view is told to show the selection again";
            step();
            EXPECT_NE(StateOf(doc), before);
            EXPECT_EQ(doc.SavedSize(), doc.FileText().size());
        }
    }
}

// A replace is a remove and an insert in one step: when the insert's
// follower fails, the blocks taken out go back, for the edit, its undo and
// its redo alike, and the step then goes through whole.
TEST_F(DocumentEdits, AReplaceWhoseInsertFailsPutsTheBlocksBack) {
    int failAt = 0;
    doc.Program().AddListener([&](const TProgramChange& change) {
        if (change.Kind != TProgramChange::TKind::Reverted && failAt > 0 && --failAt == 0)
            throw std::bad_alloc();
    });
    doc.InsertBlocks(0, {NewBlock(11), NewBlock(9), NewBlock(2), NewBlock(10)}, u"插入"_s);
    const std::vector<TProgramBlock> original = doc.Program().AllBlocks();
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"do", [&] { doc.ReplaceBlocks(1, 2, {NewBlock(5), NewBlock(6), NewBlock(1)}, u"重建"_s); }},
        {"undo", [&] { doc.Undo(); }},
        {"redo", [&] { doc.Redo(); }}};
    std::vector<TProgramBlock> replaced;
    for (const auto& [stepName, step] : steps) {
        SCOPED_TRACE(stepName);
        const TDocumentState before = StateOf(doc);
        failAt = 2; // the remove goes through, the insert does not
        EXPECT_THROW(step(), std::bad_alloc);
        failAt = 0;
        ASSERT_EQ(StateOf(doc), before);
        step();
        EXPECT_EQ(doc.SavedSize(), doc.FileText().size());
        if (std::string_view(stepName) == "do")
            replaced = doc.Program().AllBlocks();
    }
    EXPECT_EQ(doc.Program().AllBlocks(), replaced) << "redo brings back the same blocks";
    EXPECT_EQ(doc.UndoStack().count(), 2);
    EXPECT_EQ(doc.Program().Count(), 5u);
    doc.Undo();
    EXPECT_EQ(doc.Program().AllBlocks(), original) << "undo brings back the same blocks";
}

// A chart read from a listing is a new one: no name, no undo step, modified
// until it is saved; one too large for a chart file is refused first.
TEST_F(DocumentEdits, ANewDocumentOfBlocksIsModifiedWithoutAName) {
    doc.InsertBlocks(0, {NewBlock(1)}, u"插入"_s);
    doc.SaveDocument(dir.filePath(u"a.rer"_s));
    const std::vector<std::pair<int, std::string>> blocks{
        {9, NewBlock(9).Record}, {1, NewBlock(1).Record}, {10, NewBlock(10).Record}};
    doc.NewDocumentOf(blocks);
    EXPECT_TRUE(doc.DocumentName().isEmpty());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.UndoStack().count(), 0);
    ASSERT_EQ(doc.Program().Count(), 3u);
    EXPECT_EQ(doc.Program().At(2).Kind, 10);
    EXPECT_EQ(doc.SavedSize(), doc.FileText().size());
    EXPECT_TRUE(doc.SaveQuestion().has_value());

    TRecordValues big(TKindId::BiaoDaShi);
    big.SetText("command", std::string(std::size_t(MaxUserFileSize), 'A'));
    const TDocumentState before = StateOf(doc);
    EXPECT_THROW(doc.NewDocumentOf({{20, BuildRecord(scratch, TKindId::BiaoDaShi, big)}}),
                 EUserFileError);
    EXPECT_EQ(StateOf(doc), before);
}

// The window follows the document's signals: the caption with the chart's
// name, the modified mark, a chart replaced (the listing pane empties), and
// the selection New and Open leave (the first spot).
TEST_F(DocumentEdits, TheDocumentTellsWhatTheWindowShows) {
    QSignalSpy captions(&doc, &TDocument::CaptionChanged);
    QSignalSpy modified(&doc, &TDocument::ModifiedChanged);
    QSignalSpy replaced(&doc, &TDocument::Replaced);
    doc.InsertBlocks(0, {NewBlock(1)}, u"插入"_s);
    ASSERT_FALSE(modified.isEmpty());
    EXPECT_TRUE(modified.last().at(0).toBool());
    const QString path = dir.filePath(u"a.rer"_s);
    doc.SaveDocument(path);
    EXPECT_TRUE(captions.last().at(0).toString().endsWith(u" - a.rer[*]"_s));
    EXPECT_EQ(doc.Caption(), captions.last().at(0).toString());
    EXPECT_FALSE(modified.last().at(0).toBool());
    EXPECT_EQ(replaced.count(), 0);

    EXPECT_THROW(doc.LoadDocument(dir.filePath(u"missing.rer"_s)), EFileError);
    EXPECT_EQ(replaced.count(), 0) << "a failed Open replaces nothing";
    doc.SelectBlocks(0, 1);
    doc.LoadDocument(path);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(doc.SelectionPlace(), (TSelectionPlace{std::nullopt, 0}));
    doc.NewDocument();
    EXPECT_EQ(replaced.count(), 2);
    EXPECT_FALSE(captions.last().at(0).toString().contains(u" - "_s));
    EXPECT_EQ(doc.SelectionPlace(), (TSelectionPlace{std::nullopt, 0}));
}

// The selection is kept by id: it stays with its blocks when edits above
// move them, and a selection of blocks that are gone stands nowhere.
TEST_F(DocumentEdits, TheSelectionStaysWithItsBlocks) {
    doc.InsertBlocks(0, {NewBlock(1), NewBlock(2), NewBlock(3), NewBlock(4)}, u"插入"_s);
    doc.SelectBlocks(2, 2);
    const TChartSelection selected = doc.Selection();
    doc.Program().Insert(0, {NewBlock(5)});
    EXPECT_EQ(doc.Selection(), selected);
    EXPECT_EQ(doc.SelectedBlocks(), (std::pair<std::size_t, std::size_t>{3, 2}));
    EXPECT_EQ(doc.InsertionIndex(), 5u);
    doc.SelectSpotBefore(doc.Program().Count());
    EXPECT_EQ(doc.InsertionIndex(), doc.Program().Count());
    doc.SelectBlocks(1, 1);
    doc.Program().Remove(1, 1);
    EXPECT_EQ(doc.SelectionPlace(), TSelectionPlace{});
    EXPECT_EQ(doc.InsertionIndex(), std::nullopt);
}

TEST_F(DocumentEdits, EditsThatChangeNothingPushNothing) {
    doc.InsertBlocks(0, {NewBlock(1), NewBlock(2)}, u"插入"_s);
    const int count = doc.UndoStack().count();
    doc.EditRecord(0, doc.Program().At(0).Record);
    doc.MoveBlocks(1, 1, 1);
    doc.InsertBlocks(0, {}, u"粘贴"_s);
    doc.RemoveBlocks(0, 0, u"删除"_s);
    EXPECT_EQ(doc.UndoStack().count(), count);
}

TEST_F(DocumentEdits, NewAndOpenClearTheStackAFailedOpenLeavesIt) {
    doc.InsertBlocks(0, {NewBlock(1)}, u"插入"_s);
    const QString path = dir.filePath(u"a.rer"_s);
    doc.SaveDocument(path);
    doc.InsertBlocks(1, {NewBlock(2)}, u"插入"_s);
    EXPECT_THROW(doc.LoadDocument(dir.filePath(u"missing.rer"_s)), EFileError);
    EXPECT_EQ(doc.UndoStack().count(), 2);
    doc.LoadDocument(path);
    EXPECT_EQ(doc.UndoStack().count(), 0);
    doc.InsertBlocks(1, {NewBlock(2)}, u"插入"_s);
    doc.NewDocument();
    EXPECT_EQ(doc.UndoStack().count(), 0);
    EXPECT_TRUE(doc.Program().Empty());
}

// An example opens as a copy: no file name, so the first save asks where
// (offering its title), nothing is written over the example, and the save
// question comes only once the copy was changed.
TEST_F(DocumentEdits, AnExampleOpensAsACopyThatAsksOnlyOnceChanged) {
    doc.InsertBlocks(0, {NewBlock(1), NewBlock(2)}, u"插入"_s);
    const QString example = dir.filePath(u"example.rer"_s);
    doc.SaveDocument(example);
    const QByteArray exampleBytes = FileBytes(example);
    doc.NewDocument();
    QSignalSpy captions(&doc, &TDocument::CaptionChanged);

    EXPECT_TRUE(doc.OpenCopy(example, u"正方形"_s).isEmpty());
    EXPECT_EQ(doc.Program().Count(), 2u);
    EXPECT_TRUE(doc.DocumentName().isEmpty());
    EXPECT_EQ(doc.CopyTitle(), u"正方形"_s);
    EXPECT_TRUE(doc.NeedsSaveLocation());
    EXPECT_EQ(doc.SuggestedFileName(), u"正方形.rer"_s);
    EXPECT_TRUE(captions.last().at(0).toString().endsWith(u" - 正方形（示例，未保存）[*]"_s));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.SaveQuestion(), std::nullopt);
    EXPECT_EQ(doc.UndoStack().count(), 0);

    doc.InsertBlocks(2, {NewBlock(5)}, u"插入"_s);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.SaveQuestion(), u"示例“正方形”已经被更改,\r\n是否保存更改?"_s);
    doc.Undo();
    EXPECT_EQ(doc.SaveQuestion(), std::nullopt) << "back as it came";

    // A failed open leaves the copy as it was.
    EXPECT_THROW(doc.OpenCopy(dir.filePath(u"missing.rer"_s), u"乐曲"_s), EFileError);
    EXPECT_THROW(doc.OpenCopy(u":/examples/missing.rer"_s, u"乐曲"_s), EFileError);
    EXPECT_EQ(doc.CopyTitle(), u"正方形"_s);
    EXPECT_EQ(doc.Program().Count(), 2u);

    doc.InsertBlocks(2, {NewBlock(5)}, u"插入"_s);
    const QString mine = dir.filePath(u"mine.rer"_s);
    doc.SaveDocument(mine);
    EXPECT_EQ(doc.DocumentName(), mine);
    EXPECT_TRUE(doc.CopyTitle().isEmpty());
    EXPECT_FALSE(doc.NeedsSaveLocation());
    EXPECT_TRUE(captions.last().at(0).toString().endsWith(u" - mine.rer[*]"_s));
    EXPECT_EQ(FileBytes(example), exampleBytes) << "the example itself is never written";

    doc.OpenCopy(example, u"正方形"_s);
    doc.NewDocument();
    EXPECT_TRUE(doc.CopyTitle().isEmpty());
    EXPECT_FALSE(captions.last().at(0).toString().contains(u"示例"_s));
}

TEST_F(DocumentEdits, ARangeBeyondTheProgramIsRefusedBeforeAnythingChanges) {
    std::vector<TProgramBlock> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(NewBlock(1 + i % 5));
    doc.InsertBlocks(0, blocks, u"插入"_s);
    const TDocumentState before = StateOf(doc);
    EXPECT_THROW(doc.MoveBlocks(5, 10, 0), std::out_of_range);
    EXPECT_THROW(doc.MoveBlocks(2, 3, 8), std::out_of_range);
    EXPECT_THROW(doc.RemoveBlocks(5, 10, u"删除"_s), std::out_of_range);
    EXPECT_THROW(doc.RemoveBlocks(11, 1, u"删除"_s), std::out_of_range);
    EXPECT_THROW(doc.ReplaceBlocks(5, 10, {NewBlock(1)}, u"重建"_s), std::out_of_range);
    EXPECT_EQ(StateOf(doc), before);
}

// The saved size the edits are checked against is the save's, to the byte,
// whatever the edits, the undos and an Open did.
TEST_F(DocumentEdits, TheSavedSizeIsTheSavesToTheByte) {
    std::mt19937 random(7);
    const std::vector<int> kinds = Kinds();
    for (int step = 0; step < 300; ++step) {
        const std::size_t count = doc.Program().Count();
        switch (random() % 6) {
        case 0:
        case 1:
            doc.InsertBlocks(count ? random() % (count + 1) : 0,
                             {NewBlock(kinds[random() % kinds.size()])}, u"插入"_s);
            break;
        case 2:
            if (count)
                doc.RemoveBlocks(random() % count, 1, u"删除"_s);
            break;
        case 3:
            if (count) {
                const std::size_t at = random() % count;
                doc.EditRecord(at, EditedRecord(doc.Program().At(at).Kind, step));
            }
            break;
        case 4:
            if (count > 1)
                doc.MoveBlocks(0, 1, random() % count);
            break;
        case 5:
            if (doc.UndoStack().canUndo())
                doc.Undo();
            break;
        }
        // An empty chart saves a little less: its root has no lines between.
        if (doc.Program().Empty())
            ASSERT_GE(doc.SavedSize(), doc.FileText().size()) << "step " << step;
        else
            ASSERT_EQ(doc.SavedSize(), doc.FileText().size()) << "step " << step;
    }
    const QString path = dir.filePath(u"a.rer"_s);
    doc.SaveDocument(path);
    doc.LoadDocument(path);
    EXPECT_EQ(doc.SavedSize(), std::size_t(FileBytes(path).size()));
}

// Every chart the editor takes in saves to a file that opens again: the
// largest one it accepts is saved and opened, and a block more is refused
// with the chart as it was.
TEST_F(DocumentEdits, TheLargestChartTheEditorAcceptsSavesAndOpensAgain) {
    const int label = KindNumber(TKindId::GOTOBegin);
    const auto labelBlock = [&](std::size_t length) {
        TRecordValues values = ReadRecord(scratch, BuildDefaultRecord(scratch, label), label);
        values.SetText("label", std::string(length, 'L'));
        return TProgramBlock{0, label, BuildRecord(scratch, label, values)};
    };
    const std::size_t limit = std::size_t(MaxUserFileSize);
    constexpr std::size_t Big = 4 * 1024 * 1024;
    while (doc.SavedSize() + Big + 1024 < limit)
        doc.InsertBlocks(doc.Program().Count(), {labelBlock(Big)}, u"粘贴"_s);
    // A label one byte longer adds one byte to the file.
    const std::size_t base = doc.SavedSize();
    doc.InsertBlocks(doc.Program().Count(), {labelBlock(1)}, u"插入"_s);
    const std::size_t oneByteLabel = doc.SavedSize() - base;
    doc.Undo();
    const std::size_t room = limit - doc.SavedSize();
    doc.InsertBlocks(doc.Program().Count(), {labelBlock(room - oneByteLabel + 1)}, u"插入"_s);
    ASSERT_EQ(doc.SavedSize(), limit);

    const TDocumentState full = StateOf(doc);
    try {
        doc.InsertBlocks(0, {NewBlock(1)}, u"粘贴"_s);
        FAIL() << "a chart beyond the limit was taken in";
    } catch (const EUserFileError& e) {
        EXPECT_EQ(e.Kind, EUserFileError::TKind::TooLarge);
        EXPECT_TRUE(e.Message().contains(u"粘贴后保存的文件会有 65 MB"_s)) << e.what();
    }
    EXPECT_THROW(doc.EditRecord(0, labelBlock(Big + 1).Record), EUserFileError);
    EXPECT_EQ(StateOf(doc), full);

    const QString path = dir.filePath(u"full.rer"_s);
    doc.SaveDocument(path);
    EXPECT_EQ(std::size_t(FileBytes(path).size()), limit);
    const std::vector<TProgramBlock> saved = doc.Program().AllBlocks();
    doc.NewDocument();
    doc.LoadDocument(path);
    ASSERT_EQ(doc.Program().Count(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(doc.Program().At(i).Record, saved[i].Record);
}

// A file that Open reads can still print larger than the limit in the
// program's own form (it indents every element on a line of its own); such
// a file is refused as too large, and the open chart stays.
TEST_F(DocumentEdits, OpenRefusesAChartThatCouldNotBeSavedToOpenAgain) {
    std::string nested;
    for (int depth = 0; depth < 240; ++depth)
        nested += "<a>";
    nested += "x";
    for (int depth = 0; depth < 240; ++depth)
        nested += "</a>";
    std::string file = "<VAZIREZA>";
    while (file.size() < 1100 * 1024)
        file += "<record><CtrlNode type=\"5\"><wait>1</wait>" + nested + "</CtrlNode></record>";
    file += "</VAZIREZA>";
    const QString path = dir.filePath(u"compact.rer"_s);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file.data(), qint64(file.size()));
    out.close();

    doc.InsertBlocks(0, {NewBlock(1)}, u"插入"_s);
    const TDocumentState before = StateOf(doc);
    try {
        doc.LoadDocument(path);
        FAIL() << "a chart whose saved form is too large was opened";
    } catch (const EUserFileError& e) {
        EXPECT_EQ(e.Kind, EUserFileError::TKind::TooLarge);
        EXPECT_TRUE(e.Message().contains(u"超过了流程图文件最多 64 MB"_s)) << e.what();
    }
    EXPECT_EQ(StateOf(doc), before);
    EXPECT_EQ(doc.DocumentName(), QString());
}

} // namespace
