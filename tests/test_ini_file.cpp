/*
 * Checks the settings-file parser, formatter and TIniFile against real bytes on disk. ParseIni and
 * FormatIni are tested as pure functions, with Dump flattening parsed contents into one comparable
 * string. The TIniFile tests point HOME at a temporary folder and round-trip files through Put and
 * Get. Later tests make saving fail through read-only folders or files, size limits, a full tmpfs
 * and failing syncs. They check that the old bytes survive, that no temporary file is left, and
 * that Modified stays set so the save can be tried again.
 */
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "tests/DiskRefusal.h"
#include "tests/FailingSync.h"
#include "tests/FilePermissions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Contents as readable lines, so a failed comparison shows what was parsed.
std::string Dump(const TIniContents& contents) {
    // Indexed by the encoding enum's integer value, so these names must stay in the enum's order.
    static const char* const names[] = {"utf8", "utf16le", "utf16be"};
    // The encoding comes first, then each section and its entries in parsed order. An entry
    // without a value shows as its bare key, and '|' joins everything, for example
    // "utf8|[S]|a=1|flag".
    QStringList lines{QString::fromLatin1(names[int(contents.Encoding)])};
    for (const TIniSection& s : contents.Sections) {
        lines << u'[' + s.Name + u']';
        for (const TIniEntry& e : s.Entries)
            lines << (e.HasValue ? e.Key + u'=' + e.Value : e.Key);
    }
    return lines.join(u'|').toStdString();
}

// Writes the byte-order mark, then each UTF-16 code unit as two bytes. Iterating a QString yields
// code units, so a character outside the BMP goes out as its surrogate pair.
QByteArray Utf16(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : text) {
        // For example, U+20AC splits into hi 0x20 and lo 0xAC, written as 20 AC big-endian or AC
        // 20 little-endian.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

// The UTF-8 byte-order mark. FormatIni puts it at the start of every UTF-8 output, even when there
// are no sections.
const QByteArray Mark("\xEF\xBB\xBF");

} // namespace

TEST(IniParse, ReadingRules) {
    struct Row {
        const char* name;
        QByteArray bytes;
        std::string expected;
    };
    // A lone CR, a lone LF and CR LF each end one line, so "\r\r\n" counts as two line ends.
    // Repeated sections merge case-insensitively into the first one and keep its spelling, while
    // duplicate keys both survive parsing.
    const std::vector<Row> rows = {
        {"empty file", "", "utf8"},
        {"CR LF, comment, blank lines, blanks at =",
         "; comment\r\n\r\n[Orbiview]\r\n  MPH  =  1  \r\n\r\n\tIPH= 0\r\n",
         "utf8|[Orbiview]|MPH=1|IPH=0"},
        {"CR only, no final line end", "[S]\ra=1\rb=2", "utf8|[S]|a=1|b=2"},
        {"CR CR LF is two line ends", "[S]\r\r\na=1\n\n\rb=2\n", "utf8|[S]|a=1|b=2"},
        {"lines before the first section dropped", "x=1\n; c\nloose\n[S]\ny=2\n", "utf8|[S]|y=2"},
        {"repeated section continues the first, any case", "[A]\na=1\n[B]\nb=2\n[a]\nc=3\n",
         "utf8|[A]|a=1|c=3|[B]|b=2"},
        {"section name trimmed", "[  S\t]\nk=v\n", "utf8|[S]|k=v"},
        {"empty section kept", "[E]\n[S]\nk=v\n", "utf8|[E]|[S]|k=v"},
        {"entry without =", "[S]\n  flag  \n", "utf8|[S]|flag"},
        {"only the first = splits", "[S]\nk = a = b\n", "utf8|[S]|k=a = b"},
        {"empty key and value", "[S]\n=\n", "utf8|[S]|="},
        {"unclosed bracket is an entry", "[S]\n[\n[x\n", "utf8|[S]|[|[x"},
        {"control characters trimmed", "[S]\n\x01\x1f k=v\x1f\n", "utf8|[S]|k=v"},
        {"semicolon inside a value kept", "[S]\nk=a;b\n", "utf8|[S]|k=a;b"},
        {"duplicate keys both kept", "[S]\nk=1\nK=2\n", "utf8|[S]|k=1|K=2"},
        {"UTF-8 with mark", Mark + "[S]\nk=\xC3\xA9\n", "utf8|[S]|k=\xC3\xA9"},
        {"UTF-8 without mark", "[S]\nk=\xE2\x82\xAC\n", "utf8|[S]|k=\xE2\x82\xAC"},
        {"UTF-16 LE", Utf16(QStringLiteral("[S]\r\nk=\u00e9"), false), "utf16le|[S]|k=\xC3\xA9"},
        {"UTF-16 BE", Utf16(QStringLiteral("[S]\nk=\u20ac\n"), true), "utf16be|[S]|k=\xE2\x82\xAC"},
        {"UTF-16 odd last byte dropped", Utf16(QStringLiteral("[S]\nk=v"), false) + "A",
         "utf16le|[S]|k=v"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Dump(ParseIni(row.bytes)), row.expected);
    }
}

