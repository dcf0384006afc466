#pragma once

// The right-answer list of a quiz page, held as compactly as marking allows.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// The right-answer lines of one page: their bytes as the question files give
// them (Windows-1251), in one buffer, each line followed by a line feed, which
// no line holds. So a line costs its bytes and one more, no more than it takes
// in its file, however short the lines are. Duplicates stay; the order carries
// no meaning.
class TAnswerList {
public:
    void Clear() { m_lines.clear(); }
    // Makes room for lines of that many bytes more, ends included.
    void Reserve(qint64 bytes);
    void Append(QByteArrayView line);
    bool IsEmpty() const { return m_lines.isEmpty(); }
    // The lines, decoded, in the order in which they came.
    QStringList Lines() const;
    // How many of the submitted lines equal one of the lines, as whole lines
    // without regard to letter case under the user's locale: a submitted line
    // counts once however often the list holds it, and two equal submitted
    // lines count twice. What it keeps meanwhile grows with the submission,
    // not with the list.
    qint32 CountRight(const QStringList& submitted) const;

private:
    QByteArray m_lines;
};
