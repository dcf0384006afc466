#include "uAnswers.h"

#include "codepage.h"
#include "textlines.h"

#include <QHash>
#include <QLocale>

void TAnswerList::Reserve(qint64 bytes) { platform::ReserveRoom(m_lines, qsizetype(bytes)); }

void TAnswerList::Append(QByteArrayView line) { m_lines.append(line).append('\n'); }

QStringList TAnswerList::Lines() const
{
    QStringList lines;
    platform::TextLines reader(m_lines);
    for (QByteArrayView line; reader.Next(line);) lines.append(platform::DecodeWin1251(line));
    return lines;
}

qint32 TAnswerList::CountRight(const QStringList& submitted) const
{
    const QLocale locale;
    // The submitted lines not found yet, in their caseless form, each with how
    // often it was submitted; a line leaves once it is found.
    QHash<QString, qint32> unfound;
    for (const QString& line : submitted) ++unfound[locale.toLower(line)];
    qint32 right = 0;
    platform::TextLines lines(m_lines);
    QByteArrayView previous;
    bool first = true;
    for (QByteArrayView line; !unfound.isEmpty() && lines.Next(line);) {
        // A line equal to the one before it would find nothing more.
        if (!first && line == previous) continue;
        first = false;
        previous = line;
        const auto found = unfound.constFind(locale.toLower(platform::DecodeWin1251(line)));
        if (found == unfound.cend()) continue;
        right += found.value();
        unfound.erase(found);
    }
    return right;
}
