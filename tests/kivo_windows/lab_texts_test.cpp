// A lab's texts where the lab shell shows them, on the offscreen platform: a
// title, an author line, a unit, a hint or a file name written as markup
// shows as the text it is, and neither reads the files that it names nor
// changes how it is drawn.

#include "markuptexts.h"
#include "mouseevents.h"
#include "testfiles.h"
#include "uAboutBox.h"
#include "uDeviceDlg.h"
#include "uLabWork.h"
#include "uMenuForm.h"
#include "uMyControls.h"
#include "uResultDlg.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using testing_support::BoxRecorder;
using testing_support::CurrentDir;
using testing_support::LocaleGuard;
using testing_support::Markup;
using testing_support::MarkupTexts;
using testing_support::RuntimeFolder;
using testing_support::SendClick;
using testing_support::SendMove;
using testing_support::TempDir;

namespace {

// The texts of a lab, each written once in its files (the hint twice on the
// scheme: once with a bar, once without); a case puts markup into one of them.
struct LabTexts {
    QString title = QStringLiteral("Световоды");
    QString author = QStringLiteral("Кафедра");
    QString description = QStringLiteral("Описание работы");
    QString chapterTitle = QStringLiteral("Теория");
    QString document = QStringLiteral("a.htm");
    QString schemaTitle = QStringLiteral("Схема");
    QString variantTitle = QStringLiteral("Первый");
    QString deviceTitle = QStringLiteral("Ток");
    QString unit = QStringLiteral("мА");
    QString readoutUnit = QStringLiteral("мВт");
    QString hint = QStringLiteral("Лазер");
};

QString LabDescription(const LabTexts& t)
{
    return QStringLiteral("[Header]\nTitle=%1\nAuthor=%2\nDescription=%3\n"
                          "[Info]\nType=Information\nTitle=%4\nIdentifier=1\nDocument=%5\n"
                          "[Bench]\nType=Experiment\nTitle=Опыт\nIdentifier=2\nSchemaFile=s.ini\n")
        .arg(t.title, t.author, t.description, t.chapterTitle, t.document);
}

// Devices in this order: an adjustable current, a readout, an area whose hint
// has two lines, an area whose hint has one.
QString Schema(const LabTexts& t)
{
    return QStringLiteral("[SchemaHeader]\nImageFile=p.png\nTitle=%1\nStartFrom=__V1\n"
                          "[__V1]\nTitle=%2\nImageFile=p.png\n[__V2]\nTitle=Второй\nImageFile=p.png\n"
                          "[R1]\nClass=Passive\nTitle=%3\nLeft=10\nTop=10\nUnit=%4\nAjustable=1\nValue=1\nMin=0\nMax=10\n"
                          "[M1]\nClass=Measurement\nLeft=10\nTop=40\nWidth=80\nUnit=%5\n"
                          "[A1]\nClass=Area\nLeft=100\nTop=0\nWidth=30\nHeight=20\nHint=%6|%6\n"
                          "[A2]\nClass=Area\nLeft=140\nTop=0\nWidth=30\nHeight=20\nHint=%6\n")
        .arg(t.schemaTitle, t.variantTitle, t.deviceTitle, t.unit, t.readoutUnit, t.hint);
}

enum BenchDevice { Current, Readout, TwoLineArea, OneLineArea };
enum Chapter { InfoChapter, BenchChapter };

// What one control shows of a text: the text, a label's text format (the
// other controls draw their text as it is) and the control's picture.
struct Shown {
    QString text;
    std::optional<Qt::TextFormat> format;
    QImage picture;
};

Shown ShownBy(QLabel* label) { return {label->text(), label->textFormat(), label->grab().toImage()}; }
Shown ShownBy(TPanel* panel) { return {panel->Caption(), std::nullopt, panel->grab().toImage()}; }
Shown ShownBy(QAbstractButton* button) { return {button->text(), std::nullopt, button->grab().toImage()}; }
Shown ShownBy(QLineEdit* box) { return {box->text(), std::nullopt, box->grab().toImage()}; }
Shown ShownBy(QPlainTextEdit* memo) { return {memo->toPlainText(), std::nullopt, memo->grab().toImage()}; }

// Runs take inside the modal loop of the dialog that open shows, then closes it.
void WhileOpen(QDialog* dialog, const std::function<void()>& open, const std::function<void()>& take)
{
    QTimer::singleShot(0, dialog, [=] {
        if (!dialog->isVisible()) return;
        take();
        dialog->reject();
    });
    open();
}

// The shell's window on a lab folder written by the test, with its dialogs.
class LabWindow {
public:
    LabWindow() { platform::SetApplicationTitle(QStringLiteral("Kivo 1.0")); }
    ~LabWindow()
    {
        m_form.reset();
        DeviceDlg = nullptr;
        AboutDlg = nullptr;
        ResultsDlg = nullptr;
    }

