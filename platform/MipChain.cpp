#include "platform/MipChain.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

inline uchar Mean4(int a, int b, int c, int d) {
    return uchar((a + b + c + d + 2) >> 2);
}

// Texels [x, end) of one output row whose parents lie fully inside the level
// above; two at a time with SSE2 where there is SSE2.
int ReduceInterior(const uchar* r0, const uchar* r1, uchar* out, int x, int end) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    for (; x + 2 <= end; x += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x * 8));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x * 8));
        // Column sums of the four parents as 16-bit lanes, then left + right.
        const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        const __m128i sumLo = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
        const __m128i sumHi = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(sumLo, sumHi), two);
        const __m128i mean = _mm_packus_epi16(_mm_srli_epi16(sum, 2), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x * 4), mean);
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
