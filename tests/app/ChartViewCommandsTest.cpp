// The chart's edits on the undo stack: every step can be taken back and done
// again, the canvas always shows the program, and "modified" means what it
// always meant: saving would write other bytes than the last New, Save or
// Open.

#include "blocks/BlockCatalogue.h"
#include "chart/ChainPanel.h"
#include "chart/FcConnection.h"
#include "chart/FlowChart.h"
#include "chart/NormalSpot.h"
#include "chart/ProgramChain.h"
#include "app/ChartBinding.h"
#include "document/TDocument.h"
#include "tests/support/EditedBlocks.h"
#include "tests/support/FlowRoutes.h"
#include "files/UserFile.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <tuple>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

class ProgramCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs of a few elements, so that edits cut, empty and move runs
        // all the time.
        chain.SetRunSize(3);
        chain.BuildInitialChain();
        chain.SetPhraseSource([] { return QStringList{u"0.Dabo(*)"_s, u"1.前进"_s}; });
    }

    std::vector<int> Kinds() const { return KindsWithRecords(); }
    TProgramBlock NewBlock(int kind) { return DefaultBlock(scratch, kind); }
    std::string EditedRecord(int kind, int step) { return EditedRecordOf(scratch, kind, step); }

    // The canvas shows the model: order, kinds, records, texts, heights, a
    // gapless column and lines that join every element to the next. In the
    // explained look a block is taller by the strip of its parameters, and
    // a loop's body is indented one step between its head and tail.
    void ExpectCanvasShowsModel(int step) {
        const TProgram& program = doc.Program();
        ASSERT_EQ(chain.Count(), int(3 + 2 * program.Count())) << "step " << step;
        ASSERT_EQ(chain.BlockObjects().size(), program.Count());
        const bool explained = chain.Explained();
        // The loops open around each element, counted afresh: a head opens
        // one after itself, a tail closes one before itself (none when none
        // is open), and a spot stands where a new block would.
        std::vector<int> depths{0, 0};
        int open = 0;
        for (std::size_t i = 0; i < program.Count(); ++i) {
            const int kind = program.At(i).Kind;
            if (kind == KindNumber(TKindId::FOREnd))
                open = std::max(0, open - 1);
            depths.push_back(open);
            if (kind == KindNumber(TKindId::FORBegin))
                ++open;
            depths.push_back(open);
        }
        depths.push_back(0);
        const auto left = [&](int element) {
            return 70 + (explained ? 16 * depths[size_t(element)] : 0);
        };
        for (std::size_t i = 0; i < program.Count(); ++i) {
            const TProgramBlock& block = program.At(i);
            const TFcObject* object = chain.BlockObjectAt(i);
            ASSERT_NE(object, nullptr);
            ASSERT_EQ(object->TagCode, TagBlockBase + block.Kind) << "step " << step << " @" << i;
            ASSERT_EQ(object->DataText, block.Record) << "step " << step << " @" << i;
            // What a record shows is read once per record text.
            auto known = Shown.find(block.Record);
            if (known == Shown.end())
                known = Shown
                            .emplace(block.Record,
                                     std::pair{chain.ValueOf(block), chain.SummaryOf(block)})
                            .first;
            const QString& value = known->second.first;
            const QString summary = explained ? known->second.second : QString();
            ASSERT_EQ(object->Detail(), summary) << "step " << step << " @" << i;
            ASSERT_EQ(object->DetailHeight() == 0, summary.isEmpty()) << "step " << step;
            const TBlockKind* kind = FindBlockKind(block.Kind);
            if (!kind->ChartPrefix.empty() && !value.isEmpty()) {
                ASSERT_EQ(object->Text(), QString::fromUtf8(kind->ChartPrefix.data(),
                                                             qsizetype(kind->ChartPrefix.size())) +
                                              value)
                    << "step " << step;
                ASSERT_EQ(object->Height(), 40 + object->DetailHeight()) << "step " << step;
            } else {
                ASSERT_EQ(object->Text(), QString::fromUtf8(kind->Caption.data(),
                                                             qsizetype(kind->Caption.size())))
                    << "step " << step;
                ASSERT_EQ(object->Height(), 32 + object->DetailHeight()) << "step " << step;
            }
        }
        int32_t y = 16;
        for (int i = 0; i < chain.Count(); ++i) {
            const TChainElement* e = chain.At(i);
            const int32_t h = chain.ElementHeight(e);
            const TFcObject* shown = nullptr;
            if (e->ElementKind() != TChainElementKind::Spot) {
                shown = static_cast<const TChainPanel*>(e)->ChartObject;
                ASSERT_EQ(shown->Top(), y) << "step " << step << " element " << i;
                ASSERT_EQ(shown->Left(), left(i)) << "step " << step << " element " << i;
            } else {
                const auto* spot = static_cast<const TNormalSpot*>(e);
                ASSERT_EQ(spot->Cell->Top(), y) << "step " << step << " element " << i;
                ASSERT_EQ(spot->Cell->Left(), left(i)) << "step " << step << " element " << i;
                ASSERT_EQ(spot->Marker->Top(), y + 9) << "step " << step << " element " << i;
                ASSERT_EQ(spot->Marker->Left(), left(i) + 25)
                    << "step " << step << " element " << i;
                // From the bottom middle of the element above to the marker,
                // and from the marker to the top middle of the one below.
                const TFcConnection* upper = spot->Marker->Connections().front();
                const TFcConnection* lower = spot->Marker->Connections().back();
                ASSERT_EQ(upper->FirstEnd(), (TFcPoint{left(i - 1) + 45, y - 1}))
                    << "step " << step << " element " << i;
                ASSERT_EQ(upper->LastEnd(), (TFcPoint{left(i) + 45, y + 9}))
                    << "step " << step << " element " << i;
                ASSERT_EQ(lower->FirstEnd(), (TFcPoint{left(i) + 45, y + 22}))
                    << "step " << step << " element " << i;
                ASSERT_EQ(lower->LastEnd(), (TFcPoint{left(i + 1) + 45, y + 32}))
                    << "step " << step << " element " << i;
                ASSERT_EQ(upper->Style() == FcLineElbow, left(i - 1) != left(i)) << "step " << step;
                ASSERT_EQ(lower->Style() == FcLineElbow, left(i + 1) != left(i)) << "step " << step;
                shown = spot->Marker;
            }
            // Where the canvas finds the object is where it is shown.
            if (step % 50 == 0) {
                const TFcRect r = shown->BoundsRect();
                ASSERT_EQ(chart.ItemAt({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}), shown)
                    << "step " << step << " element " << i;
            }
            y += h;
        }
        ASSERT_EQ(chart.ScrollExtent().Bottom, y) << "step " << step;
        // The arrows of the jumps and calls go where the program goes.
        ASSERT_TRUE(RoutesShowFlow(chain, chart, step % 50 == 0)) << "step " << step;
    }

    // Value and summary of each record text seen.
    std::unordered_map<std::string, std::pair<QString, QString>> Shown;
    QTemporaryDir dir;
    QWidget window;
    TFlowChart chart;
    TSimpleXML scratch;
    TProgramChain chain{&chart, &scratch};
    QPlainTextEdit pane;
    TDocument doc{scratch};
    // As the window does: the chain shows the document, the window its
    // caption and mark, and a chart replaced empties the listing pane.
    TChartBinding binding{doc, chain};
    const bool wired = (ShowDocumentIn(doc, &window, &pane), true);
};

