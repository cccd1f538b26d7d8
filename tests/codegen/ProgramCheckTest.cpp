/*
 * Runs CheckProgram over short block chains built by the helpers below and checks which problems
 * it reports. Check flattens each problem to a "block:code" string with blocks counted from 1, so
 * a table case compares codes, the blocks they land on and their order all at once. The table
 * pairs each mistake with a near miss that must report nothing. The later tests look at the fields
 * a problem carries for its message (Id, Name, Other, Variable, Text) and at how ErrorCount
 * separates errors from warnings.
 */
#include "codegen/ProgramCheck.h"

#include "CodegenTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace codegen_test;
using TFound = std::vector<std::string>;

// "前进" and "后退" in GBK, as records hold them.
const std::string Forward = "\xC7\xB0\xBD\xF8";
// Joined with "&" in the table, these two make a multi-byte name that holds that character, and a
// name that is only the first of them shows that a prefix does not match.
const std::string Back = "\xBA\xF3\xCD\xCB";

// Loop head (kind 9) with a repeat count, 3 by default, and a variable index; the table shows 0 to
// 25 pass and -1, 999 or a count of 70000 are reported.
TListingBlock Head(int var, int times = 3) {
    // Fields are passed as decimal text, as records store them, so a case can also hand over text
    // that is no number at all.
    return Block(9, {{"times", std::to_string(times)}, {"var", std::to_string(var)}});
}
// Loop tail (kind 10); it closes the open head, and a differing variable gives
// loop-variable-mismatch on both crossed tails.
TListingBlock Tail(int var) {
    return Block(10, {{"var", std::to_string(var)}});
}
// End (kind 14) carries no fields; placed before a subroutine start it keeps the chart from
// running into that subroutine.
TListingBlock End() {
    return Block(14);
}
// Return (kind 24) has no fields; outside a subroutine it is return-outside-sub.
TListingBlock Return() {
    return Block(24);
}
// Move block (kind 1) with mode 2 and a 100 wait, parameters the check accepts, used as filler
// that adds no problem of its own.
TListingBlock Straight() {
    return Block(1, {{"mode", "2"}, {"wait", "100"}});
}

// Problems as "BLOCK:code", blocks counted from 1.
TFound Check(const std::vector<TListingBlock>& chain) {
    // A new TSimpleXML for each call, so no state is carried from one case to the next.
    TSimpleXML scratch;
    TFound found;
    // Problems stay in the order CheckProgram returns them; for one block that order is
    // significant, so "1:undefined-label" is expected before "1:bad-expression".
    for (const TProblem& p : CheckProgram(chain, scratch))
        found.push_back(std::to_string(p.Block + 1) + ":" + std::string(ProblemCodeName(p.Code)));
    // An empty result means the chart passed with no warnings either.
    return found;
}

// One table row: a description shown on failure, the chain, and the exact list of flattened
// problems.
struct TCase {
    const char* What;
    std::vector<TListingBlock> Chain;
    TFound Expected;
};

