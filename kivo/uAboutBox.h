#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// The about box: the loaded lab's title, author and description, the
// program's name, version and licence note, and the credits of the
// components; it opens the licence text that lies next to the program.
// Whoever opens it fills Label1 (title), Label2 (author line) and Memo1
// (description) first.
class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* parent = nullptr);
    // Selects the first page and shows the box modally.
    int ShowAbout();

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QLabel* Label1;
    QLabel* Image1;
    QFrame* Bevel1;
    QLabel* Label2;
    QPushButton* BitBtn1;
    QPlainTextEdit* Memo1;
    QWidget* TabSheet2;
    QLabel* Image2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QWidget* TabSheet3;
    QLabel* Label7;
    QLabel* Label8;
    QPushButton* Button1;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QPlainTextEdit* mLicenseNote;
    QLabel* Label6;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLabPage();
    void BuildProgramPage();
    void BuildComponentsPage();
    void Button1Click();
    bool m_shownBefore = false;
};

extern TAboutDlg* AboutDlg;
