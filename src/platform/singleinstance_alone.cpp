// Platforms without a session bus: every start opens its own window for now.
#include "singleinstance.h"

#include <QWidget>

class SingleInstance::Backend
{
};

SingleInstance::SingleInstance(const QString& applicationId, QObject* parent)
    : QObject(parent), m_applicationId(applicationId)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::start(const QList<QUrl>&)
{
    return Outcome::Serving;
}

void SingleInstance::bringToFront(QWidget& window)
{
    showInFront(window);
}
