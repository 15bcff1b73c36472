#include "SharedConnection.h"

#include "StatusPanelRoles.h"
#include "StatusPanels.h"

#include <algorithm>

namespace {

const QString waitingText = QStringLiteral("Waiting for the server...");
const QString abandonedText = QStringLiteral("Abandoned: the server's answer will be ignored");

} // namespace

SharedConnection::SharedConnection(StatusPanels &sbStatus) : sbStatus_(sbStatus)
{
}

bool SharedConnection::pending(Kind kind) const
{
    return worker_.isPending(ids_[index(kind)]);
}

void SharedConnection::abandon(Kind kind)
{
    worker_.abandon(ids_[index(kind)]);
    ids_[index(kind)] = 0;
}

void SharedConnection::abandonAll()
{
    const bool connecting = pending(Kind::Connect);
    bool any = false;
    for (ConnectionWorker::RequestId &id : ids_) {
        any = any || worker_.isPending(id);
        worker_.abandon(id);
        id = 0;
    }
    // An abandoned Connect leaves no connection behind, neither its own nor the one before.
    if (connecting)
        worker_.close();
    if (any)
        sbStatus_.setPanelText(WindowPanel::message, abandonedText);
    else if (sbStatus_.panelText(WindowPanel::message) == waitingText)
        sbStatus_.setPanelText(WindowPanel::message, covered_);
}

void SharedConnection::showWaiting()
{
    // The notice covers what the panel said; the answer gives it back unless it says more.
    if (sbStatus_.panelText(WindowPanel::message) != waitingText)
        covered_ = sbStatus_.panelText(WindowPanel::message);
    sbStatus_.setPanelText(WindowPanel::message, waitingText);
}

void SharedConnection::answered()
{
    // The answer's own text, if any, follows; the waiting text must not outlive the wait.
    const bool stillWaiting = std::any_of(ids_.begin(), ids_.end(),
                                          [this](ConnectionWorker::RequestId id) { return worker_.isPending(id); });
    if (!stillWaiting && sbStatus_.panelText(WindowPanel::message) == waitingText)
        sbStatus_.setPanelText(WindowPanel::message, covered_);
}
