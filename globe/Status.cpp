#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "globe/Translations.h"

#include <QLocale>

namespace {
const char* const SphereTitles[] = {"Ventrask",        "Global Rain/Snow", "Global Wind",
                                    "Global Pressure", "Climate Change",   "Day / Night"};
}

QString SphereTitle() {
    if (CurrentSphere < 0 || CurrentSphere > 5)
        return QString();
    return QString::fromLatin1(SphereTitles[CurrentSphere]);
}

void SetStatus(const QString& Text) { MainForm->StatusLabel->setText(Text); }

void ClearStatus() { SetStatus(QString()); }

void ShowStatusNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    QString stamp = locale.toString(now.date(), QLocale::ShortFormat);
    if (now.time() != QTime(0, 0))
        stamp += QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    SetStatus(SphereTitle() + QStringLiteral("\r\n") + stamp);
}

void ShowLoadError(const QString& Msg) {
    SetStatus(Msg.contains(QLatin1String("404")) ? CannotLoadMessage : Msg);
}
