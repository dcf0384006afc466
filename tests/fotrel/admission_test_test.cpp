/*
 * Checks the lab's admission test: the question bank's right answers and variant plans, the
 * caption each variant shows at each position, and how pressing "Далее" (BitBtn1) scores the
 * checked answer. Each test drives a FotrelRun. startTest chooses a variant, opens the theory and
 * starts the test, and after that QuestionNo counts from 1. Each press scores whichever radio
 * button is checked and moves on. After ten presses the score line replaces the quiz. Answers and
 * RightOf link a question id to its radio button through the bank's one-based right number.
 */
#include "fotrel_windows.h"

#include "QuestionBank.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace fotrel_testing;
using fotrel::QuestionBank;
using fotrel::VariantPlan;

namespace {

// The radio buttons in answer order, so index i holds answer number i + 1. A RightOf value minus
// one indexes this list.
QList<QRadioButton*> Answers(fotrel::TForm1& f)
{
    return {f.RadioButton1, f.RadioButton2, f.RadioButton3, f.RadioButton4, f.RadioButton5};
}

// The right answer's number for a question id, read from the bank.
int RightOf(int id) { return QuestionBank[id - 1].right; }

}  // namespace

TEST(QuestionData, RightAnswersAndPlansAreAsTheLabSetsThem)
{
    // Ids are added in rising order, so the lists compared below are sorted. For example, answer 5
    // must be right for exactly questions 7, 8, 13 and 16.
    QMap<int, QList<int>> byRight;  // answer number -> questions it is right for
    for (int id = 1; id <= fotrel::QuestionCount; ++id) byRight[RightOf(id)] << id;
    // Every answer number from 1 to AnswerCount must be right for at least one question, so each
    // radio button can be the right choice somewhere.
    for (int answer = 1; answer <= fotrel::AnswerCount; ++answer)
        EXPECT_FALSE(byRight[answer].isEmpty()) << "answer " << answer << " is never right";
    EXPECT_EQ(byRight[5], (QList<int>{7, 8, 13, 16}));
    EXPECT_EQ(byRight[1], (QList<int>{2, 5, 11, 15, 19}));

    // Each plan must hold PlanLength distinct ids, all between 1 and QuestionCount. If the set
    // comes out smaller than the plan, a question is repeated.
    for (int variant = 0; variant < fotrel::VariantCount; ++variant) {
        QSet<int> ids;
        for (int id : VariantPlan[variant]) {
            EXPECT_TRUE(id >= 1 && id <= fotrel::QuestionCount);
            ids.insert(id);
        }
        EXPECT_EQ(ids.size(), fotrel::PlanLength) << "variant " << variant + 1 << " repeats a question";
    }
}

// The texts are compared as stored, with their double blanks, trailing blanks and doubled colon,
// so any trimming of the bank fails here. The bank is indexed from zero: QuestionBank[10] is
// question id 11.
TEST(QuestionData, TextsKeepTheirBlanksAndPunctuation)
{
    EXPECT_EQ(QString::fromUtf8(QuestionBank[10].text), QStringLiteral("Резонатор в общем случае  - это:"));
    EXPECT_TRUE(QString::fromUtf8(QuestionBank[10].answers[0]).contains(QStringLiteral("передачу  энергии")));
    EXPECT_TRUE(QString::fromUtf8(QuestionBank[2].text).endsWith(QStringLiteral("с точностью до: ")));
    EXPECT_EQ(QString::fromUtf8(QuestionBank[14].text), QStringLiteral("Лазер РОС выполняется: "));
    EXPECT_TRUE(QString::fromUtf8(QuestionBank[12].text).endsWith(QStringLiteral("- это::")));
    // Each letter of the subscript is given as its own QChar, so the exact character codes of that
    // part of the answer are pinned.
    const QString lowCurrent = QString::fromUtf8(QuestionBank[11].answers[0]);
    EXPECT_EQ(lowCurrent, QStringLiteral("от ") + QChar(u'I') + QChar(u'н') + QStringLiteral("=0 до ") + QChar(u'I')
                              + QChar(u'н') + QStringLiteral(" пор"));
}