TEST(IniParse, Integers) {
    struct Row {
        const char* text;
        bool ok;
        qint32 value;
    };
    // An optional sign may come before either a decimal number or a hex number prefixed with 0x,
    // 0X, x or $. Decimal must fit qint32. Hex takes up to 32 bits and wraps, so "$FFFFFFFF" gives
    // -1 while "$100000000" fails. Any trailing character, a blank included, fails. The minimum is
    // written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const std::vector<Row> rows = {
        {"9", true, 9},
        {"0009", true, 9},
        {"+5", true, 5},
        {"-12", true, -12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"0x3", true, 3},
        {"0X1f", true, 31},
        {"$1F", true, 31},
        {"x10", true, 16},
        {"-0x10", true, -16},
        {"+$10", true, 16},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"1x", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"-", false, 0},
        {"--1", false, 0},
        {"0x-1", false, 0},
        {"1.5", false, 0},
        {"1 ", false, 0},
        {"$G", false, 0},
        {"\u0663", false, 0}, // a non-ASCII digit
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The value is only compared when parsing succeeds; what a failed parse leaves in it is
        // not checked.
        qint32 value = 0;
        EXPECT_EQ(ParseIniInteger(QString::fromUtf8(row.text), value), row.ok);
        if (row.ok) {
            EXPECT_EQ(value, row.value);
        }
    }
}

TEST(IniParse, FormatWritesTheLayout) {
    TIniContents contents;
    // Each entry is key, value and HasValue; "flag" has HasValue false, so it is written as a bare
    // key.
    contents.Sections = {{"A", {{"k", "v", true}, {"flag", "", false}}}, {"B", {}}};
    // Lines end with LF only, and every section, an empty one too, is followed by a blank line.
    // UTF-16 output carries its own mark and no UTF-8 mark.
    EXPECT_EQ(FormatIni(contents), Mark + "[A]\nk=v\nflag\n\n[B]\n\n");
    contents.Encoding = TIniEncoding::Utf16BE;
    EXPECT_EQ(FormatIni(contents), Utf16(QStringLiteral("[A]\nk=v\nflag\n\n[B]\n\n"), true));
    EXPECT_EQ(FormatIni(TIniContents{}), Mark);
}

// Each test gets a fresh temporary folder as HOME, so anything resolved from HOME lands there.
// TearDown puts the old value back.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FHome.isValid());
        FOldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(FHome.path()));
    }
    void TearDown() override { qputenv("HOME", FOldHome); }

    QString Path(const QString& name = QStringLiteral("Orbiview.ini")) const {
        return FHome.filePath(name);
    }
    // An ASSERT inside this helper returns only from Put, so the calling test keeps running after
    // a failed write.
    static void Put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray Get(const QString& path) {
        QFile f(path);
        // The "<no file>" marker cannot equal any expected contents, so a missing file fails the
        // comparison instead of matching an empty expectation.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }

    QTemporaryDir FHome;
    QByteArray FOldHome;
};

