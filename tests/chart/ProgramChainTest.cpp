/*
 * Checks how TProgramChain shows a TProgram as one column of chart objects on a TFlowChart: a
 * start element, a spot between each pair of neighbours, the blocks, and an end element, with
 * their positions, tags, lines and selection. SetUp builds a 282 by 400 chart and a chain over it,
 * with captions from a TNavBar palette and records built in a scratch TSimpleXML. Tests edit the
 * program through Chain->Program() (Insert, Remove, ReplaceRecord, Reset) and read the chain back
 * with Shape() and TopLeftOf(), so they check that program edits reach the chart. While every
 * block is 32 high, element i sits at (70, 16 + 32 * i).
 */
#include "chart/ProgramChain.h"
#include "blocks/BlockCatalogue.h"
#include "chart/FlowChart.h"
#include "chart/NavBar.h"
#include "chart/NormalSpot.h"
#include "chart/SeqPanel.h"
#include "xml/SimpleXML.h"

#include "TestApp.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

class ProgramChainTest : public ::testing::Test {
protected:
    TTestAppGuard Guard;
    void SetUp() override {
        TestApp();
        Chart = std::make_unique<TFlowChart>();
        Chart->resize(282, 400);
        Chart->SetColor(clSkyBlue);
        Chain = std::make_unique<TProgramChain>(Chart.get(), &Scratch);
        // The caption source is set before BuildInitialChain() so that the blocks it builds get
        // their palette captions; block 2 shows 直行 in the tests below.
        Chain->SetCaptionSource([this](int kind) { return Palette.ItemCaption(kind); });
        Chain->BuildInitialChain();
    }
    // The chain was given a raw pointer to the chart, so it is released first.
    void TearDown() override {
        Chain.reset();
        Chart.reset();
    }

    // The casts give null when element i is of another kind, so Block(i) returns null for anything
    // but a block.
    TNormalSpot* Spot(int i) const { return dynamic_cast<TNormalSpot*>(Chain->At(i)); }
    TChainPanel* Panel(int i) const { return dynamic_cast<TChainPanel*>(Chain->At(i)); }
    TFcObject* Block(int i) const {
        auto* block = dynamic_cast<TSeqPanel*>(Chain->At(i));
        return block ? block->ChartObject : nullptr;
    }
    // A spot is placed by its cell and every other element by its chart object, so one formula
    // covers the whole column. Panel(i) is dereferenced for non-spots, so i must name an element.
    TFcPoint TopLeftOf(int i) const {
        const TFcObject* o = Spot(i) ? Spot(i)->Cell : Panel(i)->ChartObject;
        return {o->Left(), o->Top()};
    }
    // Kinds of the elements: S start, o spot, B block, E end.
    std::string Shape() const {
        std::string s;
        for (int i = 0; i < Chain->Count(); ++i)
            switch (Chain->At(i)->ElementKind()) {
            case TChainElementKind::Start:
                s += 'S';
                break;
            case TChainElementKind::Spot:
                s += 'o';
                break;
            case TChainElementKind::Seq:
                s += 'B';
                break;
            case TChainElementKind::End:
                s += 'E';
                break;
            }
        return s;
    }
    // InsertionIndex() reads the chart's selection, so selecting the marker makes the block go in
    // below spot spotIndex.
    void InsertAfterSpot(int spotIndex, int kind) {
        Chart->SetSelection(Spot(spotIndex)->Marker);
        InsertAtSelection(kind);
    }
    // What a palette click does through the document: a block with its
    // default record where the chain says a new block goes, then selected.
    void InsertAtSelection(int kind) {
        const std::optional<std::size_t> index = Chain->InsertionIndex();
        ASSERT_TRUE(index.has_value());
        Chain->Program().Insert(*index, {TProgramBlock{0, kind, BuildDefaultRecord(Scratch, kind)}});
        // Selecting the new block makes the next insertion land right after it.
        Chain->SelectBlock(*index);
    }
    // Appends at the end of the program and, unlike InsertAtSelection, leaves the selection as it
    // was.
    void Append(int kind) {
        Chain->Program().Insert(Chain->Program().Count(),
                                {TProgramBlock{0, kind, BuildDefaultRecord(Scratch, kind)}});
    }

