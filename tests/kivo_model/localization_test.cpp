/*
 * Checks the user-facing texts that LoadResText returns for each TResourceText name, and how they
 * read once filled in through platform::Format. The expected texts are written out here, so any
 * change to a text fails the first test. The other tests walk the whole range of names, checking
 * that each text is non-empty and which texts may break lines. Further tests check how the
 * start-up errors, the value formats and the quiz heading come out after Format. The last one
 * checks that LoadResTextAnsi yields single-byte page text.
 */
#include "conversions.h"
#include "testfiles.h"
#include "uLocalization.h"

#include <gtest/gtest.h>

using platform::Format;
using testing_support::LocaleGuard;

namespace {

// Every text, as the shell's users read it; copied here, not from the table
// in the code, so that a changed text fails.
TEST(LocalizationTest, TextsAsTheShellShowsThem)
{
    // Pairs each resource name with its expected text in UTF-8. QString::fromUtf8 turns that into
    // the QString that LoadResText must return.
    const struct {
        TResourceText name;
        const char* text;
    } texts[] = {
        {resInfoReadForm,
         "<div align=\"center\"><form action=\"?system\"><input type=\"submit\" value=\"   Все прочитано, "
         "назад.   \"></form></div>"},
        {resQuizPageHead,
         "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1251\"><link "
         "rel=\"StyleSheet\" type=\"text/css\" href=\"quest.css\"></head><body><h1>%s</h1>Попытка номер: "
         "%d<br><form action=\":quest\" method=\"post\">"},
        {resQuizPageTail,
         "<div align=\"center\">Будьте внимательны, необходимо указать все ответы, прежде, чем сдавать решение "
         "на проверку.<br><br><input type=\"submit\" id=\"submit_button\" value=\"   Проверить решение   "
         "\"></div></form><form action=\":return\" method=\"post\"><div class=\"return_button_div\" align=\"center\">"
         "<input id=\"return_button\" type=\"submit\" id=\"submit_button\" value=\"   Вернуться в меню   "
         " \"></div></form></body></html>"},
        {resQuestionSeparator,
         "<!--END-->"},
        {resDescriptionReadError,
         "Ошибка чтения файла данных.\nФайл: \"%s\".\nЗавершение работы программы."},
        {resPackageDamaged,
         "Ошибка загрузки: поврежден файл данных \"%s\".\nЗавершение работы программы."},
        {resErrorCaption,
         "Ошибка"},
        {resExitButtonCaption,
         "Выход из программы"},
        {resChapterLocked,
         "К разделам, помеченным серым цветом, нельзя перейти без прохождения предыдущих разделов."},
        {resAttentionCaption,
         "Внимание"},
        {resNumberInputError,
         "Внимание! Ошибка ввода числа. Укажите действительное число."},
        {resValueDialogCaption,
         "Значение"},
        {resValueInstruction,
         "%s:"},
        {resPassiveValueFormat,
         "%f %s"},
        {resMeasurementValueFormat,
         "%f %s"},
        {resWorkbenchInstructions,
         "Для получения информации об элементе схемы наведите на него указатель мыши, и в нижней части рабочей "
         "области появится описание элемента. Для переключения значения тока накачки Iн используйте кнопки "
         "справа. Для возврата к главному меню программы нажмите кнопку \"Меню\" справа внизу. При затруднениях "
         "воспользуйтесь кнопкой \"Указания\" справа внизу."},
        {resPageFailed,
         "Ошибка показа страницы \"%s\": страница перестала отвечать или завершилась с ошибкой. Раздел не пройден."},
    };
    // The resource name is streamed with each failure, so a failing entry can be told apart from
    // the others in the table.
    for (const auto& expected : texts)
        EXPECT_EQ(LoadResText(expected.name), QString::fromUtf8(expected.text)) << expected.name;
}

TEST(LocalizationTest, OnlyTheStartUpErrorsBreakLinesAndWithLineFeedsAlone)
{
    // Treats TResourceText as an integer range from resInfoReadForm to resPageFailed. Every value
    // in that range must have non-empty text with no carriage return.
    for (int name = resInfoReadForm; name <= resPageFailed; ++name) {
        const QString text = LoadResText(TResourceText(name));
        EXPECT_FALSE(text.isEmpty()) << name;
        EXPECT_FALSE(text.contains(u'\r')) << name;
        // Only the three start-up error messages may contain line feeds, and every other text must
        // stay on one line.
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
    // %s takes the path. Splitting on line feeds then gives exactly three lines, which shows the
    // message holds two breaks and no trailing one.
    const QString read = Format(LoadResText(resDescriptionReadError), {QStringLiteral("/run/dovratmp/labwork.lbw")});
    EXPECT_EQ(read.split(u'\n'), (QStringList{"Ошибка чтения файла данных.", "Файл: \"/run/dovratmp/labwork.lbw\".",
                                               "Завершение работы программы."}));
    const QString damaged = Format(LoadResText(resPackageDamaged), {QStringLiteral("data.lwz")});
    EXPECT_EQ(damaged, QStringLiteral("Ошибка загрузки: поврежден файл данных \"data.lwz\".\nЗавершение работы программы."));
    // resPackageUnpackError takes two arguments in order: the package name for the first line and
    // the folder for the second.
    const QString unpack =
        Format(LoadResText(resPackageUnpackError), {QStringLiteral("data.lwz"), QStringLiteral("/run/dovratmp")});
    EXPECT_EQ(unpack.split(u'\n'), (QStringList{"Ошибка распаковки файла данных \"data.lwz\".",
                                                 "Недостаточно места или ошибка записи в папке \"/run/dovratmp\".",
                                                 "Завершение работы программы."}));
}

TEST(LocalizationTest, ValueFormatsUseTheLocaleSeparator)
{
    // Under ru_RU, Format writes a comma as the decimal separator, and this format prints two
    // decimals: 12.5 gives 12,50 and 0.0 gives 0,00. An empty unit still leaves the blank before
    // it.
    LocaleGuard comma(QStringLiteral("ru_RU"));
    EXPECT_EQ(Format(LoadResText(resPassiveValueFormat), {12.5, QStringLiteral("мВт")}), QStringLiteral("12,50 мВт"));
    EXPECT_EQ(Format(LoadResText(resPassiveValueFormat), {0.0, QStringLiteral("мВт")}), QStringLiteral("0,00 мВт"));
    EXPECT_EQ(Format(LoadResText(resMeasurementValueFormat), {12.5, QString()}), QStringLiteral("12,50 "));
}

TEST(LocalizationTest, HeadingMarkupGoesInUnchangedAndPagesAreWindows1251)
{
    // Markup in the heading goes into the h1 unchanged, with no escaping, and %d takes the attempt
    // number.
    const QString head = Format(LoadResText(resQuizPageHead), {QStringLiteral("<i>Тест</i>"), 1});
    EXPECT_TRUE(head.contains(QStringLiteral("<h1><i>Тест</i></h1>Попытка номер: 1<br>")));
    // LoadResTextAnsi returns the text as Windows-1251 bytes, matching the charset the quiz page
    // head declares.
    EXPECT_EQ(LoadResTextAnsi(resAttentionCaption), QByteArray("\xC2\xED\xE8\xEC\xE0\xED\xE8\xE5"));
}

}  // namespace
