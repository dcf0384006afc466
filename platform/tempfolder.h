#pragma once

#include <QString>

namespace platform {

// The user's own temporary folder: private to the user (the runtime folder,
// QStandardPaths::RuntimeLocation, mode 0700), never the shared /tmp. When
// no runtime folder can be had, a folder "tmp" under the user's cache folder
// (~/.cache), made with mode 0700. Empty when neither can be had.
QString UserTempFolder();

// Creates one folder level with mode 0700 when no entry of that name exists;
// true when a real folder (not a link) is there afterwards.
bool EnsurePrivateFolder(const QString& path);

}  // namespace platform