    // Scratch is passed both to the record builders and to the chain.
    TSimpleXML Scratch;
    // The palette is used only as the chain's caption source.
    TNavBar Palette;
    std::unique_ptr<TFlowChart> Chart;
    std::unique_ptr<TProgramChain> Chain;
};

TEST_F(ProgramChainTest, NewProgramIsStartSpotEndInOneColumn) {
    EXPECT_EQ(Shape(), "SoE");
    // Start at top 16, spot cell at 48 = 16 + 32, end at 80; the marker sits 25 right of and 9
    // below its cell's corner, at (95, 57).
    EXPECT_EQ(TopLeftOf(0), (TFcPoint{70, 16}));
    EXPECT_EQ(TopLeftOf(1), (TFcPoint{70, 48}));
    EXPECT_EQ(Spot(1)->Marker->Left(), 95);
    EXPECT_EQ(Spot(1)->Marker->Top(), 57);
    EXPECT_EQ(Chart->Selection(), Spot(1)->Marker);
    EXPECT_EQ(TopLeftOf(2), (TFcPoint{70, 80}));
    EXPECT_EQ(Chain->StartObject, Panel(0)->ChartObject);
    EXPECT_EQ(Chain->EndObject, Panel(2)->ChartObject);

    const TFcObject* start = Chain->StartObject;
    EXPECT_EQ(start->Text(), u"开始"_s);
    EXPECT_EQ(start->Shape(), 3);
    EXPECT_EQ(start->FillColor(), clYellow);
    EXPECT_EQ(start->TagCode, TagStartBlock);
    EXPECT_EQ(Chain->EndObject->TagCode, TagEndBlock);
    EXPECT_EQ(Chain->EndObject->ImageIndex(), 0);
    EXPECT_EQ(Spot(1)->Marker->TagCode, TagSpotMarker);

    // The spot's lines join the marker to the elements above and below.
    const std::vector<TFcConnection*> lines = Chart->Connections();
    ASSERT_EQ(lines.size(), 2u);
    // Both lines run down x 115: the first from 47, the start element's last row (16 + 32 - 1), to
    // the marker's top at 57; the second from 70 to the end's top at 80.
    EXPECT_EQ(lines[0]->FirstEnd(), (TFcPoint{115, 47}));
    EXPECT_EQ(lines[0]->LastEnd(), (TFcPoint{115, 57}));
    EXPECT_EQ(lines[1]->FirstEnd(), (TFcPoint{115, 70}));
    EXPECT_EQ(lines[1]->LastEnd(), (TFcPoint{115, 80}));
}

TEST_F(ProgramChainTest, RebuildLeavesSixObjectsAndTwoLines) {
    InsertAfterSpot(1, 1);
    InsertAfterSpot(1, 2);
    // FreeChain() empties the chart but keeps the program, as the rebuild below shows.
    Chain->FreeChain();
    EXPECT_EQ(Chart->ObjectCount(), 0);
    // The chain shows its program: rebuilt, it shows the two blocks again.
    Chain->BuildInitialChain();
    EXPECT_EQ(Shape(), "SoBoBoE");
    // Reset({}) empties the program, and the chain follows without another BuildInitialChain().
    Chain->Program().Reset({});
    EXPECT_EQ(Shape(), "SoE");
    // Six objects: start, end, the spot's cell, and the marker and two anchors attached to that
    // cell.
    EXPECT_EQ(Chart->ObjectCount(), 6);
    EXPECT_EQ(Chart->ConnectionCount(), 2);
    EXPECT_EQ(Spot(1)->Cell->AttachedCount(), 3);
    EXPECT_EQ(Spot(1)->Cell->Attached(0), Spot(1)->Marker);
    EXPECT_EQ(Spot(1)->Cell->Attached(1), Spot(1)->TopAnchor);
    EXPECT_EQ(Spot(1)->Cell->Attached(2), Spot(1)->BottomAnchor);
}

