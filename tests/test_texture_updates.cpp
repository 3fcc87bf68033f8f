// Texture updates: a bitmap records what a copy really changed, the CPU
// mipmaps follow a partial change exactly, and the GL texture updated in part
// draws the same picture as one uploaded whole. Pixels handed over to GL come
// back exactly, and a new GL context draws the same globe.
#include "tests/AppFixture.h"
#include "tests/LayerFiles.h"
#include "tests/WindowTesting.h"

#include "globe/DayNight.h"
#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/MipChain.h"
#include "platform/Viewport3D.h"

#include <QRandomGenerator>
#include <QThread>
#include <climits>
#include <cstring>
#include <functional>

namespace {

// Loads the image file and converts it to the bitmap's pixel format, so it can be compared with
// what a TBitmap gives back.
QImage Decoded(const QString& path) {
    return QImage(path).convertToFormat(TBitmap::PixelFormat);
}

// Fills every pixel, alpha included, with a 32-bit word from a generator seeded with seed, so one
// seed always gives the same image. Writing whole quint32 words needs a format of four bytes a
// pixel, which the mipmap tests below also assume.
QImage Noise(int w, int h, quint32 seed) {
    QImage image(w, h, TBitmap::PixelFormat);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        quint32* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = rng.generate();
    }
    return image;
}

// Whether every pixel that differs between a and b lies in one of rects.
bool Covers(const std::vector<QRect>& rects, const QImage& a, const QImage& b) {
    // Checks every pixel against every rect, so it costs width x height x rects; b must be at
    // least as large as a, as it is read at a's coordinates.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) &&
                std::none_of(rects.begin(), rects.end(),
                             [&](const QRect& r) { return r.contains(x, y); }))
                return false;
    return true;
}

