// The lab model as a whole on arbitrary lab folders: a lab description with
// chapters of every type and the files that they name. Every chapter builds
// its page or raises a file or list error; the prerequisite rule, the choice
// of the current chapter and marking keep to their promises.

#include "errors.h"
#include "fuzz_support.h"
#include "uLabWork.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

QString labFolder;

void buildPage(TChapter& chapter)
{
    QByteArray html;
    try {
        chapter.GetHTML(html);
    } catch (const platform::Exception&) {  // a file that cannot be read, a list index error
    }
    if (dynamic_cast<TTaskChapter*>(&chapter)) {
        const QStringList answers = static_cast<TTaskChapter&>(chapter).CorrectAnswers.Lines();
        FUZZ_CHECK(chapter.Check(answers) == answers.size(), chapter.Section);
    } else {
        FUZZ_CHECK(chapter.Check({QStringLiteral("q1=a")}) == (dynamic_cast<TInfoChapter*>(&chapter) ? 0 : -1),
                   chapter.Section);
    }
}

void checkAccess(TLabWork& lab)
{
    const int count = lab.Chapters.Count();
    FUZZ_CHECK(!lab.IsAccessible(-1) && !lab.IsAccessible(count), QString());
    FUZZ_CHECK(!lab.SetCurrent(count) && !lab.SetCurrent(-1), QString());
    for (int i = 0; i < count; ++i)
        if (lab.Chapters.Items(i)->RequiredChapters.isEmpty()) FUZZ_CHECK(lab.IsAccessible(i), QString::number(i));
    for (int i = 0; i < count; ++i) lab.Chapters.Items(i)->Passed = true;
    for (int i = 0; i < count; ++i) FUZZ_CHECK(lab.IsAccessible(i), QString::number(i));
}

void checkSelection(TLabWork& lab)
{
    for (int i = 0; i < lab.Chapters.Count(); ++i) {
        FUZZ_CHECK(lab.SetCurrent(i) && lab.CurrentChapter() == lab.Chapters.Items(i), QString::number(i));
        const quint8 id = lab.Chapters.Items(i)->Identifier;
        FUZZ_CHECK(lab.SelectByIdentifier(id), QString::number(id));
        FUZZ_CHECK(lab.CurrentIndex >= i && lab.Chapters.Items(lab.CurrentIndex)->Identifier == id, QString::number(id));
        for (int j = lab.CurrentIndex + 1; j < lab.Chapters.Count(); ++j)
            FUZZ_CHECK(lab.Chapters.Items(j)->Identifier != id, QString::number(id));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    labFolder = fuzzing::EnterFreshFolder(QStringLiteral("lab"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietLab();
    fuzzing::FreshFolder(QStringLiteral("lab"));
    fuzzing::WriteFiles(labFolder, fuzzing::SplitFiles(QByteArrayView(data, qsizetype(size)), QStringLiteral("labwork.lbw")));
    const QString description = labFolder + QStringLiteral("/labwork.lbw");
    if (!QFileInfo::exists(description)) return 0;
    std::unique_ptr<TLabWork> loaded;
    try {
        loaded = std::make_unique<TLabWork>(description);
    } catch (const platform::Exception&) {  // a lab file that the readers refuse
        return 0;
    }
    TLabWork& lab = *loaded;
    FUZZ_CHECK(lab.Chapters.Count() <= lab.Ini->ReadSections().size(), QString());
    for (int i = 0; i < std::min(lab.Chapters.Count(), 8); ++i) buildPage(*lab.Chapters.Items(i));
    checkAccess(lab);
    checkSelection(lab);
    return 0;
}
