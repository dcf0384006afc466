#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The outcome of one marked quiz: total, right and wrong counts and the
// percentage, which runs in colour from dark red (0 %) to green (100 %).
class TResultsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TResultsDlg(QWidget* parent = nullptr);
    // Fills the values, shows the dialog modally and returns when it is closed.
    void ShowResults(qint32 Right, qint32 Total);

    QLabel* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QFrame* Bevel1;
    QFrame* Bevel2;
    QFrame* Bevel3;
    QLabel* lbTotal;
    QLabel* lbRight;
    QLabel* lbWrong;
    QPushButton* bbClose;
    QFrame* Bevel4;
    QLabel* Label4;
    QLabel* lbProcent;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillResults(qint32 Right, qint32 Total);
};

extern TResultsDlg* ResultsDlg;
