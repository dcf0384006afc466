// The INI reader on arbitrary file contents: every listed section and key can
// be read back, also in other letter case; values keep to their length limit;
// the typed readers agree with the text; the name lists fit their buffers.

#include "conversions.h"
#include "fuzz_support.h"
#include "inifile.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using platform::TIniFile;

namespace {

// What a name list may hold: each name with its terminator, and the list's own.
bool fitsNameBuffer(const QStringList& names)
{
    qsizetype used = 1;
    for (const QString& name : names) used += name.size() + 1;
    return used <= TIniFile::NameListBufferSize;
}

bool sameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

void checkKey(const TIniFile& ini, const QString& section, const QString& key)
{
    static const QString absent = QStringLiteral("\x01 absent");
    const QString value = ini.ReadString(section, key, absent);
    FUZZ_CHECK(value != absent, section + u'/' + key);
    FUZZ_CHECK(value.size() <= TIniFile::MaxValueLength, key);
    FUZZ_CHECK(ini.ReadString(section.toUpper(), key.toLower(), absent) == value, key);

    const qint32 integer = TIniFile::ParseInteger(value).value_or(-7);
    FUZZ_CHECK(ini.ReadInteger(section, key, -7) == integer, value);
    FUZZ_CHECK(ini.ReadBool(section, key, true) == (TIniFile::ParseInteger(value).value_or(1) != 0), value);
    const double real = platform::StrToFloatLocale(value).value_or(-0.5);
    FUZZ_CHECK(sameNumber(ini.ReadFloat(section, key, -0.5), real), value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzing::ScratchFolder() + QStringLiteral("/lab.ini");
    fuzzing::WriteFile(path, QByteArrayView(data, qsizetype(size)));
    const TIniFile ini(path);

    const QStringList sections = ini.ReadSections();
    FUZZ_CHECK(fitsNameBuffer(sections), QString::number(sections.size()));
    for (const QString& section : sections.mid(0, 64)) {
        const QStringList keys = ini.ReadSection(section);
        FUZZ_CHECK(fitsNameBuffer(keys), section);
        for (const QString& key : keys.mid(0, 64)) checkKey(ini, section, key);
    }
    // Names that no file of the corpus holds read as the caller's default.
    FUZZ_CHECK(ini.ReadString(QStringLiteral("\x02"), QStringLiteral("\x02"), QStringLiteral("d")) == u"d", QString());
    FUZZ_CHECK(ini.ReadInteger(QStringLiteral("\x02"), QStringLiteral("\x02"), 5) == 5, QString());
    return 0;
}