TEST_F(ProgramChainTest, InsertionBelowTheSelectedSpot) {
    InsertAfterSpot(1, 1);
    EXPECT_EQ(Shape(), "SoBoE");
    TFcObject* block = Block(2);
    ASSERT_NE(block, nullptr);
    // The new block takes the place the end had, at 80. The spot added below it pushes the end to
    // 144 = 16 + 32 * 4.
    EXPECT_EQ(TopLeftOf(2), (TFcPoint{70, 80}));
    EXPECT_EQ(block->Text(), u"直行"_s);
    EXPECT_EQ(block->TagCode, 577);
    EXPECT_EQ(block->ImageIndex(), 0);
    EXPECT_EQ(block->FillColor(), clTeal);
    EXPECT_EQ(block->EdgeKind(), 5);
    EXPECT_EQ(block->Font().Color, clWhite);
    EXPECT_TRUE(block->Font().Style & fsBold);
    EXPECT_EQ(block->DataText, BuildDefaultRecord(Scratch, 1));
    EXPECT_EQ(Chart->Selection(), block);
    EXPECT_EQ(TopLeftOf(4), (TFcPoint{70, 144}));

    // With the new block selected the next one follows it, so clicking
    // 直行, 转向 builds them in that order.
    InsertAtSelection(2);
    EXPECT_EQ(Shape(), "SoBoBoE");
    EXPECT_EQ(Block(4)->TagCode, 578);
    EXPECT_EQ(Chart->Selection(), Block(4));

    // The slot after the first spot is program index 0, whatever was selected before.
    InsertAfterSpot(1, 5);
    EXPECT_EQ(Block(2)->TagCode, 581) << "after the first spot: first in the program";
    // With three blocks the shape is S o B o B o B o E, so spot 7 is the last spot.
    InsertAfterSpot(7, 14);
    EXPECT_EQ(Block(8)->TagCode, 590) << "after the last spot: last in the program";
    std::vector<int32_t> tags;
    for (TFcObject* o : Chain->BlockObjects())
        tags.push_back(o->TagCode);
    EXPECT_EQ(tags, (std::vector<int32_t>{581, 577, 578, 590}));
    // All blocks are 32 high here, so every element follows the fixed step.
    for (int i = 0; i < Chain->Count(); ++i)
        EXPECT_EQ(TopLeftOf(i), (TFcPoint{70, 16 + 32 * i})) << i;
}

// A new block goes below a selected spot or block only; the document
// inserts nothing when the chain names no place.
TEST_F(ProgramChainTest, InsertionIgnoresAnythingButASpotMarkerOrABlock) {
    // With one block the program offers two places: index 0 after the first spot, and index 1
    // after the block or after the last spot.
    InsertAfterSpot(1, 1);
    struct Case {
        const char* What;
        TFcObject* Selected;
        std::optional<std::size_t> Index;
    } cases[] = {
        {"nothing", nullptr, std::nullopt},
        {"the start object", Chain->StartObject, std::nullopt},
        {"a cell", Spot(1)->Cell, std::nullopt},
        {"the first spot", Spot(1)->Marker, 0},
        {"the block", Block(2), 1},
        {"the last spot", Spot(3)->Marker, 1},
    };
    for (const auto& c : cases) {
        // Clearing first makes each case start from no selection.
        Chart->SetSelection(nullptr);
        if (c.Selected != nullptr) {
            // Bypass the selection rule so that the insertion's own check is tested.
            auto rule = Chart->OnSelection;
            Chart->OnSelection = nullptr;
            Chart->SetSelection(c.Selected);
            Chart->OnSelection = rule;
        }
        EXPECT_EQ(Chain->InsertionIndex(), c.Index) << c.What;
    }
}

TEST_F(ProgramChainTest, AppendBuildsInOrderAndLaysOutWhatItAdds) {
    Chart->SetSelection(Spot(1)->Marker);
    Append(1);
    TFcObject* first = Block(2);
    // Kind 26 builds a 40 high block, so layout has to use each block's own height.
    Append(26);
    TFcObject* second = Block(4);
    EXPECT_EQ(Shape(), "SoBoBoE");
    EXPECT_EQ(Block(2), first);
    EXPECT_EQ(Block(4), second);
    EXPECT_EQ(second->TagCode, 602);
    // A speech block shows its phrase from the start, as it does once saved
    // and opened again (here without a phrase file: the number).
    EXPECT_EQ(second->Text(), u"语音: 0"_s);
    EXPECT_EQ(second->Height(), 40);
    EXPECT_EQ(TopLeftOf(4), (TFcPoint{70, 144}));
    // The speech block at 144 is 40 high, so the spot below it sits at 184, not 176.
    EXPECT_EQ(TopLeftOf(5), (TFcPoint{70, 184}));
    // Append leaves the marker selected.
    EXPECT_EQ(Chart->Selection(), Spot(1)->Marker);
    Chain->Relayout();
    // After Relayout() the end sits at 216 = 184 + 32.
    EXPECT_EQ(TopLeftOf(6), (TFcPoint{70, 216}));
}