// In the plain look and in the explained one.
class ProgramCommandsLook : public ProgramCommands, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramCommands::SetUp();
        chain.SetExplained(GetParam());
    }
};

TEST_P(ProgramCommandsLook, TenThousandRandomEditsUndoToTheStartAndRedoToTheEnd) {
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

    for (int step = 0; step < 10000; ++step) {
        const std::size_t n = doc.Program().Count();
        const auto range = [&](std::size_t& from, std::size_t& count) {
            from = random() % n;
            count = 1 + random() % std::min<std::size_t>(4, n - from);
        };
        const unsigned choice = random() % 100;
        if (choice < 12 && stack.canUndo()) {
            stack.undo();
        } else if (choice < 20 && stack.canRedo()) {
            stack.redo();
        } else if (n == 0 || (choice < 40 && n < 200)) {
            doc.InsertBlocks(random() % (n + 1), {NewBlock(anyKind())}, u"插入"_s);
        } else if (choice < 55 || n >= 200) {
            std::size_t from = 0, count = 0;
            range(from, count);
            doc.RemoveBlocks(from, count, u"删除"_s);
        } else if (choice < 75) {
            const std::size_t at = random() % n;
            doc.EditRecord(at, EditedRecord(doc.Program().At(at).Kind, step));
        } else if (choice < 87) {
            std::size_t from = 0, count = 0;
            range(from, count);
            doc.MoveBlocks(from, count, random() % (n - count + 1));
        } else {
            // Paste or duplicate: copies of a range, with ids of their own.
            std::size_t from = 0, count = 0;
            range(from, count);
            std::vector<TProgramBlock> copies;
            for (std::size_t i = from; i < from + count; ++i)
                copies.push_back({0, doc.Program().At(i).Kind, doc.Program().At(i).Record});
            const bool duplicate = choice % 2 == 0;
            doc.InsertBlocks(duplicate ? from + count : random() % (n + 1), std::move(copies),
                             duplicate ? u"复制"_s : u"粘贴"_s);
        }
        // The look switched off and on again in the middle of it all.
        if (GetParam() && step % 1000 == 999) {
            chain.SetExplained(false);
            ExpectCanvasShowsModel(step);
            chain.SetExplained(true);
        }
        ExpectCanvasShowsModel(step);
        // The canvas shows the document's selection.
        const TProgramChain::TSelection shown = chain.Selection();
        ASSERT_EQ((TSelectionPlace{shown.Blocks, shown.Spot}), doc.SelectionPlace()) << "step " << step;
        if (HasFatalFailure())
            return;
    }
    const QString last = dir.filePath(u"end.rer"_s);
    doc.SaveDocument(last);
    const QByteArray endBytes = FileBytes(last);

    while (stack.canUndo())
        stack.undo();
    ExpectCanvasShowsModel(-1);
    const QString undone = dir.filePath(u"undone.rer"_s);
    doc.SaveDocument(undone);
    EXPECT_EQ(FileBytes(undone), FileBytes(first));

    while (stack.canRedo())
        stack.redo();
    ExpectCanvasShowsModel(-2);
    const QString redone = dir.filePath(u"redone.rer"_s);
    doc.SaveDocument(redone);
    EXPECT_EQ(FileBytes(redone), endBytes);
}

