/*
 * Opens the dialog for a block double-clicked in the flow chart, fills its controls from the
 * block's stored record, and on OK writes a rebuilt record back. For each kind, EditorFor pairs
 * the shared dialog with a Fill closure that reads fields through TFieldReader and a Collect
 * closure that writes them through TFieldWriter. Jump and call dialogs are wrapped so that their
 * name boxes first list the names the chart defines. End blocks only offer deletion. Edits go
 * through the Edits callbacks when those are set, and otherwise straight to the chain.
 */
#include "blocks/editing/BlockEditor.h"

#include "blocks/BlockCatalogue.h"
#include "blocks/controls/BlockDialog.h"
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
#include "chart/FlowChart.h"
#include "chart/ProgramChain.h"
#include "gbk/GbkText.h"
#include "xml/SimpleXML.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>

#include <array>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Reads a record's values for the controls: integers as 32-bit values,
// texts as shown in an edit box.
class TFieldReader {
public:
    explicit TFieldReader(const TRecordValues& values) : Values(values) {}

    // Integers are cut to their low 32 bits and read as signed, so a stored 4294967295 becomes -1.
    int Int(std::string_view name) const { return int(int32_t(Values.Int(name))); }
    bool Bool(std::string_view name) const { return Values.Bool(name); }
    // Hands out the raw record bytes by reference, for fields such as the melody that must not
    // pass through decoding.
    const std::string& Bytes(std::string_view name) const { return Values.Text(name); }
    // Record text is GBK; decoding turns it into the QString an edit box shows.
    QString Text(std::string_view name) const { return GbkDecode(Bytes(name)); }

private:
    const TRecordValues& Values;
};

// Takes the values from the controls into a record of the kind.
class TFieldWriter {
public:
    // Starts the values for the kind, which the kind's Collect closure then fills.
    explicit TFieldWriter(TKindId kind) : Values(kind) {}

    void Int(std::string_view name, int value) { Values.SetInt(name, value); }
    void Bool(std::string_view name, bool value) { Values.SetBool(name, value); }
    void Bytes(std::string_view name, std::string value) { Values.SetText(name, std::move(value)); }
    void Text(std::string_view name, const QString& text) {
        qsizetype bad = -1;
        auto bytes = GbkEncode(text, &bad);
        // The text boxes refuse such characters; this guards text put there
        // some other way, so it never reaches the record as "?".
        if (!bytes)
            throw std::runtime_error(u"文字\"%1\"中含有无法保存的字符"_s.arg(text).toStdString());
        Bytes(name, std::move(*bytes));
    }

    const TRecordValues& Result() const { return Values; }

private:
    TRecordValues Values;
};

