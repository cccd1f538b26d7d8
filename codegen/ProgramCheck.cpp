#include "codegen/ProgramCheck.h"

#include "blocks/BlockCatalogue.h"
#include "codegen/NameResolution.h"
#include "codegen/StatementQuoting.h"
#include "codegen/TranslateBlock.h"
#include "sim/SimExpression.h"
#include "sim/SimStatement.h"
#include "xml/SimpleXML.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

using enum TKindId;

// What the check needs of one block, read as the compile reads it.
struct TBlockFacts {
    TKindId Kind = TKindId::ZhiXing;
    std::string Name;      // label or subroutine name
    std::string Condition; // of a conditional jump
    std::string Command;   // of an expression block
    char Variable = 0;     // of a loop head or tail
    bool LineBreak = false;
};

// The compile's variable letter: 0 is "A"; other values wrap round the byte
// range.
char Letter(int64_t value) {
    return static_cast<char>(static_cast<uint8_t>(65u + static_cast<uint32_t>(int32_t(value))));
}

bool Blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A text with a reference the compile resolves ("GOTO label: L1") reads
// only once the reference is a line number: it is left to the compile and
// the run, which report a name that stays unresolved.
bool HoldsReference(std::string_view text) {
    return text.find("label: ") != std::string_view::npos ||
           text.find("sub: ") != std::string_view::npos;
}

// An expression block may hold any statement the robot runs, so its text is
// read as a statement. A keyword the preview does not know is not refused:
// the robot may know it. A line break is its own problem.
bool CommandReads(const TBlockFacts& f) {
    return f.LineBreak || HoldsReference(f.Command) ||
           ParseStatement(f.Command).Kind != TSimStatementKind::Fault;
}

bool ConditionReads(const TBlockFacts& f) {
    return f.LineBreak || Blank(f.Condition) || HoldsReference(f.Condition) ||
           IsExpression(f.Condition);
}

std::optional<TBlockFacts> FactsOf(const TListingBlock& block, TSimpleXML& scratch,
                                   std::vector<std::string>& statements) {
    const TBlockKind* kind = FindBlockKindByTag(block.TagCode);
    if (!kind || !kind->HasRecord())
        return std::nullopt;
    TBlockFacts facts;
    facts.Kind = kind->Id();
    try {
        TranslateBlock(block.TagCode, block.DataText, scratch, statements);
        for (const std::string& line : statements)
            if (DequoteStatement(line).find_first_of("\r\n") != std::string::npos)
                facts.LineBreak = true;
        if (facts.Kind == JieShu || facts.Kind == SubEnd)
            return facts;
        scratch.ReadText(block.DataText);
    } catch (const ESimpleXMLError&) {
        return std::nullopt;
    }
    const TRecordValues values = ReadRecordValues(*scratch.RootElem(), facts.Kind);
    switch (facts.Kind) {
    case GOTOBegin:
    case GOTOEnd:
        facts.Name = values.Text("label");
        break;
    case GOTOIF:
        facts.Name = values.Text("label");
        facts.Condition = values.Text("condition");
        break;
    case SubBegin:
    case GOSUB:
        facts.Name = values.Text("sub");
        break;
    case FORBegin:
    case FOREnd:
        facts.Variable = Letter(values.Int("var"));
        break;
    case BiaoDaShi:
        facts.Command = values.Text("command");
        break;
    default:
        break;
    }
    return facts;
}

// The names some blocks define: exactly as written for the jumps that must
// find them, and folded for the later definitions that the first one hides.
struct TDefinitions {
    std::unordered_set<std::string> Exact;
    std::unordered_map<std::string, std::size_t> FirstFolded;
};

} // namespace

std::string_view ProblemCodeName(TProblemCode code) {
    switch (code) {
    case TProblemCode::UndefinedLabel:
        return "undefined-label";
    case TProblemCode::DuplicateLabel:
        return "duplicate-label";
    case TProblemCode::UndefinedSub:
        return "undefined-sub";
    case TProblemCode::DuplicateSub:
        return "duplicate-sub";
    case TProblemCode::EmptyName:
        return "empty-name";
    case TProblemCode::EmptyCondition:
        return "empty-condition";
    case TProblemCode::LoopHeadUnclosed:
        return "loop-head-unclosed";
    case TProblemCode::LoopTailUnopened:
        return "loop-tail-unopened";
    case TProblemCode::LoopVariableMismatch:
        return "loop-variable-mismatch";
    case TProblemCode::SubWithoutReturn:
        return "sub-without-return";
    case TProblemCode::ReturnOutsideSub:
        return "return-outside-sub";
    case TProblemCode::LineBreak:
        return "line-break";
    case TProblemCode::FallsIntoSub:
        return "falls-into-sub";
    case TProblemCode::BadExpression:
        return "bad-expression";
    }
    return "unknown";
}

TProblemLevel ProblemLevel(TProblemCode code) {
    switch (code) {
    case TProblemCode::DuplicateLabel:
    case TProblemCode::DuplicateSub:
    case TProblemCode::ReturnOutsideSub:
    case TProblemCode::FallsIntoSub:
        return TProblemLevel::Warning;
    default:
        return TProblemLevel::Error;
    }
}

