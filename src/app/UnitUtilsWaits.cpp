// The waits that pump the application's messages (declared in data/UnitUtilsWaits.h, where
// every floor can reach them): they run the application's nested message loop.
#include "data/UnitUtilsWaits.h"

#include "data/UnitGlobal.h"
#include "data/UnitUtils.h"
#include "platform/Application.h"
#include "platform/DXPlay.h"
#include "platform/DXTimer.h"

bool WaitForMessage(uint8_t Kind) {
    bool timerWasOn = DXTimer && DXTimer->Enabled();
    if (DXTimer) DXTimer->SetEnabled(false);
    ClearReceiveQueue();
    bool arrived = false;
    for (;;) {
        Application.ProcessMessages();
        if (QueueNotEmpty && !ReceiveQueue.empty()) {
            uint8_t kind = ReceiveQueue.front().Kind();
            if (kind == Kind || kind == 12) {
                arrived = true;
                break;
            }
        }
        PopMessage();
        if (Application.Terminated() || !DXPlay || !DXPlay->Opened()) break;
    }
    if (DXTimer) DXTimer->SetEnabled(timerWasOn);
    return arrived;
}

void WaitTicks(int32_t Count) {
    for (int32_t i = 0; i < Count; ++i) {
        int64_t start = Application.Clock().DateTimeMs();
        while (Application.Clock().DateTimeMs() == start) {
            Application.ProcessMessages();
        }
    }
}
