/*
 * Shows text exactly as given: the delegating constructor sets plain format before any text is
 * set.
 */
#include "textlabel.h"

namespace platform {

TTextLabel::TTextLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

TTextLabel::TTextLabel(const QString& text, QWidget* parent) : TTextLabel(parent) { setText(text); }

}  // namespace platform