std::vector<TProblem> CheckProgram(std::span<const TListingBlock> blocks, TSimpleXML& scratch) {
    std::vector<std::optional<TBlockFacts>> facts;
    facts.reserve(blocks.size());
    std::vector<std::string> statements;
    for (const TListingBlock& block : blocks)
        facts.push_back(FactsOf(block, scratch, statements));

    // Every definition counts, wherever it stands: a label may follow its jump.
    TDefinitions labels;
    TDefinitions subs;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (!facts[i] || facts[i]->Name.empty())
            continue;
        TDefinitions* table = facts[i]->Kind == GOTOBegin  ? &labels
                              : facts[i]->Kind == SubBegin ? &subs
                                                           : nullptr;
        if (table) {
            table->Exact.insert(facts[i]->Name);
            table->FirstFolded.try_emplace(FoldNameCase(facts[i]->Name), i);
        }
    }

    std::vector<TProblem> problems;
    const auto report = [&](TProblemCode code, std::size_t i) -> TProblem& {
        TProblem& p = problems.emplace_back();
        p.Code = code;
        p.Block = i;
        p.Id = blocks[i].Id;
        p.Name = facts[i]->Name;
        return p;
    };
    const auto named = [&](std::size_t i, const TDefinitions& table, TProblemCode undefined) {
        if (facts[i]->Name.empty())
            report(TProblemCode::EmptyName, i);
        else if (!table.Exact.contains(facts[i]->Name))
            report(undefined, i);
    };
    const auto defined = [&](std::size_t i, const TDefinitions& table, TProblemCode duplicate) {
        if (facts[i]->Name.empty()) {
            report(TProblemCode::EmptyName, i);
            return;
        }
        const std::size_t first = table.FirstFolded.at(FoldNameCase(facts[i]->Name));
        if (first != i)
            report(duplicate, i).Other = first;
    };

    // Loop heads still open, innermost last; the subroutine start whose body
    // the chain is in, and whether a return was seen since.
    std::vector<std::size_t> openLoops;
    std::optional<std::size_t> openSub;
    bool subReturned = false;
    const auto closeSub = [&] {
        if (openSub && !subReturned)
            report(TProblemCode::SubWithoutReturn, *openSub);
    };

    std::optional<TKindId> previous;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        if (!facts[i]) {
            previous.reset();
            continue;
        }
        const TBlockFacts& f = *facts[i];
        switch (f.Kind) {
        case GOTOBegin:
            defined(i, labels, TProblemCode::DuplicateLabel);
            break;
        case GOTOEnd:
            named(i, labels, TProblemCode::UndefinedLabel);
            break;
        case GOTOIF:
            named(i, labels, TProblemCode::UndefinedLabel);
            if (Blank(f.Condition))
                report(TProblemCode::EmptyCondition, i);
            if (!ConditionReads(f))
                report(TProblemCode::BadExpression, i).Text = f.Condition;
            break;
        case BiaoDaShi:
            if (!CommandReads(f))
                report(TProblemCode::BadExpression, i).Text = f.Command;
            break;
        case GOSUB:
            named(i, subs, TProblemCode::UndefinedSub);
            break;
        case SubBegin:
            defined(i, subs, TProblemCode::DuplicateSub);
            closeSub();
            openSub = i;
            subReturned = false;
            if (!previous || (*previous != JieShu && *previous != GOTOEnd && *previous != SubEnd))
                report(TProblemCode::FallsIntoSub, i);
            break;
        case SubEnd:
            if (openSub)
                subReturned = true;
            else
                report(TProblemCode::ReturnOutsideSub, i);
            break;
        case FORBegin:
            openLoops.push_back(i);
            break;
        case FOREnd:
            if (openLoops.empty()) {
                report(TProblemCode::LoopTailUnopened, i);
                break;
            }
            if (const std::size_t head = openLoops.back(); facts[head]->Variable != f.Variable) {
                TProblem& p = report(TProblemCode::LoopVariableMismatch, i);
                p.Other = head;
                p.Variable = f.Variable;
                p.OtherVariable = facts[head]->Variable;
            }
            openLoops.pop_back();
            break;
        default:
            break;
        }
        if (f.LineBreak)
            report(TProblemCode::LineBreak, i);
        previous = f.Kind;
    }
    closeSub();
    for (const std::size_t head : openLoops)
        report(TProblemCode::LoopHeadUnclosed, head);

    std::stable_sort(problems.begin(), problems.end(), [](const TProblem& a, const TProblem& b) {
        return a.Block != b.Block ? a.Block < b.Block : a.Code < b.Code;
    });
    return problems;
}

std::size_t ErrorCount(const std::vector<TProblem>& problems) {
    return std::size_t(std::count_if(problems.begin(), problems.end(), [](const TProblem& p) {
        return ProblemLevel(p.Code) == TProblemLevel::Error;
    }));
}
