/*
 * Loads the speech block's phrases from the phrase file in a given folder, one GBK-decoded line
 * per phrase, and falls back to bare numbers when the file gives none.
 */
#include "blocks/PhraseList.h"

#include "gbk/GbkText.h"

#include <QDir>
#include <QFile>

#include <string_view>

using namespace Qt::StringLiterals;

QString PhraseFileName() {
    return u"qxvoc.txt"_s;
}

QStringList ReadPhraseList(const QString& directory) {
    QStringList phrases;
    QFile file(QDir(directory).filePath(PhraseFileName()));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // A read error keeps the whole file out, so the list falls back to the numbers.
        if (file.error() == QFileDevice::NoError) {
            std::string_view rest(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            // "a\r\nb\n" gives "a" and "b": the final newline leaves nothing to read, so no empty
            // phrase is added.
            while (!rest.empty()) {
                const std::size_t end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                phrases.append(GbkDecode(line));
            }
        }
    }
    // An empty list would leave the speech block nothing to choose, which is
    // no better than having no file.
    if (phrases.isEmpty()) {
        for (int number = 0; number < BarePhraseCount; ++number)
            phrases.append(QString::number(number));
    }
    return phrases;
}