// Each row changes a bitmap, then copies the unchanged source back over it. It checks that the
// recorded changes cover every pixel that really differed and stay within the row's area limit,
// and that the revision and notification move only when something differed.
TEST(BitmapChanges, CopyRecordsOnlyThePixelsThatDiffer) {
    const QImage source = Noise(300, 200, 1);
    struct Row {
        const char* name;
        std::function<void(TBitmap&)> change; // applied before copying back
        bool full;
        // The limit leaves room beyond the exact pixels: the 30-column band may be recorded as up
        // to 64 columns over all 200 rows, and the corner pixel as up to 44.
        int maxArea; // of the recorded rects
    };
    // When every pixel differs the change must be Full, and a maxArea of 0 means no rects may be
    // listed besides.
    const Row rows[] = {
        {"nothing differs", [](TBitmap&) {}, false, 0},
        {"a column band", [](TBitmap& b) { b.ClearRect(QRectF(70.5, 0, 30, 200)); }, false,
         64 * 200},
        {"one corner pixel", [](TBitmap& b) { b.ClearRect(QRectF(299, 199, 1, 1)); }, false,
         44 * 1},
        {"two separate bands",
         [](TBitmap& b) {
             b.ClearRect(QRectF(0, 10, 5, 20));
             b.ClearRect(QRectF(250, 100, 10, 50));
         },
         false, 64 * 20 + 108 * 50},
        {"every pixel", [](TBitmap& b) { b.ClearRect(QRectF(0, 0, 300, 200)); }, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TBitmap bitmap;
        bitmap.Assign(source);
        r.change(bitmap);
        // copy() takes the changed pixels apart from the bitmap, so the later copy back cannot
        // alter what they are compared against.
        const QImage before = bitmap.Image().copy();
        // Discards the changes made by Assign and by the row, so the next TakeChanges reports only
        // the copy.
        bitmap.TakeChanges();
        const quint64 revision = bitmap.Revision();
        int notified = 0;
        // Hooked up only now, so it counts notifications from the copy alone.
        bitmap.OnChanged = [&] { ++notified; };

        TBitmap from;
        from.Assign(source);
        bitmap.CopyFromBitmap(from, QRect(0, 0, 300, 200), 0, 0);

        EXPECT_EQ(bitmap.Image(), source);
        const TBitmap::Changes changes = bitmap.TakeChanges();
        EXPECT_EQ(changes.Full, r.full);
        int area = 0;
        for (const QRect& c : changes.Rects)
            area += c.width() * c.height();
        EXPECT_LE(area, r.maxArea);
        // A Full change lists no rects to check, so coverage is tested only for partial ones.
        if (!r.full) {
            EXPECT_TRUE(Covers(changes.Rects, before, source));
        }
        // In the "nothing differs" row before equals source, so the copy must neither notify nor
        // move the revision: copying identical pixels is no change.
        const bool changed = before != source;
        EXPECT_EQ(notified, changed ? 1 : 0);
        EXPECT_EQ(bitmap.Revision(), revision + (changed ? 1 : 0));
    }
}

// Source and destination overlap, so the expected image is built from an untouched copy of the
// original: the copy must read each pixel before any write reaches it.
TEST(BitmapChanges, CopyWithinOneBitmapReadsTheOriginal) {
    struct Row {
        const char* name;
        QRect rect;
        QPoint to;
    };
    const Row rows[] = {
        {"down and right", QRect(0, 0, 60, 40), QPoint(10, 5)},
        {"up and left", QRect(10, 5, 60, 40), QPoint(0, 0)},
        {"clipped at the edge", QRect(0, 0, 80, 50), QPoint(50, 30)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QImage original = Noise(80, 50, 2);
        TBitmap bitmap;
        bitmap.Assign(original);
        bitmap.CopyFromBitmap(bitmap, r.rect, r.to.x(), r.to.y());
        QImage expected = original.copy();
        // Only destinations inside the image are set; in the clipped row the 80 x 50 rect moved to
        // (50, 30) lands just its top-left 30 x 20 pixels.
        for (int y = 0; y < r.rect.height(); ++y)
            for (int x = 0; x < r.rect.width(); ++x)
                if (expected.rect().contains(r.to + QPoint(x, y)))
                    expected.setPixel(r.to + QPoint(x, y),
                                      original.pixel(r.rect.topLeft() + QPoint(x, y)));
        EXPECT_EQ(bitmap.Image(), expected);
    }
}

// A source in another format is converted before anything is replaced: one whose conversion
// Qt refuses (a null image, out of memory) throws and leaves pixels, changes and revision
// as they were. A source in the bitmap's own format, as the download's cut is, is shared.
TEST(BitmapChanges, AnAssignThatCannotConvertLeavesTheBitmapAsItWas) {
    const QImage before = Noise(30, 20, 3);
    TBitmap bitmap;
    bitmap.Assign(before);
    bitmap.TakeChanges();
    const quint64 revision = bitmap.Revision();
    int notified = 0;
    bitmap.OnChanged = [&] { ++notified; };

    // One bit a pixel fits; four bytes a pixel are more than a QImage line may hold.
    QImage tooWide(INT_MAX / 32 + 1, 1, QImage::Format_Mono);
    // The mono image itself must exist, at one bit a pixel about 8 MiB, so that the failure
    // checked below is the conversion: 67108864 pixels at 32 bits make 2^31 bits a line, one more
    // than INT_MAX.
    ASSERT_FALSE(tooWide.isNull());
    tooWide.fill(1);
    EXPECT_THROW(bitmap.Assign(tooWide), EPlatformError);
    EXPECT_EQ(bitmap.Image(), before);
    EXPECT_EQ(bitmap.Revision(), revision);
    EXPECT_EQ(notified, 0);
    // The failed Assign also left no pending change behind.
    EXPECT_FALSE(bitmap.TakeChanges().Full);

    const QImage own = Noise(30, 20, 4);
    bitmap.Assign(own);
    // Noise already gives the bitmap's format, so Assign keeps the same pixel buffer, and it still
    // counts as a Full change with one notification.
    EXPECT_EQ(bitmap.Image().constBits(), own.constBits());
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(bitmap.TakeChanges().Full);
}

// Pixels handed over to a view come back, once and on the reading thread, to
// the first use that reads them; what asks only the size or the changes, or
// replaces them all, does not fetch them.
TEST(BitmapChanges, HandedOverPixelsComeBackOnTheFirstRead) {
    const QImage source = Noise(30, 20, 2);
    struct Row {
        const char* name;
        std::function<QImage(TBitmap&)> use; // the pixels the use sees, or none
        // How many times the restore callback must have run by the end of the use.
        int restores;
        bool handedOver; // still, after the use
        QImage after;    // the bitmap's pixels afterwards
    };
    // The source's size and format with every byte zero, which the "resized" row expects after
    // SetSize.
    const QImage cleared = [&] {
        QImage c = source.copy();
        c.fill(0);
        return c;
    }();
    const Row rows[] = {
        {"size and changes",
         [](TBitmap& b) {
             EXPECT_EQ(b.Width(), 30);
             EXPECT_EQ(b.Height(), 20);
             EXPECT_FALSE(b.IsEmpty());
             EXPECT_FALSE(b.TakeChanges().Full);
             EXPECT_FALSE(b.Ready());
             return QImage();
         },
         0, true, source},
        {"read", [](TBitmap& b) { return b.Image(); }, 1, false, source},
        {"read twice",
         [](TBitmap& b) {
             b.Image();
             return b.Image();
         },
         1, false, source},
        {"written in part", [](TBitmap& b) {
             b.ClearRect(QRectF(0, 0, 30, 10));
             return QImage();
         },
         1, false, [&] {
             // Restored first, then the top 10 of the 20 rows zeroed; memset over bytesPerLine
             // clears each of those lines whole.
             QImage c = source.copy();
             for (int y = 0; y < 10; ++y)
                 memset(c.scanLine(y), 0, size_t(c.bytesPerLine()));
             return c;
         }()},
        {"assigned to another", [](TBitmap& b) {
             TBitmap other;
             other.Assign(b);
             return other.Image();
         },
         1, false, source},
        {"copied on another thread", [](TBitmap& b) {
             TBitmap other;
             other.AssignCopy(b);
             return other.Image();
         },
         1, false, source},
        {"resized", [](TBitmap& b) {
             // SetSize replaces all the pixels, so the handed-over state ends without a restore.
             b.SetSize(30, 20);
             return QImage();
         },
         0, false, cleared},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TBitmap bitmap;
        bitmap.Assign(source);
        bitmap.TakeChanges();
        int restores = 0;
        // The callback counts its calls, checks that it runs on the thread that handed over, here
        // also the reading one, and gives back a fresh copy of the source.
        bitmap.HandOver([&restores, &source, reader = QThread::currentThread()] {
            EXPECT_EQ(QThread::currentThread(), reader);
            ++restores;
            return source.copy();
        });
        EXPECT_TRUE(bitmap.HandedOver());
        const QImage seen = r.use(bitmap);
        if (!seen.isNull()) {
            EXPECT_EQ(seen, source);
        }
        // Checked before the final Image() below, which in the first row is the first read and
        // restores then.
        EXPECT_EQ(restores, r.restores);
        EXPECT_EQ(bitmap.HandedOver(), r.handedOver);
        EXPECT_EQ(bitmap.Image(), r.after);
    }
}

// Each level is the one before halved with the remainder dropped and never below 1, down to 1 x 1,
// with the base itself left out: 5 x 3 gives 2 x 1, then 1 x 1, and a 1 x 1 base gives no levels.
TEST(MipChain, LevelsHalveDownToOneTexel) {
    struct Row {
        const char* name;
        QSize base;
        std::vector<QSize> levels;
    };
    const Row rows[] = {
        {"night texture",
         QSize(2048, 1024),
         {{1024, 512},
          {512, 256},
          {256, 128},
          {128, 64},
          {64, 32},
          {32, 16},
          {16, 8},
          {8, 4},
          {4, 2},
          {2, 1},
          {1, 1}}},
        {"odd sizes round down", QSize(5, 3), {{2, 1}, {1, 1}}},
        {"one column", QSize(1, 4), {{1, 2}, {1, 1}}},
        {"one texel", QSize(1, 1), {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(TMipChain::LevelSizes(r.base), r.levels);
    }
}

TEST(MipChain, EachTexelIsTheRoundedMeanOfItsParents) {
    const QSize sizes[] = {{64, 32}, {37, 19}, {1, 9}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QImage base = Noise(size.width(), size.height(), 5);
        TMipChain chain;
        chain.Build(base);
        const QImage* parent = &base;
        int wrong = 0;
        for (int level = 1; level <= chain.Count(); ++level) {
            const QImage& mip = chain.Level(level);
            for (int y = 0; y < mip.height(); ++y)
                for (int x = 0; x < mip.width(); ++x)
                    for (int k = 0; k < 4; ++k) {
                        // Starting the sum at 2 rounds the mean of the four bytes to nearest: 10,
                        // 11, 11 and 11 add to 43, and (43 + 2) / 4 = 11, the mean 10.75 rounded.
                        int sum = 2;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx) {
                                // Parents clamp at their last column and row: the 1 x 9 base has
                                // one column, so both dx reads use column 0.
                                const int px = std::min(2 * x + dx, parent->width() - 1);
                                const int py = std::min(2 * y + dy, parent->height() - 1);
                                // k picks one of the four bytes of a pixel, so each channel is
                                // averaged on its own.
                                sum += parent->constScanLine(py)[px * 4 + k];
                            }
                        if (mip.constScanLine(y)[x * 4 + k] != sum / 4)
                            ++wrong;
                    }
            // The next level is checked against this one, not against the base.
            parent = &mip;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Twenty rounds each overwrite three random rects of the base with noise, update the chain in
// place and compare every level with a chain built afresh; each round starts from the last round's
// result, so errors would pile up.
TEST(MipChain, PartialUpdateGivesTheLevelsOfAFullRebuild) {
    const QSize sizes[] = {{64, 32}, {37, 19}, {1, 9}, {300, 7}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        QImage base = Noise(size.width(), size.height(), 3);
        TMipChain chain;
        chain.Build(base);
        QRandomGenerator rng(4);
        for (int round = 0; round < 20; ++round) {
            std::vector<QRect> changed;
            for (int k = 0; k < 3; ++k) {
                const int x = rng.bounded(size.width()), y = rng.bounded(size.height());
                // x < width and 1 + bounded(width - x) <= width - x keep each rect inside the
                // image and at least 1 x 1.
                const QRect r(x, y, 1 + rng.bounded(size.width() - x),
                              1 + rng.bounded(size.height() - y));
                const QImage patch = Noise(r.width(), r.height(), rng.generate());
                for (int py = 0; py < r.height(); ++py)
                    for (int px = 0; px < r.width(); ++px)
                        base.setPixel(r.x() + px, r.y() + py, patch.pixel(px, py));
                changed.push_back(r);
            }
            // Copies of the levels from before the update, since Update rewrites the chain's own
            // images.
            std::vector<QImage> old;
            for (int level = 1; level <= chain.Count(); ++level)
                old.push_back(chain.Level(level).copy());
            // rewritten holds one rect list per level, level 1 at index 0; each must cover every
            // texel that changed at that level.
            const auto rewritten = chain.Update(base, changed);

            TMipChain fresh;
            fresh.Build(base);
            ASSERT_EQ(chain.Count(), fresh.Count());
            for (int level = 1; level <= chain.Count(); ++level) {
                SCOPED_TRACE(level);
                EXPECT_EQ(chain.Level(level), fresh.Level(level));
                EXPECT_TRUE(Covers(rewritten[size_t(level - 1)], old[size_t(level - 1)],
                                   fresh.Level(level)));
            }
        }
    }
}

TEST(MipChain, MergeRectsJoinsOverlappingAndTouchingOnly) {
    struct Row {
        const char* name;
        std::vector<QRect> in, out;
    };
    // "touching" joins rects that share an edge, columns 0..9 and 10..15 into one 16 wide; in
    // "chain of three" the third rect meets both others, so all join into their 22 x 2 bounding
    // box; empty rects are removed.
    const Row rows[] = {
        {"overlapping", {QRect(0, 0, 10, 10), QRect(5, 5, 10, 10)}, {QRect(0, 0, 15, 15)}},
        {"touching", {QRect(0, 0, 10, 4), QRect(10, 0, 6, 4)}, {QRect(0, 0, 16, 4)}},
        {"apart", {QRect(0, 0, 4, 4), QRect(10, 0, 4, 4)}, {QRect(0, 0, 4, 4), QRect(10, 0, 4, 4)}},
        {"chain of three",
         {QRect(0, 0, 2, 2), QRect(20, 0, 2, 2), QRect(1, 0, 20, 1)},
         {QRect(0, 0, 22, 2)}},
        {"empty dropped", {QRect(), QRect(3, 3, 1, 1)}, {QRect(3, 3, 1, 1)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<QRect> rects = r.in;
        MergeRects(rects);
        EXPECT_EQ(rects, r.out);
    }
}

class TextureUpload : public AppFixture {
protected:
    void TearDown() override {
        // Clears LocalZone before the base teardown, so no test leaves it set.
        LocalZone = nullptr;
        AppFixture::TearDown();
    }
    static void ShowAt(const QTime& utc) {
        // Pins the clock to this UTC time on a fixed day, then recomputes the day/night layer.
        const QDateTime at(QDate(2024, 3, 20), utc, Qt::UTC);
        LocalClock = [at] { return at; };
        UpdateDayNight();
    }
    void ShowDayNightAtNoon() {
        // The forms are created and shown before the time is set and the layer switched on.
        CreateForms();
        ShowMainForm(640, 480);
        ShowAt(QTime(12, 0));
        MainForm->DayNightButtonClick(MainForm->DayNightButton);
    }
    // Moves the viewport into another window, which gives it a new GL
    // context, runs there, and moves it back home, to a new context again.
    static void InAnotherWindow(const std::function<void()>& there) {
        TViewport3D* viewport = MainForm->Viewport3D1;
        QWidget* home = viewport->parentWidget();
        const QRect geometry = viewport->geometry();
        auto moveTo = [&](QWidget* parent, const QRect& at) {
            // Each move waits up to 5000 ms for a frame beyond those counted before it, so the
            // next step sees the viewport drawn in its new place.
            const int frames = viewport->FramesDrawn();
            viewport->setParent(parent);
            viewport->setGeometry(at);
            viewport->show();
            parent->window()->show();
            EXPECT_TRUE(WaitFor([&] { return viewport->FramesDrawn() > frames; }, 5000));
        };
        {
            // elsewhere lives only in this block; the viewport is moved home before it is
            // destroyed, as a QWidget deletes its children with it.
            QWidget elsewhere;
            elsewhere.resize(geometry.size());
            moveTo(&elsewhere, QRect(QPoint(0, 0), geometry.size()));
            there();
            moveTo(home, geometry);
        }
    }
    // The globe near and far, so the small mipmap levels are drawn as well.
    static std::vector<QImage> Shots() {
        std::vector<QImage> shots;
        for (float z : {-15.0f, -60.0f, -300.0f}) {
            MainForm->Camera1->Position.SetZ(z);
            // After each camera move Pump(10) lets the view draw before the framebuffer is
            // grabbed.
            Pump(10);
            shots.push_back(MainForm->Viewport3D1->grabFramebuffer());
        }
        MainForm->Camera1->Position.SetZ(-22.5f);
        return shots;
    }
};

TEST_F(TextureUpload, PartialUpdatesDrawTheSameAsAFullUpload) {
    ShowDayNightAtNoon();
    // Five earlier times are drawn in turn, so the night texture goes through a run of partial
    // updates before 23:01; then a copy is assigned, and the shots from that whole upload must
    // match.
    const std::vector<QImage> noon = Shots();
    // Bands that wrap on either side and move by a minute, each drawn in turn.
    for (const QTime& t : {QTime(0, 0), QTime(22, 0), QTime(19, 36), QTime(4, 24), QTime(4, 25)}) {
        ShowAt(t);
        Shots();
    }
    ShowAt(QTime(23, 1));
    const std::vector<QImage> partial = Shots();

    TBitmap& texture = MainForm->NightLightSource.Texture;
    // copy() gives a separate buffer, so Assign replaces the texture and marks it Full, and the
    // next draw uploads it whole.
    texture.Assign(texture.Image().copy());
    const std::vector<QImage> full = Shots();
    for (size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(i);
        // Equal shots would prove nothing if the partial updates had left the noon picture
        // unchanged.
        EXPECT_NE(partial[i], noon[i]) << "the update changed nothing on screen";
        EXPECT_EQ(partial[i], full[i]);
    }
}

// Moving the viewport into another window gives it a new GL context, and so
// does moving it back: each time the globe is drawn as before, not black.
TEST_F(TextureUpload, TheGlobeIsDrawnAgainInANewGLContext) {
    ShowDayNightAtNoon();
    const std::vector<QImage> before = Shots();
    const QImage& near = before.front();
    // The centre of the nearest shot must not be dark, so a picture black in every context cannot
    // pass as equal.
    ASSERT_GT(qGray(near.pixel(near.width() / 2, near.height() / 2)), 20) << "no globe to begin with";
    InAnotherWindow([&] { EXPECT_EQ(Shots(), before) << "in another window"; });
    EXPECT_EQ(Shots(), before) << "back home";
}

// The Earth and a climate map, which only the view reads once they are on
// their spheres, are held by GL alone; the night texture, which the day/night
// layer rewrites, stays. A read gives back exactly the pixels, also after the
// context they were uploaded to has gone.
TEST_F(TextureUpload, TexturesOnlyTheViewReadsAreHeldByGLAlone) {
    const QString cached = Home() + QStringLiteral("temps.png");
    // Writes a 200 x 100 red PNG named temps.png into Home() before the forms are created; the
    // climate texture is later compared with its decoded pixels.
    ASSERT_TRUE(WriteLayerPng(cached, Qt::red, 200, 100));
    CreateForms();
    ShowMainForm(640, 480);
    const TBitmap& climate = MainForm->ClimateMaterial.Texture;
    const TBitmap& earth = MainForm->EarthMaterialSource.Texture;
    const TBitmap& night = MainForm->NightLightSource.Texture;
    auto showLayer = [&](const std::function<void()>& click) {
        // Waits up to 5000 ms for a frame drawn after the click.
        const int frames = MainForm->Viewport3D1->FramesDrawn();
        click();
        EXPECT_TRUE(WaitFor([&] { return MainForm->Viewport3D1->FramesDrawn() > frames; }, 5000));
    };
    showLayer([] { MainForm->TempsButtonClick(MainForm->TempsButton); });
    EXPECT_TRUE(climate.HandedOver()) << "the climate map on its sphere";
    showLayer([] { MainForm->DayNightButtonClick(MainForm->DayNightButton); });
    EXPECT_TRUE(earth.HandedOver()) << "the Earth on its sphere";
    EXPECT_FALSE(night.HandedOver()) << "the night texture";

    // Nothing runs in the other window; the move there and back alone changes the context twice.
    InAnotherWindow([] {});
    // Asking the width does not fetch the pixels; the Image() reads that follow do, and each
    // texture stays held afterwards.
    EXPECT_EQ(climate.Width(), 200);
    EXPECT_EQ(climate.Image(), Decoded(cached));
    EXPECT_EQ(earth.Image(), Decoded(QStringLiteral(":/textures/earth.png")));
    EXPECT_FALSE(earth.HandedOver()) << "kept once read";
    EXPECT_FALSE(climate.HandedOver()) << "kept once read";
}

} // namespace
