/*
 * Loads the bundled demo lab with the working folder set to it, builds every chapter's page, and
 * checks each chapter by its kind. Quizzes must hold at least as many answer lines as questions.
 * Experiment benches must have devices and variants and start at their StartFrom variant. Any
 * other chapter's page must contain "?system". No message box may be shown during the whole run.
 */
#include "uClasses.h"
#include "uLabWork.h"

#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testing_support::BoxRecorder;
using testing_support::CurrentDir;

namespace {

// The bundled demo lab, read in place from the source tree.
QString demoLabFolder()
{
    // Resolved from this source file's own path, so the test finds the lab whatever folder it runs
    // from.
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../examples/demo-lab"));
}

TEST(DemoLabTest, EveryChapterLoadsAndBuildsItsPage)
{
    CurrentDir here(demoLabFolder());
    BoxRecorder boxes;
    TLabWork lab(QStringLiteral("labwork.lbw"));
    ASSERT_GT(lab.Chapters.Count(), 0);
    for (int i = 0; i < lab.Chapters.Count(); ++i) {
        TChapter* chapter = lab.Chapters.Items(i);
        QByteArray html;
        EXPECT_NO_THROW(chapter->GetHTML(html)) << chapter->Section.toStdString();
        if (auto* quiz = dynamic_cast<TTaskChapter*>(chapter)) {
            EXPECT_GE(quiz->CorrectAnswers.Lines().size(), quiz->Questions) << chapter->Section.toStdString();
        } else if (auto* bench = dynamic_cast<TExperimentChapter*>(chapter)) {
            EXPECT_GT(bench->Devices.Count(), 0);
            EXPECT_GT(bench->Variants.Count(), 0);
            EXPECT_EQ(bench->CurrentVariant, bench->StartFrom);
        } else {
            EXPECT_TRUE(html.contains("?system")) << chapter->Section.toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

}  // namespace
