/*
 * Turns simulator error codes into the Chinese sentences the pupil reads. It also wraps a line
 * number and statement into either a skipped-statement notice or an error line that ends with the
 * code's own text in parentheses.
 */
#include "simwindow/SimText.h"

using namespace Qt::StringLiterals;

QString SimErrorText(TSimErrorCode code) {
    switch (code) {
    case TSimErrorCode::None:
        return QString();
    case TSimErrorCode::Syntax:
        return u"语句或表达式无法识别"_s;
    case TSimErrorCode::UndefinedLabel:
        return u"跳转或调用的标号、子程序没有定义"_s;
    case TSimErrorCode::NoSuchLine:
        return u"跳转或调用的行号在程序清单中不存在"_s;
    case TSimErrorCode::ReturnWithoutGosub:
        return u"没有调用子程序就执行了 RETURN"_s;
    case TSimErrorCode::NextWithoutFor:
        return u"NEXT 没有对应的 FOR"_s;
    case TSimErrorCode::GosubTooDeep:
        // The depth in the sentence comes from SimGosubDepth, so the text follows that constant.
        return u"子程序调用超过 %1 层"_s.arg(SimGosubDepth);
    case TSimErrorCode::DivisionByZero:
        return u"除数为零"_s;
    case TSimErrorCode::BadMelody:
        return u"乐曲写法不对，或音高超出了键盘范围"_s;
    case TSimErrorCode::BadSensor:
        return u"读取的传感器不存在"_s;
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an int, and
    // gives empty text like None.
    return QString();
}

QString SimNoticeText(int lineNumber, const QString& statement) {
    return u"提示：第 %1 行“%2”在模拟中跳过：模拟器不认识这条语句（not-simulated）"_s.arg(lineNumber)
        .arg(statement);
}

QString SimFaultText(int lineNumber, const QString& statement, TSimErrorCode code) {
    return u"错误：第 %1 行“%2”：%3（%4）"_s.arg(lineNumber).arg(
        statement, SimErrorText(code), QString::fromLatin1(SimErrorCodeText(code)));
}