INSTANTIATE_TEST_SUITE_P(Looks, ProgramCommandsLook, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Explained" : "Plain";
                         });

TEST_F(ProgramCommands, UndoBackToTheSavedChartIsUnmodified) {
    doc.SaveDocument(dir.filePath(u"a.rer"_s));
    doc.InsertBlocks(0, {NewBlock(1)}, u"插入"_s);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(window.isWindowModified()); // the caption's [*]
    EXPECT_TRUE(window.windowTitle().endsWith(u" - a.rer[*]"_s));
    EXPECT_EQ(doc.UndoStack().undoText(), u"插入“直行”"_s);
    doc.UndoStack().undo();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(window.isWindowModified());
    doc.UndoStack().redo();
    doc.RemoveBlocks(0, 1, u"删除"_s);
    EXPECT_FALSE(doc.IsModified()); // insert, then delete
    doc.InsertBlocks(0, {NewBlock(1), NewBlock(2)}, u"粘贴"_s);
    EXPECT_EQ(doc.UndoStack().undoText(), u"粘贴 2 个模块"_s);
}




// What a failed edit must leave as it was: the program, every canvas object
// where and as it was shown, the selection and the undo stack.
struct TEditorState {
    std::vector<TProgramBlock> Blocks;
    std::vector<std::tuple<QString, QString, int32_t, int32_t, int32_t>> Canvas;
    std::optional<std::pair<std::size_t, std::size_t>> SelectedBlocks;
    std::optional<std::size_t> SelectedSpot;
    int StackCount = 0;
    int StackIndex = 0;
    std::size_t SavedSize = 0;
    bool operator==(const TEditorState&) const = default;
};

