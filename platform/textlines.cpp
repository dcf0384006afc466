/*
 * Splits 8-bit text into lines, either from a view held whole or from a file read in pieces, and
 * writes text back with CR LF breaks; all of them find breaks through nextBreak and treat CR
 * directly before LF as one break.
 */
#include "textlines.h"

#include <QIODevice>
#include <algorithm>
#include <cstring>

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
    // For "a\r\nb" the break is found at 1, "a" is given, and m_at moves from 2 to 3 past the LF.
    if (end + 1 < size && m_text[end] == '\r' && m_text[end + 1] == '\n') ++m_at;
    ++m_count;
    return true;
}

bool FileLines::Next(QByteArrayView& line)
{
    for (qsizetype searchFrom = m_at;;) {
        const QByteArrayView held(m_buffer.constData(), m_end);
        const qsizetype end = nextBreak(held, searchFrom);
        // A CR that ends the buffer may be the first half of a CR LF.
        const bool complete = end + 1 < m_end || (end < m_end && held[end] == '\n') || m_atEnd;
        // A break is trusted only when a byte follows it, when it is an LF, or once the file has
        // ended, when the buffer's rest is the last line.
        if (complete) {
            if (m_at >= m_end) return false;
            line = held.sliced(m_at, end - m_at);
            // At the file's end the break may be m_end itself, so m_at stops there.
            m_at = std::min(end + 1, m_end);
            if (end + 1 < m_end && held[end] == '\r' && held[end + 1] == '\n') ++m_at;
            ++m_count;
            return true;
        }
        // The search goes on where it stopped, once the unread rest has moved down.
        const qsizetype searched = end - m_at;
        if (!readMore()) m_atEnd = true;
        searchFrom = m_at + searched;
    }
}

bool FileLines::readMore()
{
    const qsizetype unread = m_end - m_at;
    if (m_at > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_at, size_t(unread));
        m_at = 0;
        m_end = unread;
    }
    // Grows at least to double, so a line spanning many pieces is not copied again per piece.
    if (m_buffer.size() - m_end < PieceSize) m_buffer.resize(std::max(m_end + PieceSize, 2 * m_buffer.size()));
    const qint64 read = m_file.read(m_buffer.data() + m_end, PieceSize);
    if (read <= 0) return false;
    m_end += read;
    return true;
}

void ReserveRoom(QByteArray& text, qsizetype extra)
{
    const qsizetype needed = text.size() + extra;
    if (needed > text.capacity()) text.reserve(std::max(needed, 2 * text.capacity()));
}

void CrLfWriter::Append(QByteArrayView piece)
{
    const qsizetype size = piece.size();
    // An LF right after a CR that ended the previous piece belongs to the break already written.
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
    // Counts as a break, so a second call appends nothing.
    m_last = '\n';
}

}  // namespace platform
