#include "SlotState.h"

SlotState::SlotState(int number, ConnectionWorker *shared)
    : ownWorker_(shared ? nullptr : std::make_unique<ConnectionWorker>()), dbLocal(shared ? *shared : *ownWorker_),
      vRawData(5, 2), number_(number)
{
    tmSample.setInterval(1000);
    // A coarse timer may fire up to 5 % early; a sample comes one whole interval after the last.
    tmSample.setTimerType(Qt::PreciseTimer);
    tmWait.setSingleShot(true);
}

void SlotState::stopSampling()
{
    tmSample.stop();
    tmWait.stop();
    dbLocal.cancel(outstanding);
    outstanding = 0;
}
