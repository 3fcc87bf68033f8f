#pragma once
// An ini file held in memory: the whole file is parsed when the object is
// made, reads and writes work on that copy, and UpdateFile() rewrites the
// file only when something was written.
#include <QByteArray>
#include <QString>
#include <QVector>

enum class TIniEncoding { Utf8, Utf16LE, Utf16BE };

struct TIniEntry {
    QString Key; // for a line without "=", the whole trimmed line
    QString Value;
    bool HasValue = true; // false: a line without "=", kept but never matched as a key
    bool operator==(const TIniEntry& o) const {
        return Key == o.Key && Value == o.Value && HasValue == o.HasValue;
    }
};

struct TIniSection {
    QString Name;
    QVector<TIniEntry> Entries;
    bool operator==(const TIniSection& o) const { return Name == o.Name && Entries == o.Entries; }
};

struct TIniContents {
    TIniEncoding Encoding = TIniEncoding::Utf8; // the form a save writes back
    QVector<TIniSection> Sections;
    bool operator==(const TIniContents& o) const {
        return Encoding == o.Encoding && Sections == o.Sections;
    }
};

// The file's bytes to contents: the mark picks the encoding (none means UTF-8);
// lines end at LF, CR or CR LF; comments, blank lines and lines before the first
// section are dropped; a repeated section continues the first one. Never fails.
TIniContents ParseIni(const QByteArray& bytes);

// Contents to bytes: the encoding's mark, then per section "[Name]", one
// "Key=Value" line per entry and an empty line; every line ends with LF.
QByteArray FormatIni(const TIniContents& contents);

// A value as an ini integer: decimal with an optional sign, or hexadecimal after
// "$", "x" or "0x" (sign allowed; at most FFFFFFFF, taken as a 32-bit pattern).
// False for anything else, a decimal outside the signed 32-bit range included.
bool ParseIniInteger(const QString& text, qint32& value);

class TIniFile {
public:
    // Reads the file if it is a regular file; a missing one gives empty contents.
    // Throws EPlatformError when the file exists but cannot be read.
    explicit TIniFile(const QString& fileName);
    // Never writes and never throws: changes reach the disk only through UpdateFile().
    ~TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // Section names and keys match without regard to ASCII letter case; of two
    // equal keys in one section the later one is read and replaced.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    qint32 ReadInteger(const QString& section, const QString& key, qint32 def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Every write marks the copy modified, even with the value already stored. A new
    // key goes to the end of its section, a new section after the last one.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint32 value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Writes the whole copy to the file if anything was written since it was read
    // or last saved (ReplaceFile): whole or not at all, except in a folder that takes no
    // new file, where it is rewritten in place, which a failure or a power cut may leave
    // damaged (TReplaceOptions::WriteInPlaceWhenNoTemporary).
    // A file this process may not write is refused. Throws EPlatformError on failure.
    void UpdateFile();

    bool Modified() const { return FModified; }
    const QString& FileName() const { return FFileName; }
    const TIniContents& Contents() const { return FContents; }

private:
    const TIniEntry* FindEntry(const QString& section, const QString& key) const;

    QString FFileName;
    TIniContents FContents;
    bool FModified = false;
};