// For each code a chart that has the mistake and a near miss that must not.
TEST(ProgramCheck, EachCodeAndItsNearMiss) {
    // Several rows show that a block may carry two codes, as sub-without-return and falls-into-sub
    // on the same subroutine start.
    const std::vector<TCase> cases = {
        {"jump to a label nobody defines", {Goto("X"), End()}, {"1:undefined-label"}},
        {"label defined after its jump", {Goto("X"), Label("X")}, {}},
        {"conditional jump to nothing", {GotoIf("A>1", "X")}, {"1:undefined-label"}},
        {"names compare case and all", {Label("a"), Goto("A"), Goto("a")}, {"2:undefined-label"}},
        {"a longer name is another name", {Label("L1"), Goto("L10")}, {"2:undefined-label"}},
        {"Chinese names with &", {Label(Forward + "&" + Back), Goto(Forward + "&" + Back)}, {}},
        {"Chinese name missing its tail", {Label(Forward), Goto(Forward + "&" + Back)},
         {"2:undefined-label"}},
        {"second label of a name", {Label("L"), Straight(), Label("l"), Goto("L")},
         {"3:duplicate-label"}},
        {"two labels, two names", {Label("L"), Label("L2")}, {}},
        {"call of a subroutine nobody starts", {SubCall("S"), End()}, {"1:undefined-sub"}},
        {"call before its subroutine", {SubCall("S"), End(), SubStart("S"), Return()}, {}},
        {"second subroutine of a name",
         {End(), SubStart("S"), Return(), SubStart("S"), Return()},
         {"4:duplicate-sub"}},
        {"empty names, and nothing undefined besides",
         {Label(""), Goto(""), GotoIf("A", ""), SubCall(""), End(), SubStart(""), Return()},
         {"1:empty-name", "2:empty-name", "3:empty-name", "4:empty-name", "6:empty-name"}},
        {"conditional jump without condition", {Label("L"), GotoIf(" ", "L")},
         {"2:empty-condition"}},
        {"conditional jump with a condition", {Label("L"), GotoIf("PC0=1", "L")}, {}},
        {"loop head never closed", {Head(0), Straight()}, {"1:loop-head-unclosed"}},
        {"loop tail never opened", {Straight(), Tail(0)}, {"2:loop-tail-unopened"}},
        {"nested loops", {Head(0), Head(1), Straight(), Tail(1), Tail(0)}, {}},
        {"crossed loops", {Head(0), Head(1), Tail(0), Tail(1)},
         {"3:loop-variable-mismatch", "4:loop-variable-mismatch"}},
        {"a mismatched tail closes its head", {Head(0), Tail(1), Head(2)},
         {"2:loop-variable-mismatch", "3:loop-head-unclosed"}},
        {"jumps do not count for nesting", {Label("L"), Head(0), Goto("L"), Tail(0)}, {}},
        {"subroutine at the end without END before it",
         {Straight(), SubStart("S"), Straight()},
         {"2:sub-without-return", "2:falls-into-sub"}},
        {"subroutine ended by the next one",
         {End(), SubStart("S"), Straight(), SubStart("T"), Return()},
         {"2:sub-without-return", "4:falls-into-sub"}},
        {"return with no subroutine", {Straight(), Return()}, {"2:return-outside-sub"}},
        {"two returns in one subroutine",
         {End(), SubStart("S"), Label("L"), GotoIf("A", "L"), Return(), Straight(), Return()}, {}},
        {"subroutine as the first block", {SubStart("S"), Return()}, {"1:falls-into-sub"}},
        {"subroutine after a jump", {Label("L"), Goto("L"), SubStart("S"), Return()}, {}},
        {"subroutine after a conditional jump",
         {Label("L"), GotoIf("A", "L"), SubStart("S"), Return()},
         {"3:falls-into-sub"}},
        {"subroutine after a return", {End(), SubStart("S"), Return(), SubStart("T"), Return()}, {}},
        {"line break in an expression", {Expression("A=1\r\nB=2")}, {"1:line-break"}},
        {"line break in a condition", {Label("L"), GotoIf("A\n", "L")}, {"2:line-break"}},
        {"an expression on one line", {Expression("A=1")}, {}},
        {"expression that does not read", {Expression("A=(1")}, {"1:bad-expression"}},
        {"a statement in an expression block", {Expression("motor 100,-100")}, {}},
        {"a statement without its argument", {Expression("FD")}, {"1:bad-expression"}},
        {"a melody that is none", {Expression("PLAY 9Z")}, {"1:bad-expression"}},
        {"a keyword the robot may know", {Expression("PRINT A")}, {}},
        {"an empty expression", {Expression("")}, {}},
        {"a jump the compile resolves", {Label("L"), Expression("GOTO label: L")}, {}},
        {"condition that does not read", {Label("L"), GotoIf("A=>1", "L")},
         {"2:bad-expression"}},
        {"condition with inputs and logic", {Label("L"), GotoIf("PC0=1 AND NOT (ADC3 > -5)", "L")},
         {}},
        {"condition and label both wrong", {GotoIf("A 1", "X")},
         {"1:undefined-label", "1:bad-expression"}},
        {"loop variable beyond Z", {Head(999), Tail(999)}, {"1:bad-variable", "2:bad-variable"}},
        {"loop variables A and Z", {Head(0), Head(25), Tail(25), Tail(0)}, {}},
        {"loop variable below A", {Head(-1), Tail(-1)}, {"1:bad-variable", "2:bad-variable"}},
        {"input variables beyond Z",
         {Block(17, {{"var", "26"}, {"port", "0"}}), Block(21, {{"var", "-1"}, {"index", "0"}}),
          Block(22, {{"var", "40"}, {"index", "0"}})},
         {"1:bad-variable", "2:bad-variable", "3:bad-variable"}},
        {"input variables within", {Block(17, {{"var", "25"}, {"port", "3"}}),
                                    Block(21, {{"var", "0"}, {"index", "5"}}),
                                    Block(22, {{"var", "7"}, {"index", "7"}})},
         {}},
        {"ports beyond D", {Block(16, {{"ddr", "4"}, {"data", "1"}}),
                            Block(17, {{"var", "0"}, {"port", "-1"}}),
                            Block(18, {{"port", "999"}, {"data", "1"}})},
         {"1:bad-port", "2:bad-port", "3:bad-port"}},
        {"a time that is no number", {Block(1, {{"mode", "2"}, {"wait", "abc"}})},
         {"1:bad-parameter"}},
        {"an empty time", {Block(2, {{"mode", "3"}, {"wait", ""}})}, {"1:bad-parameter"}},
        {"an analog input below 0", {Block(22, {{"var", "0"}, {"index", "-1"}})},
         {"1:bad-parameter"}},
        {"a time beyond 16 bits", {Block(1, {{"mode", "2"}, {"wait", "99999999999"}})},
         {"1:number-out-of-range"}},
        {"the 16-bit ends", {Expression("A=-32768+32767"), Block(5, {{"wait", "32767"}}),
                             Block(1, {{"mode", "2"}, {"wait", "000032767"}})},
         {}},
        {"numbers beyond them", {Expression("A=99999"), Expression("A=32768"),
                                 Block(5, {{"wait", "40000"}}), Head(0, 70000), Tail(0),
                                 Label("L"), GotoIf("A>-32769", "L")},
         {"1:number-out-of-range", "2:number-out-of-range", "3:number-out-of-range",
          "4:number-out-of-range", "7:number-out-of-range"}},
        {"a line number is no value", {Expression("GOTO 40000"), Expression("IF A THEN 99999")},
         {}},
        {"a resolved jump that does not read",
         {Label("L1"), Expression("GOTO label: L1 X")}, {"2:bad-expression"}},
    };
    // SCOPED_TRACE puts the row's description in any failure message, since the rows share one
    // EXPECT_EQ.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Comparing whole vectors makes an extra problem, a missing one or a reordering all fail.
        EXPECT_EQ(Check(c.Chain), c.Expected);
    }
}

