#pragma once
// The application-event service: the application becoming active or entering
// the background, derived from Qt's application state.
#include <QObject>
#include <functional>
#include <memory>

enum class TApplicationEvent {
    FinishedLaunching,
    BecameActive,
    WillBecomeInactive,
    EnteredBackground,
    WillBecomeForeground,
    WillTerminate,
    LowMemory,
    TimeChange,
    OpenURL
};

using TApplicationEventHandler = std::function<bool(TApplicationEvent, QObject*)>;

class IFMXApplicationEventService {
public:
    virtual ~IFMXApplicationEventService() = default;
    virtual void SetApplicationEventHandler(TApplicationEventHandler handler) = 0;
};

// Fills service when the platform offers application events (a GUI application exists).
bool SupportsApplicationEventService(std::shared_ptr<IFMXApplicationEventService>& service);
