#include "textlines.h"

#include <algorithm>

namespace platform {

namespace {

bool isBreak(char c) { return c == '\r' || c == '\n'; }

// Where the next break at or after from stands; the text's size when none.
qsizetype nextBreak(QByteArrayView text, qsizetype from)
{
    const char* begin = text.data();
    return std::find_if(begin + from, begin + text.size(), isBreak) - begin;
}

}  // namespace

bool TextLines::Next(QByteArrayView& line)
{
    const qsizetype size = m_text.size();
    if (m_at >= size) return false;
    const qsizetype end = nextBreak(m_text, m_at);
    line = m_text.sliced(m_at, end - m_at);
    m_at = end + 1;
    if (end + 1 < size && m_text[end] == '\r' && m_text[end + 1] == '\n') ++m_at;
    ++m_count;
    return true;
}

QList<QByteArray> SplitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    TextLines reader(text);
    for (QByteArrayView line; reader.Next(line);) lines.append(line.toByteArray());
    return lines;
}

void CrLfWriter::Append(QByteArrayView piece)
{
    const qsizetype size = piece.size();
    qsizetype at = m_last == '\r' && size > 0 && piece[0] == '\n' ? 1 : 0;
    while (at < size) {
        const qsizetype end = nextBreak(piece, at);
        m_out.append(piece.sliced(at, end - at));
        if (end == size) break;
        m_out.append("\r\n", 2);
        at = end + 1;
        if (piece[end] == '\r' && at < size && piece[at] == '\n') ++at;
    }
    if (size > 0) m_last = piece.back();
}

void CrLfWriter::EndLastLine()
{
    if (!isBreak(m_last)) m_out.append("\r\n", 2);
    m_last = '\n';
}

}  // namespace platform