// Section and key lookups ignore case, but a write keeps the stored spelling "[orbiview]" and
// "lastsphere".
TEST_F(IniFileTest, KeysMatchIgnoringCaseAndKeepStoredCase) {
    Put(Path(), "[orbiview]\nlastsphere=3\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("Orbiview", "LastSphere", 0), 3);
    ini.WriteInteger("ORBIVIEW", "LASTSPHERE", 4);
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), Mark + "[orbiview]\nlastsphere=4\n\n");
}

// Of two keys that are equal when case is ignored, reads return the later one and writes replace
// it in place; the earlier "k=1" stays as it was.
TEST_F(IniFileTest, LaterOfTwoEqualKeysIsReadAndReplaced) {
    Put(Path(), "[S]\nk=1\nK=2\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "2");
    ini.WriteString("S", "k", "5");
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), Mark + "[S]\nk=1\nK=5\n\n");
}

// Section "b" matches "[B]" and key "B" matches "b". New keys go at the end of their section, and
// new sections after the last one. The bare "flag" has no value, so writing "flag" appends a
// separate "flag=1" instead of replacing it.
TEST_F(IniFileTest, NewKeysEndTheirSectionNewSectionsComeLast) {
    Put(Path(), "[A]\na=1\n[B]\nb=1\nflag\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("B", "flag", "def"), "def"); // an entry without "=" has no value
    ini.WriteString("A", "c", "2");
    ini.WriteString("C", "d", "3");
    ini.WriteString("b", "B", "5");
    ini.WriteString("B", "flag", "1");
    EXPECT_EQ(ini.ReadString("B", "flag", "def"), "1");
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), Mark + "[A]\na=1\nc=2\n\n[B]\nb=5\nflag\nflag=1\n\n[C]\nd=3\n\n");
}

