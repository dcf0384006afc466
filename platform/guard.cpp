/*
 * Runs event handler bodies and shows any exception that escapes them in an error box.
 */
#include "guard.h"

#include "boxes.h"
#include "errors.h"

namespace platform {

namespace {

void showError(QString message)
{
    // A stop is added only when the last character sorts above '.': "Disk full" gains one, "Done."
    // and "Wait!" do not.
    if (!message.isEmpty() && message.back() > u'.') message += u'.';
    ShowBox({BoxKind::ErrorBox, message, ApplicationTitle(), BoxIcon::Error, nullptr});
}

}  // namespace

void Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        showError(e.message());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
}

}  // namespace platform
