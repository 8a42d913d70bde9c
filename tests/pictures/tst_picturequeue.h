#pragma once

#include <QObject>

// Pictures handed to the workers within a memory budget; built for Windows too.
class PictureQueueTest : public QObject
{
    Q_OBJECT
private slots:
    void handsOutWithinTheBudget_data();
    void handsOutWithinTheBudget();
    void workerWaitsForBytes_data();
    void workerWaitsForBytes();
};