// A list shows no selection for an index it does not have.
void SetListIndex(QComboBox* list, int index) {
    // An index the list lacks, for example 9 in an 8-entry list, becomes -1, so the box shows no
    // entry.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}
int ListIndex(const QComboBox* list) {
    // No choice reads as -1. A stored index the list lacked therefore goes back to the record as
    // -1 on OK.
    return list->currentIndex();
}

// How one kind's fields meet its dialog's controls. What the block shows
// follows from the record the chain reads, not from the dialog.
struct TKindEditor {
    // The shared form taken from TBlockDialogs; a null one makes FlowChart1DblClick return without
    // opening anything.
    QDialog* Dialog = nullptr;
    // Fill runs before the dialog opens; Collect runs only after OK.
    std::function<void(const TFieldReader&)> Fill;
    std::function<void(TFieldWriter&)> Collect;
};

// Used by the straight and turn dialogs. The time is read from and written to the scroll bar, not
// the edit.
template <class Form> TKindEditor MotionEditor(Form* form) {
    return {form,
            [form](const TFieldReader& r) {
                form->RadioGroup1()->SetItemIndex(r.Int("mode"));
                // A changed value reaches the dialog's ScrollBar1Change through valueChanged.
                form->ScrollBar1()->setValue(r.Int("wait"));
            },
            [form](TFieldWriter& w) {
                w.Int("mode", form->RadioGroup1()->ItemIndex());
                w.Int("wait", form->ScrollBar1()->value());
            }};
}

// Used by dialogs whose Edit1 holds a label; the text is GBK-decoded on the way in and encoded on
// the way out.
template <class Form> TKindEditor LabelEditor(Form* form) {
    return {form, [form](const TFieldReader& r) { form->Edit1()->setText(r.Text("label")); },
            [form](TFieldWriter& w) { w.Text("label", form->Edit1()->text()); }};
}

// The names the chart defines, in chart order and each once, as their own
// dialogs show them: the labels of the label blocks, or the names of the
// subroutine starts. Blocks that do not read, and empty names, offer none.
QStringList DefinedNames(const TProgram& program, TKindId definer, std::string_view field) {
    QStringList names;
    // A local scratch document, separate from the editor's SimpleXML1.
    TSimpleXML scratch;
    for (std::size_t i = 0; i < program.Count(); ++i) {
        const TProgramBlock& block = program.At(i);
        // Blocks are matched by kind number, so only the defining kind's records are read; for a
        // jump, that means only label blocks.
        if (block.Kind != KindNumber(definer))
            continue;
        // A record that fails to parse is skipped, so one bad block does not hide the other names.
        try {
            const QString name = GbkDecode(ReadRecord(scratch, block.Record, definer).Text(field));
            // The contains check keeps the first occurrence, so a label defined twice is listed
            // once, where it first appears.
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        } catch (const ESimpleXMLError&) {
        }
    }
    return names;
}

// A jump's or call's dialog: its name box offers the chart's names first.
template <class Form>
TKindEditor OfferingNames(Form* form, TKindEditor editor, const TProgram& program, TKindId definer,
                          std::string_view field) {
    // The names are gathered anew at every Fill, so the list follows the chart as it stands at
    // each opening. The program is held by reference, so the closure must not outlive it.
    editor.Fill = [form, fill = std::move(editor.Fill), &program, definer,
                   field](const TFieldReader& r) {
        // SetNames restores whatever text it found, and fill then replaces that text with the
        // record's.
        form->NameBox1()->SetNames(DefinedNames(program, definer, field));
        fill(r);
    };
    return editor;
}

// Used by dialogs that choose a variable in ComboBox1 and a second index whose field name is given
// by second. That pointer is captured, so it must stay valid as long as the closures do; the
// literals passed here do.
template <class Form> TKindEditor VariableAndIndexEditor(Form* form, const char* second) {
    return {form,
            [form, second](const TFieldReader& r) {
                SetListIndex(form->ComboBox1(), r.Int("var"));
                SetListIndex(form->ComboBox2(), r.Int(second));
            },
            [form, second](TFieldWriter& w) {
                w.Int("var", ListIndex(form->ComboBox1()));
                w.Int(second, ListIndex(form->ComboBox2()));
            }};
}

// Like LabelEditor, but for the sub field of the subroutine-start and call dialogs.
template <class Form> TKindEditor SubroutineEditor(Form* form) {
    return {form, [form](const TFieldReader& r) { form->Edit1()->setText(r.Text("sub")); },
            [form](TFieldWriter& w) { w.Text("sub", form->Edit1()->text()); }};
}

// Each call builds fresh closures over the shared forms; nullopt means the kind has no fields to
// edit.
std::optional<TKindEditor> EditorFor(TKindId kind, const TBlockDialogs& d,
                                     const TProgram& program) {
    switch (kind) {
    case TKindId::ZhiXing:
        return MotionEditor(d.FormZhiXing);
    case TKindId::ZhuanXiang:
        return MotionEditor(d.FormZhuanXiang);
    case TKindId::QiDongDJ: {
        auto* f = d.FormQiDongDJ;
        return TKindEditor{f,
                           [f](const TFieldReader& r) {
                               f->ScrollBar1()->setValue(r.Int("motorL"));
                               f->ScrollBar2()->setValue(r.Int("motorR"));
                           },
                           [f](TFieldWriter& w) {
                               w.Int("motorL", f->ScrollBar1()->value());
                               w.Int("motorR", f->ScrollBar2()->value());
                           }};
    }
    case TKindId::TingZhiDJ: {
        auto* f = d.FormTingZhiDJ;
        return TKindEditor{
            f, [f](const TFieldReader& r) { f->RadioGroup1()->SetItemIndex(r.Int("mode")); },
            [f](TFieldWriter& w) { w.Int("mode", f->RadioGroup1()->ItemIndex()); }};
    }
    case TKindId::YanShi: {
        auto* f = d.FormYanShi;
        return TKindEditor{
            f, [f](const TFieldReader& r) { f->ScrollBar1()->setValue(r.Int("wait")); },
            [f](TFieldWriter& w) { w.Int("wait", f->ScrollBar1()->value()); }};
    }
    case TKindId::FaYin: {
        auto* f = d.FormFaYin;
        return TKindEditor{f,
                           [f](const TFieldReader& r) {
                               f->CheckBox1()->setChecked(r.Bool("keycmd"));
                               // The melody goes in as raw bytes, so a piece that is no note code
                               // comes back unchanged through MelodyText.
                               f->LoadMelody(r.Bytes("content"));
                               // The stored key is set after the melody, and RefreshRange then
                               // turns an unchosen box into range 0, so a stored key of 9 shows as
                               // range 0.
                               SetListIndex(f->ComboBox1(), r.Int("key"));
                               // RefreshRange also checks the rest button and repaints the list,
                               // whose entries are painted in the range.
                               f->RefreshRange();
                           },
                           [f](TFieldWriter& w) {
                               // Read back after RefreshRange, so a loaded key of 9 is saved as 0
                               // on OK.
                               w.Int("key", ListIndex(f->ComboBox1()));
                               w.Bool("keycmd", f->CheckBox1()->isChecked());
                               w.Bytes("content", f->MelodyText());
                           }};
    }
    case TKindId::FORBegin: {
        auto* f = d.FormFORBegin;
        return TKindEditor{f,
                           [f](const TFieldReader& r) {
                               f->ValidateEdit1()->SetValue(r.Int("times"));
                               SetListIndex(f->ComboBox1(), r.Int("var"));
                           },
                           [f](TFieldWriter& w) {
                               w.Int("times", f->ValidateEdit1()->Value());
                               w.Int("var", ListIndex(f->ComboBox1()));
                           }};
    }
    case TKindId::FOREnd: {
        auto* f = d.FormFOREnd;
        return TKindEditor{
            f, [f](const TFieldReader& r) { SetListIndex(f->ComboBox1(), r.Int("var")); },
            [f](TFieldWriter& w) { w.Int("var", ListIndex(f->ComboBox1())); }};
    }
    // Label blocks get a plain label editor. The jump and the conditional jump offer the labels of
    // these blocks.
    case TKindId::GOTOBegin:
        return LabelEditor(d.FormGOTOBegin);
    case TKindId::GOTOEnd:
        return OfferingNames(d.FormGOTOEnd, LabelEditor(d.FormGOTOEnd), program, TKindId::GOTOBegin,
                             "label");
    case TKindId::GOTOIF: {
        auto* f = d.FormGOTOIF;
        // Its own closure sets both edits; the wrapper puts the label list in front of it.
        return OfferingNames(f,
                             TKindEditor{f,
                                         [f](const TFieldReader& r) {
                                             f->Edit2()->setText(r.Text("condition"));
                                             f->Edit1()->setText(r.Text("label"));
                                         },
                                         [f](TFieldWriter& w) {
                                             w.Text("condition", f->Edit2()->text());
                                             w.Text("label", f->Edit1()->text());
                                         }},
                             program, TKindId::GOTOBegin, "label");
    }
    case TKindId::LED: {
        auto* f = d.FormLED;
        return TKindEditor{f, [f](const TFieldReader& r) { f->SetLedMask(r.Int("led")); },
                           [f](TFieldWriter& w) { w.Int("led", f->GetLedMask()); }};
    }
    case TKindId::PORTDDR: {
        auto* f = d.FormPORTDDR;
        return TKindEditor{f,
                           [f](const TFieldReader& r) {
                               SetListIndex(f->ComboBox1(), r.Int("ddr"));
                               f->SetBitMask(r.Int("data"));
                           },
                           [f](TFieldWriter& w) {
                               w.Int("ddr", ListIndex(f->ComboBox1()));
                               w.Int("data", f->GetBitMask());
                           }};
    }
    case TKindId::PORTIN: {
        auto* f = d.FormPORTIN;
        return TKindEditor{f,
                           [f](const TFieldReader& r) {
                               SetListIndex(f->ComboBox1(), r.Int("var"));
                               SetListIndex(f->ComboBox2(), r.Int("port"));
                           },
                           [f](TFieldWriter& w) {
                               w.Int("var", ListIndex(f->ComboBox1()));
                               w.Int("port", ListIndex(f->ComboBox2()));
                           }};
    }
    case TKindId::PORTOUT: {
        auto* f = d.FormPORTOUT;
        return TKindEditor{f,
                           [f](const TFieldReader& r) {
                               SetListIndex(f->ComboBox1(), r.Int("port"));
                               f->SetBitMask(r.Int("data"));
                           },
                           [f](TFieldWriter& w) {
                               w.Int("port", ListIndex(f->ComboBox1()));
                               w.Int("data", f->GetBitMask());
                           }};
    }
    case TKindId::Servo: {
        auto* f = d.FormServo;
        // Both closures fetch the five bars through bars on each call.
        const auto bars = [f] {
            return std::array<QScrollBar*, 5>{f->ScrollBar1(), f->ScrollBar2(), f->ScrollBar3(),
                                              f->ScrollBar4(), f->ScrollBar5()};
        };
        return TKindEditor{f,
                           [f, bars](const TFieldReader& r) {
                               const auto b = bars();
                               // Fields data1 to data5 match bars 1 to 5: i = 0 uses "data1" and
                               // ScrollBar1.
                               for (int i = 0; i < 5; ++i)
                                   b[size_t(i)]->setValue(r.Int("data" + std::to_string(i + 1)));
                               f->ScrollBarSpeed()->setValue(r.Int("speed"));
                           },
                           [f, bars](TFieldWriter& w) {
                               const auto b = bars();
                               for (int i = 0; i < 5; ++i)
                                   w.Int("data" + std::to_string(i + 1), b[size_t(i)]->value());
                               w.Int("speed", f->ScrollBarSpeed()->value());
                           }};
    }
    case TKindId::BiaoDaShi: {
        auto* f = d.FormBiaoDaShi;
        return TKindEditor{f,
                           [f](const TFieldReader& r) { f->Edit1()->setText(r.Text("command")); },
                           [f](TFieldWriter& w) { w.Text("command", f->Edit1()->text()); }};
    }
    case TKindId::DIN:
        // DIN and AIN share the pattern, both with the field "index".
        return VariableAndIndexEditor(d.FormDIN, "index");
    case TKindId::AIN:
        return VariableAndIndexEditor(d.FormAIN, "index");
    case TKindId::SubBegin:
        return SubroutineEditor(d.FormSubBegin);
    case TKindId::GOSUB:
        // The call offers the names of the subroutine starts, read from their sub field.
        return OfferingNames(d.FormGOSUB, SubroutineEditor(d.FormGOSUB), program, TKindId::SubBegin,
                             "sub");
    case TKindId::VOICEX: {
        auto* f = d.FormVOICEX;
        // Only the position is stored; a stored position the phrase list lacks shows as no choice.
        return TKindEditor{
            f, [f](const TFieldReader& r) { SetListIndex(f->ComboBox1(), r.Int("index")); },
            [f](TFieldWriter& w) { w.Int("index", ListIndex(f->ComboBox1())); }};
    }
    // No record to edit (palette items only), or nothing but deleting.
    case TKindId::HongWaiXian:
    case TKindId::GuangGan:
    case TKindId::JieShu:
    case TKindId::SubEnd:
        return std::nullopt;
    }
    // Reached only for a value outside the listed enumerators, since every case above returns.
    return std::nullopt;
}

} // namespace

