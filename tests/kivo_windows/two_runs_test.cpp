// Copies of the lab shell running at once on packages whose members have the
// same names: each run keeps its files in a folder of its own, also after
// another has ended, and no run's start or exit removes another's files.
// Two runs are real kivo processes; the runs in between are main windows of
// this process, so that their exit is the normal one.

#include "testfiles.h"
#include "zipfiles.h"
#include "uClasses.h"
#include "uLabWork.h"
#include "uMenuForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

using testing_support::Ansi;
using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::RuntimeFolder;
using testing_support::TempDir;
using testing_support::WaitFor;

namespace {

constexpr int StartLimit = 60000;  // ms for a kivo process to unpack its package

// A package's files as they land in the lab folder: flat name and bytes.
using LabFiles = QMap<QString, QByteArray>;

// A package of one information page; the same member names in every
// package, with contents that tell the packages apart. Two members carry
// names like those of the unpacker's temporary files.
LabFiles WritePackage(const QString& path, const QString& letter)
{
    const QList<testing_support::ZipMember> members{
        {"lab/labwork.lbw", Ansi(QStringLiteral("[Header]\nTitle=Лаба %1\n[Page]\nType=Information\nTitle=Страница\n"
                                                "Identifier=1\nDocument=a.htm\n")
                                     .arg(letter))},
        {"docs/a.htm", Ansi(QStringLiteral("<html><body><p>Страница %1</p></body></html>").arg(letter))},
        {".unzip-notes.htm", Ansi(QStringLiteral("Заметки %1").arg(letter))},
        {".unzip-9f1c2b7a", Ansi(QStringLiteral("Не временный файл %1").arg(letter))},
    };
    testing_support::WriteZip(path, members);
    LabFiles files;
    for (const auto& member : members) files.insert(QFileInfo(QString::fromUtf8(member.name)).fileName(), member.data);
    return files;
}

QStringList EntriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether the lock of a run folder is free: every process that held it has
// ended (a process that kivo was starting when it was killed holds it until
// it closes its inherited descriptors).
bool LockFree(const QString& runFolder)
{
    const int fd = ::open(QFile::encodeName(runFolder + QStringLiteral("/lock")).constData(), O_RDWR | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
}

bool Holds(const QString& folder, const LabFiles& files)
{
    if (EntriesOf(folder) != QStringList(files.keys())) return false;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(folder + u'/' + it.key());
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != it.value()) return false;
    }
    return true;
}

class TwoRunsTest : public ::testing::Test {
protected:
    QString unpackFolder() const { return m_runtime.path() + QStringLiteral("/dovratmp"); }
    // The lab folder of the run whose folder holds exactly these files; empty when none does.
    QString labFolderHolding(const LabFiles& files) const
    {
        for (const QString& run : EntriesOf(unpackFolder())) {
            const QString lab = unpackFolder() + u'/' + run + QStringLiteral("/lab");
            if (Holds(lab, files)) return lab;
        }
        return QString();
    }
    // Starts kivo on a package and waits until its files are in place.
    QString startKivo(QProcess& kivo, const QString& package, const LabFiles& files)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        kivo.setProcessEnvironment(environment);
        kivo.setWorkingDirectory(m_start.path());
        kivo.setProcessChannelMode(QProcess::ForwardedChannels);
        // A process group of its own, which its web engine processes join.
        kivo.setChildProcessModifier([] { ::setpgid(0, 0); });
        kivo.start(QStringLiteral(KIVO_PROGRAM), {package});
        EXPECT_TRUE(kivo.waitForStarted(testing_support::GenerousWaitMs));
        QString lab;
        EXPECT_TRUE(WaitFor([&] { return !(lab = labFolderHolding(files)).isEmpty() || kivo.state() != QProcess::Running; },
                            StartLimit));
        EXPECT_EQ(kivo.state(), QProcess::Running);
        return lab;
    }
    // Kills kivo and the processes that it started.
    static void kill(QProcess& kivo)
    {
        ::kill(-pid_t(kivo.processId()), SIGKILL);
        kivo.waitForFinished(testing_support::GenerousWaitMs);
    }
    // A run in this process: it starts, shows its own page, and exits.
    void runHere(const QString& package, const LabFiles& files, const QString& letter)
    {
        auto form = std::make_unique<TMainForm>(QStringList{package});
        ASSERT_TRUE(form->StartedUp());
        EXPECT_TRUE(Holds(form->LabFolder(), files));
        EXPECT_EQ(LabWork->Title, QStringLiteral("Лаба %1").arg(letter));
        QByteArray page;
        LabWork->Chapters.Items(0)->GetHTML(page);
        EXPECT_TRUE(page.contains(Ansi(QStringLiteral("Страница %1").arg(letter))));
        const QString runFolder = QFileInfo(form->LabFolder()).path();
        form.reset();
        EXPECT_FALSE(QFileInfo::exists(runFolder));
    }

    RuntimeFolder m_runtime;
    TempDir m_start;
    CurrentDir m_currentDir{m_start.path()};
    BoxRecorder m_boxes;
};

TEST_F(TwoRunsTest, EachRunKeepsItsOwnFilesWhileOthersStartAndEnd)
{
    const LabFiles a = WritePackage(m_start.file("a.lwz"), QStringLiteral("А"));
    const LabFiles b = WritePackage(m_start.file("b.lwz"), QStringLiteral("Б"));
    const LabFiles c = WritePackage(m_start.file("c.lwz"), QStringLiteral("В"));

    QProcess kivoA, kivoB;
    const QString labA = startKivo(kivoA, m_start.file("a.lwz"), a);
    ASSERT_FALSE(labA.isEmpty());
    const QString labB = startKivo(kivoB, m_start.file("b.lwz"), b);
    ASSERT_FALSE(labB.isEmpty());
    EXPECT_NE(QFileInfo(labA).path(), QFileInfo(labB).path());
    EXPECT_TRUE(Holds(labA, a));

    // A third run starts and exits normally while both run.
    runHere(m_start.file("c.lwz"), c, QStringLiteral("В"));
    EXPECT_TRUE(Holds(labA, a));
    EXPECT_TRUE(Holds(labB, b));

    // B ends without its clean-up; its folder waits for the next run.
    kill(kivoB);
    EXPECT_TRUE(Holds(labB, b));
    EXPECT_TRUE(WaitFor([&] { return LockFree(QFileInfo(labB).path()); }));
    EXPECT_EQ(kivoA.state(), QProcess::Running);
    runHere(m_start.file("b.lwz"), b, QStringLiteral("Б"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(labB).path()));
    EXPECT_TRUE(Holds(labA, a));
    EXPECT_EQ(EntriesOf(unpackFolder()), QStringList{QFileInfo(QFileInfo(labA).path()).fileName()});
    EXPECT_TRUE(m_boxes.boxes().isEmpty());

    kill(kivoA);
}

}  // namespace
