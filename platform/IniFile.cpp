/*
 * Holds ini files in memory as ordered sections of entries and converts them to and from bytes.
 * ParseIni decodes the bytes by their byte-order mark and splits them into lines, then groups
 * entries under sections; repeated section names, matched without regard to ASCII case, are
 * merged. FormatIni writes the same structure back in the encoding that was read. TIniFile parses
 * its file once in the constructor and reads keys from the last matching entry backwards. Each
 * write marks it modified, so UpdateFile goes through ReplaceFile only when needed.
 * ParseIniInteger supplies the decimal and hexadecimal forms behind ReadInteger and ReadBool.
 */
#include "platform/IniFile.h"

#include "platform/Exceptions.h"
#include "platform/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// The UTF-8 mark that a file may begin with; FormatIni always writes it for UTF-8 contents.
const char Utf8Mark[] = "\xEF\xBB\xBF";

// Codes up to 32 cover the space and every C0 control character, tab included; other Unicode
// spaces, such as U+00A0, stay part of the text.
bool IsBlank(QChar c) {
    return c.unicode() <= 32;
}

// Trims characters with codes up to 32 (blanks and control characters) at both ends.
QString TrimBlanks(const QString& s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && IsBlank(s[first]))
        ++first;
    while (last > first && IsBlank(s[last - 1]))
        --last;
    return s.mid(first, last - first);
}

// Keys lose only their trailing blanks and values only their leading ones, because ParseIni has
// already trimmed the whole line at both ends.
QString TrimBlanksRight(const QString& s) {
    qsizetype last = s.size();
    while (last > 0 && IsBlank(s[last - 1]))
        --last;
    return s.left(last);
}

QString TrimBlanksLeft(const QString& s) {
    qsizetype first = 0;
    while (first < s.size() && IsBlank(s[first]))
        ++first;
    return s.mid(first);
}

char16_t AsciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Only the ASCII letters fold: that is all the names this program writes need,
// and it cannot differ between locales.
QString AsciiFold(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        c = QChar(AsciiLower(c.unicode()));
    return r;
}

// Folding keeps the length, so strings of different lengths can never match; the comparison builds
// no folded copies.
bool SameAscii(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode()))
            return false;
    return true;
}

// UTF-16 is decoded unit by unit, lone surrogates included, so a save writes
// back exactly the units that were read. An odd last byte is no unit and is dropped.
QString DecodeUtf16(const char* data, qsizetype size, bool bigEndian) {
    // size / 2 units: for 5 bytes the loop reads units at 0 and 2, then stops because 5 < 5 is
    // false, so the fifth byte is dropped.
    QString text(size / 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i + 1 < size; i += 2) {
        const auto b0 = static_cast<unsigned char>(data[i]);
        const auto b1 = static_cast<unsigned char>(data[i + 1]);
        out[i / 2] = QChar(char16_t(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    return text;
}

// Writes each unit as two bytes in the chosen order, so decoding and then encoding gives back the
// same bytes.
QByteArray EncodeUtf16(const QString& text, bool bigEndian) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char hi = char(u >> 8);
        const char lo = char(u & 0xFF);
        bytes[2 * i] = bigEndian ? hi : lo;
        bytes[2 * i + 1] = bigEndian ? lo : hi;
    }
    return bytes;
}

QString DecodeText(const QByteArray& bytes, TIniEncoding& encoding) {
    const auto size = bytes.size();
    const char* data = bytes.constData();
    if (size >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) {
        encoding = TIniEncoding::Utf16LE;
        return DecodeUtf16(data + 2, size - 2, false);
    }
    if (size >= 2 && uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF) {
        encoding = TIniEncoding::Utf16BE;
        return DecodeUtf16(data + 2, size - 2, true);
    }
    // A file without a mark is taken as UTF-8 as well, so a save adds the mark; invalid UTF-8
    // sequences become replacement characters.
    encoding = TIniEncoding::Utf8;
    if (bytes.startsWith(Utf8Mark))
        return QString::fromUtf8(data + 3, size - 3);
    return QString::fromUtf8(bytes);
}

bool IsSectionLine(const QString& line) {
    return line.size() >= 2 && line.front() == u'[' && line.back() == u']';
}

} // namespace

TIniContents ParseIni(const QByteArray& bytes) {
    TIniContents contents;
    const QString text = DecodeText(bytes, contents.Encoding);

    // Indices rather than pointers, because appending to Sections can move its elements; current
    // is taken again right after each append.
    QHash<QString, qsizetype> sectionIndex; // folded name -> index in Sections
    TIniSection* current = nullptr;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype end = pos;
        // A line ends at LF or CR; for "a\r\nb" the line is "a", and the step below skips both \r
        // and \n, so CR LF yields no empty line.
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QString line = TrimBlanks(text.mid(pos, end - pos));
        pos = end;
        if (pos < size)
            pos += (text[pos] == u'\r' && pos + 1 < size && text[pos + 1] == u'\n') ? 2 : 1;

        // ';' starts a comment only as the first non-blank character; a ';' later in a value is
        // part of that value.
        if (line.isEmpty() || line.front() == u';')
            continue;
        if (IsSectionLine(line)) {
            // The first spelling names the section: "[Main]" followed later by "[MAIN]" feeds one
            // section named "Main".
            const QString name = TrimBlanks(line.mid(1, line.size() - 2));
            const QString folded = AsciiFold(name);
            auto it = sectionIndex.constFind(folded);
            if (it == sectionIndex.constEnd()) {
                it = sectionIndex.insert(folded, contents.Sections.size());
                contents.Sections.append(TIniSection{name, {}});
            }
            current = &contents.Sections[*it];
            continue;
        }
        if (!current)
            continue; // lines before the first section belong to none
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            current->Entries.append(TIniEntry{line, QString(), false});
        else
            current->Entries.append(
                TIniEntry{TrimBlanksRight(line.left(eq)), TrimBlanksLeft(line.mid(eq + 1)), true});
    }
    return contents;
}

