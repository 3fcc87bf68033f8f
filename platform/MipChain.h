#pragma once
// The mipmap levels under a texture's full-size image, box-filtered on the CPU.
// Keeping them here lets a change of a few columns refilter and upload only the
// texels it reaches on each level, and a partial update gives exactly the
// levels a full rebuild would.
#include <QImage>
#include <QRect>
#include <vector>

class TMipChain {
public:
    // Level k has the size max(1, size of level k-1 / 2), down to 1 x 1; level 0
    // is the base image itself and is not held here.
    static std::vector<QSize> LevelSizes(const QSize& base);

    // Refilters every level from base (RGBA8888); reuses the levels' memory when
    // the size is unchanged.
    void Build(const QImage& base);
    // Refilters the texels that depend on the changed areas of base and returns,
    // for each level from 1 on (index 0 holds level 1), the areas rewritten.
    std::vector<std::vector<QRect>> Update(const QImage& base, const std::vector<QRect>& changed);

    // The number of levels below the base.
    int Count() const { return int(FLevels.size()); }
    // Level 1 .. Count().
    const QImage& Level(int level) const { return FLevels[size_t(level - 1)]; }

private:
    std::vector<QImage> FLevels;
};

// Merges rectangles that overlap or touch into their bounding boxes, so each
// area is uploaded once; the result covers exactly the union's bounding boxes.
void MergeRects(std::vector<QRect>& rects);
