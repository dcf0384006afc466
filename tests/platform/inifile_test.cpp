/*
 * Tests reading INI files through TIniFile. Each test writes lab.ini into its own temporary folder
 * through the fixture helpers and opens that path, then looks values up with the Read methods,
 * which fall back to the given default. The tests cover case-blind names including Cyrillic,
 * trimming and quotes, a 2047-character value limit, whole numbers by the strict rule, reals in
 * the user locale, name lists limited by a 16384-byte buffer, and every kind of line end. They
 * also cover content that is no valid INI, and files that cannot be read, which raise EFOpenError.
 */
#include "errors.h"
#include "inifile.h"
#include "testfiles.h"

#include <QDir>
#include <gtest/gtest.h>

using platform::TIniFile;
using testing_support::LocaleGuard;
using testing_support::TempDir;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // write stores text through TempDir::writeAnsi, while writeBytes stores raw bytes. Both use
    // the same lab.ini name, and a test that calls them twice reads whatever was written last.
    TIniFile write(const QString& text)
    {
        dir.writeAnsi(QStringLiteral("lab.ini"), text);
        return TIniFile(dir.file(QStringLiteral("lab.ini")));
    }
    TIniFile writeBytes(const QByteArray& bytes)
    {
        dir.writeBytes(QStringLiteral("lab.ini"), bytes);
        return TIniFile(dir.file(QStringLiteral("lab.ini")));
    }
    // Each test gets a fresh TempDir, so no file carries over between tests.
    TempDir dir;
};

TEST_F(IniFileTest, NamesCompareWithoutRegardToCaseCyrillicIncluded)
{
    // Section and key names are looked up in a different case from the one written, and Cyrillic
    // letters are compared without case as well.
    const TIniFile ini = write(QStringLiteral("[Header]\nTitle=Лазеры\n[Раздел]\nКлюч=значение\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("HEADER"), QStringLiteral("title"), QStringLiteral("d")), QStringLiteral("Лазеры"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("РАЗДЕЛ"), QStringLiteral("ключ"), QStringLiteral("d")), QStringLiteral("значение"));
}

TEST_F(IniFileTest, ValuesAbsentEmptyAndWithEqualsSigns)
{
    // Blanks around keys and values are trimmed, one pair of double quotes is removed, and only
    // the first '=' splits key from value. A line without '=' is no key. An empty value returns an
    // empty string, not the default.
    const TIniFile ini = write(QStringLiteral(
        "[S]\nEmpty=\nFormula=a=b=c\n  Spaced  =  text with blanks  \nQuoted=\"in quotes\"\nNoEquals\n"));
    const QString def = QStringLiteral("default");
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Empty"), def), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Missing"), def), def);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nowhere"), QStringLiteral("Empty"), def), def);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Formula"), def), QStringLiteral("a=b=c"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Spaced"), def), QStringLiteral("text with blanks"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Quoted"), def), QStringLiteral("in quotes"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("NoEquals"), def), def);
}

TEST_F(IniFileTest, LongValuesAreCutAt2047Characters)
{
    // 3000 Cyrillic characters are written and only the first 2047 come back, so the limit counts
    // characters.
    const QString value(3000, u'ж');
    const TIniFile ini = write(QStringLiteral("[S]\nLong=") + value + QStringLiteral("\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Long"), QString()), value.left(2047));
}

