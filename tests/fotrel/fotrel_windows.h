#pragma once

// The two windows of one fotrel run on the offscreen platform, in a folder
// that is the current directory, with every message recorded.

#include "Unit1.h"
#include "Unit2.h"
#include "testfiles.h"
#include "webbrowser.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <ostream>

namespace fotrel_testing {

// What the stage table shows of the main window.
enum class Quiz { Hidden, Shown, Mixed };

struct StageRow {
    bool choice, theory, test, work, exit;  // enabled stage buttons
    int browserWidth;
    bool browserVisible;  // the browser's own visibility
    bool textShown;
    QString text;  // compared only while the text is shown
    Quiz quiz;
    bool forward, back;  // "Вперед" and "Назад" shown

    bool operator==(const StageRow& o) const
    {
        return choice == o.choice && theory == o.theory && test == o.test && work == o.work && exit == o.exit
               && browserWidth == o.browserWidth && browserVisible == o.browserVisible
               && textShown == o.textShown && (!textShown || text == o.text) && quiz == o.quiz
               && forward == o.forward && back == o.back;
    }
};

inline void PrintTo(const StageRow& r, std::ostream* out)
{
    *out << "buttons " << r.choice << r.theory << r.test << r.work << r.exit << ", browser " << r.browserWidth
         << (r.browserVisible ? " on" : " off") << ", text " << (r.textShown ? r.text.toStdString() : "hidden")
         << ", quiz " << int(r.quiz) << ", forward " << r.forward << ", back " << r.back;
}

inline Quiz QuizState(const fotrel::TForm1& f)
{
    const QList<const QWidget*> controls{f.RadioGroup1,  f.RadioButton1, f.RadioButton2, f.RadioButton3,
                                         f.RadioButton4, f.RadioButton5, f.BitBtn1};
    int shown = 0;
    for (const QWidget* control : controls) shown += control->isHidden() ? 0 : 1;
    return shown == 0 ? Quiz::Hidden : shown == controls.size() ? Quiz::Shown : Quiz::Mixed;
}

inline StageRow CaptureStage(const fotrel::TForm1& f)
{
    return {f.SpeedButton2->isEnabled(), f.SpeedButton3->isEnabled(), f.SpeedButton4->isEnabled(),
            f.SpeedButton5->isEnabled(), f.SpeedButton6->isEnabled(), f.WebBrowser1->width(),
            f.WebBrowser1->Visible(),    !f.StaticText1->isHidden(),  f.StaticText1->text(),
            QuizState(f),                !f.BitBtn2->isHidden(),      !f.BitBtn3->isHidden()};
}

inline QString Greeting()
{
    return QStringLiteral("Добрый день! Вас приветствует программа лабораторной работы \"Изучение конструкций, "
                          "принипа действия и характеристик излучателей ВОСП\"");
}

inline QString ScoreLine(int score)
{
    return QStringLiteral("Вы набрали ") + QString::number(score)
           + QStringLiteral(" правильных ответов из 10. Представте результаты допуска преподавателю");
}

class FotrelRun {
public:
    // Runs in the given folder, or in an empty folder of its own.
    explicit FotrelRun(const QString& folder = QString())
        : m_folder(folder.isEmpty() ? m_dir.path() : folder), m_current(m_folder)
    {
        QApplication::setQuitOnLastWindowClosed(false);
        m_form1.show();
    }

    fotrel::TForm1& form1() { return m_form1; }
    fotrel::TForm2& form2() { return m_form2; }
    const QList<platform::BoxRequest>& boxes() const { return m_boxes.boxes(); }
    void clearBoxes() { m_boxes.clear(); }
    QString folder() const { return m_folder; }

    // Presses "Выбор варианта"; in the open dialog types each entry and
    // presses "OK", calling the observer after each press; at the end closes
    // the dialog through the window system if it is still open.
    void chooseVariant(const QStringList& entries, const std::function<void(const QString&)>& afterPress = {})
    {
        QTimer::singleShot(0, &m_form2, [this, entries, afterPress] {
            for (const QString& entry : entries) {
                if (!m_form2.isVisible()) break;
                m_form2.Edit1->setText(entry);
                m_form2.Button1->click();
                if (afterPress) afterPress(entry);
            }
            if (m_form2.isVisible()) m_form2.close();
        });
        m_form1.SpeedButton2->click();
    }

    void startTest(int variant)
    {
        chooseVariant({QString::number(variant)});
        m_form1.SpeedButton3->click();
        m_form1.SpeedButton4->click();
    }

    QString navigatedFile() const { return m_form1.WebBrowser1->Url().toLocalFile(); }

private:
    testing_support::TempDir m_dir;
    QString m_folder;
    testing_support::CurrentDir m_current;
    testing_support::BoxRecorder m_boxes;
    fotrel::TForm1 m_form1;
    fotrel::TForm2 m_form2;
};

}  // namespace fotrel_testing
