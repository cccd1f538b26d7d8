/*
 * Turns the check's problems into text. Each code picks a fixed message template that is filled
 * from the problem's fields. User names and expressions are decoded from GBK and have their
 * control characters escaped. Block indices are shown counted from 1. ProblemLine joins file,
 * block number, level, message and code into one line, escaping the file name too.
 */
#include "app/ProblemText.h"

#include "gbk/GbkText.h"

using namespace Qt::StringLiterals;

namespace {

// User text (GBK bytes) as a message shows it: decoded, its control
// characters escaped.
QString Shown(const std::string& bytes) {
    // Decoding comes first because escaping works on Unicode characters, not on GBK bytes.
    return EscapeControlCharacters(GbkDecode(bytes));
}

QString Name(const TProblem& p) {
    return Shown(p.Name);
}

QString BlockNumber(std::size_t index) {
    // Index 0 shows as "1".
    return QString::number(qulonglong(index) + 1);
}

} // namespace

QString ProblemCodeText(TProblemCode code) {
    const std::string_view name = ProblemCodeName(code);
    // The size is passed because a string_view need not end in a null.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString ProblemLevelText(TProblemCode code) {
    // Every level other than Error is shown as a warning.
    return ProblemLevel(code) == TProblemLevel::Error ? u"错误"_s : u"警告"_s;
}

QString ProblemMessage(const TProblem& p) {
    switch (p.Code) {
    case TProblemCode::UndefinedLabel:
        return u"要跳转到的标号“%1”没有定义"_s.arg(Name(p));
    case TProblemCode::DuplicateLabel:
        // Other is the index of the block defined first, shown from 1.
        return u"标号“%1”在第%2个模块已经定义过，跳转只会到那里"_s.arg(Name(p), BlockNumber(p.Other));
    case TProblemCode::UndefinedSub:
        return u"要调用的子程序“%1”没有定义"_s.arg(Name(p));
    case TProblemCode::DuplicateSub:
        return u"子程序“%1”在第%2个模块已经定义过，调用只会到那里"_s.arg(Name(p), BlockNumber(p.Other));
    case TProblemCode::EmptyName:
        return u"没有填写名称"_s;
    case TProblemCode::EmptyCondition:
        return u"条件跳转没有填写条件"_s;
    case TProblemCode::LoopHeadUnclosed:
        return u"多次循环头后面没有对应的多次循环尾"_s;
    case TProblemCode::LoopTailUnopened:
        return u"多次循环尾前面没有对应的多次循环头"_s;
    case TProblemCode::LoopVariableMismatch:
        // Both variables are single characters.
        return u"多次循环尾的变量 %1 和第%2个模块的循环头的变量 %3 不一样"_s.arg(
            QString(QLatin1Char(p.Variable)), BlockNumber(p.Other), QString(QLatin1Char(p.OtherVariable)));
    case TProblemCode::SubWithoutReturn:
        return u"子程序“%1”没有以子程序结束返回"_s.arg(Name(p));
    case TProblemCode::ReturnOutsideSub:
        return u"子程序结束不在任何子程序里"_s;
    case TProblemCode::LineBreak:
        return u"模块的语句里有换行，下载时这一行会被拆开而丢掉"_s;
    case TProblemCode::FallsIntoSub:
        return u"程序会接着运行到子程序“%1”里：它前面应当是结束程序、无条件跳转或子程序结束"_s.arg(
            Name(p));
    case TProblemCode::BadExpression:
        return u"“%1”写得不对，无法识别：请检查算式、括号和语句的写法"_s.arg(Shown(p.Text));
    case TProblemCode::BadVariable:
        // Value is the number stored in the file, shown as it is.
        return u"变量不是 A 到 Z 中的一个（文件里记的是 %1），这个模块的语句无法运行：请在模块里重新选择变量"_s
            .arg(p.Value);
    case TProblemCode::BadPort:
        return u"端口不是 A 到 D 中的一个（文件里记的是 %1），这个模块的语句无法运行：请在模块里重新选择端口"_s
            .arg(p.Value);
    case TProblemCode::BadParameter:
        return u"模块的参数生成了无法识别的语句“%1”：请检查模块里填写的数"_s.arg(Shown(p.Text));
    case TProblemCode::NumberOutOfRange:
        return u"数 %1 超出了 -32768 到 32767 的范围：机器人的数只有 16 位，运行时它会变成另一个数"_s.arg(
            Shown(p.Text));
    }
    // Reached only for a code outside the cases above; the message is then empty.
    return QString();
}

QString ProblemLine(const QString& file, const TProblem& p) {
    // Block index 2 of "a.flow" gives "a.flow:3: 错误: ... [undefined-label]".
    return u"%1:%2: %3: %4 [%5]"_s.arg(EscapeControlCharacters(file), BlockNumber(p.Block),
                                      ProblemLevelText(p.Code), ProblemMessage(p),
                                      ProblemCodeText(p.Code));
}

QString EscapeControlCharacters(const QString& text, bool keepLineBreaks) {
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0 is below 0x20, DEL is 0x7F and C1 runs 0x80 to 0x9F.
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        if (!control || (keepLineBreaks && u == u'\n')) {
            out += c;
            continue;
        }
        // Upper-case hex padded to two digits: ESC 0x1B gives \x1B, tab gives \x09 and 0x9B gives
        // \x9B.
        out += u"\\x"_s + QString::number(int(u), 16).toUpper().rightJustified(2, u'0');
    }
    return out;
}
