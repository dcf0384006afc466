#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace platform {

// The line rule of the lab's text files: a line ends at CR LF, at a lone LF or
// at a lone CR; a break at the very end adds no empty line.

// Walks the lines of an 8-bit text without copying them.
class TextLines {
public:
    explicit TextLines(QByteArrayView text) : m_text(text) {}
    // The next line, without its break; false after the last line.
    bool Next(QByteArrayView& line);
    // How many lines Next has given so far.
    qsizetype Count() const { return m_count; }

private:
    QByteArrayView m_text;
    qsizetype m_at = 0;
    qsizetype m_count = 0;
};

// Reads the lines of a file piece by piece, so that a big file is never held
// whole: only the piece at hand, or a line longer than a piece.
class FileLines {
public:
    explicit FileLines(QIODevice& file) : m_file(file) {}
    // The next line, without its break, valid until the next call; false
    // after the last line (or when reading fails).
    bool Next(QByteArrayView& line);
    qsizetype Count() const { return m_count; }

private:
    // Reads the next piece after what is still unread; false at the end.
    bool readMore();

    static constexpr qsizetype PieceSize = 1 << 20;
    QIODevice& m_file;
    QByteArray m_buffer;
    qsizetype m_at = 0;   // the first unread byte in the buffer
    qsizetype m_end = 0;  // the end of what the buffer holds
    bool m_atEnd = false;
    qsizetype m_count = 0;
};

// Makes room at a byte string's end for extra bytes more: at once for one
// big piece, at least doubling for many small ones, so that it grows without
// copying what it holds again and again.
void ReserveRoom(QByteArray& text, qsizetype extra);

// Appends a text, given in pieces, to a byte string with every line break
// written as CR LF; a CR LF split between two pieces stays one break.
class CrLfWriter {
public:
    explicit CrLfWriter(QByteArray& out) : m_out(out) {}
    void Append(QByteArrayView piece);
    // Ends the last line with CR LF unless the text ended with a break.
    void EndLastLine();

private:
    QByteArray& m_out;
    char m_last = '\n';  // the text's last byte so far; an empty text needs no break
};

}  // namespace platform