// Variant 3 shows its own captions at positions 2 and 3. The loop then checks every other variant
// at each position planned with id 3 or 5. There the caption must be "Вопрос N: " followed by the
// bank text.
TEST(QuestionData, VariantThreeHasTwoTextsOfItsOwn)
{
    EXPECT_EQ(fotrel::QuestionCaption(3, 2),
              QStringLiteral("Вопрос 2: Чтобы исключить образование дефектов кристаллической решетки, постоянные "
                             "решетки должны согласовываться с точностью до:"));
    EXPECT_EQ(fotrel::QuestionCaption(3, 3), QStringLiteral("Вопрос 3: В основе принципа действия СЛД лежит:"));
    EXPECT_EQ(fotrel::QuestionCaption(1, 10), QStringLiteral("Вопрос 10: Общая конструкция лазера состоит из"));
    for (int variant = 1; variant <= fotrel::VariantCount; ++variant)
        for (int position = 1; position <= fotrel::PlanLength; ++position) {
            const int id = VariantPlan[variant - 1][position - 1];
            if (variant == 3 || (id != 3 && id != 5)) continue;
            EXPECT_EQ(fotrel::QuestionCaption(variant, position),
                      QStringLiteral("Вопрос %1: ").arg(position) + QString::fromUtf8(QuestionBank[id - 1].text));
        }
}

// Each case checks answers before each of the ten presses. A checked button stays checked across
// presses. So in the first case, the score of 3 comes from answer 2 staying checked for all ten
// questions of variant 1.
TEST(AdmissionTest, ScoresWhatIsCheckedAtEachPress)
{
    struct ScoreCase {
        const char* name;
        int variant;
        std::function<void(fotrel::TForm1&, int position)> answer;  // before each press
        int score;
    };
    const ScoreCase cases[] = {
        {"second answer checked once, variant 1", 1,
         [](fotrel::TForm1& f, int position) { if (position == 1) f.RadioButton2->setChecked(true); }, 3},
        {"nothing checked", 4, [](fotrel::TForm1&, int) {}, 0},
        {"every answer right, variant 7", 7,
         [](fotrel::TForm1& f, int position) {
             // VariantPlan is indexed from zero by variant, so variant 7 reads VariantPlan[6]. The
             // right number is one-based, hence the minus one.
             Answers(f)[RightOf(VariantPlan[6][position - 1]) - 1]->setChecked(true);
         },
         10},
        {"every answer wrong, variant 8", 8,
         [](fotrel::TForm1& f, int position) {
             // right % 5 always picks a wrong button. For example, right 5 gives index 0 (answer
             // 1), and right 1 gives index 1 (answer 2).
             Answers(f)[RightOf(VariantPlan[7][position - 1]) % 5]->setChecked(true);
         },
         0},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        FotrelRun run;
        auto& f = run.form1();
        run.startTest(c.variant);
        // The caption is checked before each answer. After the tenth press QuestionNo reaches 11.
        for (int position = 1; position <= 10; ++position) {
            ASSERT_EQ(f.QuestionNo, position);
            EXPECT_EQ(f.StaticText1->text(), fotrel::QuestionCaption(c.variant, position));
            c.answer(f, position);
            f.BitBtn1->click();
        }
        EXPECT_EQ(f.Score, c.score);
        EXPECT_EQ(f.QuestionNo, 11);
        // After the last press only the score line is shown, with every quiz control hidden and no
        // message box raised.
        EXPECT_EQ(CaptureStage(f).text, ScoreLine(c.score));
        EXPECT_EQ(QuizState(f), Quiz::Hidden);
        EXPECT_TRUE(run.boxes().isEmpty());
    }
}

// In variant 3, position 2 takes the answers of QuestionBank[2], which is question id 3. Checking
// answer 3 there scores 1, and the button stays checked while question 3 is shown.
TEST(AdmissionTest, ShowsThePlannedAnswersAndKeepsTheCheckedButton)
{
    FotrelRun run;
    auto& f = run.form1();
    run.startTest(3);
    f.BitBtn1->click();
    EXPECT_EQ(f.StaticText1->text(), fotrel::QuestionCaption(3, 2));
    for (int i = 0; i < fotrel::AnswerCount; ++i)
        EXPECT_EQ(Answers(f)[i]->text(), QString::fromUtf8(QuestionBank[2].answers[i]));

    f.RadioButton3->setChecked(true);
    f.BitBtn1->click();
    EXPECT_EQ(f.Score, 1);
    EXPECT_TRUE(f.RadioButton3->isChecked());
    EXPECT_EQ(f.StaticText1->text(), QStringLiteral("Вопрос 3: В основе принципа действия СЛД лежит:"));
}
