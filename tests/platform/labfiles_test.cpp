#include "labfiles.h"
#include "testfiles.h"

#include <gtest/gtest.h>

using namespace platform;
using testing_support::CurrentDir;
using testing_support::TempDir;

namespace {

class LabFilesTest : public ::testing::Test {
protected:
    LabFilesTest() : here(dir.path())
    {
        for (const char* name : {"schema.ini", "Schema.GIF", "схема.bmp", "pics/scheme.bmp", "twin.txt", "TWIN.txt",
                                 "Exact.txt", "exact.TXT", "c001.q001.vA.q", "C001.Q001.VB.Q", "c001.q001.v.q",
                                 "c001.q0010.vA.q", "c001.q001.vDir.q/inner"})
            dir.writeBytes(QString::fromUtf8(name), "x");
    }
    TempDir dir;
    CurrentDir here;
};

TEST_F(LabFilesTest, NamesWrittenOnWindowsFindTheirFiles)
{
    const struct {
        const char* value;
        const char* path;
    } cases[] = {
        {"schema.ini", "./schema.ini"},
        {"SCHEMA.INI", "./schema.ini"},
        {"schema.gif", "./Schema.GIF"},
        {"СХЕМА.BMP", "./схема.bmp"},
        {"Pics\\Scheme.BMP", "./pics/scheme.bmp"},
        {"pics/scheme.bmp", "./pics/scheme.bmp"},
        {"Exact.txt", "./Exact.txt"},     // an exact match wins over a case variant
        {"twin.TXT", "./twin.TXT"},       // two case variants: no match, the literal stays
        {"missing.txt", "./missing.txt"},
        {"", "./"},
    };
    for (const auto& c : cases) EXPECT_EQ(LabFilePath(QString::fromUtf8(c.value)), QString::fromUtf8(c.path)) << c.value;
}

TEST_F(LabFilesTest, DisplayNameIsTheWindowsForm)
{
    EXPECT_EQ(LabFileDisplayName(QStringLiteral("doc.htm")), QStringLiteral(".\\doc.htm"));
    EXPECT_EQ(LabFileDisplayName(QString()), QStringLiteral(".\\"));
}

TEST_F(LabFilesTest, VariantMaskMatchesWithoutRegardToCaseFoldersIncluded)
{
    const LabFolder folder;
    EXPECT_EQ(folder.Matching(QStringLiteral("c001.q001.v*.q")),
              (QStringList{"C001.Q001.VB.Q", "c001.q001.v.q", "c001.q001.vA.q", "c001.q001.vDir.q"}));
    EXPECT_TRUE(folder.Matching(QStringLiteral("c002.q001.v*.q")).isEmpty());
}

TEST_F(LabFilesTest, ReferencesInsideAFolder)
{
    EXPECT_EQ(ResolveInFolder(dir.path(), QStringLiteral("PICS\\SCHEME.bmp")), dir.path() + QStringLiteral("/pics/scheme.bmp"));
    EXPECT_EQ(ResolveInFolder(dir.path(), QStringLiteral("nothing.png")), QString());
    EXPECT_EQ(ResolveInFolder(dir.path(), QString()), QString());
}

}  // namespace
