// What the platform reports to the application: keys as virtual-key codes, typed
// characters in the game's code page, mouse events in display pixels, focus, close and
// repaint requests. Both the SDL backend and the test harness produce these.
#pragma once

#include <cstdint>

// Modifier and button state of an input event.
enum TShiftFlag : uint8_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = uint8_t;

enum class TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Virtual-key codes the game reads.
enum : uint16_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18, // Alt
    VK_PAUSE = 19,
    VK_CAPITAL = 20,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_INSERT = 45,
    VK_DELETE = 46,
    VK_NUMPAD0 = 96,
    VK_MULTIPLY = 106,
    VK_ADD = 107,
    VK_SUBTRACT = 109,
    VK_DECIMAL = 110,
    VK_DIVIDE = 111,
    VK_F1 = 112,
    VK_NUMLOCK = 144,
    VK_SCROLL = 145,
    VK_OEM_1 = 186,      // ;:
    VK_OEM_PLUS = 187,   // =+
    VK_OEM_COMMA = 188,  // ,<
    VK_OEM_MINUS = 189,  // -_
    VK_OEM_PERIOD = 190, // .>
    VK_OEM_2 = 191,      // /?
    VK_OEM_3 = 192,      // `~
    VK_OEM_4 = 219,      // [{
    VK_OEM_5 = 220,      // backslash
    VK_OEM_6 = 221,      // ]}
    VK_OEM_7 = 222,      // '"
};

struct TPlatformEvent {
    enum class Kind : uint8_t {
        KeyDown,
        KeyUp,
        KeyChar, // a typed character (Char), in code page 1250
        MouseMove,
        MouseDown,
        MouseUp,
        FocusGained,
        FocusLost,
        CloseRequest, // the window manager's close, Alt+F4
        Expose,       // the window must be painted again
    };
    Kind Type = Kind::KeyDown;
    uint16_t Key = 0;
    char Char = 0;
    TShiftState Shift = 0;
    TMouseButton Button = TMouseButton::mbLeft;
    int X = 0, Y = 0;
};
