#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "globe/Translations.h"

#include <QRegularExpression>

std::function<QDateTime()> LocalClock;

namespace {
const char* const SphereTitles[] = {"Ventrask",        "Global Rain/Snow", "Global Wind",
                                    "Global Pressure", "Climate Change",   "Day / Night"};

// Qt's long time formats end (or begin) with the zone name ("t"); the status
// shows hours, minutes and seconds only. Drops every unquoted "t" run with one
// side of its blank, and brackets the zone leaves empty, as in "H:mm:ss (t)".
QString WithoutZone(const QString& format) {
    QString out;
    bool quoted = false;
    bool skipBlanks = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
                ++i;
            const int kept = out.size();
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            skipBlanks = out.size() == kept;
            continue;
        } else if (skipBlanks && c.isSpace()) {
            continue;
        }
        skipBlanks = false;
        out += c;
    }
    static const QRegularExpression emptyBrackets(QStringLiteral("\\s*(\\(\\s*\\)|\\[\\s*\\])"));
    out.remove(emptyBrackets);
    return out.trimmed();
}

// What the status line says, a refused settings save aside, and whether that is the normal
// text: a title over the time of showing.
QString Said;
bool SaidNormal = false;

// The one place that composes the line. A refused settings save stays in sight on the
// second line, in place of the time or under a failure, until a save succeeds: what the user
// changes meanwhile is not kept yet. The label gives each line of the text a line of its own,
// so a long failure is cut short on the first rather than pushing the refusal out.
void WriteStatusLine() {
    QString text = Said;
    if (LayerState.SaveRefused()) {
        static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
        const qsizetype lineEnd = Said.indexOf(lineBreak);
        text = Said.isEmpty()
                   ? CannotSaveSettingsMessage
                   : Said.left(lineEnd) + QStringLiteral("\r\n") + CannotSaveSettingsMessage;
    }
    MainForm->StatusLabel->setText(text);
}
} // namespace

QDateTime LocalNow() {
    return LocalClock ? LocalClock() : QDateTime::currentDateTime();
}

QString StatusStamp(const QDateTime& Now, const QLocale& Locale) {
    QString stamp = Locale.toString(Now.date(), QLocale::ShortFormat);
    if (Now.time() != QTime(0, 0))
        stamp += QLatin1Char(' ') +
                 Locale.toString(Now.time(), WithoutZone(Locale.timeFormat(QLocale::LongFormat)));
    return stamp;
}

QString SphereTitle() {
    const int kind = GetCurrentSphere();
    if (!IsSphereKind(kind))
        return QString();
    return QString::fromLatin1(SphereTitles[kind]);
}

void SetStatus(const QString& Text) {
    Said = Text;
    SaidNormal = false;
    WriteStatusLine();
}

void ClearStatus() {
    SetStatus(QString());
}

void ShowStatusNow() {
    SetStatus(SphereTitle() + QStringLiteral("\r\n") + StatusStamp(LocalNow(), QLocale::system()));
    SaidNormal = true;
}

void ShowStatusAgain() {
    if (SaidNormal)
        ShowStatusNow();
    else
        WriteStatusLine();
}

void ShowLoadError(const QString& Msg) {
    SetStatus(Msg.contains(QLatin1String("404")) ? CannotLoadMessage : Msg);
}
