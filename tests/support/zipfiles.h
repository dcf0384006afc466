#pragma once

// Real ZIP archives written with libzip, for the tests of unpacking and of
// start-up from a package.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <zip.h>

namespace testing_support {

// One member of an archive that a test writes.
struct ZipMember {
    // CP437 stores the name bytes as given, without the UTF-8 flag, as DOS
    // tools do; ZIP_FL_ENC_UTF_8 sets the flag.
    ZipMember(QByteArray name, QByteArray data, zip_flags_t nameEncoding = ZIP_FL_ENC_CP437)
        : name(std::move(name)), data(std::move(data)), nameEncoding(nameEncoding)
    {
    }
    ZipMember& asSymlink()
    {
        unixMode = 0120777;
        return *this;
    }
    ZipMember& uncompressed()
    {
        stored = true;
        return *this;
    }

    QByteArray name;  // stored bytes of the name
    QByteArray data;
    zip_flags_t nameEncoding;
    std::optional<zip_uint32_t> unixMode;  // file type and permissions made on Unix
    bool stored = false;
};

void WriteZip(const QString& path, const QList<ZipMember>& members);

// Makes the member of that stored name declare `size` uncompressed bytes, in
// its local header and in the central directory alike, whatever its data
// holds. A size of 4 GiB or more is declared through Zip64 extra fields.
void DeclareUncompressedSize(const QString& path, const QByteArray& name, quint64 size);

}  // namespace testing_support
