#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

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

// Every line of the text.
QList<QByteArray> SplitLines(const QByteArray& text);

// Appends the text to out with every line break written as CR LF.
void AppendWithCrLf(QByteArray& out, QByteArrayView text);

// Whether the text ends with a line break (CR or LF).
bool EndsWithLineBreak(QByteArrayView text);

}  // namespace platform