// For section "S" with key "k" and value "v" this writes "[S]\nk=v\n\n"; entries without a value
// are written as their key alone, so they survive a round trip, while comments and lines before
// the first section do not.
QByteArray FormatIni(const TIniContents& contents) {
    QString text;
    for (const TIniSection& section : contents.Sections) {
        text += u'[';
        text += section.Name;
        text += QLatin1String("]\n");
        for (const TIniEntry& entry : section.Entries) {
            text += entry.Key;
            if (entry.HasValue) {
                text += u'=';
                text += entry.Value;
            }
            text += u'\n';
        }
        text += u'\n';
    }
    switch (contents.Encoding) {
    case TIniEncoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2) + EncodeUtf16(text, false);
    case TIniEncoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2) + EncodeUtf16(text, true);
    case TIniEncoding::Utf8:
        break;
    }
    return QByteArray(Utf8Mark) + text.toUtf8();
}

// Nothing is trimmed, so any blank inside the text fails; a sign comes before the prefix, so
// "-$10" gives -16.
bool ParseIniInteger(const QString& text, qint32& value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A lone sign or prefix, or an empty text, has no digits and fails.
    if (i == n)
        return false;

    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
        // Bounded well below overflow of quint64 at every step.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    if (hex) {
        // Hexadecimal digits give the 32-bit pattern; a sign negates it.
        const quint32 bits = quint32(magnitude);
        value = qint32(negative ? 0u - bits : bits);
        return true;
    }
    // "-2147483648" reaches exactly 0x80000000 and is negated in 64 bits before narrowing;
    // "2147483648" exceeds 0x7FFFFFFF and fails.
    const quint64 limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (magnitude > limit)
        return false;
    value = negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
    return true;
}

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {
    // Only a regular file counts as existing: a folder (or anything else) at the
    // path reads as no file, and a save then reports why it cannot replace it.
    if (!QFileInfo(fileName).isFile())
        return;
    // FFileName is kept even when no file exists, so UpdateFile creates the file at that path.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPlatformError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll reports a failure only through the device's error state, which is why that state is
    // checked here.
    if (file.error() != QFileDevice::NoError)
        throw EPlatformError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    FContents = ParseIni(bytes);
}

// Only the first section whose name matches is searched; the backward scan makes the later of two
// equal keys win.
const TIniEntry* TIniFile::FindEntry(const QString& section, const QString& key) const {
    for (const TIniSection& s : FContents.Sections) {
        if (!SameAscii(s.Name, section))
            continue;
        for (auto it = s.Entries.crbegin(); it != s.Entries.crend(); ++it)
            if (it->HasValue && SameAscii(it->Key, key))
                return &*it;
        return nullptr;
    }
    return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const TIniEntry* entry = FindEntry(section, key);
    return entry ? entry->Value : def;
}

qint32 TIniFile::ReadInteger(const QString& section, const QString& key, qint32 def) const {
    const TIniEntry* entry = FindEntry(section, key);
    qint32 value;
    if (entry && ParseIniInteger(entry->Value, value))
        return value;
    return def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any nonzero integer reads as true; a value that is not an integer, such as "yes", gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    FModified = true;
    TIniSection* target = nullptr;
    for (TIniSection& s : FContents.Sections)
        if (SameAscii(s.Name, section)) {
            target = &s;
            break;
        }
    if (!target) {
        // A new section keeps the caller's spelling; target is taken after the append, so it
        // points at the element's current place.
        FContents.Sections.append(TIniSection{section, {}});
        target = &FContents.Sections.back();
    }
    for (auto it = target->Entries.rbegin(); it != target->Entries.rend(); ++it)
        if (it->HasValue && SameAscii(it->Key, key)) {
            it->Value = value; // the key keeps its stored letter case
            return;
        }
    target->Entries.append(TIniEntry{key, value, true});
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint32 value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::UpdateFile() {
    if (!FModified)
        return;
    // Waits for the disk: the settings are small, and losing them to a power cut costs the
    // user's choices. A home folder that takes no new files gets the file rewritten in place.
    ReplaceFile(FFileName, FormatIni(FContents),
                TReplaceOptions{/*SyncToDisk=*/true, /*WriteInPlaceWhenNoTemporary=*/true});
    // Cleared only after ReplaceFile returns; if it throws, the copy stays modified and a later
    // UpdateFile writes it again.
    FModified = false;
}
