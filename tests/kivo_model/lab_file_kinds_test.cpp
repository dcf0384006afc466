// Every file that a lab names is read only when it is a regular file within
// its size bound: a FIFO, a socket, a folder or a bigger file in its place is
// a file that cannot be opened, and reading never waits on a FIFO.

#include "uClasses.h"
#include "uLabWork.h"

#include "boxes.h"
#include "errors.h"
#include "inifile.h"
#include "random.h"
#include "testfiles.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::TempDir;

namespace {

enum class Kind { Fifo, Socket, Folder, AboveLimit, AtLimit };

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Fifo: return "FIFO";
    case Kind::Socket: return "socket";
    case Kind::Folder: return "folder";
    case Kind::AboveLimit: return "above the limit";
    case Kind::AtLimit: return "at the limit";
    }
    return "";
}

// A role in which the lab reads a file: the lab around it, the entry that
// stands in the role, the size bound and the content of a readable file of
// that size, and the reading, which gives the page or title that it built.
struct Role {
    const char* name;
    QString lab;    // labwork.lbw
    QString entry;  // the entry in the role
    qint64 limit;
    QByteArray head, tail;  // of a file at the limit: head, zero bytes, tail
    std::function<QByteArray()> read;
};

std::unique_ptr<TLabWork> loadLab() { return std::make_unique<TLabWork>(QStringLiteral("labwork.lbw")); }

QByteArray pageOfFirstChapter()
{
    const auto lab = loadLab();
    QByteArray html;
    lab->Chapters.Items(0)->GetHTML(html);
    return html;
}

const QString QuizLab = QStringLiteral("[Quiz]\nType=Examination\nIdentifier=1\nQuestions=1\nHeading=Тест\n");

std::vector<Role> roles()
{
    const QByteArray fragmentAtLimit = "<!--END-->\r\n";
    const QByteArray answerAfterFragment = "\r\nfragment end\r\n<!--END-->\r\nq1=a\r\n";
    return {
        {"lab description", QString(), QStringLiteral("labwork.lbw"), platform::TIniFile::MaxFileSize,
         "[Header]\r\nTitle=Lab at the limit\r\n", "", [] { return loadLab()->Title.toUtf8(); }},
        {"schema file", QStringLiteral("[Bench]\nType=Experiment\nSchemaFile=schema.ini\n"), QStringLiteral("schema.ini"),
         platform::TIniFile::MaxFileSize, "[SchemaHeader]\r\nTitle=Bench at the limit\r\n", "",
         [] {
             const auto lab = loadLab();
             return static_cast<TExperimentChapter*>(lab->Chapters.Items(0))->SchemaTitle.toUtf8();
         }},
        {"document", QStringLiteral("[Info]\nType=Information\nDocument=doc.htm\n"), QStringLiteral("doc.htm"),
         MaxPageFileSize, "<body>document at the limit</body>", "", pageOfFirstChapter},
        {"range file", QuizLab, QStringLiteral("c001.q001.range.q"), MaxPageFileSize, "range\r\n" + fragmentAtLimit,
         answerAfterFragment, pageOfFirstChapter},
        {"variant file", QuizLab, QStringLiteral("c001.q001.vA.q"), MaxPageFileSize, "variant ", answerAfterFragment,
         pageOfFirstChapter},
    };
}

struct Expectation {
    const char* role;
    Kind kind;
    const char* error;  // the message; none: the file reads
    const char* read;   // what the page or title then holds
};