    // Starts on a lab folder with the texts and shows the window.
    void Start(const LabTexts& texts)
    {
        m_start.writeAnsi(QStringLiteral("lab/labwork.lbw"), LabDescription(texts));
        m_start.writeAnsi(QStringLiteral("lab/s.ini"), Schema(texts));
        m_start.writeAnsi(QStringLiteral("lab/a.htm"), QStringLiteral("<html><body><p>Текст</p></body></html>"));
        QImage scheme(200, 100, QImage::Format_RGB32);
        scheme.fill(Qt::yellow);
        if (!scheme.save(m_start.file(QStringLiteral("lab/p.png")))) ADD_FAILURE() << "no scheme picture";
        m_form = std::make_unique<TMainForm>(QStringList{QStringLiteral("lab/labwork.lbw")});
        EXPECT_TRUE(m_form->StartedUp());
        DeviceDlg = new TDeviceDlg(m_form.get());
        AboutDlg = new TAboutDlg(m_form.get());
        ResultsDlg = new TResultsDlg(m_form.get());
        m_form->show();
    }
    TMainForm& Form() { return *m_form; }
    void Open(Chapter chapter)
    {
        m_form->ShowPage(m_form->tsMenu);
        MenuButtons[chapter]->click();
    }
    TVariantButton* VariantButton(const QString& section) const
    {
        for (TVariantButton* button : m_form->panWorkfield->findChildren<TVariantButton*>())
            if (button->HelpKeyword == section) return button;
        return nullptr;
    }
    // What the about box shows, opened from the footer.
    QList<Shown> AboutBox(const std::function<Shown()>& take)
    {
        QList<Shown> shown;
        WhileOpen(
            AboutDlg, [&] { SendClick(m_form->panCopyrights); }, [&] { shown.append(take()); });
        return shown;
    }
    const BoxRecorder& Boxes() const { return m_boxes; }
    const MarkupTexts& Markups() const { return m_markup; }

private:
    RuntimeFolder m_runtime;
    TempDir m_start;
    CurrentDir m_currentDir{m_start.path()};
    BoxRecorder m_boxes;
    LocaleGuard m_russian{QStringLiteral("ru_RU")};
    MarkupTexts m_markup;
    std::unique_ptr<TMainForm> m_form;
};

// A place where the shell shows a lab's text: the text of the lab that it
// shows, what it shows for a text, and the steps that bring it into view.
struct Place {
    const char* name;
    QString LabTexts::*text;
    std::function<QString(const QString&)> shows;
    std::function<QList<Shown>(LabWindow&)> bringIntoView;
};

QString AsIs(const QString& text) { return text; }

const std::vector<Place>& Places()
{
    static const std::vector<Place> places{
        {"MenuTitle", &LabTexts::title, AsIs, [](LabWindow& w) { return QList{ShownBy(w.Form().panTitle)}; }},
        {"MenuButton", &LabTexts::chapterTitle, AsIs, [](LabWindow&) { return QList{ShownBy(MenuButtons[0])}; }},
        {"Footer", &LabTexts::author, [](const QString& text) { return QStringLiteral("Copyright ") + text; },
         [](LabWindow& w) { return QList{ShownBy(w.Form().panCopyrights)}; }},
        {"PageTitle", &LabTexts::chapterTitle, AsIs,
         [](LabWindow& w) {
             w.Open(InfoChapter);
             return QList{ShownBy(w.Form().lbInfoTitle)};
         }},
        {"WorkbenchTitle", &LabTexts::schemaTitle, AsIs,
         [](LabWindow& w) {
             w.Open(BenchChapter);
             return QList{ShownBy(w.Form().lbLabTitle)};
         }},
        {"VariantButton", &LabTexts::variantTitle, AsIs,
         [](LabWindow& w) {
             w.Open(BenchChapter);
             return QList{ShownBy(w.VariantButton(QStringLiteral("__V1")))};
         }},
        {"DeviceLabel", &LabTexts::unit, [](const QString& text) { return QStringLiteral("1,00 ") + text; },
         [](LabWindow& w) {
             w.Open(BenchChapter);
             return QList{ShownBy(qobject_cast<TDevLabel*>(DeviceControls[Current]))};
         }},
        {"Readout", &LabTexts::readoutUnit, [](const QString& text) { return QStringLiteral("0,00 ") + text; },
         [](LabWindow& w) {
             w.Open(BenchChapter);
             return QList{ShownBy(qobject_cast<TDevEdit*>(DeviceControls[Readout]))};
         }},
        {"DescriptionLines", &LabTexts::hint, AsIs,
         [](LabWindow& w) {
             w.Open(BenchChapter);
             SendMove(DeviceControls[TwoLineArea]);
             return QList{ShownBy(w.Form().lbDescr1), ShownBy(w.Form().lbDescr2)};
         }},
        {"DescriptionCaption", &LabTexts::hint, AsIs,
         [](LabWindow& w) {
             w.Open(BenchChapter);
             SendMove(DeviceControls[OneLineArea]);
             return QList{ShownBy(w.Form().panDescription)};
         }},
        {"ValueDialog", &LabTexts::deviceTitle, [](const QString& text) { return text + u':'; },
         [](LabWindow& w) {
             w.Open(BenchChapter);
             QList<Shown> shown;
             WhileOpen(
                 DeviceDlg, [] { SendClick(DeviceControls[Current]); },
                 [&] { shown.append(ShownBy(DeviceDlg->lbInstructions)); });
             return shown;
         }},
        {"AboutTitle", &LabTexts::title, AsIs,
         [](LabWindow& w) { return w.AboutBox([] { return ShownBy(AboutDlg->Label1); }); }},
        {"AboutAuthor", &LabTexts::author, [](const QString& text) { return QStringLiteral("Авторство: ") + text; },
         [](LabWindow& w) { return w.AboutBox([] { return ShownBy(AboutDlg->Label2); }); }},
        {"AboutDescription", &LabTexts::description, AsIs,
         [](LabWindow& w) { return w.AboutBox([] { return ShownBy(AboutDlg->Memo1); }); }},
    };
    return places;
}

class LabTextPlaceTest : public ::testing::TestWithParam<std::tuple<Markup, size_t>> {
protected:
    LabWindow m_window;
};

TEST_P(LabTextPlaceTest, ShowsTheTextAsItIs)
{
    const auto [markup, index] = GetParam();
    const Place& place = Places()[index];
    const QString text = m_window.Markups().Text(markup);
    LabTexts texts;
    texts.*place.text = text;
    m_window.Start(texts);

    const QList<Shown> shown = place.bringIntoView(m_window);
    ASSERT_FALSE(shown.isEmpty());
    for (const Shown& control : shown) {
        EXPECT_EQ(control.text, place.shows(text));
        if (control.format) {
            EXPECT_EQ(*control.format, Qt::PlainText);
        }
        EXPECT_FALSE(MarkupTexts::ShowsMarkupColour(control.picture));
    }
    EXPECT_FALSE(m_window.Markups().FilesOpened());
    EXPECT_TRUE(m_window.Boxes().boxes().isEmpty());
}

std::vector<size_t> PlaceIndexes()
{
    std::vector<size_t> indexes(Places().size());
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    return indexes;
}

INSTANTIATE_TEST_SUITE_P(Places, LabTextPlaceTest,
                         ::testing::Combine(::testing::ValuesIn(testing_support::AllMarkups()),
                                            ::testing::ValuesIn(PlaceIndexes())),
                         [](const auto& info) {
                             return std::string(Places()[std::get<1>(info.param)].name) + "_" +
                                    testing_support::MarkupName(std::get<0>(info.param));
                         });

// A file name of the lab in the error box that names it, as the text it is.
struct NamedFileCase {
    const char* name;
    std::function<void(LabWindow&, const QString&)> fail;
    std::function<QString(const QString&)> message;
};

void PrintTo(const NamedFileCase& c, std::ostream* os) { *os << c.name; }

class NamedFileBoxTest : public ::testing::TestWithParam<std::tuple<Markup, NamedFileCase>> {
protected:
    LabWindow m_window;
};

TEST_P(NamedFileBoxTest, NamesTheFileAsItIsWritten)
{
    const auto& [markup, c] = GetParam();
    const QString text = m_window.Markups().Text(markup);
    c.fail(m_window, text);
    const QList<platform::BoxRequest>& boxes = m_window.Boxes().boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().text, c.message(text));
    EXPECT_FALSE(m_window.Markups().FilesOpened());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, NamedFileBoxTest,
    ::testing::Combine(
        ::testing::ValuesIn(testing_support::AllMarkups()),
        ::testing::Values(
            NamedFileCase{"Document",
                          [](LabWindow& w, const QString& text) {
                              LabTexts texts;
                              texts.document = text;
                              w.Start(texts);
                              w.Open(InfoChapter);
                          },
                          [](const QString& text) { return QStringLiteral("Cannot open file .\\") + text + u'.'; }},
            NamedFileCase{"Package",
                          [](LabWindow&, const QString& text) {
                              const TMainForm form({text + QStringLiteral(".lwz")});
                              EXPECT_FALSE(form.StartedUp());
                          },
                          [](const QString& text) {
                              return QStringLiteral("Ошибка загрузки: поврежден файл данных \"%1.lwz\".\n"
                                                    "Завершение работы программы.")
                                  .arg(text);
                          }})),
    [](const auto& info) {
        return std::get<1>(info.param).name + std::string("_") + testing_support::MarkupName(std::get<0>(info.param));
    });

// Every label of the shell's windows shows plain text, also those whose text
// is fixed, so that none of them takes a lab's text for markup.
TEST(LabTextsTest, EveryLabelOfTheWindowsShowsPlainText)
{
    LabWindow window;
    window.Start(LabTexts());
    window.Open(BenchChapter);
    SendMove(DeviceControls[TwoLineArea]);
    QList<QLabel*> labels;
    for (QWidget* top : std::initializer_list<QWidget*>{&window.Form(), DeviceDlg, AboutDlg, ResultsDlg})
        labels += top->findChildren<QLabel*>();
    EXPECT_GT(labels.size(), 40);
    for (const QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

}  // namespace
