// The boxes as the windows layer shows them: a message box, the simple
// message dialog and the default error box show their text as the text it
// is, whatever markup it holds, and read no file that the markup names.

#include "boxes.h"
#include "errors.h"
#include "guard.h"
#include "markuptexts.h"
#include "widgetboxes.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

using testing_support::Markup;
using testing_support::MarkupTexts;

namespace {

// Shows the boxes as the programs do, with no hook, for the life of the guard.
class WidgetBoxes {
public:
    WidgetBoxes() : m_hook(platform::SetBoxHook({})) { platform::InstallWidgetBoxes(); }
    ~WidgetBoxes()
    {
        platform::SetBoxPresenter({});
        platform::SetBoxHook(m_hook);
    }

private:
    platform::BoxHandler m_hook;
};

// What the box that show opens showed while it was open: its text, the text
// format of its label and its picture; it is closed with OK then.
struct ShownBox {
    bool seen = false;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QImage picture;
};

ShownBox ShowAndClose(const std::function<void()>& show)
{
    ShownBox shown;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (!box || !box->isVisible()) continue;
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (!label) continue;
            shown = {true, label->text(), label->textFormat(), box->grab().toImage()};
            box->button(QMessageBox::Ok)->click();
        }
    });
    show();
    return shown;
}

// A way to a box, and the text that it shows for a text.
struct BoxCase {
    const char* name;
    std::function<void(const QString&)> show;
    std::function<QString(const QString&)> shows;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

QString AsIs(const QString& text) { return text; }

class WidgetBoxTest : public ::testing::TestWithParam<std::tuple<Markup, BoxCase>> {};

TEST_P(WidgetBoxTest, ShowsTheTextAsItIs)
{
    const BoxCase& box = std::get<1>(GetParam());
    MarkupTexts markups;
    WidgetBoxes boxes;
    const QString text = markups.Text(std::get<0>(GetParam()));
    const ShownBox shown = ShowAndClose([&] { box.show(text); });

    ASSERT_TRUE(shown.seen);
    EXPECT_EQ(shown.text, box.shows(text));
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_FALSE(MarkupTexts::ShowsMarkupColour(shown.picture));
    EXPECT_FALSE(markups.FilesOpened());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, WidgetBoxTest,
    ::testing::Combine(
        ::testing::ValuesIn(testing_support::AllMarkups()),
        ::testing::Values(
            BoxCase{"MessageBox",
                    [](const QString& text) {
                        platform::MessageBoxOk(nullptr, text, QStringLiteral("Ошибка"), platform::BoxIcon::Error);
                    },
                    AsIs},
            BoxCase{"ShowMessage", [](const QString& text) { platform::ShowMessage(text); }, AsIs},
            BoxCase{"ErrorBox",
                    [](const QString& text) {
                        platform::Guarded([&] { throw platform::EFOpenError(QStringLiteral("Cannot open file ") + text); });
                    },
                    [](const QString& text) { return QStringLiteral("Cannot open file ") + text + u'.'; }})),
    [](const auto& info) {
        return std::get<1>(info.param).name + std::string("_") + testing_support::MarkupName(std::get<0>(info.param));
    });

}  // namespace