const Expectation Expectations[] = {
    {"lab description", Kind::Fifo, "TLabWork.Create: File not found (\".\\labwork.lbw\").", nullptr},
    {"lab description", Kind::Socket, "TLabWork.Create: File not found (\".\\labwork.lbw\").", nullptr},
    {"lab description", Kind::Folder, "TLabWork.Create: File not found (\".\\labwork.lbw\").", nullptr},
    {"lab description", Kind::AboveLimit, "Cannot open file labwork.lbw", nullptr},
    {"lab description", Kind::AtLimit, nullptr, "Lab at the limit"},
    {"schema file", Kind::Fifo, "Cannot open file ./schema.ini", nullptr},
    {"schema file", Kind::Socket, "Cannot open file ./schema.ini", nullptr},
    {"schema file", Kind::Folder, nullptr, "* Error reading chapter *"},  // no file: an empty bench
    {"schema file", Kind::AboveLimit, "Cannot open file ./schema.ini", nullptr},
    {"schema file", Kind::AtLimit, nullptr, "Bench at the limit"},
    {"document", Kind::Fifo, "Cannot open file .\\doc.htm", nullptr},
    {"document", Kind::Socket, "Cannot open file .\\doc.htm", nullptr},
    {"document", Kind::Folder, "Cannot open file .\\doc.htm", nullptr},
    {"document", Kind::AboveLimit, "Cannot open file .\\doc.htm", nullptr},
    {"document", Kind::AtLimit, nullptr, "document at the limit"},
    {"range file", Kind::Fifo, "Cannot open file c001.q001.range.q", nullptr},
    {"range file", Kind::Socket, "Cannot open file c001.q001.range.q", nullptr},
    {"range file", Kind::Folder, nullptr, "other variant"},  // no range file: the variant files count
    {"range file", Kind::AboveLimit, "Cannot open file c001.q001.range.q", nullptr},
    {"range file", Kind::AtLimit, nullptr, "fragment end\r\n<hr>"},
    {"variant file", Kind::Fifo, "Cannot open file c001.q001.vA.q", nullptr},
    {"variant file", Kind::Socket, "Cannot open file c001.q001.vA.q", nullptr},
    {"variant file", Kind::Folder, "Cannot open file c001.q001.vA.q", nullptr},
    {"variant file", Kind::AboveLimit, "Cannot open file c001.q001.vA.q", nullptr},
    {"variant file", Kind::AtLimit, nullptr, "fragment end\r\n<hr>"},
};

void makeEntry(const TempDir& dir, const Role& role, Kind kind)
{
    switch (kind) {
    case Kind::Fifo: return dir.makeFifo(role.entry);
    case Kind::Socket: return dir.makeSocket(role.entry);
    case Kind::Folder: return dir.writeBytes(role.entry + QStringLiteral("/inner"), "x");
    case Kind::AboveLimit: return dir.writeOfSize(role.entry, role.limit + 1, role.head, role.tail);
    case Kind::AtLimit: return dir.writeOfSize(role.entry, role.limit, role.head, role.tail);
    }
}

TEST(LabFileKindsTest, EveryRoleReadsRegularFilesWithinItsLimitOnly)
{
    platform::LabRandom().Seed(5);
    const std::vector<Role> all = roles();
    for (const Expectation& e : Expectations) {
        const Role& role = *std::find_if(all.begin(), all.end(), [&](const Role& r) { return r.name == std::string(e.role); });
        const std::string name = std::string(e.role) + ", " + kindName(e.kind);
        TempDir dir;
        CurrentDir here(dir.path());
        BoxRecorder boxes;
        if (!role.lab.isEmpty()) dir.writeAnsi(QStringLiteral("labwork.lbw"), role.lab);
        if (role.entry.startsWith(QStringLiteral("c001.q001.range")))
            dir.writeAnsi(QStringLiteral("c001.q001.vZ.q"), QStringLiteral("other variant\n<!--END-->\nq1=z\n"));
        makeEntry(dir, role, e.kind);
        try {
            const QByteArray read = role.read();
            EXPECT_EQ(e.error, nullptr) << name << ": read";
            if (e.read) {
                EXPECT_TRUE(read.contains(e.read)) << name;
            }
        } catch (const platform::EFOpenError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(e.error ? e.error : "(none)")) << name;
        }
        EXPECT_TRUE(boxes.boxes().isEmpty()) << name;
    }
}

}  // namespace
