/*
 * Tests drive the block editor end to end over a real document, a program chain that shows the
 * document's records as chart blocks, one instance of every block dialog, and a TBlockEditor wired
 * to all of them. Each test inserts blocks through the document, overwrites their records, then
 * double-clicks through the editor. The editor's modal-show hook is replaced so a callback runs
 * inside the dialog's own event loop, clicks buttons or sends keys, and closes it. Assertions then
 * read back the block's DataText, its caption and geometry, the chain's count, the selection and
 * the undo stack.
 */
#include "ControlsTestSupport.h"

#include "blocks/BlockCatalogue.h"
#include "blocks/controls/NameBox.h"
#include "blocks/controls/RadioGroup.h"
#include "blocks/controls/ValidateEdit.h"
#include "blocks/dialogs/frmAIN.h"
#include "blocks/dialogs/frmBiaoDaShi.h"
#include "blocks/dialogs/frmDIN.h"
#include "blocks/dialogs/frmFORBegin.h"
#include "blocks/dialogs/frmFOREnd.h"
#include "blocks/dialogs/frmFaYin.h"
#include "blocks/dialogs/frmGOSUB.h"
#include "blocks/dialogs/frmGOTOBegin.h"
#include "blocks/dialogs/frmGOTOEnd.h"
#include "blocks/dialogs/frmGOTOIF.h"
#include "blocks/dialogs/frmJieShu.h"
#include "blocks/dialogs/frmLED.h"
#include "blocks/dialogs/frmPORTDDR.h"
#include "blocks/dialogs/frmPORTIN.h"
#include "blocks/dialogs/frmPORTOUT.h"
#include "blocks/dialogs/frmQiDongDJ.h"
#include "blocks/dialogs/frmServo.h"
#include "blocks/dialogs/frmSubBegin.h"
#include "blocks/dialogs/frmSubEnd.h"
#include "blocks/dialogs/frmTingZhiDJ.h"
#include "blocks/dialogs/frmVOICEX.h"
#include "blocks/dialogs/frmYanShi.h"
#include "blocks/dialogs/frmZhiXing.h"
#include "blocks/dialogs/frmZhuanXiang.h"
#include "blocks/editing/BlockEditor.h"
#include "document/TDocument.h"
#include "chart/FlowChart.h"
#include "chart/NormalSpot.h"
#include "chart/ProgramChain.h"
#include "gbk/GbkText.h"
#include "xml/SimpleXML.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>

#include <memory>

using namespace Qt::StringLiterals;
using ControlsTestSupport::ExecWith;
using ControlsTestSupport::FindButton;
using ControlsTestSupport::Key;
using ControlsTestSupport::SelectAllAndDelete;
using ControlsTestSupport::Type;

