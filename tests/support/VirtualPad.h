#ifndef ROCKJAW_TESTS_VIRTUALPAD_H
#define ROCKJAW_TESTS_VIRTUALPAD_H

// A game controller that SDL2, under sdl12-compat, takes for a real one: six
// axes and fifteen buttons in the game-controller order. It stays plugged in
// across the game's re-scans (which restart the joystick subsystem) until
// unplugged or destroyed.
class VirtualPad {
public:
    VirtualPad();
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Hold(int button);
    void Release(int button);
    void Tilt(int axis, int value);
    void Unplug();

private:
    void* joystick = nullptr; // SDL2's handle, for setting its state
};

#endif
