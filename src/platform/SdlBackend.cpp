// SDL2 window, renderer, events and message boxes.
#include "platform/SdlBackend.h"

#include "data/UnitCodePage.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <unistd.h>

// Puts the game's frames in an SDL2 window and turns SDL's events into platform events.
// OpenDisplay must succeed before anything is shown: it starts video, then makes window, renderer
// and texture, held in this shared state. ShowFrame copies the changed rectangles into the texture
// and Repaint draws that texture to the window, so the last picture can be put back without a new
// frame. PollEvent translates queued input and calls Repaint itself when the window needs it. Null
// pointers here mean "not open", and the methods test them.
struct TSdlBackend::TState {
    bool VideoReady = false;
    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;
    SDL_Texture* Texture = nullptr;
    int Width = 0, Height = 0;
    std::string Title = "Vostrane";
};

namespace {

// Folds left and right modifier keys together: the KMOD masks cover both sides, so either Ctrl
// gives ssCtrl.
TShiftState ShiftOfMod(Uint16 mod) {
    TShiftState s = 0;
    if (mod & KMOD_SHIFT) s |= ssShift;
    if (mod & KMOD_ALT) s |= ssAlt;
    if (mod & KMOD_CTRL) s |= ssCtrl;
    return s;
}

// Mouse events carry no modifiers in SDL, so these are read from the current keyboard state and
// joined with the button mask. Ctrl with the left button held gives 4 + 8 = 12.
TShiftState ShiftOfButtons(Uint32 buttons) {
    TShiftState s = ShiftOfMod(Uint16(SDL_GetModState()));
    if (buttons & SDL_BUTTON_LMASK) s |= ssLeft;
    if (buttons & SDL_BUTTON_RMASK) s |= ssRight;
    if (buttons & SDL_BUTTON_MMASK) s |= ssMiddle;
    return s;
}

} // namespace

// Maps an SDL key to a virtual-key code, or 0 when it has none; PollEvent drops keys that give 0.
// The ranges are tried first, then the switch for single keys.
uint16_t VirtualKeyOfSdlKey(int key, int scancode) {
    // SDL names letter keys by their lower-case character, virtual-key codes by the upper-case
    // one: 'q' (113) becomes 'Q' (81). Digits have the same value in both.
    if (key >= 'a' && key <= 'z') return uint16_t(key - 'a' + 'A');
    if (key >= '0' && key <= '9') return uint16_t(key);
    // On a layout whose letters are not Latin the key's position decides: Cyrillic 0x444 on the A
    // key gives 'A'. Requiring 128 or more leaves ASCII punctuation on a letter position to the
    // switch below, and the mask test leaves out keys that SDL names by scancode.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z && (key & SDLK_SCANCODE_MASK) == 0 &&
        key >= 128)
        return uint16_t('A' + (scancode - SDL_SCANCODE_A));
    if (key >= SDLK_F1 && key <= SDLK_F12) return uint16_t(VK_F1 + (key - SDLK_F1));
    // SDL numbers the keypad 1 to 9 and puts 0 after 9, while VK_NUMPAD0 comes before 1. So 0 is
    // handled in the switch, and keypad 5 gives 96 + 1 + 4 = 101.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return uint16_t(VK_NUMPAD0 + 1 + (key - SDLK_KP_1));
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

TSdlBackend::TSdlBackend() : State(std::make_unique<TState>()) {}

