#include "glyphs.h"

#include <QDir>

// The resources live in a static library, whose unreferenced objects the
// linker would drop; registering them here keeps them in every program.
static void RegisterDialogResources() { Q_INIT_RESOURCE(dialogs); }

QPixmap DialogGlyph(const QString& name)
{
    RegisterDialogResources();
    return QPixmap(QStringLiteral(":/dialogs/%1.png").arg(name));
}