TEST_F(ProgramChainTest, TallBlockPushesTheRestDown) {
    InsertAfterSpot(1, 1);
    InsertAfterSpot(3, 2);
    const TFcPoint below = TopLeftOf(4);
    Chain->SetBlockHeight(Block(2), 40);
    EXPECT_EQ(TopLeftOf(4), below) << "no layout until Relayout";
    // Every element below block 2 moves down 8, the extra over 32.
    Chain->Relayout();
    EXPECT_EQ(Block(2)->Height(), 40);
    EXPECT_EQ(Panel(2)->Height, 40);
    for (int i = 3; i < Chain->Count(); ++i)
        EXPECT_EQ(TopLeftOf(i).Y, 16 + 32 * i + 8) << i;
    // The marker keeps its 9 below its cell: 16 + 96 + 8 + 9 = 129.
    EXPECT_EQ(Spot(3)->Marker->Top(), 16 + 32 * 3 + 8 + 9);

    Chain->SetBlockHeight(Chain->StartObject, 40);
    // The start object is not a block, so its height stays 32.
    EXPECT_EQ(Chain->StartObject->Height(), 32) << "only blocks change height";
}

TEST_F(ProgramChainTest, RecordChangeMovesWhatIsBelowOnlyWhenTheHeightChanges) {
    auto labelRecord = [this](const std::string& label) {
        TRecordValues values(11);
        values.SetText("label", label);
        return BuildRecord(Scratch, 11, values);
    };
    TProgram& program = Chain->Program();
    // Three blocks give S o B o B o B o E. The label block, record 1, is element 4, and spot 5
    // lies just below it.
    program.Insert(0, {TProgramBlock{0, 1, BuildDefaultRecord(Scratch, 1)},
                       TProgramBlock{0, 11, labelRecord("")},
                       TProgramBlock{0, 2, BuildDefaultRecord(Scratch, 2)}});
    // tops() lists the nine element tops and then spot 5's marker top, ten values in all.
    auto tops = [this] {
        std::vector<int32_t> y;
        for (int i = 0; i < Chain->Count(); ++i)
            y.push_back(TopLeftOf(i).Y);
        y.push_back(Spot(5)->Marker->Top());
        return y;
    };
    // What a full layout gives, to compare each patched layout with.
    auto laidOut = [this, &tops] {
        const std::vector<int32_t> patched = tops();
        Chain->Relayout();
        // True when the patched layout already matched a full Relayout(). The Relayout() also
        // leaves the chart laid out for the next step.
        return patched == tops();
    };
    const std::vector<int32_t> flat = tops();
    const std::vector<int32_t> connectionsFlat = [this] {
        std::vector<int32_t> y;
        for (const TFcConnection* c : Chart->Connections())
            y.push_back(c->LastEnd().Y);
        return y;
    }();

    // A non-empty label makes the block 40 high. Entries 5 on, meaning everything below it plus
    // the marker, move down 8.
    program.ReplaceRecord(1, labelRecord("A"));
    EXPECT_EQ(Block(4)->Height(), 40);
    EXPECT_EQ(Block(4)->Text(), u"标号:A"_s);
    const std::vector<int32_t> tall = tops();
    for (size_t i = 5; i < tall.size(); ++i)
        EXPECT_EQ(tall[i], flat[i] + 8) << i;
    EXPECT_TRUE(laidOut());

    program.ReplaceRecord(1, labelRecord("B"));
    EXPECT_EQ(Block(4)->Text(), u"标号:B"_s);
    EXPECT_EQ(Block(4)->DataText, labelRecord("B"));
    EXPECT_EQ(tops(), tall) << "same height, nothing moves";
    EXPECT_TRUE(laidOut());

    // With the label emptied again the height returns to 32, and both the tops and the line ends
    // return to their flat values.
    program.ReplaceRecord(1, labelRecord(""));
    EXPECT_EQ(Block(4)->Height(), 32);
    EXPECT_EQ(tops(), flat);
    std::vector<int32_t> connections;
    for (const TFcConnection* c : Chart->Connections())
        connections.push_back(c->LastEnd().Y);
    EXPECT_EQ(connections, connectionsFlat) << "the lines follow the spots back";
    EXPECT_TRUE(laidOut());
}

