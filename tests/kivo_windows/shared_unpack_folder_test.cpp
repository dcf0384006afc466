// Start-up and exit when the unpack folder lies in a cache folder that every
// user can write into, as it does for a login without a runtime folder on a
// machine whose cache folders are set up in a shared place: whatever another
// user prepares there or swaps during the clean-up, kivo unpacks only into
// folders of the student's own, and the student's other files stay whole.

#include "otheruser.h"
#include "testfiles.h"
#include "uLabWork.h"
#include "uMenuForm.h"
#include "zipfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::Ansi;
using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::EnvironmentGuard;
using testing_support::OtherUser;
using testing_support::SharedPlace;
using testing_support::TempDir;
using testing_support::TreeOf;

namespace {

const QByteArray PageText = Ansi(QStringLiteral("<p>Страница пакета</p>"));

class SharedUnpackFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetApplicationTitle(QStringLiteral("Kivo 1.0"));
        // The student's own files, of the names of the package's files.
        m_victim.writeBytes("labwork.lbw", "the student's own");
        m_victim.writeBytes("a.htm", "the student's own too");
        m_victim.writeBytes("docs/notes.txt", "and notes");
        testing_support::WriteZip(
            m_start.file("pack.lwz"),
            {{"labwork.lbw", Ansi(QStringLiteral("[Header]\nTitle=Лаба\n[Page]\nType=Information\nTitle=Страница\n"
                                                 "Identifier=1\nDocument=a.htm\n"))},
             {"docs/a.htm", "<html><body>" + PageText + "</body></html>"}});
    }
    std::unique_ptr<TMainForm> start() const { return std::make_unique<TMainForm>(QStringList{"pack.lwz"}); }
    // Whether the lab that started is the package's.
    static bool showsThePackage()
    {
        QByteArray page;
        if (!LabWork || LabWork->Chapters.Count() != 1) return false;
        LabWork->Chapters.Items(0)->GetHTML(page);
        return LabWork->Title == QStringLiteral("Лаба") && page.contains(PageText);
    }

    const OtherUser m_other;
    SharedPlace m_cache;
    EnvironmentGuard m_runtime{"XDG_RUNTIME_DIR", QByteArray()};
    EnvironmentGuard m_cacheHome{"XDG_CACHE_HOME", QFile::encodeName(m_cache.path())};
    TempDir m_victim;
    TempDir m_start;
    CurrentDir m_currentDir{m_start.path()};
    BoxRecorder m_boxes;
};

// What the other user, or the student's own mistake, left in the cache
// folder before kivo starts.
struct PreparedCase {
    const char* label;
    std::function<bool(const OtherUser& other, const SharedPlace& cache, const QString& victim)> prepare;
    const char* replaced;  // the folder that kivo makes one of its own beside, in the cache folder
};

void PrintTo(const PreparedCase& c, std::ostream* os) { *os << c.label; }

// "tmp" of the student's own, which only the student can write, and in it a
// "dovratmp" that another user can.
bool makeOwnTempFolder(const SharedPlace& cache)
{
    const QByteArray temp = QFile::encodeName(cache.file("tmp"));
    return ::mkdir(temp.constData(), 0711) == 0 && ::chmod(temp.constData(), 0711) == 0;
}

bool makeUnpackFolderFor(const SharedPlace& cache, uid_t owner, gid_t group)
{
    const QByteArray unpack = QFile::encodeName(cache.file("tmp/dovratmp"));
    return makeOwnTempFolder(cache) && ::mkdir(unpack.constData(), 0777) == 0 &&
           ::chmod(unpack.constData(), 0777) == 0 && ::chown(unpack.constData(), owner, group) == 0;
}

// An ended run's folder, or what looks like one, that leads to the victim.
bool plantRunsLeadingTo(const OtherUser& other, const QString& unpack, const QString& victim)
{
    return other.MakeFolder(unpack + QStringLiteral("/run-stale")) &&
           other.WriteFile(unpack + QStringLiteral("/run-stale/lock"), "") &&
           other.MakeLink(victim, unpack + QStringLiteral("/run-stale/lab")) &&
           other.MakeLink(victim, unpack + QStringLiteral("/run-linked"));
}

class PreparedUnpackFolderTest : public SharedUnpackFolderTest, public ::testing::WithParamInterface<PreparedCase> {};

