// The image service's fixed addresses and the map rectangle in its images, written out
// here as literal values, so a typo in the program's tables shows.
#include "globe/GlobeOps.h"

#include <QRect>
#include <gtest/gtest.h>

namespace {

TEST(ImageService, AddressOfEveryLayer) {
    CreateHttpClient();
    struct Row {
        int kind;
        const char* url;
    };
    const Row rows[] = {
        {-1, ""},
        {0, "https://climatereanalyzer.org/wx_frames/gfs/ds/gfs_world-ced_t2max_1-day.png"},
        {1,
         "https://climatereanalyzer.org/wx_frames/gfs/ds/gfs_world-ced_prcp-tcld-topo_1-day.png"},
        {2, "https://climatereanalyzer.org/wx_frames/gfs/ds/gfs_world-ced_ws10_1-day.png"},
        {3, "https://climatereanalyzer.org/wx_frames/gfs/ds/gfs_world-ced_mslp_1-day.png"},
        {4, "https://climatereanalyzer.org/wx_frames/gfs/ds/gfs_world-ced_t2anom_1-day.png"},
        {5, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        EXPECT_EQ(SphereUrl(r.kind).toStdString(), r.url);
    }
    FreeHttpClient();
}

TEST(ImageService, MapRectangle) {
    // Left 41, top 60, right 1082 and bottom 684, the last two exclusive.
    EXPECT_EQ(CropRect.left(), 41);
    EXPECT_EQ(CropRect.top(), 60);
    EXPECT_EQ(CropRect.left() + CropRect.width(), 1082);
    EXPECT_EQ(CropRect.top() + CropRect.height(), 684);
}

} // namespace