namespace {

// Every expected record starts with this XML declaration and its CRLF, because DataText is
// compared byte for byte.
const std::string Header = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";

// A record text of kind with the given field lines (already printed).
std::string Record(int kind, const std::string& fields) {
    // The opening tag is left unclosed so it can end either way. For example, Record(20, "") gives
    // the header plus <CtrlNode type="20"/> and CRLF, while non-empty fields get a body and a
    // closing tag.
    const std::string open = "<CtrlNode type=\"" + std::to_string(kind) + "\"";
    return Header +
           (fields.empty() ? open + "/>\r\n" : open + ">\r\n" + fields + "</CtrlNode>\r\n");
}
// Prints one field line indented by two spaces. An empty value gives a self-closing element, so
// F("command", "") is "  <command/>" plus CRLF, the stored form of an empty expression in the
// normalisation cases.
std::string F(const std::string& name, const std::string& value) {
    return value.empty() ? "  <" + name + "/>\r\n"
                         : "  <" + name + ">" + value + "</" + name + ">\r\n";
}

// The editing flow over a real chain and one instance of every dialog.
class Editing : public ::testing::Test {
protected:
    // The chain is attached to the program and built before any insert, so each record the
    // document gains appears as a block object that Insert can return.
    void SetUp() override {
        chain.SetProgram(&doc.Program());
        chain.BuildInitialChain();
        d.FormZhiXing = Own<TFormZhiXing>();
        d.FormZhuanXiang = Own<TFormZhuanXiang>();
        d.FormQiDongDJ = Own<TFormQiDongDJ>();
        d.FormYanShi = Own<TFormYanShi>();
        d.FormTingZhiDJ = Own<TFormTingZhiDJ>();
        d.FormFORBegin = Own<TFormFORBegin>();
        d.FormFOREnd = Own<TFormFOREnd>();
        d.FormGOTOBegin = Own<TFormGOTOBegin>();
        d.FormGOTOEnd = Own<TFormGOTOEnd>();
        d.FormJieShu = Own<TFormJieShu>();
        d.FormGOTOIF = Own<TFormGOTOIF>();
        d.FormFaYin = Own<TFormFaYin>();
        d.FormBiaoDaShi = Own<TFormBiaoDaShi>();
        d.FormServo = Own<TFormServo>();
        d.FormLED = Own<TFormLED>();
        d.FormPORTIN = Own<TFormPORTIN>();
        d.FormPORTOUT = Own<TFormPORTOUT>();
        d.FormPORTDDR = Own<TFormPORTDDR>();
        d.FormDIN = Own<TFormDIN>();
        d.FormAIN = Own<TFormAIN>();
        d.FormSubBegin = Own<TFormSubBegin>();
        d.FormSubEnd = Own<TFormSubEnd>();
        d.FormGOSUB = Own<TFormGOSUB>();
        d.FormVOICEX = Own<TFormVOICEX>();
        // The editor is built only after every dialog pointer in d is set, and it receives the
        // same scratch reader the tests use to build and read records.
        editor = std::make_unique<TBlockEditor>(doc, scratch, d);
        // Speech block captions take their phrases from the speech dialog's list on each call,
        // which is why the caption test compares against that dialog's combo text.
        chain.SetPhraseSource([this] {
            QStringList phrases;
            for (int i = 0; i < d.FormVOICEX->PhraseCount(); ++i)
                phrases << d.FormVOICEX->Phrase(i);
            return phrases;
        });
    }

    // The program is the truth; the block object only shows it.
    void SetRecord(TFcObject* block, const std::string& record) {
        // Writes straight into the program at the block's index and lets the block object follow.
        // The cancel tests show this adds no undo entry.
        doc.Program().ReplaceRecord(std::size_t(chain.BlockIndexOf(block)), record);
    }

    // The fixture's vector keeps ownership of each dialog, and only the raw pointer goes into d,
    // so the dialogs live as long as the fixture.
    template <class Form> Form* Own() {
        auto form = std::make_unique<Form>();
        Form* raw = form.get();
        dialogs.push_back(std::move(form));
        return raw;
    }

    // Appends at the end of the program with level 0 and the kind's default record, as one
    // undoable step named 插入. The new block is taken to be the chain's last block object.
    TFcObject* Insert(int kind) {
        doc.InsertBlocks(doc.Program().Count(), {{0, kind, BuildDefaultRecord(scratch, kind)}},
                         u"插入"_s);
        return chain.BlockObjects().back();
    }

    // Double-clicks object; the shown dialog runs modally and act closes it.
    void Edit(TFcObject* object, std::function<void(QDialog*)> act) {
        // The double-click acts on the selection, so exactly this block is selected first. With
        // nothing selected, the editor shows no dialog at all.
        doc.SelectBlocks(std::size_t(chain.BlockIndexOf(object)), 1);
        // act must close the dialog, by a button, reject or Escape, or the modal loop inside
        // ExecWith never returns.
        editor->SetShowModal(
            [act](QDialog* dialog) { return ExecWith(*dialog, [=] { act(dialog); }); });
        editor->FlowChart1DblClick();
    }
    // Buttons are found by object name: Button1 acts as OK, Button2 as Cancel and Button3 as
    // Delete, as these tests use them.
    static void Click(QDialog* dialog, const char16_t* button) {
        FindButton(*dialog, button)->click();
    }
    void Confirm(TFcObject* object) {
        Edit(object, [](QDialog* dialog) { Click(dialog, u"Button1"); });
    }