// The window goes before the video subsystem it depends on. SDL_Quit then ends whatever subsystems
// are still running, audio included, so other users of SDL must be done by now.
TSdlBackend::~TSdlBackend() {
    CloseDisplay();
    if (State->VideoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

std::string TSdlBackend::ExecutableName() {
    char buffer[4096];
    // readlink does not end the text with a zero, so the string is built from the length returned.
    // A failure gives an empty name.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, size_t(n));
}

// Takes SDL events until one has a meaning for the game. In the switch, continue drops the event
// and fetches the next, return delivers it as it is, and break leads mouse events to the clamping
// at the end.
bool TSdlBackend::PollEvent(TPlatformEvent& out) {
    if (!State->VideoReady) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        using Kind = TPlatformEvent::Kind;
        // Cleared for each SDL event, so that fields set for a dropped one do not leak into the
        // next.
        out = TPlatformEvent{};
        switch (e.type) {
        case SDL_QUIT: out.Type = Kind::CloseRequest; return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.Type = Kind::FocusGained; return true;
            case SDL_WINDOWEVENT_FOCUS_LOST: out.Type = Kind::FocusLost; return true;
            case SDL_WINDOWEVENT_EXPOSED:
                // The picture is put back at once from the texture: an unchanged frame
                // that follows is not presented again.
                Repaint();
                out.Type = Kind::Expose;
                return true;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            // These repaint from the texture without telling the game, unlike an exposed window,
            // which is also reported.
            case SDL_WINDOWEVENT_RESTORED: Repaint(); continue;
            case SDL_WINDOWEVENT_CLOSE: out.Type = Kind::CloseRequest; return true;
            default: continue;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& k = e.key.keysym;
            // Alt+F4 closes the window even where no window manager binds it.
            if (e.type == SDL_KEYDOWN && k.sym == SDLK_F4 && (k.mod & KMOD_ALT)) {
                out.Type = Kind::CloseRequest;
                return true;
            }
            out.Key = VirtualKeyOfSdlKey(k.sym, k.scancode);
            // A key without a code can still type: its character arrives separately as
            // SDL_TEXTINPUT.
            if (out.Key == 0) continue;
            out.Type = e.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
            out.Shift = ShiftOfMod(k.mod);
            return true;
        }
        case SDL_TEXTINPUT: {
            // Typed text may hold several characters; they are queued one event each.
            std::string text = Utf8ToCp1250(e.text.text);
            if (text.empty()) continue;
            for (size_t i = 1; i < text.size(); ++i) {
                SDL_Event more{};
                more.type = SDL_USEREVENT;
                // Passed as 0 to 255 and turned back into the same byte by the SDL_USEREVENT case.
                // That event type is taken to mean a typed character, so using it for something
                // else would type into the game.
                more.user.code = static_cast<unsigned char>(text[i]);
                SDL_PushEvent(&more);
            }
            out.Type = Kind::KeyChar;
            out.Char = text[0];
            return true;
        }
        case SDL_USEREVENT:
            out.Type = Kind::KeyChar;
            out.Char = char(e.user.code);
            return true;
        case SDL_MOUSEMOTION:
            out.Type = Kind::MouseMove;
            out.X = e.motion.x;
            out.Y = e.motion.y;
            out.Shift = ShiftOfButtons(e.motion.state);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Buttons beyond these three are dropped.
            if (e.button.button == SDL_BUTTON_LEFT)
                out.Button = TMouseButton::mbLeft;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                out.Button = TMouseButton::mbRight;
            else if (e.button.button == SDL_BUTTON_MIDDLE)
                out.Button = TMouseButton::mbMiddle;
            else
                continue;
            out.Type = e.type == SDL_MOUSEBUTTONDOWN ? Kind::MouseDown : Kind::MouseUp;
            out.X = e.button.x;
            out.Y = e.button.y;
            // A button event names just the button that changed, so the full set of held buttons
            // is asked of SDL.
            out.Shift = ShiftOfButtons(SDL_GetMouseState(nullptr, nullptr));
            break;
        default: continue;
        }
        // Mouse positions are display pixels; the letterbox bands give the nearest edge.
        if (out.X < 0) out.X = 0;
        if (out.Y < 0) out.Y = 0;
        // With a width of 800, an X of 805 becomes 799. The size is 0 while no display is open,
        // and then there is no upper limit.
        if (State->Width > 0 && out.X >= State->Width) out.X = State->Width - 1;
        if (State->Height > 0 && out.Y >= State->Height) out.Y = State->Height - 1;
        return true;
    }
    return false;
}