TEST_F(IniFileTest, IntegersByTheStrictRuleElseTheDefault)
{
    // C and D are hexadecimal: 0x41 is 65 and $ff is 255. G reads as 12, so the value is trimmed
    // before the strict rule that rejected "5 " is applied. J overflows qint32 and K has a decimal
    // point, so both give the default 7. H also gives the default.
    const TIniFile ini = write(QStringLiteral(
        "[S]\nA=300\nB=-1\nC=0x41\nD=$ff\nE=abc\nF=\nG=12 \nH=-0x10\nI=+5\nJ=99999999999\nK=1.0\n"));
    const struct {
        const char* key;
        qint32 expected;
    } cases[] = {{"A", 300}, {"B", -1}, {"C", 65}, {"D", 255}, {"E", 7}, {"F", 7}, {"G", 12},
                 {"H", 7},   {"I", 5},  {"J", 7},  {"K", 7},   {"Missing", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QString::fromLatin1(c.key), 7), c.expected) << c.key;
    // ReadBool takes a nonzero whole number as true. Text that cannot be parsed, such as E,
    // returns the default, so true stays true.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("A"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("Missing"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("S"), QStringLiteral("E"), true));
}

TEST_F(IniFileTest, RealsInTheUserLocale)
{
    // The same file is read under two locales, and the separator in force at read time decides
    // which value parses.
    const TIniFile ini = write(QStringLiteral("[S]\nComma=1,5\nPoint=1.5\nExp=2,5E-3\nBad=x\n"));
    {
        LocaleGuard comma(QStringLiteral("ru_RU"));
        EXPECT_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("Comma"), 9), 1.5);
        EXPECT_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("Point"), 9), 9);
        EXPECT_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("Exp"), 9), 0.0025);
        EXPECT_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("Bad"), 9), 9);
    }
    LocaleGuard point(QStringLiteral("en_US"));
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("Comma"), 9), 9);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("S"), QStringLiteral("Point"), 9), 1.5);
}

TEST_F(IniFileTest, SectionAndKeyListsInFileOrder)
{
    const TIniFile ini = write(QStringLiteral("[B]\nz=1\nA=2\n[a]\n[Header]\nx=1\n"));
    // Sections are listed in file order, including the empty [a]. A section is found regardless of
    // the case of its name.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"B", "a", "Header"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("b")), (QStringList{"z", "A"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("none")), QStringList());
}

TEST_F(IniFileTest, NameListsPassThroughA16384ByteBuffer)
{
    // 100 names of 199 bytes take 20 000 bytes with their terminators:
    // the first 81 fit (81 * 200 + 1 <= 16 384), the rest are not seen.
    QString text;
    QStringList keys;
    for (int i = 0; i < 100; ++i) {
        // Each name is a three-digit number followed by 196 letters, 199 characters in all, which
        // the comment above counts as 199 bytes in the file. 82 names would need 82*200+1 = 16401
        // bytes, which is over the limit.
        const QString name = QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')) + QString(196, u'ы');
        text += u'[' + name + QStringLiteral("]\n");
        keys.append(name);
    }
    text += QStringLiteral("[Keys]\n");
    for (const QString& key : keys) text += key + QStringLiteral("=1\n");
    const TIniFile ini = write(text);
    const QStringList sections = ini.ReadSections();
    // ASSERT_EQ stops the test before sections.last() and keys[80] are used on a short list.
    ASSERT_EQ(sections.size(), 81);
    EXPECT_EQ(sections.last(), keys[80]);
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Keys")).size(), 81);
    // Values stay readable by name even when the list cannot show them.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Keys"), keys[99], 0), 1);
}

TEST_F(IniFileTest, LineEndsOfEveryKind)
{
    // A bare CR and a CRLF each end a line, and the last line is read even without a terminator.
    const TIniFile ini = writeBytes("[S]\nlf=1\rcr=2\r\ncrlf=3");
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("lf"), 0), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("cr"), 0), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("crlf"), 0), 3);
}

