#pragma once

#include <QWidget>

class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QRadioButton;

namespace platform {
class TWebBrowser;
}

namespace fotrel {

// The main lab window. It leads the student through the stages of the work:
// variant choice, theory page, admission test and work pages, each entered
// once through its own button on the left panel. The window holds the whole
// state of a run; the stage itself is the pattern of enabled buttons and
// visible controls that each stage handler sets.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QFrame* Panel1;
    QPushButton* SpeedButton2;  // "Выбор варианта"
    QPushButton* SpeedButton3;  // "Теория"
    QPushButton* SpeedButton4;  // "Допуск"
    QPushButton* SpeedButton5;  // "Выполнение"
    QPushButton* SpeedButton6;  // "Выход"
    QGroupBox* RadioGroup1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    QRadioButton* RadioButton5;
    platform::TWebBrowser* WebBrowser1;
    QLabel* StaticText1;
    QPushButton* BitBtn1;       // "Далее"
    QPushButton* SpeedButton1;  // a second "Далее", kept hidden
    QPushButton* BitBtn2;       // "Вперед"
    QPushButton* BitBtn3;       // "Назад"

    // The state of the run; the variant dialog writes VariantNo.
    qint32 VariantNo = 0;   // 1 to 10 once a variant is accepted
    qint32 QuestionNo = 0;  // the test position on display, 11 when finished
    qint32 Score = 0;       // right answers counted so far
    qint32 PageNo = 0;      // the work page on display, 1 to 8

    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void stackControls();
    void connectHandlers();
    void FormCreate();
    // Sees every key typed into this window before the focused control;
    // returns true when it has consumed the key.
    bool FormKeyPress(QWidget* focused, const QKeyEvent& key);

    QList<QWidget*> quizControls() const;
    QList<QRadioButton*> radioButtons() const;
    void setQuizVisible(bool visible);
    void setBrowserWidth(int width);
    void showQuestion(int position);
    void navigateToPage(const QString& fileName);
    void showWorkPage(int page);
};

// The one main window, set while it exists.
extern TForm1* Form1;

}  // namespace fotrel
