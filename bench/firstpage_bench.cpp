// The lab shell's first information page against a later one, and the time
// to the painted menu. Qt WebEngine starts once per process, so every
// iteration runs a fresh process of this program (the "child" below) that
// builds one main window, shows its menu, gives the page renderer's warm-up
// its chance, then opens a chapter (the first page of the run), goes back to
// the menu and opens a second chapter of the same size (a later page). Both
// clicks come after the same pause on the menu: a machine that has idled for
// a while answers more slowly, whichever page comes next. The child writes
// its three times to a file; the parent reports them as the iteration times.

#include "bench_support.h"
#include "htmlview.h"
#include "testfiles.h"
#include "viewscript.h"
#include "uMenuForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <string>

namespace {

const char* const ChildSizeVariable = "FIRSTPAGE_CHILD_KB";
const char* const ChildResultVariable = "FIRSTPAGE_CHILD_RESULT";
constexpr int MenuPause = 3000;  // ms on the menu before each click: the warm-up's chance, a student's reading

struct RunTimes {
    double menu = 0, firstPage = 0, laterPage = 0;  // seconds
};

// An information page of about the given size: paragraphs of Cyrillic text.
QString PageText(int kilobytes)
{
    QString body;
    const QString paragraph = QStringLiteral("<p>Световод передаёт излучение лазерного диода на приёмник.</p>\r\n");
    while (body.size() * 1.5 < kilobytes * 1024) body += paragraph;
    return QStringLiteral("<html><head><title>Теория</title></head><body>") + body + QStringLiteral("</body></html>");
}

void WriteLab(const testing_support::TempDir& dir, int kilobytes)
{
    dir.writeAnsi(QStringLiteral("lab/labwork.lbw"),
                  QStringLiteral("[Header]\r\nTitle=Скорость\r\nAuthor=Кафедра\r\n\r\n"
                                 "[First]\r\nType=Information\r\nTitle=Первая\r\nIdentifier=1\r\nDocument=first.htm\r\n\r\n"
                                 "[Second]\r\nType=Information\r\nTitle=Вторая\r\nIdentifier=2\r\nDocument=second.htm\r\n"));
    dir.writeAnsi(QStringLiteral("lab/first.htm"), PageText(kilobytes));
    dir.writeAnsi(QStringLiteral("lab/second.htm"), PageText(kilobytes));
}

// Clicks a chapter button and waits until its page has loaded and the view
// has drawn two frames of it; the seconds that took.
double OpenChapter(TMainForm& form, int chapter)
{
    bool loaded = false;
    const auto connection = QObject::connect(form.FHTMLView, &platform::THTMLViewer::PageLoaded,
                                             [&](bool ok) { loaded = ok; });
    QElapsedTimer clock;
    clock.start();
    MenuButtons[chapter]->click();
    testing_support::WaitFor([&] { return loaded; }, 60000);
    QObject::disconnect(connection);
    QWebEngineView* view = form.FHTMLView->View();
    using testing_support::RunInView;
    RunInView(view, QStringLiteral("window.benchPainted = false; requestAnimationFrame(function () {"
                                   " requestAnimationFrame(function () { window.benchPainted = true; }); });"));
    testing_support::WaitFor([&] { return RunInView(view, QStringLiteral("window.benchPainted")).toBool(); }, 60000);
    return clock.nsecsElapsed() / 1e9;
}

RunTimes MeasureOneRun(int kilobytes)
{
    testing_support::TempDir dir;
    WriteLab(dir, kilobytes);
    testing_support::RuntimeFolder runtime;
    testing_support::CurrentDir current(dir.path());
    RunTimes times;

    QElapsedTimer clock;
    clock.start();
    TMainForm form({dir.file(QStringLiteral("lab/labwork.lbw"))});
    bool menuPainted = false;
    struct PaintWatch : QObject {
        bool* painted;
        explicit PaintWatch(bool* p) : painted(p) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) *painted = true;
            return false;
        }
    } watch(&menuPainted);
    form.panBox->installEventFilter(&watch);
    form.show();
    testing_support::WaitFor([&] { return menuPainted; }, 60000);
    times.menu = clock.nsecsElapsed() / 1e9;
    form.panBox->removeEventFilter(&watch);

    testing_support::WaitFor([] { return false; }, MenuPause);
    times.firstPage = OpenChapter(form, 0);
    form.ShowPage(form.tsMenu);
    testing_support::WaitFor([] { return false; }, MenuPause);
    times.laterPage = OpenChapter(form, 1);
    return times;
}

void RunChild()
{
    const RunTimes times = MeasureOneRun(qEnvironmentVariableIntValue(ChildSizeVariable));
    QFile result(qEnvironmentVariable(ChildResultVariable));
    if (result.open(QIODevice::WriteOnly))
        result.write(QByteArray::number(times.menu) + ' ' + QByteArray::number(times.firstPage) + ' '
                     + QByteArray::number(times.laterPage));
}

// Runs one child process for the size; its times, or none after a failure.
bool RunFreshProcess(int kilobytes, RunTimes& times)
{
    QTemporaryDir dir;
    const QString resultFile = dir.filePath(QStringLiteral("times"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildSizeVariable), QString::number(kilobytes));
    environment.insert(QString::fromLatin1(ChildResultVariable), resultFile);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--benchmark_filter=^firstpage_child")});
    if (!child.waitForFinished(180000) || child.exitCode() != 0) return false;
    QFile result(resultFile);
    if (!result.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> fields = result.readAll().split(' ');
    if (fields.size() != 3) return false;
    times = {fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble()};
    return true;
}

void ReportFreshRuns(benchmark::State& state, int kilobytes, double RunTimes::*figure)
{
    for (auto _ : state) {
        RunTimes times;
        if (!RunFreshProcess(kilobytes, times)) {
            state.SkipWithError("the child process failed");
            return;
        }
        state.SetIterationTime(times.*figure);
    }
}

// Manual times, so registered here rather than through bench::Register (which
// measures real time); the names follow the same "<step>/<size>/<what>" rule.
void RegisterFresh(const std::string& name, int kilobytes, double RunTimes::*figure)
{
    const int iterations = qEnvironmentVariableIsSet("BENCH_SMOKE") ? 1 : 7;
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        ReportFreshRuns(state, kilobytes, figure);
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(iterations);
}

const bool Registered = [] {
    if (qEnvironmentVariableIsSet(ChildSizeVariable)) {
        benchmark::RegisterBenchmark("firstpage_child", [](benchmark::State& state) {
            for (auto _ : state) RunChild();
        })->Iterations(1);
        return true;
    }
    for (int kilobytes : bench::Sizes({64, 1024})) {
        const std::string step = "firstpage/" + std::to_string(kilobytes) + "/";
        RegisterFresh(step + "ours", kilobytes, &RunTimes::firstPage);
        RegisterFresh(step + "later_page", kilobytes, &RunTimes::laterPage);
    }
    RegisterFresh("menu/0/ours", 64, &RunTimes::menu);
    return true;
}();

}  // namespace
