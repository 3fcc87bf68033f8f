/*
 * Turns Qt's application-state changes into application events. The service records the current
 * state when built, listens for applicationStateChanged, and calls the installed handler with
 * BecameActive or EnteredBackground only when the active state is entered or left.
 * SupportsApplicationEventService creates it only when a QGuiApplication exists.
 */
#include "platform/AppEvents.h"

#include <QGuiApplication>

namespace {
class TQtApplicationEventService : public IFMXApplicationEventService {
public:
    TQtApplicationEventService() {
        FState = QGuiApplication::applicationState();
        FConnection = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                                       [this](Qt::ApplicationState s) { StateChanged(s); });
    }
    // The connected lambda captures this, so it must be disconnected before the object goes; a
    // later signal would otherwise call into a destroyed service.
    ~TQtApplicationEventService() override { QObject::disconnect(FConnection); }

    void SetApplicationEventHandler(TApplicationEventHandler handler) override {
        FHandler = std::move(handler);
    }

private:
    // Entering the active state is becoming active; leaving it for any other
    // state (inactive, hidden, suspended) is entering the background.
    void StateChanged(Qt::ApplicationState s) {
        const bool wasActive = FState == Qt::ApplicationActive;
        // Stored even while no handler is set, so a handler installed later compares against the
        // true previous state.
        FState = s;
        if (!FHandler)
            return;
        if (s == Qt::ApplicationActive && !wasActive)
            FHandler(TApplicationEvent::BecameActive, nullptr);
        else if (s != Qt::ApplicationActive && wasActive)
            FHandler(TApplicationEvent::EnteredBackground, nullptr);
    }

    TApplicationEventHandler FHandler;
    Qt::ApplicationState FState;
    QMetaObject::Connection FConnection;
};
} // namespace

bool SupportsApplicationEventService(std::shared_ptr<IFMXApplicationEventService>& service) {
    // qobject_cast gives null for a plain QCoreApplication or when no application object exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    service = std::make_shared<TQtApplicationEventService>();
    return true;
}