TEST(ProgramCheck, ProblemsCarryWhatTheMessagesNeed) {
    // The second label repeats the first name, and the tail's variable (1) differs from the head's
    // (0).
    std::vector<TListingBlock> chain = {Label(Forward), Label(Forward), Head(0), Tail(1)};
    // Ids 50 to 53 differ from positions 0 to 3, so the test can tell that Id comes from the
    // block, not from its index.
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i].Id = 50 + i;
    TSimpleXML scratch;
    const std::vector<TProblem> problems = CheckProgram(chain, scratch);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].Code, TProblemCode::DuplicateLabel);
    // The duplicate is the second label, at position 1, hence Id 51.
    EXPECT_EQ(problems[0].Id, 51u);
    EXPECT_EQ(problems[0].Name, Forward);
    // Other holds the position of the first label (0) and, for the mismatch below, the head's
    // position (2), counted from 0 unlike Check's strings.
    EXPECT_EQ(problems[0].Other, 0u);
    EXPECT_EQ(ProblemLevel(problems[0].Code), TProblemLevel::Warning);
    EXPECT_EQ(problems[1].Code, TProblemCode::LoopVariableMismatch);
    // Variable indexes map to letters: the tail's 1 shows as 'B', the head's 0 as 'A'.
    EXPECT_EQ(problems[1].Variable, 'B');
    EXPECT_EQ(problems[1].OtherVariable, 'A');
    EXPECT_EQ(problems[1].Other, 2u);
    // The duplicate label is a warning, so of the two problems only the mismatch counts.
    EXPECT_EQ(ErrorCount(problems), 1u);
}

TEST(ProgramCheck, ABadExpressionCarriesItsText) {
    // An expression missing its right operand and a condition missing one, both to be reported
    // with their own text.
    const std::vector<TListingBlock> chain = {Expression("B=A MOD"), Label("L"),
                                              GotoIf("A<>", "L")};
    TSimpleXML scratch;
    const std::vector<TProblem> problems = CheckProgram(chain, scratch);
    ASSERT_EQ(problems.size(), 2u);
    // Text holds the expression exactly as the record gives it, not a rewritten form.
    EXPECT_EQ(problems[0].Text, "B=A MOD");
    EXPECT_EQ(problems[1].Text, "A<>");
    EXPECT_EQ(ErrorCount(problems), 2u);
}

TEST(ProgramCheck, ARecordThatDoesNotReadIsLeftToTheCompile) {
    // The label text holds an unescaped '<', so this record does not read.
    const std::vector<TListingBlock> chain = {
        TListingBlock{Tag(12), "<CtrlNode type=\"12\"><label>a<b</label></CtrlNode>"}, Goto("X")};
    // The unreadable record produces no problem and does not stop the check: the jump after it is
    // still reported.
    EXPECT_EQ(Check(chain), (TFound{"2:undefined-label"}));
}

} // namespace
