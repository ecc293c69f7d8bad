// After sign-in (and after each Refresh) the window reads every person's efforts a slice at a time
// between other events. A test that records the calls its own actions make lets that reading end
// first, driven by the reading's own progress.
#pragma once

#include "app/CNovarelApp.h"
#include "views/CMainFrame.h"
#include "views/CViewComplianceWatch.h"

#include <QCoreApplication>

namespace novarel::test {

inline void SettleBackgroundReads(CNovarelApp& app) {
    CViewComplianceWatch* watch = app.MainFrame()->Watch();
    while (watch->EffortReadPending() || watch->RecomputePending())
        QCoreApplication::processEvents();
}

} // namespace novarel::test
