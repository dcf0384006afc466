// Building a quiz page (the model alone): every question from its range file,
// or from one of its ten variant files. Floor: listing the lab folder once and
// reading the same files.

#include "bench_support.h"

#include "inifile.h"
#include "random.h"
#include "testfiles.h"
#include "uClasses.h"

#include <QFile>
#include <map>
#include <memory>

#include <dirent.h>

namespace {

// Must match chosenFiles, which draws an index from 0 to 9 per question, naming files v0 to v9.
constexpr int VariantsPerQuestion = 10;
// The quiz's generator is reseeded with it before each build, and chosenFiles seeds its own
// generator with it, so repeated builds draw the same sequence.
constexpr quint32 Seed = 7;

enum class Form { Range, Variant };

// A question's page fragment, the separator and its right-answer line.
QByteArray fragmentAndAnswer(int question, int variant)
{
    // For question 3, variant 2: the fragment "<p>Question 3, variant 2: which mode?</p>" with
    // radio buttons named q3, then the separator and the answer line "q3=a"; the right answer is
    // always a.
    const QByteArray q = QByteArray::number(question);
    return "<p>Question " + q + ", variant " + QByteArray::number(variant) + ": which mode?</p>\r\n"
           "<input type=radio name=q" + q + " value=a> one\r\n<input type=radio name=q" + q + " value=b> two\r\n"
           "<!--END-->\r\nq" + q + "=a\r\n";
}

// A range file puts its "a=RAND()" line and a separator before the fragment; its text always says
// variant 0.
QByteArray rangeFile(int question) { return "a=RAND()\r\n<!--END-->\r\n" + fragmentAndAnswer(question, 0); }

// Question 7 gives "c001.q007.range.q" and variant 4 "c001.q007.v4.q"; %03d pads to at least three
// digits, so question 5000 gives "q5000".
QString rangeName(int question) { return QString::asprintf("c001.q%03d.range.q", question); }
QString variantName(int question, int variant) { return QString::asprintf("c001.q%03d.v%d.q", question, variant); }

// A lab folder with one examination chapter of n questions, written once per run.
class QuizFolder {
public:
    QuizFolder(Form form, int questions) : form(form), questions(questions)
    {
        folder.writeAnsi(QStringLiteral("labwork.lbw"),
                         QStringLiteral("[Quiz]\nType=Examination\nTitle=Quiz\nHeading=Quiz\nIdentifier=1\n"
                                        "Questions=%1\n")
                             .arg(questions));
        // The range form writes one file per question, the variant form ten, so 5000 variant
        // questions make 50000 files.
        for (int q = 1; q <= questions; ++q) {
            if (form == Form::Range) {
                folder.writeBytes(rangeName(q), rangeFile(q));
                continue;
            }
            for (int v = 0; v < VariantsPerQuestion; ++v) folder.writeBytes(variantName(q, v), fragmentAndAnswer(q, v));
        }
        // Opened only after labwork.lbw is written.
        ini = std::make_unique<platform::TIniFile>(folder.file(QStringLiteral("labwork.lbw")));
    }

    // The files that a build reads, picked as the quiz picks them.
    QStringList chosenFiles() const
    {
        // A fresh generator on each call, so every call returns the same list.
        platform::TRandom random;
        random.Seed(Seed);
        QStringList names;
        for (int q = 1; q <= questions; ++q)
            names.append(form == Form::Range ? rangeName(q) : variantName(q, random.Random(VariantsPerQuestion)));
        return names;
    }

    Form form;
    int questions;
    testing_support::TempDir folder;
    std::unique_ptr<platform::TIniFile> ini;
};

QuizFolder& quizFolder(Form form, int questions)
{
    // One folder per form and size, written on first use and kept for the whole run, so "ours" and
    // its floor read the same files and no timed loop writes any.
    static std::map<std::pair<Form, int>, std::unique_ptr<QuizFolder>> folders;
    auto& folder = folders[{form, questions}];
    if (!folder) folder = std::make_unique<QuizFolder>(form, questions);
    return *folder;
}

void buildQuiz(benchmark::State& state, Form form, int questions)
{
    QuizFolder& lab = quizFolder(form, questions);
    // The file names are relative, and listFolder opens ".", so the lab folder must be the working
    // directory for the whole loop.
    testing_support::CurrentDir inLab(lab.folder.path());
    TTaskChapter quiz(QStringLiteral("Quiz"), lab.ini.get());
    QByteArray html;
    for (auto _ : state) {
        // Without this the generator would carry on from the previous iteration and pick other
        // variant files each time.
        platform::LabRandom().Seed(Seed);
        quiz.GetHTML(html);
        benchmark::DoNotOptimize(html.data());
    }
}

// The folder's entries as the system lists them.
int listFolder()
{
    // readdir also returns "." and "..", so the count is two more than the files.
    int entries = 0;
    DIR* directory = opendir(".");
    while (readdir(directory)) ++entries;
    closedir(directory);
    return entries;
}

void listAndRead(benchmark::State& state, Form form, int questions)
{
    QuizFolder& lab = quizFolder(form, questions);
    testing_support::CurrentDir inLab(lab.folder.path());
    const QStringList chosen = lab.chosenFiles();
    for (auto _ : state) {
        // The folder is listed once per iteration, then only the chosen files are read.
        benchmark::DoNotOptimize(listFolder());
        for (const QString& name : chosen) {
            QFile file(name);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(file.readAll().size());
        }
    }
}

const bool registered = [] {
    // 50, 500 and 5000 questions, or only 50 under BENCH_SMOKE.
    for (const int questions : bench::Sizes({50, 500, 5000})) {
        for (const auto& [step, form] :
             {std::pair("quiz_range", Form::Range), std::pair("quiz_variant", Form::Variant)}) {
            // A structured binding cannot be captured directly before C++20, so form is copied
            // through an init-capture.
            bench::Register(step, questions, "ours",
                            [form = form](benchmark::State& s, int n) { buildQuiz(s, form, n); });
            bench::Register(step, questions, "list_and_read",
                            [form = form](benchmark::State& s, int n) { listAndRead(s, form, n); });
        }
    }
    return true;
}();

}  // namespace