// The default ShowModal runs the dialog with exec; FlowChart1DblClick compares what it returns
// with DialogResultDelete and DialogResultOK.
TBlockEditor::TBlockEditor(TProgramChain& chain, TSimpleXML& scratch, const TBlockDialogs& dialogs)
    : Chain(chain), SimpleXML1(scratch), Dialogs(dialogs),
      ShowModal([](QDialog* d) { return d->exec(); }) {}

// With a Delete callback set, deletion goes through it by index; otherwise the chain removes the
// block object at that index.
void TBlockEditor::Delete(std::size_t index) {
    if (Edits.Delete)
        Edits.Delete(index);
    else
        Chain.DeleteBlock(Chain.BlockObjectAt(index));
}

// Acts only when the selection resolves to a block of the chain whose kind has a record; anything
// else is ignored.
void TBlockEditor::FlowChart1DblClick() {
    TFcCanvas* chart = Chain.Canvas();
    if (chart->SelectionCount() == 0)
        return;
    TFcObject* object = chart->Selection();
    if (!object)
        return;
    // The kind is found from the object's tag code; an unknown tag gives null and the click is
    // ignored.
    const TBlockKind* kind = FindBlockKindByTag(object->TagCode);
    const int found = Chain.BlockIndexOf(object);
    if (!kind || !kind->HasRecord() || found < 0)
        return;
    const auto index = std::size_t(found);

    const TKindId id = kind->Id();
    // End and subroutine-end blocks have no fields: their dialog offers only deletion, and any
    // other result leaves the block as it is.
    if (id == TKindId::JieShu || id == TKindId::SubEnd) {
        QDialog* dialog = id == TKindId::JieShu ? static_cast<QDialog*>(Dialogs.FormJieShu)
                                                : static_cast<QDialog*>(Dialogs.FormSubEnd);
        if (ShowModal(dialog) == DialogResultDelete)
            Delete(index);
        return;
    }

    // The chain's program is passed so that the jump and call dialogs can list its names.
    const std::optional<TKindEditor> editor = EditorFor(id, Dialogs, Chain.Program());
    if (!editor || !editor->Dialog)
        return;
    // Copied, since the record at this index may be replaced below.
    std::string current = Chain.Program().At(index).Record;
    // A block without a record gets the default one even when cancelled.
    if (current.empty()) {
        current = BuildDefaultRecord(SimpleXML1, id);
        // This write bypasses Edits.ChangeRecord.
        Chain.Program().ReplaceRecord(index, current);
    }

    // ReadRecord can throw ESimpleXMLError, as DefinedNames shows by catching it. Here it is not
    // caught, so a malformed record stops before the dialog opens.
    editor->Fill(TFieldReader(ReadRecord(SimpleXML1, current, id)));

    // Fill has already run, so the shared form opens with this block's values, not those of the
    // last block edited in it.
    const int result = ShowModal(editor->Dialog);
    // Delete is checked before OK; any other result, such as cancel, changes nothing.
    if (result == DialogResultDelete) {
        Delete(index);
        return;
    }
    if (result != DialogResultOK)
        return;

    TFieldWriter values(id);
    // Collect can throw from TFieldWriter::Text, and the record is then left as it was.
    editor->Collect(values);
    // The chain shows the new record's value itself; an unchanged record
    // is no edit.
    std::string record = BuildRecord(SimpleXML1, id, values.Result());
    // Built texts are compared, so opening a block and pressing OK without changes records
    // nothing.
    if (record == current)
        return;
    // With a ChangeRecord callback set, the new record is handed to it; otherwise the program's
    // record is replaced directly.
    if (Edits.ChangeRecord)
        Edits.ChangeRecord(index, std::move(record));
    else
        Chain.Program().ReplaceRecord(index, std::move(record));
}
