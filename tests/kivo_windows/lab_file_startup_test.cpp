// A lab folder whose description or schema file is no regular file (a FIFO,
// a socket) or too big to be one: the start-up shows its read error naming
// the description and ends, at once, without waiting on the FIFO.

#include "inifile.h"
#include "testfiles.h"
#include "uLabWork.h"
#include "uMenuForm.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using testing_support::Ansi;
using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::RuntimeFolder;
using testing_support::TempDir;

namespace {

// A valid description whose bench chapter names scheme.sch, so the schema cases get past the
// description and reach the schema.
const QString BenchLab = QStringLiteral("[Header]\nTitle=Лаба\n[Bench]\nType=Experiment\nTitle=Опыт\nSchemaFile=scheme.sch\n");

TEST(LabFileStartUpTest, DescriptionOrSchemaThatCannotBeReadEndsTheStartUp)
{
    platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
    const struct {
        const char* name;
        std::function<void(const TempDir&)> write;
    } cases[] = {
        {"description is a FIFO", [](const TempDir& d) { d.makeFifo(QStringLiteral("lab/labwork.lbw")); }},
        {"description is a socket", [](const TempDir& d) { d.makeSocket(QStringLiteral("lab/labwork.lbw")); }},
        {"description above its bound",
         [](const TempDir& d) {
             // One byte past the reader's bound, so the size alone makes the file unreadable.
             d.writeOfSize(QStringLiteral("lab/labwork.lbw"), platform::TIniFile::MaxFileSize + 1, Ansi(BenchLab));
         }},
        {"schema is a FIFO",
         [](const TempDir& d) {
             d.writeAnsi(QStringLiteral("lab/labwork.lbw"), BenchLab);
             d.makeFifo(QStringLiteral("lab/scheme.sch"));
         }},
        {"schema is a socket",
         [](const TempDir& d) {
             d.writeAnsi(QStringLiteral("lab/labwork.lbw"), BenchLab);
             d.makeSocket(QStringLiteral("lab/scheme.sch"));
         }},
        {"schema above its bound",
         [](const TempDir& d) {
             d.writeAnsi(QStringLiteral("lab/labwork.lbw"), BenchLab);
             d.writeOfSize(QStringLiteral("lab/scheme.sch"), platform::TIniFile::MaxFileSize + 1,
                           "[SchemaHeader]\r\nTitle=x\r\n");
         }},
    };
    for (const auto& c : cases) {
        // Fresh folders and a fresh working directory per case, so no case sees another's files.
        RuntimeFolder runtime;
        TempDir start;
        CurrentDir here(start.path());
        start.writeBytes(QStringLiteral("lab/quest.css"), "");  // makes the folder
        c.write(start);
        // Made before the form, so it records the box shown while the form is built.
        BoxRecorder boxes;
        {
            // Constructing the form runs the start-up; the scope destroys the form before the
            // boxes are counted, and LabWork must stay unset.
            TMainForm form(QStringList{QStringLiteral("lab/labwork.lbw")});
            EXPECT_FALSE(form.StartedUp()) << c.name;
            EXPECT_FALSE(form.isVisible()) << c.name;
            EXPECT_EQ(LabWork, nullptr) << c.name;
        }
        // Exactly one box, with the same text in every case and the path as given on the command
        // line.
        ASSERT_EQ(boxes.boxes().size(), 1) << c.name;
        EXPECT_EQ(boxes.boxes().first().text,
                  QStringLiteral("Ошибка чтения файла данных.\nФайл: \"lab/labwork.lbw\".\nЗавершение работы программы."))
            << c.name;
    }
}

}  // namespace
