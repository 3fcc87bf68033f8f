#include "platform/MipChain.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

inline uchar Mean4(int a, int b, int c, int d) {
    return uchar((a + b + c + d + 2) >> 2);
}

// Texels [x, end) of one output row whose parents lie fully inside the level
// above; four at a time with SSE2 where there is SSE2.
int ReduceInterior(const uchar* r0, const uchar* r1, uchar* out, int x, int end) {
#ifdef __SSE2__
    // Byte averages round up; avg(avg(a, b), avg(c, d)) minus a correction bit
    // is exactly (a + b + c + d + 2) / 4 rounded down.
    const __m128i one = _mm_set1_epi8(1);
    auto load = [](const uchar* p) {
        return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    for (; x + 4 <= end; x += 4) {
        const __m128 top0 = load(r0 + x * 8), top1 = load(r0 + x * 8 + 16);
        const __m128 bot0 = load(r1 + x * 8), bot1 = load(r1 + x * 8 + 16);
        // Left and right parents of the four texels, from each row.
        const __m128i a = _mm_castps_si128(_mm_shuffle_ps(top0, top1, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i b = _mm_castps_si128(_mm_shuffle_ps(top0, top1, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i c = _mm_castps_si128(_mm_shuffle_ps(bot0, bot1, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i d = _mm_castps_si128(_mm_shuffle_ps(bot0, bot1, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i s = _mm_avg_epu8(a, b), t = _mm_avg_epu8(c, d);
        const __m128i up = _mm_avg_epu8(s, t);
        const __m128i odd = _mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
        const __m128i fix = _mm_and_si128(_mm_and_si128(odd, _mm_xor_si128(s, t)), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_sub_epi8(up, fix));
    }
#endif
    for (; x < end; ++x)
        for (int k = 0; k < 4; ++k)
            out[x * 4 + k] =
                Mean4(r0[x * 8 + k], r0[x * 8 + 4 + k], r1[x * 8 + k], r1[x * 8 + 4 + k]);
    return x;
}

// Writes each texel of `to` inside area as the rounded mean of its 2 x 2 parent
// texels in `from`; a parent row or column past the edge repeats the last one.
void Reduce(const QImage& from, QImage& to, const QRect& area) {
    const int fw = from.width(), fh = from.height();
    const qsizetype fromStride = from.bytesPerLine();
    const uchar* fromBits = from.constBits();
    uchar* toBits = to.bits();
    const qsizetype toStride = to.bytesPerLine();
    // Texels below this column have both parent columns inside the level above.
    const int interiorEnd = std::min(area.right() + 1, fw / 2);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* r0 = fromBits + std::min(2 * y, fh - 1) * fromStride;
        const uchar* r1 = fromBits + std::min(2 * y + 1, fh - 1) * fromStride;
        uchar* out = toBits + y * toStride;
        int x = area.left() < interiorEnd ? ReduceInterior(r0, r1, out, area.left(), interiorEnd)
                                          : area.left();
        for (; x <= area.right(); ++x) {
            const int c0 = std::min(2 * x, fw - 1) * 4;
            const int c1 = std::min(2 * x + 1, fw - 1) * 4;
            for (int k = 0; k < 4; ++k)
                out[x * 4 + k] = Mean4(r0[c0 + k], r0[c1 + k], r1[c0 + k], r1[c1 + k]);
        }
    }
}

// The texels of a level that read any texel of parentArea on the level above.
QRect ChildArea(const QRect& parentArea, const QSize& child) {
    const int left = parentArea.left() / 2;
    const int top = parentArea.top() / 2;
    const int right = std::min(child.width(), (parentArea.left() + parentArea.width() + 1) / 2);
    const int bottom = std::min(child.height(), (parentArea.top() + parentArea.height() + 1) / 2);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

std::vector<QSize> TMipChain::LevelSizes(const QSize& base) {
    std::vector<QSize> sizes;
    QSize s = base;
    while (s.width() > 1 || s.height() > 1) {
        s = QSize(std::max(1, s.width() / 2), std::max(1, s.height() / 2));
        sizes.push_back(s);
    }
    return sizes;
}

void TMipChain::Build(const QImage& base) {
    const std::vector<QSize> sizes = LevelSizes(base.size());
    FLevels.resize(sizes.size());
    const QImage* from = &base;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (FLevels[i].size() != sizes[i] || FLevels[i].format() != base.format())
            FLevels[i] = QImage(sizes[i], base.format());
        Reduce(*from, FLevels[i], QRect(QPoint(0, 0), sizes[i]));
        from = &FLevels[i];
    }
}

std::vector<std::vector<QRect>> TMipChain::Update(const QImage& base,
                                                  const std::vector<QRect>& changed) {
    std::vector<std::vector<QRect>> rewritten(FLevels.size());
    std::vector<QRect> areas;
    for (const QRect& r : changed) {
        const QRect inside = r.intersected(base.rect());
        if (!inside.isEmpty())
            areas.push_back(inside);
    }
    MergeRects(areas);
    const QImage* from = &base;
    for (size_t i = 0; i < FLevels.size() && !areas.empty(); ++i) {
        std::vector<QRect> next;
        for (const QRect& a : areas) {
            const QRect child = ChildArea(a, FLevels[i].size());
            if (!child.isEmpty())
                next.push_back(child);
        }
        MergeRects(next);
        for (const QRect& a : next)
            Reduce(*from, FLevels[i], a);
        rewritten[i] = next;
        areas = std::move(next);
        from = &FLevels[i];
    }
    return rewritten;
}

void MergeRects(std::vector<QRect>& rects) {
    rects.erase(
        std::remove_if(rects.begin(), rects.end(), [](const QRect& r) { return r.isEmpty(); }),
        rects.end());
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i) {
            for (size_t j = i + 1; j < rects.size(); ++j) {
                // Touching counts: the grown rectangle meets its neighbour.
                if (rects[i].adjusted(0, 0, 1, 1).intersects(rects[j]) ||
                    rects[j].adjusted(0, 0, 1, 1).intersects(rects[i])) {
                    rects[i] = rects[i].united(rects[j]);
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
            }
        }
    }
}
