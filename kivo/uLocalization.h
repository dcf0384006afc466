#pragma once

#include <QByteArray>
#include <QString>

// The user-visible texts of the shell that are not part of a window layout:
// pieces of the generated pages, message texts and captions, display formats.
// They live in one table and are looked up by name each time they are used.

enum TResourceText {
    resInfoReadForm,
    resQuizPageHead,
    resQuizPageTail,
    resQuestionSeparator,
    resDescriptionReadError,
    resPackageDamaged,
    resPackageUnpackError,
    resErrorCaption,
    resExitButtonCaption,
    resChapterLocked,
    resAttentionCaption,
    resNumberInputError,
    resValueDialogCaption,
    resValueInstruction,
    resPassiveValueFormat,
    resMeasurementValueFormat,
    resWorkbenchInstructions,
    resPageFailed,
};

// The text of a name.
QString LoadResText(TResourceText name);
// Its Windows-1251 form, which is what goes into page texts.
QByteArray LoadResTextAnsi(TResourceText name);
