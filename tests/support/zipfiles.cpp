#include "zipfiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace testing_support {

void WriteZip(const QString& path, const QList<ZipMember>& members)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ZipMember& member : members) {
        // The members' bytes live until the archive is closed below.
        zip_source_t* source = zip_source_buffer(archive, member.data.constData(), zip_uint64_t(member.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.constData(), source, member.nameEncoding);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        if (member.unixMode)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, *member.unixMode << 16);
        if (member.stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

}  // namespace testing_support