TEST_F(IniFileTest, HostileContentReadsWithoutHarm)
{
    QByteArray garbage;
    // 7919 is odd and so coprime to 256, which means (i*7919)%256 runs through all 256 byte values
    // every 256 steps.
    for (int i = 0; i < 200000; ++i) garbage.append(char((i * 7919) % 256));
    // The cases are random bytes, a one-megabyte line, a value with an embedded NUL (the length of
    // 14 keeps the \0 and what follows), sections and keys on a single line, and broken headers,
    // an empty key and an empty section name.
    const QByteArray cases[] = {
        garbage,
        QByteArray("[S]\nkey=") + QByteArray(1 << 20, 'x') + "\n[T]\nk=2\n",
        QByteArray("[S]\nk=a\0b\nn=1\n", 14),
        QByteArray("[S] k=1 [T] k=2"),
        QByteArray("[unclosed\nk=1\n=novalue\n[]\nk=2\n"),
    };
    // The loop only requires that these look-ups return without raising or crashing; their results
    // are not checked.
    for (const QByteArray& bytes : cases) {
        const TIniFile ini = writeBytes(bytes);
        ini.ReadSections();
        ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString());
        ini.ReadInteger(QStringLiteral("T"), QStringLiteral("k"), 0);
    }
    const TIniFile longLine = writeBytes(cases[1]);
    // The one-megabyte value is cut to 2047 characters, and reading resumes at the next section,
    // [T].
    EXPECT_EQ(longLine.ReadString(QStringLiteral("S"), QStringLiteral("key"), QString()).size(), 2047);
    EXPECT_EQ(longLine.ReadInteger(QStringLiteral("T"), QStringLiteral("k"), 0), 2);
    const TIniFile unclosed = writeBytes(cases[4]);
    // A header line without its closing bracket still starts a section named "unclosed".
    EXPECT_EQ(unclosed.ReadInteger(QStringLiteral("unclosed"), QStringLiteral("k"), 0), 1);
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    // A missing file behaves as an empty one: no sections, and every look-up returns its default.
    const TIniFile ini(dir.file(QStringLiteral("nothing.ini")));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(IniFileTest, FolderReadsAsEmptyAndWhatCannotBeReadRaisesAtEveryLookUp)
{
    const QByteArray head = "[S]\r\nk=1\r\n";
    // A file of exactly MaxFileSize still reads; one byte more makes it unreadable.
    dir.writeOfSize(QStringLiteral("at-limit.ini"), TIniFile::MaxFileSize, head);
    dir.writeOfSize(QStringLiteral("above-limit.ini"), TIniFile::MaxFileSize + 1, head);
    dir.makeFifo(QStringLiteral("pipe.ini"));
    dir.makeSocket(QStringLiteral("socket.ini"));
    // A folder under the file name reads as empty, while the entries below raise.
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));

    EXPECT_EQ(TIniFile(dir.file(QStringLiteral("at-limit.ini"))).ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 1);
    const TIniFile folder(dir.file(QStringLiteral("folder.ini")));
    EXPECT_TRUE(folder.ReadSections().isEmpty());
    EXPECT_EQ(folder.ReadString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));

    // Above-limit files, FIFOs, sockets and a character device all cannot be read.
    for (const QString& path : {dir.file(QStringLiteral("above-limit.ini")), dir.file(QStringLiteral("pipe.ini")),
                                dir.file(QStringLiteral("socket.ini")), QStringLiteral("/dev/null")}) {
        const TIniFile ini(path);
        // Each path is looked up twice, and both look-ups must raise, so a failed read is never
        // kept as an empty file.
        for (int lookUp = 0; lookUp < 2; ++lookUp) {
            try {
                ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString());
                ADD_FAILURE() << "read " << path.toStdString();
            } catch (const platform::EFOpenError& e) {
                // The message is "Cannot open file " followed by the path exactly as given.
                EXPECT_EQ(e.message(), QStringLiteral("Cannot open file ") + path);
            }
        }
    }
}

TEST_F(IniFileTest, FirstOfTwoEqualSectionsAndKeysCounts)
{
    // The first [S] section and the first k within it win. The keys of the later [s] section are
    // not merged in, so j is absent.
    const TIniFile ini = write(QStringLiteral("[S]\nk=1\nk=2\n[s]\nk=3\nj=4\n"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("j"), 0), 0);
}

}  // namespace
