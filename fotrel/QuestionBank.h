#pragma once

// The admission test's data: the bank of twenty questions and the ten
// variant plans that pick and order ten of them.

#include <QString>

namespace fotrel {

constexpr int QuestionCount = 20;
constexpr int AnswerCount = 5;
constexpr int VariantCount = 10;
constexpr int PlanLength = 10;

// One question: its text, the five answers in the order of the radio
// buttons, and the number (1 to 5) of the radio button that is right.
struct TQuestion {
    const char* text;
    const char* answers[AnswerCount];
    int right;
};

// Q01 to Q20 at indices 0 to 19.
extern const TQuestion QuestionBank[QuestionCount];

// For each variant (index 0 for variant 1), the question numbers 1 to 20 in
// the order they are asked.
extern const int VariantPlan[VariantCount][PlanLength];

// The question asked at a position (1 to 10) of a variant's plan (1 to 10).
const TQuestion& PlannedQuestion(int variant, int position);

// What the text area shows for that position: "Вопрос N: " and the question
// text, or the text of its own that the variant gives the position.
QString QuestionCaption(int variant, int position);

}  // namespace fotrel