TEST_P(PreparedUnpackFolderTest, KivoUnpacksIntoFoldersOfItsOwnAndTouchesNothingElse)
{
    if (!OtherUser::Available()) GTEST_SKIP() << "only root can act as another user";
    const PreparedCase& c = GetParam();
    ASSERT_TRUE(c.prepare(m_other, m_cache, m_victim.path()));
    const auto cacheBefore = TreeOf(m_cache.path());
    const auto victimBefore = TreeOf(m_victim.path());

    auto form = start();
    ASSERT_TRUE(form->StartedUp());
    EXPECT_TRUE(m_boxes.boxes().isEmpty());
    EXPECT_TRUE(showsThePackage());
    // A folder of its own beside the one prepared, and every folder from it
    // down to the lab folder the student's own, which no one else can write.
    const QString prefix = m_cache.file(QString::fromUtf8(c.replaced)) + u'-';
    ASSERT_TRUE(form->LabFolder().startsWith(prefix)) << form->LabFolder().toStdString();
    const QString standIn = form->LabFolder().left(form->LabFolder().indexOf(u'/', prefix.size()));
    for (QString folder = form->LabFolder(); folder.size() >= standIn.size(); folder = QFileInfo(folder).path())
        EXPECT_TRUE(testing_support::IsPrivateFolder(folder)) << folder.toStdString();
    const QString standInName = QDir(m_cache.path()).relativeFilePath(standIn);
    auto cacheNow = TreeOf(m_cache.path());
    cacheNow.removeIf([&](const auto& entry) {
        return entry.key() == standInName || entry.key().startsWith(standInName + u'/');
    });
    EXPECT_EQ(cacheNow, cacheBefore);
    EXPECT_EQ(TreeOf(m_victim.path()), victimBefore);

    form.reset();
    EXPECT_FALSE(QFileInfo::exists(standIn));
    EXPECT_EQ(TreeOf(m_cache.path()), cacheBefore);
    EXPECT_EQ(TreeOf(m_victim.path()), victimBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PreparedUnpackFolderTest,
    ::testing::Values(
        PreparedCase{"TempFolderOfAnotherUser",
                     [](const OtherUser& other, const SharedPlace& cache, const QString& victim) {
                         return other.MakeFolder(cache.file("tmp")) && other.MakeFolder(cache.file("tmp/dovratmp")) &&
                                plantRunsLeadingTo(other, cache.file("tmp/dovratmp"), victim);
                     },
                     "tmp"},
        PreparedCase{"TempFolderIsALink",
                     [](const OtherUser& other, const SharedPlace& cache, const QString& victim) {
                         return other.MakeFolder(cache.file("theirs")) && other.MakeFolder(cache.file("theirs/dovratmp")) &&
                                plantRunsLeadingTo(other, cache.file("theirs/dovratmp"), victim) &&
                                other.MakeLink(cache.file("theirs"), cache.file("tmp"));
                     },
                     "tmp"},
        PreparedCase{"UnpackFolderOfAnotherUser",
                     [](const OtherUser& other, const SharedPlace& cache, const QString& victim) {
                         return makeUnpackFolderFor(cache, other.Uid(), other.Gid()) &&
                                plantRunsLeadingTo(other, cache.file("tmp/dovratmp"), victim);
                     },
                     "tmp/dovratmp"},
        PreparedCase{"UnpackFolderThatOthersCanWrite",
                     [](const OtherUser& other, const SharedPlace& cache, const QString& victim) {
                         return makeUnpackFolderFor(cache, ::geteuid(), ::getegid()) &&
                                plantRunsLeadingTo(other, cache.file("tmp/dovratmp"), victim);
                     },
                     "tmp/dovratmp"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SharedUnpackFolderTest, SwapDuringTheCleanUpAtExitRemovesNoOtherFilesOfTheseNames)
{
    if (!OtherUser::Available()) GTEST_SKIP() << "only root can act as another user";
    auto form = start();
    ASSERT_TRUE(form->StartedUp());
    ASSERT_TRUE(form->LabFolder().startsWith(m_cache.file("tmp/dovratmp/run-")));
    const QString run = QFileInfo(QFileInfo(form->LabFolder()).path()).fileName();
    const auto victimBefore = TreeOf(m_victim.path());
    // The other user moves the student's folder aside and puts one in its
    // place whose path to the lab folder leads to the victim.
    const testing_support::AtFirstRemoval swap([&] {
        EXPECT_TRUE(m_other.SwapFolder(m_cache.file("tmp"), m_cache.file("moved"),
                                       QStringLiteral("dovratmp/") + run + QStringLiteral("/lab"), m_victim.path()));
    });

    form.reset();
    ASSERT_TRUE(swap.Happened());
    EXPECT_EQ(TreeOf(m_victim.path()), victimBefore);
    // What the run wrote is gone from where it wrote it.
    EXPECT_TRUE(QDir(m_cache.file("moved/dovratmp")).isEmpty());
}

TEST_F(SharedUnpackFolderTest, WithoutAFolderOfItsOwnNothingIsUnpackedAndTheBoxNamesTheFolder)
{
    m_start.writeBytes("cache", "a file, where the cache folder should be");
    const EnvironmentGuard cacheIsAFile("XDG_CACHE_HOME", QFile::encodeName(m_start.file("cache")));
    auto form = start();

    EXPECT_FALSE(form->StartedUp());
    EXPECT_EQ(LabWork, nullptr);
    EXPECT_TRUE(form->FExtractedFiles.isEmpty());
    ASSERT_EQ(m_boxes.boxes().size(), 1);
    const platform::BoxRequest& box = m_boxes.boxes().first();
    EXPECT_EQ(box.text, QStringLiteral("Ошибка распаковки файла данных \"pack.lwz\".\nНедостаточно места или ошибка "
                                       "записи в папке \"%1\".\nЗавершение работы программы.")
                            .arg(m_start.file("cache/tmp/dovratmp")));
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    EXPECT_EQ(box.owner, form.get());
}

}  // namespace
