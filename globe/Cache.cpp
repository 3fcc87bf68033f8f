#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace {
const char* const NameParts[] = {"temps", "rain", "wind", "pressure", "anomoly"};

// Local wall-clock time to the whole second, as a plain reading: ages are
// compared on the clock face, so a change of UTC offset shifts them.
QDateTime WallClock(const QDateTime& t) {
    const QDateTime local = t.toLocalTime();
    const QTime time = local.time();
    return QDateTime(local.date(), QTime(time.hour(), time.minute(), time.second()), Qt::UTC);
}
} // namespace

QString SphereImagePath(int Kind) {
    const QString name = IsImageKind(Kind) ? QString::fromLatin1(NameParts[Kind]) : QString();
    return AppDataPath + name + QStringLiteral(".png");
}

bool IsImageFresh(int Kind) {
    // One status query gives both the existence and the time, so a file that
    // vanishes in between cannot end the click: it is simply not fresh.
    const QFileInfo info(SphereImagePath(Kind));
    if (!info.isFile())
        return false;
    const QDateTime written = info.lastModified();
    if (!written.isValid())
        return false;
    const int windowMinutes = Kind == 1 ? 360 : 180;
    const QDateTime now = LocalNow().toLocalTime();
    const QDateTime limit = QDateTime(now.date(), now.time(), Qt::UTC).addSecs(-60 * windowMinutes);
    return WallClock(written) > limit;
}

bool LoadCachedSphere(int Kind) {
    ClearStatus();
    const QString path = SphereImagePath(Kind);
    if (!IsImageKind(Kind) || !QFileInfo(path).isFile()) {
        SetStatus(QStringLiteral("Cannot Open File"));
        return false;
    }
    try {
        // Decoded straight into the texture, under the bitmap's allocation limit.
        MainForm->ClimateMaterial.Texture.LoadFromFile(path);
    } catch (const std::exception&) {
        // A damaged file is dropped and the layer is not shown: the title and legend must not
        // name it over the map still on the globe. A click fetches the layer then; a failed
        // download's fallback leaves the globe as it is.
        // Through a link, the file it leads to: the link stays for the next map.
        const QString file = QFileInfo(path).canonicalFilePath();
        QFile::remove(file.isEmpty() ? path : file);
        return false;
    }
    ShowSphere(Kind);
    return true;
}
