#pragma once

#include <QLabel>

namespace platform {

// A label that shows its text as it is. A Qt label takes a text that looks
// like HTML for rich text, draws its markup and loads every picture that it
// names. A lab's titles, units and hints are text, so every label of the lab
// shell's windows is one of these.
class TTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TTextLabel(QWidget* parent = nullptr);
    explicit TTextLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace platform
