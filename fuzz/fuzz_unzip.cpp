// Arbitrary bytes as a lab package: the type test never fails, and an
// extraction either puts exactly the files that it reports flat into its
// folder, or leaves that folder as it found it; it never writes outside it.

#include "fuzz_support.h"
#include "unzip.h"

#include <QFileInfo>
#include <cstdint>

using namespace platform;

namespace {

struct Places {
    QString package;  // the archive, beside the jail
    QString jail;     // holds the extract folder and nothing else
    QString extract;
};

const Places& places()
{
    static const Places p = [] {
        Places made;
        made.package = fuzzing::ScratchFolder() + QStringLiteral("/package.lwz");
        made.jail = fuzzing::FreshFolder(QStringLiteral("jail"));
        made.extract = made.jail + QStringLiteral("/unpack");
        return made;
    }();
    return p;
}

void checkSuccess(const QStringList& reported, const QStringList& entries)
{
    QStringList names;
    for (const QString& file : reported) {
        FUZZ_CHECK(file.startsWith(places().extract + u'/'), file);
        const QString name = file.mid(places().extract.size() + 1);
        FUZZ_CHECK(!name.isEmpty() && !name.contains(u'/') && name != u"." && name != u"..", file);
        const QFileInfo info(file);
        FUZZ_CHECK(info.isFile() && !info.isSymLink(), file);
        if (!names.contains(name)) names.append(name);
    }
    names.sort();
    // Nothing but the reported files: no folders, links or temporary files.
    FUZZ_CHECK(entries == names, entries.join(u' ') + QStringLiteral(" / ") + names.join(u' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Places& at = places();
    fuzzing::WriteFile(at.package, QByteArrayView(data, qsizetype(size)));
    fuzzing::FreshFolder(QStringLiteral("jail/unpack"));

    TUnZip unzip;
    unzip.ArchiveFile = at.package;
    unzip.ExtractDir = at.extract;
    QStringList reported;
    unzip.OnEnd = [&](const QString& fileName) { reported.append(fileName); };
    if (unzip.ArcType() != TArcType::atZip) return 0;

    const TUnZipResult result = unzip.Extract();
    // The scratch folder holds the package and the jail, and the jail only the extract folder.
    for (const QString& entry : fuzzing::EntriesBelow(fuzzing::ScratchFolder()))
        FUZZ_CHECK(entry == u"package.lwz" || entry == u"jail" || entry == u"jail/unpack" ||
                       entry.startsWith(QStringLiteral("jail/unpack/")),
                   entry);
    const QStringList entries = fuzzing::EntriesBelow(at.extract);
    if (result.Ok()) {
        checkSuccess(reported, entries);
    } else {
        FUZZ_CHECK(reported.isEmpty(), reported.join(u' '));
        FUZZ_CHECK(entries.isEmpty(), entries.join(u' '));
    }
    FUZZ_CHECK(QFileInfo(at.package).size() == qint64(size), at.package);
    return 0;
}
