#pragma once

#include <QRadioButton>

namespace fotrel {

// A radio button whose caption wraps onto further lines within the button's
// fixed width, the indicator at the left, vertically centred. A click
// anywhere on the button checks it.
class TWordWrapRadioButton : public QRadioButton {
    Q_OBJECT

public:
    using QRadioButton::QRadioButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace fotrel
