// Quiz pages built from arbitrary lab descriptions and question files (range
// files, variant files, separators, line ends of every kind): a page is built
// or a file or list error is raised; a built page has its head and tail, is
// built alike from the same random numbers, and marks its own right answers
// as right.

#include "errors.h"
#include "fuzz_support.h"
#include "inifile.h"
#include "random.h"
#include "uClasses.h"
#include "uLocalization.h"
#include "conversions.h"
#include "codepage.h"

#include <cstdint>

namespace {

QString labFolder;

std::optional<QByteArray> pageOf(TTaskChapter& chapter, quint32 seed)
{
    platform::LabRandom().Seed(seed);
    QByteArray html;
    try {
        chapter.GetHTML(html);
    } catch (const platform::Exception&) {  // a file that cannot be read, a list index error
        return std::nullopt;
    }
    return html;
}

void checkChapter(TTaskChapter& chapter)
{
    const std::optional<QByteArray> page = pageOf(chapter, 7);
    if (!page) return;
    const QByteArray head = platform::EncodeWin1251(
        platform::Format(LoadResText(resQuizPageHead), {chapter.Heading, qint64(chapter.Attempt) + 1}));
    FUZZ_CHECK(page->startsWith(head), chapter.Section);
    FUZZ_CHECK(page->endsWith(LoadResTextAnsi(resQuizPageTail)), chapter.Section);
    const QStringList answers = chapter.CorrectAnswers.Lines();
    FUZZ_CHECK(pageOf(chapter, 7) == page && chapter.CorrectAnswers.Lines() == answers, chapter.Section);

    const qint32 attempt = chapter.Attempt;
    FUZZ_CHECK(chapter.Check(answers) == answers.size(), chapter.Section);
    FUZZ_CHECK(chapter.Check({}) == 0 && chapter.RightCount == 0, chapter.Section);
    FUZZ_CHECK(chapter.Attempt == attempt + 2, chapter.Section);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    labFolder = fuzzing::EnterFreshFolder(QStringLiteral("lab"));
    fuzzing::QuietLab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FreshFolder(QStringLiteral("lab"));
    fuzzing::WriteFiles(labFolder, fuzzing::SplitFiles(QByteArrayView(data, qsizetype(size)), QStringLiteral("labwork.lbw")));
    platform::TIniFile ini(labFolder + QStringLiteral("/labwork.lbw"));
    for (const QString& section : SectionsWithoutHeader(ini, QStringLiteral("Header")).mid(0, 8)) {
        TTaskChapter chapter(section, &ini);
        checkChapter(chapter);
    }
    return 0;
}
