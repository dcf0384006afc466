#pragma once

#include "textlabel.h"

#include <QLineEdit>
#include <QWidget>

// The controls that stand for the devices of an experiment scheme on the
// workbench. The workbench sets what depends on the device (parent, place,
// size, text and its own handlers); ApplyProperties gives the fixed look.

// The value of an adjustable device: bold black text over the picture, red
// while the mouse is over it.
class TDevLabel : public platform::TTextLabel {
    Q_OBJECT
public:
    explicit TDevLabel(QWidget* parent = nullptr);
    void ApplyProperties();
    void MouseEnterRed();
    void MouseLeaveBlack();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetTextColor(const QColor& color);
    bool m_hoverColours = false;
};

// The reading of a measurement device: a flat white read-only box with a
// thin black border, which Tab skips.
class TDevEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDevEdit(QWidget* parent = nullptr);
    void ApplyProperties();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_border = false;
};

// The hover zone of a described area: never filled, and outlined with a
// 3-pixel black frame only while ShowIt is in force. It stays visible either
// way, so it sees the mouse over its whole rectangle.
class TDevShape : public QWidget {
    Q_OBJECT
public:
    explicit TDevShape(QWidget* parent = nullptr);
    void ApplyProperties();
    void HideIt();
    void ShowIt();
    bool FrameShown() const { return m_frameShown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetFrameShown(bool shown);
    bool m_frameShown = true;
};