TEditorState StateOf(TDocument& doc, TProgramChain& chain) {
    TEditorState state;
    state.Blocks = doc.Program().AllBlocks();
    for (int i = 0; i < chain.Count(); ++i) {
        const TChainElement* e = chain.At(i);
        const TFcObject* object = e->ElementKind() == TChainElementKind::Spot
                                      ? static_cast<const TNormalSpot*>(e)->Marker
                                      : static_cast<const TChainPanel*>(e)->ChartObject;
        state.Canvas.emplace_back(object->Text(), object->Detail(), object->Left(), object->Top(),
                                  object->Height());
    }
    const TProgramChain::TSelection selection = chain.Selection();
    state.SelectedBlocks = selection.Blocks;
    state.SelectedSpot = selection.Spot;
    state.StackCount = doc.UndoStack().count();
    state.StackIndex = doc.UndoStack().index();
    state.SavedSize = doc.SavedSize();
    return state;
}

// Each edit, its undo and its redo, with the view failing at its 1st, 2nd,
// ... element until the edit goes through: every failure throws and leaves
// everything as it was, and the edit then works.
TEST_P(ProgramCommandsLook, AnEditWhoseViewFailsLeavesEverythingAsItWas) {
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"insert", [&] { doc.InsertBlocks(2, {NewBlock(9), NewBlock(1), NewBlock(10)}, u"粘贴"_s); }},
        {"remove", [&] { doc.RemoveBlocks(1, 3, u"删除"_s); }},
        {"edit", [&] { doc.EditRecord(2, EditedRecord(doc.Program().At(2).Kind, 3)); }},
        {"move", [&] { doc.MoveBlocks(0, 2, 3); }},
    };
    for (const auto& [name, edit] : edits) {
        doc.NewDocument();
        doc.InsertBlocks(0, {NewBlock(11), NewBlock(9), NewBlock(2), NewBlock(10), NewBlock(20),
                             NewBlock(1)},
                         u"插入"_s);
        chain.SelectBlock(4);
        const std::vector<std::pair<const char*, std::function<void()>>> steps{
            {"do", edit}, {"undo", [&] { doc.Undo(); }}, {"redo", [&] { doc.Redo(); }}};
        for (const auto& [stepName, step] : steps) {
            std::size_t n = 1;
            for (;; ++n) {
                SCOPED_TRACE(std::string(name) + " " + stepName + " failing at element " +
                             std::to_string(n));
                const TEditorState before = StateOf(doc, chain);
                chain.FailAtElement(n);
                bool failed = false;
                try {
                    step();
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
                chain.FailAtElement(0);
                if (!failed)
                    break;
                ASSERT_EQ(StateOf(doc, chain), before);
                ExpectCanvasShowsModel(int(n));
                ASSERT_LT(n, 200u) << "the seam never let the edit through";
            }
            EXPECT_GT(n, 1u) << name << " " << stepName << " never reached the view";
            ExpectCanvasShowsModel(0);
            EXPECT_EQ(doc.SavedSize(), doc.FileText().size());
        }
    }
}

// A loop head above runs of the usual size indents them by moving their
// bands sideways; the look switched off and on again, undo and redo all
// show every object where the model says.
TEST_F(ProgramCommands, RunsIndentedSidewaysShowTheModelInBothLooks) {
    chain.SetRunSize(128);
    std::vector<TProgramBlock> blocks;
    for (int i = 0; i < 400; ++i)
        blocks.push_back(NewBlock(1 + i % 6));
    doc.InsertBlocks(0, blocks, u"插入"_s);
    chain.SetExplained(true);
    doc.InsertBlocks(3, {NewBlock(KindNumber(TKindId::FORBegin))}, u"插入"_s);
    ExpectCanvasShowsModel(1);
    doc.InsertBlocks(350, {NewBlock(KindNumber(TKindId::FOREnd))}, u"插入"_s);
    ExpectCanvasShowsModel(2);
    chain.SetExplained(false);
    ExpectCanvasShowsModel(3);
    chain.SetExplained(true);
    ExpectCanvasShowsModel(4);
    doc.Undo();
    doc.Undo();
    ExpectCanvasShowsModel(5);
    doc.Redo();
    ExpectCanvasShowsModel(6);
}





} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
