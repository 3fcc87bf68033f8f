// The layer image cache: file names, the age rule, and loading a cached map
// onto the climate sphere, with damaged files dropped.
#include "tests/AppFixture.h"
#include "tests/LayerFiles.h"

#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

// Each test gets the forms already created, a home folder the cache resolves to, and a clock that
// stands still, so every path and every age below comes from known values.
class LayerCache : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        CreateForms();
        // Cache files are looked up under AppDataPath; asserting it is the fixture's home makes
        // Path() and SphereImagePath() name the very files the code reads.
        ASSERT_EQ(AppDataPath, Home());
        // The clock the code reads is pinned to this one whole-second instant, so a file stamped
        // Now minus an age is judged at exactly that age.
        Now = WholeSecondNow();
        LocalClock = [this] { return Now; };
    }
    // Home and name are joined as they stand, with nothing between them, so Path(".png") is the
    // path the kinds outside 0..4 resolve to.
    QString Path(const char* name) const { return Home() + QLatin1String(name); }
    // A known texture on the climate sphere, as a previous layer left it.
    void PutPreviousTexture() {
        // Eight by four and magenta, so a width of 8 and the colour at (1, 1) prove afterwards
        // that this texture was not replaced.
        QImage previous(8, 4, QImage::Format_RGBA8888);
        previous.fill(Qt::magenta);
        MainForm->ClimateMaterial.Texture.Assign(previous);
    }

    QDateTime Now;
};

