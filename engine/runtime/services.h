// The facilities of one run, in one place for code that is not handed them directly (the
// logic's managers reach the engine through it, as they would reach a platform's own services).
// The app fills it in at start-up and clears it before the facilities go; nothing here is owned.
#pragma once

namespace pelumo {

class FrameLoop;
class Scene;
class Input;
class EventSystem;
class Platform;
class AssetSystem;
class HttpClient;
class SoundPool;
class Display;
class LogicHost;
class Microphone;

struct Services {
    FrameLoop* loop = nullptr;
    Scene* scene = nullptr;
    Input* input = nullptr;
    EventSystem* events = nullptr;
    Platform* platform = nullptr;
    AssetSystem* assets = nullptr;
    HttpClient* http = nullptr;
    SoundPool* sound = nullptr;
    // The screen: drawing, screenshots and captures of what a camera sees ("UI/UICamera").
    Display* display = nullptr;
    // Where the program and the logic meet (frame calls, the start screen, host messages).
    LogicHost* host = nullptr;
    Microphone* microphone = nullptr;

    // The services of this run; every pointer is null before the app has made them.
    static Services& get();
    // Installs `services` for the run (the app calls this once its facilities exist).
    static void install(const Services& services);
    static void clear();
};

}  // namespace pelumo