TEST_F(IniFileTest, IntegersAndBooleansThroughTheFile) {
    Put(Path(), "[S]\nnine=9\nempty=\nword=true\ntwo=2\nzero=0\nneg=-1\nhex=$0\nbare\n");
    TIniFile ini(Path());
    struct Row {
        const char* key;
        qint32 integer; // read with default 77
        bool boolean;   // read with default false
    };
    // ReadInteger falls back to 77 when the value is empty, not a number, bare or missing.
    // ReadBool is true for any non-zero integer and false for zero, so "neg" (-1) is true and
    // "hex" ($0) is false; any other value gives the default.
    const std::vector<Row> rows = {
        {"nine", 9, true}, {"empty", 77, false}, {"word", 77, false},
        {"two", 2, true},  {"zero", 0, false},   {"neg", -1, true},
        {"hex", 0, false}, {"bare", 77, false},  {"missing", 77, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(ini.ReadInteger("S", row.key, 77), row.integer);
        EXPECT_EQ(ini.ReadBool("S", row.key, false), row.boolean);
    }
    EXPECT_TRUE(ini.ReadBool("S", "missing", true));
    EXPECT_TRUE(ini.ReadBool("S", "word", true)); // no number: the default
    ini.WriteBool("S", "zero", true);
    ini.WriteBool("S", "nine", false);
    // WriteBool stores "1" or "0", and WriteInteger stores plain decimal, even for the qint32
    // minimum.
    ini.WriteInteger("S", "neg", -2147483647 - 1);
    EXPECT_EQ(ini.ReadString("S", "zero", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "nine", ""), "0");
    EXPECT_EQ(ini.ReadString("S", "neg", ""), "-2147483648");
}

// When nothing was written, UpdateFile leaves the CR LF, the comment and the blanks byte for byte.
// Any write, even of an unchanged value, rewrites the file in normalized form, and the comment is
// lost.
TEST_F(IniFileTest, FileIsRewrittenOnlyWhenSomethingWasWritten) {
    const QByteArray original = "; comment\r\n[Orbiview]\r\n MPH = 1 \r\n\r\n";
    Put(Path(), original);
    {
        TIniFile ini(Path());
        EXPECT_TRUE(ini.ReadBool("Orbiview", "MPH", false));
        EXPECT_FALSE(ini.Modified());
        ini.UpdateFile();
    }
    EXPECT_EQ(Get(Path()), original);

    TIniFile ini(Path());
    ini.WriteBool("Orbiview", "MPH", true); // the same value still counts as a write
    EXPECT_TRUE(ini.Modified());
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(Get(Path()), Mark + "[Orbiview]\nMPH=1\n\n");
}

TEST_F(IniFileTest, MissingFileIsCreatedOnlyByAWrite) {
    {
        TIniFile ini(Path());
        EXPECT_EQ(ini.ReadInteger("Orbiview", "LastSphere", 0), 0);
        ini.UpdateFile();
    }
    // Neither a read-only session nor an unsaved write creates the file.
    EXPECT_FALSE(QFile::exists(Path()));
    {
        TIniFile ini(Path());
        ini.WriteInteger("Orbiview", "LastSphere", 0);
        // Not updated: the destructor discards the change.
    }
    EXPECT_FALSE(QFile::exists(Path()));

    TIniFile ini(Path());
    ini.WriteInteger("Orbiview", "LastSphere", 0);
    ini.UpdateFile();
    EXPECT_EQ(Get(Path()), Mark + "[Orbiview]\nLastSphere=0\n\n");
    // QDir::Hidden is included so a leftover dot-named temporary file would also show up.
    EXPECT_EQ(QDir(FHome.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Orbiview.ini"}); // no temporary file left behind
}

TEST_F(IniFileTest, SaveKeepsTheEncodingItRead) {
    const QString body = QStringLiteral("[Orbiview]\nName=Gr\u00f6\u00dfe \u20ac \U0001F30D\n");
    const QString saved = body + QStringLiteral("LastSphere=1\n\n");
    struct Row {
        const char* name;
        QByteArray before;
        QByteArray after;
    };
    const std::vector<Row> rows = {
        {"UTF-8 without mark gains it", body.toUtf8(), Mark + saved.toUtf8()},
        {"UTF-8 with mark", Mark + body.toUtf8(), Mark + saved.toUtf8()},
        {"UTF-16 LE", Utf16(body, false), Utf16(saved, false)},
        {"UTF-16 BE", Utf16(body, true), Utf16(saved, true)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put(Path(), row.before);
        // The second round reads the file the first round wrote, so it also checks that the
        // written encoding is detected again. UTF-8 is always saved with the mark, and UTF-16
        // keeps its byte order.
        for (int round = 0; round < 2; ++round) { // a second save leaves the same bytes
            TIniFile ini(Path());
            ini.WriteInteger("Orbiview", "LastSphere", 1);
            ini.UpdateFile();
            EXPECT_EQ(Get(Path()), row.after);
        }
    }
}

TEST_F(IniFileTest, FolderAtThePathReadsEmptyAndFailsToSave) {
    ASSERT_TRUE(QDir(FHome.path()).mkdir("Orbiview.ini"));
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger("Orbiview", "LastSphere", 7), 7);
    ini.WriteInteger("Orbiview", "LastSphere", 1);
    // A folder at the path reads as no settings, which is why the default 7 comes back, but saving
    // throws and leaves the folder in place.
    EXPECT_THROW(ini.UpdateFile(), EPlatformError);
    EXPECT_TRUE(QFileInfo(Path()).isDir());
    EXPECT_TRUE(ini.Modified()); // nothing was saved
}

TEST_F(IniFileTest, MissingFolderFailsToSave) {
    TIniFile ini(Path("absent/Orbiview.ini"));
    ini.WriteInteger("Orbiview", "LastSphere", 1);
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "no exception";
    } catch (const EPlatformError& e) {
        // The message has to name the full path of the file that could not be saved.
        EXPECT_TRUE(e.Message().contains(Path("absent/Orbiview.ini"))) << e.what();
    }
}

// A home folder that takes no new files: a writable settings file is rewritten in place;
// one that cannot be written, or a write that fails, leaves the old bytes.
TEST_F(IniFileTest, ReadOnlyFolder) {
    // saved is longer than original by the 100-character Name, so a limit at original.size() stops
    // the rewrite part-way.
    const QByteArray original = Mark + "[Orbiview]\nLastSphere=2\n\n";
    const QByteArray saved =
        Mark + "[Orbiview]\nLastSphere=3\nName=" + QByteArray(100, 'n') + "\n\n";
    struct Row {
        const char* name;
        bool file;         // the settings file exists
        bool fileWritable; // and may be written
        bool sizeLimited;  // no file may grow beyond the old one's size
        QByteArray after;  // what the folder's one file holds afterwards, if any
    };
    // Only the first row saves. The others must throw, stay Modified and leave the old bytes. With
    // no file, nothing can be created at all, so the folder stays empty.
    const Row rows[] = {
        {"writable file rewritten in place", true, true, false, saved},
        {"read-only file", true, false, false, original},
        {"no file", false, false, false, QByteArray()},
        {"write in place fails, old bytes put back", true, true, true, original},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from a clean folder. The previous row gave write permission back, so
        // this removal can succeed.
        QFile::remove(Path());
        if (row.file) {
            Put(Path(), original);
            if (!row.fileWritable)
                QFile::setPermissions(Path(), QFile::ReadOwner);
        }
        // Without write permission on the folder, no file can be created or renamed in it, so only
        // a rewrite of the existing file can succeed.
        QFile::setPermissions(FHome.path(), QFile::ReadOwner | QFile::ExeOwner);
        bool threw = false;
        bool modified = false;
        {
            TPermissionsBind bind;
            TIniFile ini(Path());
            ini.WriteInteger("Orbiview", "LastSphere", 3);
            ini.WriteString("Orbiview", "Name", QString(100, u'n'));
            // The limit is declared after ini, so it is lifted before ini's destructor runs.
            std::optional<TFileSizeLimit> limit;
            if (row.sizeLimited)
                limit.emplace(original.size());
            try {
                ini.UpdateFile();
            } catch (const EPlatformError&) {
                threw = true;
            }
            modified = ini.Modified();
        }
        // Permissions are restored before the checks, so the next row and the temporary folder's
        // cleanup can remove files.
        QFile::setPermissions(FHome.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner);
        // Only rows that expect the new bytes count as a save; every other row must throw and stay
        // Modified.
        const bool saves = row.after == saved;
        EXPECT_EQ(threw, !saves);
        EXPECT_EQ(modified, !saves); // a failed save is tried again
        EXPECT_EQ(QDir(FHome.path()).entryList(QDir::Files | QDir::Hidden),
                  row.file ? QStringList{"Orbiview.ini"} : QStringList());
        if (row.file) {
            EXPECT_EQ(Get(Path()), row.after);
        }
    }
}

// A full disk or a file size limit: the save raises its error and the old file stays
// byte for byte, beside no leftover temporary file.
class IniFileRefusedDisk : public ::testing::TestWithParam<TRefusingDisk::TKind> {};

TEST_P(IniFileRefusedDisk, SaveThrowsAndKeepsTheOldFile) {
    TRefusingDisk disk(GetParam());
    if (!disk.Ready())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QByteArray original = Mark + "[Orbiview]\nLastSphere=2\nMPH=1\n\n";
    ASSERT_TRUE(disk.Put("Orbiview.ini", original));
    TIniFile ini(disk.Path("Orbiview.ini"));
    ini.WriteInteger("Orbiview", "LastSphere", 4);
    // More than a tmpfs page, so no write can fit in what a full file system has left.
    ini.WriteString("Orbiview", "Padding", QString(8192, u'p'));
    // The save runs while the disk refuses; the result is the error text, or nothing if the save
    // succeeded.
    const std::optional<QString> error = disk.Refuse([&ini] { ini.UpdateFile(); });
    ASSERT_TRUE(error.has_value()) << "the save reported success";
    EXPECT_TRUE(error->startsWith("Cannot create file \"" + disk.Path("Orbiview.ini")))
        << error->toStdString();
    EXPECT_TRUE(ini.Modified());
    // The file must still hold its old bytes, and it must be the only file on the disk, so no
    // temporary file was left.
    EXPECT_EQ(disk.Get("Orbiview.ini"), original);
    EXPECT_EQ(disk.Files(), QStringList{"Orbiview.ini"});
}

// The prefix is empty, and RefusingDiskName names each instance after its kind of refusal.
INSTANTIATE_TEST_SUITE_P(, IniFileRefusedDisk,
                         ::testing::Values(TRefusingDisk::FileSizeLimit,
                                           TRefusingDisk::FullFileSystem),
                         RefusingDiskName);

// A full disk and a home folder that takes no new files, so the settings file is rewritten
// in place, and syncs of it that fail: the old bytes go back byte for byte, even when
// another writer takes whatever space is free meanwhile; where they cannot go back, the
// error says the file may be damaged.
TEST(IniFileSyncFails, InPlaceOnAFullDisk) {
    // Several tmpfs pages, and the new file less than one, so cutting it to size frees pages.
    const QByteArray original =
        Mark + "[Orbiview]\nLastSphere=2\nPadding=" + QByteArray(5 * 4096, 'p') + "\n\n";
    // The original spans several tmpfs pages through its 5 * 4096 padding. The new file, with
    // Padding emptied, fits in under one page, so cutting it to size frees pages that a refill can
    // take.
    struct Row {
        const char* name;
        int passing;  // syncs that go through first
        int failing;  // then the syncs that fail
        bool refill;  // before each failed sync another writer takes the free space
        bool damaged; // the old bytes cannot go back
    };
    // In the second row the sync of the new bytes passes and the sync of the cut fails. Only the
    // first row expects the old bytes back exactly.
    const Row rows[] = {
        {"sync of the new bytes fails, another writer takes any freed space", 0, 1, true, false},
        {"sync of the cut fails, another writer takes the freed space", 1, 1, true, true},
        {"every sync fails, putting back the old bytes too", 0, TFailingSync::Always, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TRefusingDisk disk(TRefusingDisk::FullFileSystem);
        if (!disk.Ready())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        const QString path = disk.Path("Orbiview.ini");
        const QString home = QFileInfo(path).path();
        ASSERT_TRUE(disk.Put("Orbiview.ini", original));
        TIniFile ini(path);
        ini.WriteInteger("Orbiview", "LastSphere", 3);
        ini.WriteString("Orbiview", "Padding", QString());
        // As in ReadOnlyFolder, removing write permission on the folder leaves only the in-place
        // rewrite. It is restored before the checks, including on the continue path.
        QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner);
        const std::optional<QString> error = disk.Refuse([&] {
            TPermissionsBind bind;
            // passing syncs go through, then the next failing ones fail. When refill is set, each
            // failing sync is preceded by filling the disk's free space.
            TFailingSync sync(row.passing, row.failing,
                              row.refill ? std::function<void()>([&disk] { disk.Fill(); })
                                         : std::function<void()>());
            ini.UpdateFile();
        });
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // ADD_FAILURE and continue let the remaining rows still run.
        if (!error) {
            ADD_FAILURE() << "the save reported success";
            continue;
        }
        // A failed sync is reported with EIO's text, so the expected message is built from
        // strerror(EIO). The damage sentence is added only when the old bytes could not go back.
        const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
        EXPECT_EQ(*error, "Cannot create file \"" + path + "\". " + reason +
                              (row.damaged ? " The file may be damaged." : ""));
        EXPECT_TRUE(ini.Modified());
        EXPECT_EQ(disk.Files(), QStringList{"Orbiview.ini"});
        if (!row.damaged) {
            EXPECT_EQ(disk.Get("Orbiview.ini"), original);
        }
    }
}

TEST_F(IniFileTest, UnreadableFileThrows) {
    Put(Path(), "[Orbiview]\nLastSphere=2\n");
    // With every permission removed, reading fails and the constructor throws. By contrast, a
    // folder at the path just reads as empty.
    QFile::setPermissions(Path(), QFile::Permissions());
    TPermissionsBind bind;
    EXPECT_THROW(TIniFile ini(Path()), EPlatformError);
}
