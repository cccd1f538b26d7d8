// The expression evaluator: precedence, 16-bit wrap-around, division toward
// zero, the logical operators, the reads of inputs, and what is refused.

#include "sim/SimExpression.h"
#include "sim/SimInputs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Known values for the cases: A is 5, B is -3, Z is 32767 and every other variable is 0, with a
// few inputs set, PIND reading Pin[3].
struct TMachine {
    std::array<std::int16_t, SimVariableCount> Vars{};
    TSimInputs Inputs;
    TMachine() {
        Vars[0] = 5;      // A
        Vars[1] = -3;     // B
        Vars[25] = 32767; // Z
        Inputs.Pc[0] = 1;
        Inputs.Pc[4] = 0;
        Inputs.Mic = 1;
        Inputs.Adc[7] = 120;
        Inputs.Pin[3] = 0x5A;
    }
    // The view points into this machine, so it is valid only while the machine lives.
    TSimMachineView View() const { return TSimMachineView{&Vars, &Inputs}; }
};

struct TValueCase {
    const char* Text;
    int Expected;
};

class ExpressionValue : public ::testing::TestWithParam<TValueCase> {};

TEST_P(ExpressionValue, Evaluates) {
    const TValueCase& c = GetParam();
    TSimExpression expression;
    ASSERT_TRUE(ParseExpression(c.Text, expression)) << c.Text;
    TMachine machine;
    std::int16_t value = 0;
    TSimErrorCode error = TSimErrorCode::None;
    // The evaluator reports failure through its return value and the error code, and gives a
    // 16-bit result.
    ASSERT_TRUE(EvaluateExpression(expression, machine.View(), value, error)) << c.Text;
    EXPECT_EQ(value, c.Expected) << c.Text;
}

// Some worked cases: "300*300/300" wraps 90000 to 24464 before dividing, giving 81; the literal
// "99999999999" wraps modulo 65536 to -6145; "3<2<1" is (3<2)<1, which is 0<1, so 1; "NOT 1=2" is
// NOT (1=2), but "NOT 0 AND 0" is (NOT 0) AND 0; and "-7 MOD 3" takes the sign of its left side.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionValue,
    ::testing::Values(
        // precedence and grouping
        TValueCase{"1+2*3", 7}, TValueCase{"(1+2)*3", 9}, TValueCase{"2-3-4", -5},
        TValueCase{"100/10/5", 2}, TValueCase{"2*3 MOD 4", 2}, TValueCase{"7-2*3+1", 2},
        TValueCase{" 1 + 2 ", 3}, TValueCase{"((((4))))", 4},
        // unary minus and plus
        TValueCase{"-2*3", -6}, TValueCase{"--5", 5}, TValueCase{"-(3+4)", -7}, TValueCase{"+5", 5},
        TValueCase{"2*-3", -6}, TValueCase{"-B", 3},
        // division and MOD truncate toward zero
        TValueCase{"7/2", 3}, TValueCase{"-7/2", -3}, TValueCase{"7/-2", -3},
        TValueCase{"-7/-2", 3}, TValueCase{"7 MOD 3", 1}, TValueCase{"-7 MOD 3", -1},
        TValueCase{"7 MOD -3", 1}, TValueCase{"1/2", 0},
        // 16-bit wrap-around, after every operation
        TValueCase{"32767+1", -32768}, TValueCase{"-32768-1", 32767}, TValueCase{"Z+Z", -2},
        TValueCase{"200*200", -25536}, TValueCase{"32768", -32768}, TValueCase{"65537", 1},
        TValueCase{"-32768/-1", -32768}, TValueCase{"-32768 MOD -1", 0},
        TValueCase{"300*300/300", 81}, TValueCase{"99999999999", -6145},
        // comparisons give 1 or 0, below arithmetic
        TValueCase{"1<2", 1}, TValueCase{"2<=2", 1}, TValueCase{"3<>3", 0}, TValueCase{"3>=4", 0},
        TValueCase{"4>3", 1}, TValueCase{"A=5", 1}, TValueCase{"2>1+1", 0}, TValueCase{"1=1=1", 1},
        TValueCase{"3<2<1", 1},
        // logic: 1 or 0, any value but 0 is true; NOT over comparisons, AND before OR
        TValueCase{"NOT 0", 1}, TValueCase{"NOT 5", 0}, TValueCase{"NOT 1=2", 1},
        TValueCase{"NOT NOT 7", 1}, TValueCase{"6 AND 1", 1}, TValueCase{"0 OR -4", 1},
        TValueCase{"1 AND 0 OR 1", 1}, TValueCase{"0 OR 1 AND 0", 0}, TValueCase{"NOT 0 AND 0", 0},
        TValueCase{"A>3 AND B<0", 1}, TValueCase{"A>3 AND NOT B<0", 0},
        // variables and inputs, in either letter case
        TValueCase{"A*2", 10}, TValueCase{"a+b", 2}, TValueCase{"C", 0}, TValueCase{"PC0", 1},
        TValueCase{"pc4", 0}, TValueCase{"MIC", 1}, TValueCase{"ADC7", 120},
        TValueCase{"PIND", 0x5A}, TValueCase{"PinD+1", 0x5B}, TValueCase{"PC0+ADC7*2", 241}));