// Sleeps for the time left: until 5000 with the clock at 4990 is at most 10 ms. A time already
// reached returns at once.
void TSdlBackend::WaitEvent(int64_t untilSteadyMs) {
    int64_t wait = untilSteadyMs - SystemClock.SteadyMs();
    if (wait <= 0) return;
    if (!State->VideoReady) {
        // Without video PollEvent has no events to give, so nothing could end the wait early.
        SDL_Delay(Uint32(wait));
        return;
    }
    // The null event pointer leaves the event in the queue for PollEvent to take.
    SDL_WaitEventTimeout(nullptr, int(wait));
}

// Creates what is missing and reuses the rest, so a second call changes size or mode in the same
// window. Video stays initialised from the first success until the destructor.
bool TSdlBackend::OpenDisplay(int width, int height, bool fullScreen) {
    TState& s = *State;
    if (!s.VideoReady) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "vostrane: %s\n", SDL_GetError());
            return false;
        }
        s.VideoReady = true;
    }
    if (!s.Window) {
        Uint32 flags = fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS : 0;
        s.Window = SDL_CreateWindow(s.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, flags);
        if (!s.Window) {
            std::fprintf(stderr, "vostrane: %s\n", SDL_GetError());
            return false;
        }
        s.Renderer = SDL_CreateRenderer(s.Window, -1, SDL_RENDERER_ACCELERATED);
        // Software rendering is the fallback where no accelerated renderer can be made.
        if (!s.Renderer) s.Renderer = SDL_CreateRenderer(s.Window, -1, SDL_RENDERER_SOFTWARE);
        if (!s.Renderer) {
            std::fprintf(stderr, "vostrane: %s\n", SDL_GetError());
            // Removes the window too, so that a later call starts afresh instead of finding a
            // window without a renderer.
            CloseDisplay();
            return false;
        }
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        // Full screen is left before the windowed size is set; on the desktop the size is not set,
        // since the picture is scaled to fit.
        SDL_SetWindowFullscreen(s.Window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!fullScreen) SDL_SetWindowSize(s.Window, width, height);
        SDL_ShowWindow(s.Window);
    }
    // The texture has exactly the frame's size, so a new size needs a new one. Its pixels start
    // undefined, which is why the first frame after opening must be listed as changed in full.
    if (s.Texture && (s.Width != width || s.Height != height)) {
        SDL_DestroyTexture(s.Texture);
        s.Texture = nullptr;
    }
    if (!s.Texture) {
        // Whole-number scales stay sharp; others are smoothed so that text stays even.
        int outW = width, outH = height;
        SDL_GetRendererOutputSize(s.Renderer, &outW, &outH);
        bool whole = outW % width == 0 && outH % height == 0;
        // SDL reads this hint when a texture is created, so it must be set first. 800x600 on
        // 1600x1200 divides evenly and uses "nearest"; on 1920x1080 the width leaves 320 over,
        // giving "linear".
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, whole ? "nearest" : "linear");
        // RGB888 is 32 bits a pixel, 0x00RRGGBB, the layout ShowFrame receives, so pixels are
        // copied unconverted.
        s.Texture = SDL_CreateTexture(s.Renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!s.Texture) {
            std::fprintf(stderr, "vostrane: %s\n", SDL_GetError());
            return false;
        }
    }
    s.Width = width;
    s.Height = height;
    // The renderer scales and centres the picture and gives mouse events in display pixels.
    // 800x600 on 1920x1080 is scaled by 1.8 to 1440 wide, with bands of 240 on both sides.
    SDL_RenderSetLogicalSize(s.Renderer, width, height);
    return true;
}

// Destroys in reverse order of creation, as the texture belongs to the renderer and the renderer
// to the window. Clearing the pointers makes a second call harmless and turns ShowFrame and
// Repaint into no-ops.
void TSdlBackend::CloseDisplay() {
    TState& s = *State;
    if (s.Texture) SDL_DestroyTexture(s.Texture);
    if (s.Renderer) SDL_DestroyRenderer(s.Renderer);
    if (s.Window) SDL_DestroyWindow(s.Window);
    s.Texture = nullptr;
    s.Renderer = nullptr;
    s.Window = nullptr;
    s.Width = s.Height = 0;
}

