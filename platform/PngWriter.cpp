#include "platform/PngWriter.h"

#include "platform/Exceptions.h"

#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

// Horizontal strips compressed side by side; each is a raw deflate stream ending on a byte
// boundary, and their concatenation is one valid stream (as pigz does it). The strips
// cost a few hundred bytes of compression at most: run-length matches never reach far.
constexpr int MaxStrips = 4;
constexpr int MinRowsPerStrip = 64;
constexpr uchar PaethFilter = 4;

bool IsOpaque(const QImage& rgba) {
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (line[4 * x + 3] != 0xff)
                return false;
    }
    return true;
}

// Row y of the RGBA8888 image in the file's pixel layout.
void PixelRow(const QImage& rgba, int y, int channels, uchar* out) {
    const uchar* in = rgba.constScanLine(y);
    if (channels == 4) {
        std::copy(in, in + 4 * rgba.width(), out);
        return;
    }
    for (int x = 0; x < rgba.width(); ++x) {
        out[3 * x] = in[4 * x];
        out[3 * x + 1] = in[4 * x + 1];
        out[3 * x + 2] = in[4 * x + 2];
    }
}

void Paeth(const uchar* row, const uchar* prior, int bytes, int channels, uchar* out) {
    for (int i = 0; i < bytes; ++i) {
        const int a = i >= channels ? row[i - channels] : 0;
        const int b = prior[i];
        const int c = i >= channels ? prior[i - channels] : 0;
        const int pa = std::abs(b - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(a + b - 2 * c);
        const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<uchar>(row[i] - predictor);
    }
}

struct TStrip {
    int First = 0, Last = 0; // rows [First, Last)
    bool Final = false;
    QByteArray Deflated;
    uLong Adler = 0;
    uLong Length = 0; // filtered bytes
    bool Ok = false;
};

void CompressStrip(const QImage& rgba, int channels, TStrip& strip) {
    const int bytes = rgba.width() * channels;
    std::vector<uchar> prior(bytes, 0), row(bytes);
    if (strip.First > 0)
        PixelRow(rgba, strip.First - 1, channels, prior.data());
    std::vector<uchar> filtered(static_cast<size_t>(strip.Last - strip.First) * (bytes + 1));
    uchar* out = filtered.data();
    for (int y = strip.First; y < strip.Last; ++y) {
        PixelRow(rgba, y, channels, row.data());
        *out++ = PaethFilter;
        Paeth(row.data(), prior.data(), bytes, channels, out);
        out += bytes;
        std::swap(row, prior);
    }
    strip.Length = static_cast<uLong>(filtered.size());
    strip.Adler = adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(strip.Length));

    z_stream z{};
    // Run-length matches suit maps of flat colour and smooth shading: on service-like
    // maps as small as zlib's default with adaptive filters, at a fraction of the time.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK)
        return;
    strip.Deflated.resize(static_cast<qsizetype>(deflateBound(&z, strip.Length) + 16));
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(strip.Length);
    z.next_out = reinterpret_cast<Bytef*>(strip.Deflated.data());
    z.avail_out = static_cast<uInt>(strip.Deflated.size());
    const int result = deflate(&z, strip.Final ? Z_FINISH : Z_SYNC_FLUSH);
    // A sync flush is complete only when it left output space unused.
    strip.Ok = strip.Final ? result == Z_STREAM_END
                           : (result == Z_OK && z.avail_in == 0 && z.avail_out > 0);
    strip.Deflated.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
}

void AppendUint32(QByteArray& out, quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

void AppendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    AppendUint32(out, static_cast<quint32>(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* typed = reinterpret_cast<const Bytef*>(out.constData() + start);
    AppendUint32(out, static_cast<quint32>(crc32(crc32(0, nullptr, 0), typed,
                                                 static_cast<uInt>(out.size() - start))));
}

} // namespace

QByteArray EncodePng(const QImage& image) {
    if (image.isNull())
        throw EPlatformError(QStringLiteral("Cannot encode an empty image"));
    const QImage rgba = image.format() == QImage::Format_RGBA8888
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888);
    const int channels = IsOpaque(rgba) ? 3 : 4;

    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int count = std::clamp(rgba.height() / MinRowsPerStrip, 1, std::min(MaxStrips, cores));
    std::vector<TStrip> strips(count);
    for (int i = 0; i < count; ++i) {
        strips[i].First = rgba.height() * i / count;
        strips[i].Last = rgba.height() * (i + 1) / count;
        strips[i].Final = i == count - 1;
    }
    std::vector<std::thread> helpers;
    for (int i = 1; i < count; ++i)
        helpers.emplace_back(
            [&rgba, channels, &strip = strips[i]] { CompressStrip(rgba, channels, strip); });
    CompressStrip(rgba, channels, strips[0]);
    for (std::thread& helper : helpers)
        helper.join();

    QByteArray idat;
    idat.append(char(0x78)).append(char(0x01)); // zlib header: deflate, 32 KiB window
    uLong adler = adler32(0, nullptr, 0);
    for (const TStrip& strip : strips) {
        if (!strip.Ok)
            throw EPlatformError(QStringLiteral("Cannot encode image"));
        idat.append(strip.Deflated);
        adler = adler32_combine(adler, strip.Adler, static_cast<z_off_t>(strip.Length));
    }
    AppendUint32(idat, static_cast<quint32>(adler));

    QByteArray header;
    AppendUint32(header, static_cast<quint32>(rgba.width()));
    AppendUint32(header, static_cast<quint32>(rgba.height()));
    header.append(char(8));                                 // bits per channel
    header.append(char(channels == 3 ? 2 : 6));             // RGB or RGBA
    header.append(char(0)).append(char(0)).append(char(0)); // deflate, adaptive, no interlace

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(idat.size() + 64);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", idat);
    AppendChunk(png, "IEND", QByteArray());
    return png;
}

void SavePngFile(const QImage& image, const QString& path) {
    // A temporary file in the same folder, renamed over the target: readers see the old
    // file or the new one, never a part. Unlike QSaveFile this does not wait for the disk
    // (fsync costs the main thread 5 ms and more); after a power cut the file may be empty,
    // which the cache treats like any damaged file: deleted and fetched again.
    ReplaceFile(path, EncodePng(image), TReplaceOptions{});
}