struct TFaultCase {
    const char* Text;
    TSimErrorCode Expected;
};

class ExpressionFault : public ::testing::TestWithParam<TFaultCase> {};

TEST_P(ExpressionFault, StopsWithItsCode) {
    const TFaultCase& c = GetParam();
    TSimExpression expression;
    // These all parse, so bad inputs such as PCX or PC5 are caught only when evaluated.
    ASSERT_TRUE(ParseExpression(c.Text, expression)) << c.Text;
    TMachine machine;
    std::int16_t value = 0;
    TSimErrorCode error = TSimErrorCode::None;
    // Only the error code is checked here, not the value.
    EXPECT_FALSE(EvaluateExpression(expression, machine.View(), value, error)) << c.Text;
    EXPECT_EQ(error, c.Expected) << c.Text;
}

INSTANTIATE_TEST_SUITE_P(Table, ExpressionFault,
                         ::testing::Values(TFaultCase{"1/0", TSimErrorCode::DivisionByZero},
                                           TFaultCase{"5 MOD 0", TSimErrorCode::DivisionByZero},
                                           TFaultCase{"A/(B+3)", TSimErrorCode::DivisionByZero},
                                           TFaultCase{"PCX", TSimErrorCode::BadSensor},
                                           TFaultCase{"1+PC5", TSimErrorCode::BadSensor},
                                           TFaultCase{"ADC8", TSimErrorCode::BadSensor}));

// Each of these must fail to parse, including an empty string, two names run together, unknown
// input names and a number with a fraction.
TEST(ExpressionParse, RefusesWhatIsNoExpression) {
    for (const char* text :
         {"",      " ",    "1+",   "(1",       "1)",   "()",       "AB",  "PINE",   "PIN",
          "ADC",   "PC",   "1 2",  "A==B",     "A=>B", "1 MODE 2", "NOT", "3 THEN", "A,B",
          "\"1\"", "PC0X", "1+*2", "\xC4\xE3", "A:B",  "$10",      "1.5"}) {
        EXPECT_FALSE(IsExpression(text)) << '"' << text << '"';
    }
}

TEST(ExpressionParse, DeepNestingIsRefusedInsteadOfOverflowing) {
    // Forty levels of brackets are accepted.
    const std::string deep = std::string(40, '(') + "1" + std::string(40, ')');
    EXPECT_TRUE(IsExpression(deep));
    // From 100 levels on, whether of brackets or of unary minus, the parse refuses instead of
    // recursing deeper.
    for (int depth : {100, 100000}) {
        EXPECT_FALSE(IsExpression(std::string(std::size_t(depth), '(') + "1" +
                                  std::string(std::size_t(depth), ')')));
        EXPECT_FALSE(IsExpression(std::string(std::size_t(depth), '-') + "1"));
        std::string chain = "1";
        for (int i = 0; i < depth; ++i)
            chain += "+1";
        // A long flat sum needs no depth and is fine.
        EXPECT_TRUE(IsExpression(chain));
    }
}

TEST(ExpressionParse, StopsBeforeAKeywordThatEndsIt) {
    // The token stream is shared, so after compiling it must stand on THEN, left for the caller to
    // read.
    TSimTokens tokens("A>3 THEN 50");
    TSimExpression expression;
    ASSERT_TRUE(CompileExpression(tokens, expression));
    EXPECT_TRUE(tokens.IsName("THEN"));
    // A is the one variable this expression reads.
    EXPECT_EQ(expression.VarsRead, 1u);
}

// Input names are spelled as in expressions: PINB is Pin[1], and case is ignored, as "mic" shows.
TEST(SimInputs, SetsTheInputNamedAsInAnExpression) {
    TSimInputs inputs;
    EXPECT_TRUE(SetSimInput(inputs, "PC3", 1));
    EXPECT_TRUE(SetSimInput(inputs, "mic", 1));
    EXPECT_TRUE(SetSimInput(inputs, "ADC0", 1023));
    EXPECT_TRUE(SetSimInput(inputs, "PINB", 7));
    EXPECT_EQ(inputs.Pc[3], 1);
    EXPECT_EQ(inputs.Mic, 1);
    EXPECT_EQ(inputs.Adc[0], 1023);
    EXPECT_EQ(inputs.Pin[1], 7);
    // An index out of range, an unknown name, a variable, a number, an empty name and an
    // expression are all refused.
    for (const char* name : {"PCX", "PC5", "ADC8", "PINE", "A", "1", "", "PC0+1"})
        EXPECT_FALSE(SetSimInput(inputs, name, 1)) << name;
}

} // namespace
