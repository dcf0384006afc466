#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class TPassiveDevice;

// A small up-down spinner: two arrow buttons over a 16-bit position with
// bounds, step 1 and no wrap. It shows no number and writes no other
// control; whoever uses it hears of every new position before it is taken.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);
    int Position() const { return m_position; }
    // Proposes a position, held within the bounds; an equal one does nothing.
    void SetPosition(int position);
    // Bounds held within -32768..32767; the position is held within them
    // silently.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

signals:
    // The position is about to become newPosition; clearing *allowChange keeps
    // the old one.
    void ChangingEx(int newPosition, bool* allowChange);
    // An arrow click has moved the position.
    void Clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Step(int delta);
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_position = 0;
};

// The value dialog: sets the value of one adjustable device through an edit
// box, an up-down and a vertical track bar, which stay in step at a
// resolution of one tenth. The positions of both controls are tenths of the
// value; the track bar is mirrored, its top end standing for Max.
class TDeviceDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDeviceDlg(QWidget* parent = nullptr);
    // Opens at the screen point (X, Y) with the device's bounds and value;
    // modal; true when confirmed with OK.
    bool Execute(qint32 X, qint32 Y, TPassiveDevice* Device);
    double GetValue() const;
    void SetInstructions(const QString& Text);

    QLineEdit* edValue;
    TUpDown* UpDown;
    QSlider* tbTrack;
    QLabel* lbInstructions;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceAt(qint32 X, qint32 Y);
    void LoadDevice(const TPassiveDevice& device);
    void SetTrackPosition(qint64 position);
    void SetEditText(const QString& text);
    void tbTrackChange();
    void edValueChange();
    void UpDownChangingEx(int newPosition, bool* allowChange);
    void UpDownClick();
    void BitBtn1Click();
    void ShowNumberError();

    double Value = 0;
    double Min = 0;
    double Max = 0;
    qint32 tMin = 0;
    qint32 tMax = 0;
};

extern TDeviceDlg* DeviceDlg;
