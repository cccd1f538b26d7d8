#include "codegen/ProgramCheck.h"

#include "blocks/BlockCatalogue.h"
#include "codegen/NameResolution.h"
#include "codegen/StatementQuoting.h"
#include "codegen/TranslateBlock.h"
#include "sim/SimExpression.h"
#include "sim/SimListing.h"
#include "sim/SimStatement.h"
#include "xml/SimpleXML.h"

#include <algorithm>
#include <limits>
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
    char Variable = 0;     // of a loop head or tail, or the one an input is kept in
    int64_t VariableValue = 0;
    char Port = 0; // of the port blocks
    int64_t PortValue = 0;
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
    case DIN:
    case AIN:
        facts.VariableValue = values.Int("var");
        facts.Variable = Letter(facts.VariableValue);
        break;
    case PORTIN:
        facts.VariableValue = values.Int("var");
        facts.Variable = Letter(facts.VariableValue);
        facts.PortValue = values.Int("port");
        facts.Port = Letter(facts.PortValue);
        break;
    case PORTDDR:
        facts.PortValue = values.Int("ddr");
        facts.Port = Letter(facts.PortValue);
        break;
    case PORTOUT:
        facts.PortValue = values.Int("port");
        facts.Port = Letter(facts.PortValue);
        break;
    case BiaoDaShi:
        facts.Command = values.Text("command");
        break;
    default:
        break;
    }
    return facts;
}

bool HasVariable(TKindId kind) {
    return kind == FORBegin || kind == FOREnd || kind == PORTIN || kind == DIN || kind == AIN;
}

bool HasPort(TKindId kind) {
    return kind == PORTDDR || kind == PORTIN || kind == PORTOUT;
}

bool EqualsUpper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? char(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i])
            return false;
    }
    return true;
}

// The first number of a statement that the robot's 16-bit numbers cannot
// hold (it runs as another number: 40000 as -25536), as written; empty when
// there is none. A line number after GOTO, GOSUB or THEN is no value, and
// 32768 after a minus is -32768.
std::string NumberOutOfRange(std::string_view statement) {
    TSimTokens tokens(statement);
    TSimToken previous;
    while (!tokens.AtEnd()) {
        const TSimToken token = tokens.Take();
        const bool target =
            previous.Kind == TSimToken::TKind::Name &&
            (EqualsUpper(previous.Text, "GOTO") || EqualsUpper(previous.Text, "GOSUB") ||
             EqualsUpper(previous.Text, "THEN"));
        if (token.Kind == TSimToken::TKind::Number && !target) {
            std::string_view digits = token.Text;
            while (digits.size() > 1 && digits.front() == '0')
                digits.remove_prefix(1);
            const bool minus = previous.Kind == TSimToken::TKind::Operator && previous.Text == "-";
            // Of two strings of five digits the larger number compares larger.
            if (digits.size() > 5 || (digits.size() == 5 && digits > (minus ? "32768" : "32767")))
                return std::string(token.Text);
        }
        previous = token;
    }
    return {};
}

// What the run would make of one block's statements, read from the listing
// as the compile makes it (names resolved, lines checked as the download
// checks them) by the simulator's own parser.
struct TRunFacts {
    bool Syntax = false;         // a statement the run stops at with `syntax`
    std::string SyntaxStatement; // that statement as the block wrote it
    std::string BigNumber;       // a number out of the 16-bit range, as written
};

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
    case TProblemCode::BadVariable:
        return "bad-variable";
    case TProblemCode::BadPort:
        return "bad-port";
    case TProblemCode::BadParameter:
        return "bad-parameter";
    case TProblemCode::NumberOutOfRange:
        return "number-out-of-range";
    }
    return "unknown";
}

TProblemLevel ProblemLevel(TProblemCode code) {
    switch (code) {
    case TProblemCode::DuplicateLabel:
    case TProblemCode::DuplicateSub:
    case TProblemCode::ReturnOutsideSub:
    case TProblemCode::FallsIntoSub:
    case TProblemCode::NumberOutOfRange:
        return TProblemLevel::Warning;
    default:
        return TProblemLevel::Error;
    }
}

std::vector<TProblem> CheckProgram(std::span<const TListingBlock> blocks, TSimpleXML& scratch) {
    std::vector<std::optional<TBlockFacts>> facts;
    facts.reserve(blocks.size());
    std::vector<std::string> statements;
    // The listing's lines as translated, with the block each came from.
    constexpr std::size_t NoBlock = std::numeric_limits<std::size_t>::max();
    std::vector<std::string> listing{QuoteStatement("DEDEVAV")};
    std::vector<std::size_t> lineBlock{NoBlock};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        facts.push_back(FactsOf(blocks[i], scratch, statements));
        if (!facts.back())
            continue;
        for (std::string& line : statements) {
            listing.push_back(std::move(line));
            lineBlock.push_back(i);
        }
    }
    std::vector<TRunFacts> runFacts(blocks.size());
    {
        std::vector<std::string> written;
        written.reserve(listing.size());
        for (const std::string& line : listing)
            written.push_back(DequoteStatement(line));
        AssembleListing(listing);
        for (const TSimLine& line : ReadSimListing(listing)) {
            const std::size_t block = lineBlock[line.Row];
            if (!line.Runs || block == NoBlock)
                continue;
            TRunFacts& run = runFacts[block];
            const TSimStatement statement = ParseStatement(line.Statement);
            switch (statement.Kind) {
            case TSimStatementKind::Fault:
                if (statement.Error == TSimErrorCode::Syntax && !run.Syntax) {
                    run.Syntax = true;
                    run.SyntaxStatement = std::move(written[line.Row]);
                }
                break;
            case TSimStatementKind::Header:
            case TSimStatementKind::NotSimulated:
            case TSimStatementKind::Play:
                break;
            default:
                if (run.BigNumber.empty())
                    run.BigNumber = NumberOutOfRange(line.Statement);
                break;
            }
        }
    }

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
        const TRunFacts& run = runFacts[i];
        // A statement the run cannot read is reported unless another error
        // of the block explains it.
        const std::size_t firstProblem = problems.size();
        const auto explained = [&] {
            return f.LineBreak ||
                   std::any_of(problems.begin() + std::ptrdiff_t(firstProblem), problems.end(),
                               [](const TProblem& p) {
                                   return ProblemLevel(p.Code) == TProblemLevel::Error;
                               });
        };
        if (HasVariable(f.Kind) && (f.Variable < 'A' || f.Variable > 'Z'))
            report(TProblemCode::BadVariable, i).Value = f.VariableValue;
        if (HasPort(f.Kind) && (f.Port < 'A' || f.Port >= 'A' + SimPortCount))
            report(TProblemCode::BadPort, i).Value = f.PortValue;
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
            if (!CommandReads(f) || (run.Syntax && !explained()))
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
        if (run.Syntax && !explained())
            report(TProblemCode::BadParameter, i).Text = run.SyntaxStatement;
        if (!run.BigNumber.empty())
            report(TProblemCode::NumberOutOfRange, i).Text = run.BigNumber;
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
