#pragma once

// What the fuzz targets share: a private scratch folder for the run, files
// written from the input, and a check that stops the run with a message.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace fuzzing {

// A folder of this run's own under the temporary folder, removed when the
// program ends normally.
const QString& ScratchFolder();

// An empty folder of that name in the scratch folder: made when missing,
// emptied when there (links in it are removed, never followed), so that it
// can stay the current directory.
QString FreshFolder(const QString& name);

// FreshFolder, made the current directory, as the lab folder is for the
// readers under test.
QString EnterFreshFolder(const QString& name);

// Fixes the random generator and answers every message box, so that a run
// is repeatable and never waits.
void QuietLab();

void WriteFile(const QString& path, QByteArrayView bytes);

// Writes a file "x" of each name (a path inside the folder), making the
// folders on the way.
void WriteSmallFiles(const QString& folder, const QStringList& names);

// Makes symbolic links in the folder: each pair is what the link points at,
// as written, and the link's path inside the folder.
void MakeLinks(const QString& folder, const QList<QPair<QString, QString>>& links);

// A fresh folder "lab", made the place of the lab under test, and beside it
// a fresh folder "outside" that holds one file; their paths.
struct LabBesideOutside {
    QString lab;
    QString outside;
};
LabBesideOutside FreshLabBesideOutside(const QString& outsideFile, QByteArrayView bytes);

// Whether the path, its links followed, is the folder of that canonical
// path or lies inside it; whether it is a regular file, its links followed.
bool WithinFolder(const QString& canonicalFolder, const QString& path);
bool IsRegularFile(const QString& path);

// Every entry below a folder, as paths relative to it, folders included,
// without following links; sorted.
QStringList EntriesBelow(const QString& folder);

// One file of a lab folder that an input describes.
struct InputFile {
    QString name;
    QByteArray bytes;
};

// The files of an input: the bytes up to the first line "@@ NAME" form the
// file firstName; each such line starts the next file, whose bytes run up to
// the LF before the next one. Names keep letters, digits, ".", "_" and "-"
// (others become "_") and at most 64 characters; at most 32 files.
QList<InputFile> SplitFiles(QByteArrayView input, const QString& firstName);

// Writes the files into a folder; a later file of one name replaces an earlier.
void WriteFiles(const QString& folder, const QList<InputFile>& files);

// Reports a broken promise and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fail(const char* what, const QString& detail = QString());

}  // namespace fuzzing

#define FUZZ_CHECK(condition, detail)                               \
    do {                                                            \
        if (!(condition)) ::fuzzing::Fail(#condition, (detail));    \
    } while (false)
