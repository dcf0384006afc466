#include "conversions.h"
#include "testfiles.h"
#include "uLocalization.h"

#include <gtest/gtest.h>

using platform::Format;
using testing_support::LocaleGuard;

namespace {

TEST(LocalizationTest, TextsAsTheShellShowsThem)
{
    EXPECT_EQ(LoadResText(resInfoReadForm),
              QStringLiteral("<div align=\"center\"><form action=\"?system\"><input type=\"submit\" "
                             "value=\"   Все прочитано, назад.   \"></form></div>"));
    EXPECT_EQ(LoadResText(resQuestionSeparator), QStringLiteral("<!--END-->"));
    EXPECT_EQ(LoadResText(resErrorCaption), QStringLiteral("Ошибка"));
    EXPECT_EQ(LoadResText(resExitButtonCaption), QStringLiteral("Выход из программы"));
    EXPECT_EQ(LoadResText(resAttentionCaption), QStringLiteral("Внимание"));
    EXPECT_EQ(LoadResText(resValueDialogCaption), QStringLiteral("Значение"));
    EXPECT_EQ(LoadResText(resValueInstruction), QStringLiteral("%s:"));
    EXPECT_EQ(LoadResText(resPassiveValueFormat), QStringLiteral("%f %s"));
    EXPECT_EQ(LoadResText(resMeasurementValueFormat), QStringLiteral("%f %s"));
    EXPECT_TRUE(LoadResText(resQuizPageTail).contains(QStringLiteral("value=\"   Вернуться в меню    \"")));
    EXPECT_TRUE(LoadResText(resQuizPageTail).contains(QStringLiteral("value=\"   Проверить решение   \"")));
    EXPECT_TRUE(LoadResText(resQuizPageHead).contains(QStringLiteral("charset=windows-1251")));
}

TEST(LocalizationTest, OnlyTheStartUpErrorsBreakLinesAndWithLineFeedsAlone)
{
    for (int name = resInfoReadForm; name <= resWorkbenchInstructions; ++name) {
        const QString text = LoadResText(TResourceText(name));
        EXPECT_FALSE(text.isEmpty()) << name;
        EXPECT_FALSE(text.contains(u'\r')) << name;
        const bool breaks =
            name == resDescriptionReadError || name == resPackageDamaged || name == resPackageUnpackError;
        EXPECT_EQ(text.contains(u'\n'), breaks) << name;
    }
}

TEST(LocalizationTest, PumpCurrentSymbolIsLatinIWithCyrillicEn)
{
    EXPECT_TRUE(LoadResText(resWorkbenchInstructions).contains(QStringLiteral("тока накачки I\u043D используйте")));
}

TEST(LocalizationTest, StartUpErrorsFormatted)
{
    const QString read = Format(LoadResText(resDescriptionReadError), {QStringLiteral("/run/dovratmp/labwork.lbw")});
    EXPECT_EQ(read.split(u'\n'), (QStringList{"Ошибка чтения файла данных.", "Файл: \"/run/dovratmp/labwork.lbw\".",
                                               "Завершение работы программы."}));
    const QString damaged = Format(LoadResText(resPackageDamaged), {QStringLiteral("data.lwz")});
    EXPECT_EQ(damaged, QStringLiteral("Ошибка загрузки: поврежден файл данных \"data.lwz\".\nЗавершение работы программы."));
    const QString unpack =
        Format(LoadResText(resPackageUnpackError), {QStringLiteral("data.lwz"), QStringLiteral("/run/dovratmp")});
    EXPECT_EQ(unpack.split(u'\n'), (QStringList{"Ошибка распаковки файла данных \"data.lwz\".",
                                                 "Недостаточно места или ошибка записи в папке \"/run/dovratmp\".",
                                                 "Завершение работы программы."}));
}

TEST(LocalizationTest, ValueFormatsUseTheLocaleSeparator)
{
    LocaleGuard comma(QStringLiteral("ru_RU"));
    EXPECT_EQ(Format(LoadResText(resPassiveValueFormat), {12.5, QStringLiteral("мВт")}), QStringLiteral("12,50 мВт"));
    EXPECT_EQ(Format(LoadResText(resPassiveValueFormat), {0.0, QStringLiteral("мВт")}), QStringLiteral("0,00 мВт"));
    EXPECT_EQ(Format(LoadResText(resMeasurementValueFormat), {12.5, QString()}), QStringLiteral("12,50 "));
}

TEST(LocalizationTest, HeadingMarkupGoesInUnchangedAndPagesAreWindows1251)
{
    const QString head = Format(LoadResText(resQuizPageHead), {QStringLiteral("<i>Тест</i>"), 1});
    EXPECT_TRUE(head.contains(QStringLiteral("<h1><i>Тест</i></h1>Попытка номер: 1<br>")));
    EXPECT_EQ(LoadResTextAnsi(resAttentionCaption), QByteArray("\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5"));
}

}  // namespace
