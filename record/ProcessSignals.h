#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

// Unix signals as a Qt signal on the main thread: the handler only writes the signal's number
// into a socket pair that the event loop watches. One object at a time.
class ProcessSignals : public QObject {
    Q_OBJECT
public:
    explicit ProcessSignals(const QList<int> &caught, QObject *parent = nullptr);
    ~ProcessSignals() override;

signals:
    void received(int signal);

private:
    QList<int> caught_;
    QSocketNotifier *notifier_ = nullptr;
};