// Kinds 0 to 4 each have their own file; day/night (5) and anything outside 0..5 get the bare
// extension with no stem.
TEST_F(LayerCache, FileNamePerKind) {
    struct Row {
        int kind;
        const char* name;
    };
    const Row rows[] = {{0, "temps.png"},   {1, "rain.png"}, {2, "wind.png"}, {3, "pressure.png"},
                        {4, "anomoly.png"}, {5, ".png"},     {-1, ".png"},    {6, ".png"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(SphereImagePath(r.kind), Path(r.name));
    }
}

// Rain stays fresh for under 360 minutes, the other four kinds for under 180, each limit
// exclusive. Ages go by whole seconds: 180 min less 500 ms is 10,799.5 s, which counts as 10,800
// s, equal to the limit, so it is stale, while 180 min less a full second is fresh. A file dated
// in the future is fresh; a folder, no entry or a dangling link never is.
TEST_F(LayerCache, FreshnessByLastWriteTime) {
    enum Entry { File, Folder, Nothing, DanglingLink };
    struct Row {
        const char* name;
        int kind;
        Entry entry;
        qint64 ageMs; // negative: written in the future
        bool fresh;
    };
    const qint64 minute = 60 * 1000;
    const Row rows[] = {
        {"rain 5 hours", 1, File, 300 * minute, true},
        {"temperature 5 hours", 0, File, 300 * minute, false},
        {"wind 5 hours", 2, File, 300 * minute, false},
        {"pressure 5 hours", 3, File, 300 * minute, false},
        {"anomaly 5 hours", 4, File, 300 * minute, false},
        {"temperature exactly 180 min", 0, File, 180 * minute, false},
        {"temperature a second younger", 0, File, 180 * minute - 1000, true},
        {"part second younger counts whole seconds", 0, File, 180 * minute - 500, false},
        {"rain exactly 360 min", 1, File, 360 * minute, false},
        {"rain a second younger", 1, File, 360 * minute - 1000, true},
        {"written in the future", 3, File, -60 * minute, true},
        {"folder with the file's name", 0, Folder, 0, false},
        {"no file", 2, Nothing, 0, false},
        {"link to nowhere", 4, DanglingLink, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = SphereImagePath(r.kind);
        // Rows reuse paths (kind 0 comes up five times), so whatever the last row left there, a
        // file or a folder, is cleared first.
        QFile::remove(path);
        QDir(path).removeRecursively();
        switch (r.entry) {
        case File:
            ASSERT_TRUE(WriteLayerPng(path, Qt::blue, 4, 4));
            // A negative ageMs moves the stamp into the future.
            ASSERT_TRUE(SetLastWriteTime(path, Now.addMSecs(-r.ageMs)));
            break;
        case Folder:
            ASSERT_TRUE(QDir().mkpath(path));
            break;
        case DanglingLink:
            // gone.png is never created, so the link is an entry that points at nothing.
            ASSERT_TRUE(QFile::link(Path("gone.png"), path));
            break;
        case Nothing:
            break;
        }
        EXPECT_EQ(IsImageFresh(r.kind), r.fresh);
    }
}

// A fresh file of any size, not only the map's 1041 x 624, goes on the climate sphere at its own
// size, and the file is kept.
TEST_F(LayerCache, FreshFileGoesOnTheSphereUnchanged) {
    struct Row {
        const char* name;
        int kind;
        int width, height;
    };
    const Row rows[] = {{"map size", 2, 1041, 624}, {"any other size", 4, 20, 10}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(WriteLayerPng(SphereImagePath(r.kind), Qt::green, r.width, r.height));
        // Starting from day/night means the load itself has to hide the Earth, show the climate
        // sphere and make the kind current.
        ShowSphere(5);
        LoadCachedSphere(r.kind);
        const TBitmap& texture = MainForm->ClimateMaterial.Texture;
        EXPECT_EQ(texture.Width(), r.width);
        EXPECT_EQ(texture.Height(), r.height);
        EXPECT_EQ(texture.Image().pixelColor(0, 0), QColor(Qt::white));
        EXPECT_EQ(texture.Image().pixelColor(r.width - 1, r.height - 1), QColor(Qt::green));
        EXPECT_TRUE(MainForm->ClimateSphere->Visible());
        EXPECT_FALSE(MainForm->EarthSphere->Visible());
        EXPECT_EQ(GetCurrentSphere(), r.kind);
        EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(SphereTitle() + "\r\n"));
        EXPECT_TRUE(QFileInfo::exists(SphereImagePath(r.kind)));
    }
}

// A PNG whose header claims 100000 x 100000 pixels: decoding it must fail
// under the allocation limit instead of reserving tens of gigabytes.
QByteArray HugeClaimPng() {
    // A real 4 x 4 PNG as the base keeps every chunk but the edited header well formed.
    QImage small(4, 4, QImage::Format_RGBA8888);
    small.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
    }
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC.
    qToBigEndian<quint32>(100000, png.data() + 16);
    qToBigEndian<quint32>(100000, png.data() + 20);
    // The header's CRC-32 is recomputed over its type and 13 data bytes (bytes 12 to 28) with the
    // reflected polynomial PNG uses: start at all ones, per bit shift right and xor the polynomial
    // when the bit shifted out was 1 (0u - 1 is all ones, 0u - 0 is zero), invert at the end. With
    // the old CRC left, a decoder would stop at the checksum, not the size.
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= quint8(png[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // 29 = 8 + 4 + 4 + 13, straight after the header data.
    qToBigEndian<quint32>(~crc, png.data() + 29);
    return png;
}

// A damaged file is deleted and its layer not shown: the globe keeps the view it had, and
// the title and legend keep naming it.
TEST_F(LayerCache, DamagedFileIsDeletedAndTheGlobeKeepsItsView) {
    QByteArray cutShort;
    {
        QImage image(64, 64, QImage::Format_RGBA8888);
        image.fill(Qt::yellow);
        QBuffer buffer(&cutShort);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Half the bytes of a complete 64 x 64 PNG: a valid start, then the data stops.
    cutShort.truncate(cutShort.size() / 2);
    struct Row {
        const char* name;
        int kind;
        QByteArray content;
    };
    const Row rows[] = {
        {"zero length", 0, QByteArray()},
        {"not an image", 1, QByteArray("<html>Service unavailable</html>")},
        {"cut short", 3, cutShort},
        {"claims a huge size", 4, HugeClaimPng()},
        // About 77 MiB, a whole image: over the program's decode limit, under Qt's own.
        {"4500 x 4500", 2, BlankPng(4500, 4500)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = SphereImagePath(r.kind);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.content);
        file.close();
        // Just written, so the file is fresh and it is LoadCachedSphere, not a download, that
        // meets the damage.
        ASSERT_TRUE(IsImageFresh(r.kind));
        PutPreviousTexture();
        ShowSphere(5);
        // A failed load returns false, deletes the file and leaves texture, current kind 5 and the
        // day/night spheres as they were; RectangleTemps staying hidden shows the temperature row
        // did not switch the legend.
        EXPECT_FALSE(LoadCachedSphere(r.kind));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(MainForm->ClimateMaterial.Texture.Width(), 8);
        EXPECT_EQ(MainForm->ClimateMaterial.Texture.Image().pixelColor(1, 1), QColor(Qt::magenta));
        EXPECT_EQ(GetCurrentSphere(), 5);
        EXPECT_FALSE(MainForm->ClimateSphere->Visible());
        EXPECT_TRUE(MainForm->NightSphere->Visible());
        EXPECT_TRUE(MainForm->EarthSphere->Visible());
        EXPECT_TRUE(MainForm->RectangleTemps->isHidden());
        // The next selection finds no file and downloads.
        EXPECT_FALSE(IsImageFresh(r.kind));
    }
}

// A missing file, or a kind with no layer file, ends in the status text alone; unlike a damaged
// file, the stray ".png" those kinds resolve to is left on disk.
TEST_F(LayerCache, NoFileOrNoImageKindLeavesEverythingButTheStatus) {
    // Even a file named ".png" is no layer image.
    ASSERT_TRUE(WriteLayerPng(Path(".png"), Qt::green, 4, 4));
    struct Row {
        const char* name;
        int kind;
    };
    const Row rows[] = {{"missing file", 2}, {"day/night", 5}, {"below range", -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PutPreviousTexture();
        ShowSphere(5);
        const quint64 revision = MainForm->ClimateMaterial.Texture.Revision();
        LoadCachedSphere(r.kind);
        EXPECT_EQ(MainForm->StatusLabel->text(), QStringLiteral("Cannot Open File"));
        EXPECT_EQ(MainForm->ClimateMaterial.Texture.Revision(), revision);
        EXPECT_EQ(GetCurrentSphere(), 5);
        EXPECT_TRUE(MainForm->EarthSphere->Visible());
        EXPECT_FALSE(MainForm->ClimateSphere->Visible());
    }
    EXPECT_TRUE(QFileInfo::exists(Path(".png")));
}

} // namespace
