/*
 * Checks that FileLines, reading a file piece by piece, gives the same lines and the same Count as
 * TextLines does over the whole text. The expected lines come from TextLines itself, so each case
 * tests that the two agree and not a fixed list.
 */
#include "textlines.h"
#include "testfiles.h"

#include <QFile>
#include <QList>
#include <gtest/gtest.h>

using platform::FileLines;
using platform::TextLines;
using testing_support::TempDir;

namespace {

QList<QByteArray> linesOfText(const QByteArray& text)
{
    QList<QByteArray> lines;
    TextLines reader(text);
    // The view given by Next is copied at once with toByteArray, since it points into the reader's
    // buffer.
    for (QByteArrayView line; reader.Next(line);) lines.append(line.toByteArray());
    return lines;
}

QList<QByteArray> linesOfFile(QIODevice& file, qsizetype* count)
{
    QList<QByteArray> lines;
    FileLines reader(file);
    for (QByteArrayView line; reader.Next(line);) lines.append(line.toByteArray());
    *count = reader.Count();
    return lines;
}

// Lines read from a file piece by piece are the lines of the text read whole,
// also where a line or a CR LF straddles two pieces (of a mebibyte).
TEST(FileLinesTest, GivesTheLinesOfTheWholeTextAcrossItsPieces)
{
    constexpr qsizetype Piece = 1 << 20;
    // The filler is one byte short of a piece, so the next byte is the last of the first 1 MiB
    // piece. In "CR LF split", the CR lands at index 1048575 and the LF starts the second piece.
    const QByteArray filler(Piece - 1, 'x');
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty", ""},
        {"one line without a break", "a"},
        {"break at the end adds no line", "a\r\n"},
        {"every kind of break", "a\r\nb\nc\rd\n\re"},
        {"empty lines", "\r\n\n\r\r\n"},
        {"CR LF split between the pieces", filler + "\r\nnext\r\n"},
        {"CR ending the first piece alone", filler + "\rnext"},
        {"LF ending the first piece", filler + "\nnext"},
        {"CR ending the file after a full piece", filler + "\r"},
        {"line longer than three pieces", QByteArray(3 * Piece + 17, 'y') + "\r\nshort\r\n" + filler},
        {"NUL bytes are text", QByteArray("a\0b\r\n\0", 6)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        dir.writeBytes(QStringLiteral("lines.txt"), c.text);
        QFile file(dir.file(QStringLiteral("lines.txt")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        qsizetype count = 0;
        const QList<QByteArray> expected = linesOfText(c.text);
        EXPECT_EQ(linesOfFile(file, &count), expected) << c.name;
        EXPECT_EQ(count, expected.size()) << c.name;
    }
}

}  // namespace
