#pragma once
// Failures of the platform layer surface as exceptions carrying a short,
// user-facing message; callers that report failures show Message().
#include <QString>
#include <stdexcept>

class EPlatformError : public std::runtime_error {
public:
    explicit EPlatformError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};
