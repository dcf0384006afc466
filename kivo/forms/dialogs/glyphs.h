#pragma once

#include <QPixmap>
#include <QString>

// The pictures of the dialogs, compiled in from dialogs.qrc: "ok" (green check
// mark), "no" (red cross), "close" (red octagon with a paw print), "emblem"
// (the lab emblem) and "board" (a circuit board).
QPixmap DialogGlyph(const QString& name);
