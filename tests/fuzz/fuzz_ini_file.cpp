// libFuzzer target for the ini parser: any bytes parse without a crash or a
// hang, and what a save writes parses back to the same contents.
#include "platform/IniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "ini round trip broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TIniContents first = ParseIni(bytes);
    const QByteArray saved = FormatIni(first);
    const TIniContents second = ParseIni(saved);
    Check(second == first, "parse, save, parse changed the contents");
    Check(FormatIni(second) == saved, "a second save wrote other bytes");

    for (const TIniSection& section : first.Sections)
        for (const TIniEntry& entry : section.Entries) {
            qint32 value = 0;
            if (entry.HasValue && ParseIniInteger(entry.Value, value)) {
                qint32 again = 1;
                Check(ParseIniInteger(QString::number(value), again) && again == value,
                      "an integer read back as another");
            }
        }
    return 0;
}
