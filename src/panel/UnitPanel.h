// The battle panel: the in-battle user interface drawn over the battlefield. Its message
// box state is read by the main loop, which runs less while a box blocks the game.
#pragma once

#include <string>

class TPanel {
public:
    // The battle's state of the panel: no message box. (The layout read at start-up is
    // the run's and stays.)
    void ResetBattle() {
        MessageVisible = MessageButton = MessageStopsGame = false;
        MessageText.clear();
    }

    // The message box: shown; has a button that answers it; blocks the game.
    bool MessageVisible = false;
    bool MessageButton = false;
    bool MessageStopsGame = false;
    std::string MessageText;
};

extern TPanel Panel;