TEST_F(ProgramChainTest, RelayoutPutsMovedObjectsBack) {
    InsertAfterSpot(1, 3);
    // The block and a marker are moved by hand. Relayout() recomputes the positions from the chain
    // rather than keeping them.
    Block(2)->SetBounds(200, 300, 90, 32);
    Spot(3)->Marker->SetLeft(5);
    Chain->Relayout();
    EXPECT_EQ(TopLeftOf(2), (TFcPoint{70, 80}));
    EXPECT_EQ(Spot(3)->Marker->Left(), 95);
}

// A removed block takes its spot with it and the rest closes up; which
// spot is selected afterwards is the document's to say.
TEST_F(ProgramChainTest, RemovingBlocksClosesTheColumn) {
    InsertAfterSpot(1, 1);
    // Remove(0, 1) takes the one block. The chain drops it together with its spot, and the end
    // goes back to 80.
    Chain->Program().Remove(0, 1);
    EXPECT_EQ(Shape(), "SoE");
    EXPECT_EQ(Chart->ObjectCount(), 6);
    EXPECT_EQ(TopLeftOf(2), (TFcPoint{70, 80}));

    InsertAfterSpot(1, 1);
    InsertAfterSpot(3, 2);
    // Removing record 1 leaves the first inserted block (577), and the end moves up to 144.
    Chain->Program().Remove(1, 1);
    EXPECT_EQ(Shape(), "SoBoE");
    EXPECT_EQ(Block(2)->TagCode, 577);
    EXPECT_EQ(TopLeftOf(4), (TFcPoint{70, 144}));
}

TEST_F(ProgramChainTest, SelectionRule) {
    InsertAfterSpot(1, 1);
    TFcConnection* line = Chart->Connections().front();
    struct Case {
        const char* What;
        TFcItem* Item;
        bool Allowed;
    } cases[] = {
        {"start", Chain->StartObject, false},
        {"end", Chain->EndObject, false},
        {"cell", Spot(1)->Cell, false},
        {"cell below a block", Spot(3)->Cell, false},
        {"line", line, false},
        {"block", Block(2), true},
        {"marker", Spot(3)->Marker, true},
    };
    for (const auto& c : cases) {
        // Clearing first means each case is judged on its own and not as a change from the last
        // selected item.
        Chart->SetSelection(nullptr);
        Chart->SetSelection(c.Item);
        // A refused item is left unselected, so Selected() reports the rule's answer.
        EXPECT_EQ(c.Item->Selected(), c.Allowed) << c.What;
    }
}

TEST_F(ProgramChainTest, PressesFollowTheSelectionRule) {
    // The chart is shown so that mouse presses on the viewport reach laid-out objects.
    Chart->show();
    InsertAfterSpot(1, 1);
    auto press = [this](int x, int y) {
        QTest::mouseClick(Chart->viewport(), Qt::LeftButton, {}, QPoint(x, y));
    };
    press(115, 30); // start element
    EXPECT_EQ(Chart->Selection(), nullptr);
    press(115, 96); // block
    EXPECT_EQ(Chart->Selection(), Block(2));
    // y 120 falls in spot 3's cell (112 to 143), and x 80 is left of its marker at 95.
    press(80, 120); // spot cell beside its marker
    EXPECT_EQ(Chart->Selection(), nullptr);
    // Spot 3's marker starts at (95, 121), which is 112 + 9, so (100, 128) lands inside it.
    press(100, 128); // marker of the spot below the block
    EXPECT_EQ(Chart->Selection(), Spot(3)->Marker);
    press(115, 150); // end element
    EXPECT_EQ(Chart->Selection(), nullptr);
}

} // namespace