    TFlowChart chart;
    TSimpleXML scratch;
    // doc and chain are built from scratch and chart, so those members must be declared above
    // them.
    TDocument doc{scratch};
    TProgramChain chain{&chart, &scratch};
    std::vector<std::unique_ptr<QDialog>> dialogs;
    TBlockDialogs d;
    // Declared last, so the editor is destroyed before the dialogs it refers to.
    std::unique_ptr<TBlockEditor> editor;
};

// A round trip: each default record, and hand-written records with non-default values, must come
// back unchanged after OK. Kinds 14 and 24 are left out because their dialogs have no OK button.
TEST_F(Editing, ConfirmingWithoutChangesKeepsEveryRecordTheProgramWrote) {
    // The values cover negatives, escaped entities and raw GBK bytes. A confirmed edit must write
    // them back exactly as read, never re-escaped or re-encoded.
    const std::vector<std::pair<int, std::string>> edited = {
        {1, F("mode", "2") + F("wait", "100")},
        {3, F("motorL", "-255") + F("motorR", "120")},
        {6, F("key", "3") + F("keycmd", "-1") + F("content", "84540811")},
        {9, F("times", "5") + F("var", "25")},
        {11, F("label", "L&amp;1&#xBF;&#xAA;")},
        {13, F("condition", "A&gt;3") + F("label", "L1")},
        {15, F("led", "5")},
        {16, F("ddr", "2") + F("data", "170")},
        {18, F("port", "3") + F("data", "255")},
        {19, F("data1", "0") + F("data2", "18") + F("data3", "9") + F("data4", "1") +
                 F("data5", "17") + F("speed", "5")},
        {20, F("command", "A=A+1")},
        {22, F("var", "2") + F("index", "7")},
        {23, F("sub", "\xD7\xD3\xB3\xCC\xD0\xF2")}, // 子程序
        {26, F("index", "93")},
    };
    // Only kinds that carry a record get a default to test.
    std::vector<std::string> records;
    for (const TBlockKind& kind : BlockCatalogue())
        if (kind.HasRecord() && kind.Kind != 14 && kind.Kind != 24)
            records.push_back(BuildDefaultRecord(scratch, kind.Kind));
    for (const auto& [kind, fields] : edited)
        records.push_back(Record(kind, fields));

    for (const std::string& record : records) {
        // The kind is read back from the record's type attribute, giving -1 if it is missing, so
        // each record is tested on a block of its own kind.
        scratch.ReadText(record);
        const int kind = int(scratch.RootElem()->Attributes().IntOf("type", -1));
        // The block is inserted with its default record and then overwritten. The dialog therefore
        // shows the test's record, not the default.
        TFcObject* block = Insert(kind);
        SetRecord(block, record);
        Confirm(block);
        EXPECT_EQ(block->DataText, record) << "kind " << kind;
    }
}

// Values that the dialog's controls cannot hold are stored as the controls hold them.
TEST_F(Editing, ConfirmingNormalisesWhatTheControlsCannotShow) {
    struct Case {
        int kind;
        std::string given;
        std::string stored;
    };
    // Worked cases. For kind 1, a wait of -1 becomes 0, a wait of 40000 clamps to 32767 and mode 9
    // becomes 3, yet mode -1 is kept. For kind 9, times 0 becomes 1 and var 30 becomes -1. Kind 19
    // gains its missing data fields as 0. Kind 5 drops the unknown extra field. Kind 20 gains an
    // empty command.
    const Case cases[] = {
        {1, F("mode", "0") + F("wait", "-1"), F("mode", "0") + F("wait", "0")},
        {1, F("mode", "9") + F("wait", "40000"), F("mode", "3") + F("wait", "32767")},
        {1, F("mode", "-1") + F("wait", "5"), F("mode", "-1") + F("wait", "5")},
        {9, F("times", "0") + F("var", "30"), F("times", "1") + F("var", "-1")},
        {10, F("var", "-1"), F("var", "-1")},
        {19, F("data1", "3") + F("speed", "2"),
         F("data1", "3") + F("data2", "0") + F("data3", "0") + F("data4", "0") + F("data5", "0") +
             F("speed", "2")},
        {5, F("wait", "7") + F("extra", "1"), F("wait", "7")},
        {20, "", F("command", "")},
    };
    for (const Case& c : cases) {
        TFcObject* block = Insert(c.kind);
        SetRecord(block, Record(c.kind, c.given));
        Confirm(block);
        EXPECT_EQ(block->DataText, Record(c.kind, c.stored)) << c.given;
    }
}

// A label block's caption carries its name, which makes it taller, and the block below moves by
// the same amount.
TEST_F(Editing, LabelTextAndHeightFollowTheEditAndMoveTheBlocksBelow) {
    TFcObject* label = Insert(11);
    TFcObject* below = Insert(1);
    // The top is taken before the edit so the shift can be checked, 8 here, from a height of 32
    // growing to 40.
    const int belowTop = below->Top();

    Edit(label, [this](QDialog* dialog) {
        EXPECT_EQ(d.FormGOTOBegin->Edit1()->text(), u""_s);
        d.FormGOTOBegin->Edit1()->setText(u"L&1"_s);
        Click(dialog, u"Button1");
    });
    // The ampersand is shown literally in the caption but stored escaped as &amp; in the record.
    EXPECT_EQ(label->Text(), u"标号:L&1"_s);
    EXPECT_EQ(label->Height(), 40);
    EXPECT_EQ(below->Top(), belowTop + 8);
    EXPECT_NE(label->DataText.find("<label>L&amp;1</label>"), std::string::npos);

    // The next showing shows the ampersand again; emptying it restores the caption.
    Edit(label, [this](QDialog* dialog) {
        // The edit box shows the stored name unescaped. Clearing it brings back the bare caption,
        // the 32 height and the lower block's old top.
        EXPECT_EQ(d.FormGOTOBegin->Edit1()->text(), u"L&1"_s);
        d.FormGOTOBegin->Edit1()->clear();
        Click(dialog, u"Button1");
    });
    EXPECT_EQ(label->Text(), u"标号"_s);
    EXPECT_EQ(label->Height(), 32);
    EXPECT_EQ(below->Top(), belowTop);
}

// A conditional jump's caption shows its target label and not its condition. A speech block's
// caption shows the phrase at its stored index.
TEST_F(Editing, ConditionalJumpShowsItsLabelAndSpeechItsPhrase) {
    TFcObject* jump = Insert(13);
    Edit(jump, [this](QDialog* dialog) {
        d.FormGOTOIF->Edit2()->setText(u"A>1"_s);
        d.FormGOTOIF->Edit1()->setText(u"终点"_s);
        Click(dialog, u"Button1");
    });
    EXPECT_EQ(jump->Text(), u"条件跳转:终点"_s);

    TFcObject* speech = Insert(26);
    Edit(speech, [this](QDialog* dialog) {
        d.FormVOICEX->ComboBox1()->setCurrentIndex(5);
        Click(dialog, u"Button1");
    });
    // Because of the phrase source wired in SetUp, the caption text is the combo's own item 5.
    EXPECT_EQ(speech->Text(), u"语音: "_s + d.FormVOICEX->ComboBox1()->itemText(5));
    EXPECT_EQ(speech->Height(), 40);
    EXPECT_NE(speech->DataText.find("<index>5</index>"), std::string::npos);
}

// Cancel must neither write the scrollbar change nor fill in an empty record.
TEST_F(Editing, CancelLeavesTheRecordAndTheNextShowingShowsTheRecord) {
    TFcObject* block = Insert(5);
    // An empty record makes the dialog show defaults, so a value of 0 on the next showing proves
    // the cancelled 500 was not kept.
    SetRecord(block, "");
    Edit(block, [this](QDialog* dialog) {
        d.FormYanShi->ScrollBar1()->setValue(500);
        Click(dialog, u"Button2");
    });
    // A cancelled dialog changes nothing, an empty record included; the
    // next showing shows the default again, not what was cancelled.
    EXPECT_EQ(block->DataText, "");
    Edit(block, [this](QDialog* dialog) {
        EXPECT_EQ(d.FormYanShi->ScrollBar1()->value(), 0);
        dialog->reject(); // the close box
    });
    EXPECT_EQ(block->DataText, "");
    // Only the insert is on the undo stack, since SetRecord and both cancelled dialogs add
    // nothing.
    EXPECT_EQ(doc.UndoStack().count(), 1) << "only the insert";
}

// A pupil at the keyboard: the focus on a control, a change made with keys
// there, then Enter, which keeps the change as OK does, or Escape, which
// keeps the record as it was.
TEST_F(Editing, EnterConfirmsTheChangeWhereTheFocusIsAndEscapeDropsIt) {
    using Change = std::function<void(TRecordValues&)>;
    // The expected record after each change is built by editing the values read from the block's
    // default record with the same builder. The comparison is then exact, not a hand-written
    // string.
    const struct {
        TKindId kind;
        std::function<QWidget*()> focus;
        std::function<void(QWidget*)> keys;
        Change change;
    } cases[] = {
        {TKindId::BiaoDaShi, [this] { return d.FormBiaoDaShi->Edit1(); },
         [](QWidget* w) { Type(w, u"A=A+1"_s); },
         [](TRecordValues& v) { v.SetText("command", "A=A+1"); }},
        {TKindId::GOTOIF, [this] { return d.FormGOTOIF->Edit2(); },
         [](QWidget* w) { Type(w, u"A>3"_s); },
         [](TRecordValues& v) { v.SetText("condition", "A>3"); }},
        {TKindId::SubBegin, [this] { return d.FormSubBegin->Edit1(); },
         [](QWidget* w) { Type(w, u"子"_s); },
         [](TRecordValues& v) { v.SetText("sub", "\xD7\xD3"); }},
        {TKindId::YanShi, [this] { return d.FormYanShi->ValidateEdit1(); },
         [](QWidget* w) {
             // The box already holds the default, so it is emptied before typing or the digits
             // would be appended.
             SelectAllAndDelete(w);
             Type(w, u"250"_s);
         },
         [](TRecordValues& v) { v.SetInt("wait", 250); }},
        // Enter finishes the edit first: the count is clamped, as when the
        // focus leaves for the OK button.
        {TKindId::FORBegin, [this] { return d.FormFORBegin->ValidateEdit1(); },
         [](QWidget* w) {
             SelectAllAndDelete(w);
             // The typed 40000 is clamped to 32767 by the edit finishing on Enter, matching the
             // normalisation case for kind 9.
             Type(w, u"40000"_s);
         },
         [](TRecordValues& v) { v.SetInt("times", 32767); }},
        // The name boxes: typed into, or a name picked from the list.
        {TKindId::GOTOEnd, [this] { return d.FormGOTOEnd->NameBox1(); },
         [](QWidget* w) { Type(w, u"L9"_s); }, [](TRecordValues& v) { v.SetText("label", "L9"); }},
        {TKindId::GOSUB, [this] { return d.FormGOSUB->NameBox1(); },
         [](QWidget* w) { Key(w, Qt::Key_Down); },
         [](TRecordValues& v) { v.SetText("sub", "S1"); }},
        {TKindId::FOREnd, [this] { return d.FormFOREnd->ComboBox1(); },
         [](QWidget* w) { Key(w, Qt::Key_Down); }, [](TRecordValues& v) { v.SetInt("var", 1); }},
        {TKindId::PORTIN, [this] { return d.FormPORTIN->ComboBox2(); },
         [](QWidget* w) { Key(w, Qt::Key_Down); }, [](TRecordValues& v) { v.SetInt("port", 1); }},
        {TKindId::VOICEX, [this] { return d.FormVOICEX->ComboBox1(); },
         [](QWidget* w) { Key(w, Qt::Key_Down); }, [](TRecordValues& v) { v.SetInt("index", 1); }},
        {TKindId::FaYin, [this] { return d.FormFaYin->CheckBox1(); },
         [](QWidget* w) { Key(w, Qt::Key_Space); },
         [](TRecordValues& v) { v.SetBool("keycmd", !v.Bool("keycmd")); }},
    };
    // A subroutine for the call's list to offer.
    TRecordValues start(TKindId::SubBegin);
    // This gives the call's name box one entry, S1, so a single Down key picks it.
    start.SetText("sub", "S1");
    SetRecord(Insert(KindNumber(TKindId::SubBegin)),
              BuildRecord(scratch, TKindId::SubBegin, start));
    for (const auto& c : cases) {
        // Each case runs twice on a fresh block, once ending with Return and once with Escape, so
        // the two results never mix.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            SCOPED_TRACE(testing::Message() << "kind " << KindNumber(c.kind) << ", key " << key);
            TFcObject* block = Insert(KindNumber(c.kind));
            const std::string before = block->DataText;
            TRecordValues changed = ReadRecord(scratch, before, c.kind);
            c.change(changed);
            const std::string after = BuildRecord(scratch, c.kind, changed);
            // The change must really alter the record, otherwise Return and Escape would give the
            // same text and the test would prove nothing.
            ASSERT_NE(after, before);

            Edit(block, [&](QDialog* dialog) {
                // The dialog is activated and events are processed so that setFocus takes hold
                // before the keys are sent. The assertion stops the case if it did not.
                dialog->activateWindow();
                QApplication::processEvents();
                QWidget* target = c.focus();
                target->setFocus(Qt::TabFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), target);
                c.keys(target);
                Key(target, key);
            });
            // Return must store exactly the changed record, and Escape must leave the default
            // untouched.
            EXPECT_EQ(block->DataText, key == Qt::Key_Return ? after : before);
        }
    }
}

