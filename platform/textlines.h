#pragma once

#include <QByteArray>
#include <QList>

namespace platform {

// The lines of an 8-bit text: a line ends at CR LF, at a lone LF or at a lone
// CR; a break at the very end adds no empty line.
QList<QByteArray> SplitLines(const QByteArray& text);

}  // namespace platform
