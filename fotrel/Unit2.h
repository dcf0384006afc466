#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace fotrel {

// The variant dialog: the student types the variant number, a whole number
// from 1 to 10. An accepted number goes to the main window's VariantNo and
// text area. The only ways out are an accepted number and the window
// system's close. Enter presses "OK" only while "OK" has the focus; Escape
// does nothing here.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;

    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
};

// The one variant dialog, set while it exists.
extern TForm2* Form2;

}  // namespace fotrel