void TSdlBackend::ShowFrame(const uint32_t* pixels, int width, int height,
                            std::span<const TFrameRect> changed) {
    TState& s = *State;
    // A frame of another size would not match the texture, so it is dropped.
    if (!s.Texture || width != s.Width || height != s.Height) return;
    if (changed.empty()) return; // the window already shows this picture
    for (const TFrameRect& r : changed) {
        const SDL_Rect rect{r.X, r.Y, r.Width, r.Height};
        // The source starts at the rectangle's first pixel, and the pitch is a whole frame row in
        // bytes. For X 10, Y 2 and width 800 that is pixel 1610 and pitch 3200. Rectangles must
        // lie inside the frame.
        SDL_UpdateTexture(s.Texture, &rect, pixels + size_t(r.Y) * width + r.X, width * 4);
    }
    Repaint();
}

// Draws the whole texture again, since the contents of the back buffer are not kept after a
// present.
void TSdlBackend::Repaint() {
    TState& s = *State;
    if (!s.Texture) return;
    // The black bands beside a picture of another aspect; none when it fills the window.
    int outW = 0, outH = 0;
    SDL_Rect view{};
    SDL_GetRendererOutputSize(s.Renderer, &outW, &outH);
    SDL_RenderGetViewport(s.Renderer, &view);
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(s.Renderer, &scaleX, &scaleY);
    // The viewport is in display pixels, so it is scaled back to compare with the output: 800 x
    // 1.8 = 1440 is less than 1920, so the bands need clearing.
    const bool fills = view.x == 0 && view.y == 0 && int(float(view.w) * scaleX) >= outW &&
                       int(float(view.h) * scaleY) >= outH;
    SDL_SetRenderDrawColor(s.Renderer, 0, 0, 0, 255);
    if (!fills) SDL_RenderClear(s.Renderer);
    SDL_RenderCopy(s.Renderer, s.Texture, nullptr, nullptr);
    SDL_RenderPresent(s.Renderer);
}

void TSdlBackend::SetTitle(const std::string& title) {
    // Kept without a window too; MessageBox uses it when the caption is empty.
    State->Title = title;
    if (State->Window) SDL_SetWindowTitle(State->Window, Cp1250ToUtf8(title).c_str());
}

int TSdlBackend::MessageBox(const std::string& text, const std::string& caption,
                            TMessageButtons buttons) {
    // These strings must live until the box closes, because the box data holds pointers into them.
    std::string utf8Text = Cp1250ToUtf8(text);
    std::string utf8Caption = Cp1250ToUtf8(caption.empty() ? State->Title : caption);
    SDL_MessageBoxButtonData data[2];
    int count = 0;
    switch (buttons) {
    case TMessageButtons::mbOK:
        // Button ids are the mr* results themselves, so the pressed id can be returned directly.
        // Here Enter and Escape both choose OK.
        data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                         mrOk, "OK"};
        break;
    case TMessageButtons::mbOKCancel:
        data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, mrOk, "OK"};
        data[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, mrCancel, "Cancel"};
        break;
    case TMessageButtons::mbYesNo:
        data[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, mrYes, "Yes"};
        data[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, mrNo, "No"};
        break;
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = State->Window;
    box.title = utf8Caption.c_str();
    box.message = utf8Text.c_str();
    box.numbuttons = count;
    box.buttons = data;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // No display to show it on: the text still reaches the user on the terminal.
        std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
        // Nobody could answer, so a question counts as refused: mrNo or mrCancel, and mrOk for a
        // plain notice.
        return buttons == TMessageButtons::mbYesNo ? mrNo : (buttons == TMessageButtons::mbOK ? mrOk : mrCancel);
    }
    // SDL gives -1 when the box was closed without choosing a button.
    if (pressed < 0) return buttons == TMessageButtons::mbYesNo ? mrNo : mrCancel;
    return pressed;
}