// The label box of the jumps and the name box of the call offer the names
// the chart defines, in chart order and each once; a picked name writes the
// very record that typing it writes, and typing is never completed.
TEST_F(Editing, JumpAndCallBoxesOfferTheChartsNames) {
    // Defines a name by inserting a block of the given kind whose field holds it.
    const auto define = [this](TKindId kind, const char* field, const std::string& name) {
        TRecordValues values(kind);
        values.SetText(field, name);
        SetRecord(Insert(KindNumber(kind)), BuildRecord(scratch, kind, values));
    };
    const std::string kaishi = "\xBF\xAA\xCA\xBC"; // 开始
    define(TKindId::GOTOBegin, "label", "L1");
    define(TKindId::SubBegin, "sub", "\xC9\xC1\xB5\xC6"); // 闪灯
    define(TKindId::GOTOBegin, "label", kaishi);
    // An empty label defines no name, and a repeated L1 is listed only once.
    define(TKindId::GOTOBegin, "label", "");
    define(TKindId::GOTOBegin, "label", "A&B");
    define(TKindId::GOTOBegin, "label", "L1");
    define(TKindId::SubBegin, "sub", "S1");
    // A jump's own label is a reference, so it adds nothing to the list.
    define(TKindId::GOTOEnd, "label", "L1"); // a jump defines nothing
    // A record cut short reads as far as it goes, as the chart shows it.
    TFcObject* cut = Insert(KindNumber(TKindId::GOTOBegin));
    // The record stops mid-element, yet both the caption and the list read L7 from it.
    SetRecord(cut, "<CtrlNode type=\"11\"><label>L7");
    EXPECT_EQ(cut->Text(), u"标号:L7"_s);
    // The expected lists are in chart order, unique and without the empty name. Labels and
    // subroutine names are kept apart.
    const QStringList labels{u"L1"_s, u"开始"_s, u"A&B"_s, u"L7"_s};
    const QStringList subs{u"闪灯"_s, u"S1"_s};

    const struct {
        TKindId kind;
        const char* field;
        std::function<TNameBox*()> box;
        QStringList names;
    } cases[] = {
        {TKindId::GOTOEnd, "label", [this] { return d.FormGOTOEnd->NameBox1(); }, labels},
        {TKindId::GOTOIF, "label", [this] { return d.FormGOTOIF->NameBox1(); }, labels},
        {TKindId::GOSUB, "sub", [this] { return d.FormGOSUB->NameBox1(); }, subs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(KindNumber(c.kind));
        // For each name, one block gets it by typing and another by picking it, and the two
        // records are compared.
        for (int pick = 0; pick < c.names.size(); ++pick) {
            // The record typing the name writes, and the one picking it writes.
            TFcObject* typed = Insert(KindNumber(c.kind));
            Edit(typed, [&](QDialog* dialog) {
                TNameBox* box = c.box();
                EXPECT_EQ(box->Names(), c.names);
                // A new block's name is empty, so the box opens with an empty line and no list
                // entry preselected.
                EXPECT_EQ(box->LineEdit()->text(), QString()) << "the record's name stays";
                box->setFocus();
                Type(box, c.names[pick]);
                Click(dialog, u"Button1");
            });
            TFcObject* picked = Insert(KindNumber(c.kind));
            Edit(picked, [&](QDialog* dialog) {
                TNameBox* box = c.box();
                box->setFocus();
                // The box starts on no entry, so pick+1 Down presses are needed to land on entry
                // pick. For example, pick 0 takes one press.
                for (int i = 0; i <= pick; ++i)
                    Key(box, Qt::Key_Down);
                EXPECT_EQ(box->LineEdit()->text(), c.names[pick]);
                Click(dialog, u"Button1");
            });
            // Picking and typing must produce the same bytes. The decoded field is then checked
            // against the listed name.
            EXPECT_EQ(picked->DataText, typed->DataText) << pick;
            const TRecordValues read = ReadRecord(scratch, picked->DataText, c.kind);
            EXPECT_EQ(GbkDecode(read.Text(c.field)), c.names[pick]);
        }
        // A name not in the list stays in the box; a beginning of one is
        // not completed into it.
        TFcObject* block = Insert(KindNumber(c.kind));
        // A name that is not in the list must show as stored and survive the edit.
        TRecordValues values(c.kind);
        values.SetText(c.field, "Q");
        SetRecord(block, BuildRecord(scratch, c.kind, values));
        Edit(block, [&](QDialog* dialog) {
            TNameBox* box = c.box();
            EXPECT_EQ(box->LineEdit()->text(), u"Q"_s);
            box->setFocus();
            SelectAllAndDelete(box);
            Type(box, c.names[0].left(1));
            // Return on a prefix such as the first character of L1 must neither complete it to a
            // listed name nor add it as a list entry.
            Key(box, Qt::Key_Return);
            EXPECT_EQ(box->LineEdit()->text(), c.names[0].left(1));
            EXPECT_EQ(box->count(), c.names.size()) << "Enter adds nothing to the list";
            Click(dialog, u"Button1");
        });
        EXPECT_EQ(GbkDecode(ReadRecord(scratch, block->DataText, c.kind).Text(c.field)),
                  c.names[0].left(1));
    }
}

// End of program and end of subroutine offer only Cancel and Delete: Enter,
// even on the focused Delete button, removes nothing.
TEST_F(Editing, EnterNeverDeletesWhereThereIsNoOk) {
    // For end of program and end of subroutine, Return and Enter on either Cancel or Delete must
    // leave the dialog open. Only Escape closes it here.
    for (const TKindId kind : {TKindId::JieShu, TKindId::SubEnd}) {
        SCOPED_TRACE(KindNumber(kind));
        TFcObject* block = Insert(KindNumber(kind));
        const int count = chain.Count();
        Edit(block, [](QDialog* dialog) {
            dialog->activateWindow();
            QApplication::processEvents();
            for (const char16_t* focus : {u"Button2", u"Button3"}) {
                QWidget* button = FindButton(*dialog, focus);
                button->setFocus(Qt::TabFocusReason);
                Key(button, Qt::Key_Return);
                Key(button, Qt::Key_Enter);
                ASSERT_TRUE(dialog->isVisible());
            }
            Key(dialog, Qt::Key_Escape);
        });
        // The chain's count is unchanged and the block is still found in it, so nothing was
        // deleted.
        EXPECT_EQ(chain.Count(), count);
        EXPECT_GE(chain.IndexOfBlock(block), 0);
    }
}

TEST_F(Editing, DeleteRemovesTheBlockAndReselectsTheSpotBefore) {
    // The deleted block sits between a kind 2 and a kind 3 block, so the reselected spot has
    // blocks on both sides.
    for (int kind : {14, 24, 1}) {
        Insert(2);
        TFcObject* block = Insert(kind);
        Insert(3);
        const int count = chain.Count();
        const auto index = std::size_t(chain.BlockIndexOf(block));
        Edit(block, [](QDialog* dialog) {
            // Kinds 14 and 24 offer only Cancel and Delete.
            Click(dialog, u"Button3");
        });
        // The test asserts that the chain's count drops by two for the one deleted block.
        EXPECT_EQ(chain.Count(), count - 2) << kind;
        // The selection moves to the spot whose index equals the deleted block's former index, the
        // place just before where it stood.
        EXPECT_EQ(doc.SelectionPlace().Spot, index) << kind;
        EXPECT_TRUE(doc.UndoStack().undoText().startsWith(u"删除"_s)) << kind;
    }
}

// A cancelled dialog changes nothing, even for a block that has no record
// yet: it shows the default one and gets it only when confirmed, as an edit.
TEST_F(Editing, CancellingChangesNothingEvenWithoutARecord) {
    // The block is the first record because the fixture's program starts empty, so At(0) reads it.
    TFcObject* block = Insert(1);
    SetRecord(block, "");
    const int edits = doc.UndoStack().count();
    // Escape on a block with no record must neither fill in the default nor push an undo entry.
    Edit(block, [](QDialog* dialog) { Key(dialog, Qt::Key_Escape); });
    EXPECT_EQ(doc.Program().At(0).Record, "");
    EXPECT_EQ(doc.UndoStack().count(), edits);
    // Confirming the untouched dialog writes the default record as one undoable edit.
    Confirm(block);
    EXPECT_EQ(doc.Program().At(0).Record, BuildDefaultRecord(scratch, 1));
    EXPECT_EQ(doc.UndoStack().count(), edits + 1);
}

// Neither an empty selection nor a selected spot counts as a block, so the show hook must never be
// reached.
TEST_F(Editing, NothingHappensWithoutABlockSelected) {
    int shown = 0;
    // The hook counts showings, and the comma operator makes it return 1 after the increment.
    editor->SetShowModal([&](QDialog*) { return ++shown, 1; });
    doc.SetSelection({});
    editor->FlowChart1DblClick();
    // Selecting the spot before the first block selects a place and not a block.
    doc.SelectSpotBefore(0);
    editor->FlowChart1DblClick();
    EXPECT_EQ(shown, 0);
}

} // namespace
