/*
 * Holds every shell text in one fixed table of name and UTF-8 text pairs and returns them by name.
 * LoadResText searches the table on each call and builds a QString, and LoadResTextAnsi re-encodes
 * that result as Windows-1251 for the generated pages. Several texts contain printf-style
 * placeholders such as %s, %d and %f, which their callers fill in.
 */
#include "uLocalization.h"

#include "codepage.h"

#include <array>

namespace {

// One row of the table, tying an enum name to its text.
struct Entry {
    TResourceText name;
    const char* text;  // UTF-8 in the source; a line break is a single LF
};

// The size in the template must match the number of rows written below. Order does not matter,
// because lookup compares names rather than using them as indices.
constexpr std::array<Entry, 18> ResourceTable{{
    {resInfoReadForm,
     "<div align=\"center\"><form action=\"?system\"><input type=\"submit\" value=\"   Все прочитано, назад.   \"></form></div>"},
    {resQuizPageHead,
     "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1251\">"
     "<link rel=\"StyleSheet\" type=\"text/css\" href=\"quest.css\"></head><body><h1>%s</h1>"
     "Попытка номер: %d<br><form action=\":quest\" method=\"post\">"},
    {resQuizPageTail,
     "<div align=\"center\">Будьте внимательны, необходимо указать все ответы, прежде, чем сдавать решение на проверку."
     "<br><br><input type=\"submit\" id=\"submit_button\" value=\"   Проверить решение   \"></div></form>"
     "<form action=\":return\" method=\"post\"><div class=\"return_button_div\" align=\"center\">"
     "<input id=\"return_button\" type=\"submit\" id=\"submit_button\" value=\"   Вернуться в меню    \"></div></form>"
     "</body></html>"},
    {resQuestionSeparator, "<!--END-->"},
    {resDescriptionReadError, "Ошибка чтения файла данных.\nФайл: \"%s\".\nЗавершение работы программы."},
    {resPackageDamaged, "Ошибка загрузки: поврежден файл данных \"%s\".\nЗавершение работы программы."},
    {resPackageUnpackError,
     "Ошибка распаковки файла данных \"%s\".\nНедостаточно места или ошибка записи в папке \"%s\".\n"
     "Завершение работы программы."},
    {resErrorCaption, "Ошибка"},
    {resExitButtonCaption, "Выход из программы"},
    {resChapterLocked, "К разделам, помеченным серым цветом, нельзя перейти без прохождения предыдущих разделов."},
    {resAttentionCaption, "Внимание"},
    {resNumberInputError, "Внимание! Ошибка ввода числа. Укажите действительное число."},
    {resValueDialogCaption, "Значение"},
    {resValueInstruction, "%s:"},
    {resPassiveValueFormat, "%f %s"},
    {resMeasurementValueFormat, "%f %s"},
    {resWorkbenchInstructions,
     "Для получения информации об элементе схемы наведите на него указатель мыши, и в нижней части рабочей области "
     "появится описание элемента. Для переключения значения тока накачки Iн используйте кнопки справа. Для возврата "
     "к главному меню программы нажмите кнопку \"Меню\" справа внизу. При затруднениях воспользуйтесь кнопкой "
     "\"Указания\" справа внизу."},
    {resPageFailed,
     "Ошибка показа страницы \"%s\": страница перестала отвечать или завершилась с ошибкой. Раздел не пройден."},
}};

}  // namespace

// Linear search, which is fine for 18 rows; the first row whose name matches wins.
QString LoadResText(TResourceText name)
{
    for (const Entry& entry : ResourceTable)
        if (entry.name == name) return QString::fromUtf8(entry.text);
    // A name that has no row gives an empty string rather than an error.
    return QString();
}

// The quiz page head declares charset windows-1251, so the page pieces have to be encoded to match
// it.
QByteArray LoadResTextAnsi(TResourceText name) { return platform::EncodeWin1251(LoadResText(name)); }
