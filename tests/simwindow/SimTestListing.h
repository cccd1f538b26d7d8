#pragma once

// Listings for the window's tests, written as Compile writes them.

#include "sim/SimListing.h"
#include "sim/SimSettings.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace simwindow_test {

using namespace Qt::StringLiterals;

// "10 REM "DEDEVAV"" and one numbered line per statement.
inline QString Listing(const QStringList& statements) {
    QStringList lines{u"10 REM \"DEDEVAV\""_s};
    for (qsizetype i = 0; i < statements.size(); ++i)
        lines << QStringLiteral("%1 REM \"%2\"").arg((i + 2) * 10).arg(statements[i]);
    return lines.join(u'\n');
}

inline std::vector<TSimLine> Lines(const QStringList& statements) {
    const QByteArray bytes = Listing(statements).toLatin1();
    return ReadSimListing(SplitListingText(std::string_view(bytes.constData(), size_t(bytes.size()))));
}

// The units that the tests of motion worked their figures out in, as in
// tests/sim: a wheel at 300 mm/s at speed 255, so that FD 100 goes 235.3 mm
// and LT 10 turns 22.47 degrees (the defaults until LT 90 was made a right
// angle).
inline TSimSettings FullSpeed300() {
    TSimSettings settings;
    settings.FullSpeedMmS = 300;
    return settings;
}

} // namespace simwindow_test
