// The reference for the app's start-up, idle and memory figures: the least an SDL program does
// to show frames the way the app does. It opens a window (headless: hidden, 1920 x 1080 on SDL's
// offscreen driver) and an OpenGL renderer as the app's renderer does, then clears and presents.
//
//   pelumo-sdl-minimal [--headless] [--one-frame] [--seconds S]
//
// --one-frame: draws and presents one frame, prints "first frame" and exits (cold start).
// Otherwise it clears and presents at 60 frames a second; after a second it prints
// "steady", then after S more seconds (10 by default) "done", and exits. Measuring scripts read
// the process's CPU time and memory between the two lines. llvmpipe runs with its own default
// thread count unless LP_NUM_THREADS is set.
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    bool headless = false, one_frame = false;
    double seconds = 10.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            headless = true;
        else if (std::strcmp(argv[i], "--one-frame") == 0)
            one_frame = true;
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--headless] [--one-frame] [--seconds S]\n", argv[0]);
            return 2;
        }
    }
    if (headless)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL does not start: %s\n", SDL_GetError());
        return 1;
    }
    const Uint32 flags = SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : 0);
    SDL_Window* window =
        SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         headless ? 1920 : 1280, headless ? 1080 : 720, flags);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Renderer* renderer =
        window
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
            : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration<double>(1.0 / 60.0);
    const auto start = clock::now();
    bool steady = false;
    for (;;) {
        const auto begin = clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                seconds = 0;
        }
        SDL_SetRenderDrawColor(renderer, 20, 30, 40, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        if (one_frame) {
            std::printf("first frame\n");
            std::fflush(stdout);
            break;
        }
        const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
        if (!steady && elapsed >= 1.0) {
            steady = true;
            std::printf("steady\n");
            std::fflush(stdout);
        }
        if (elapsed >= 1.0 + seconds) {
            std::printf("done\n");
            std::fflush(stdout);
            break;
        }
        const auto spare = frame - (clock::now() - begin);
        if (spare.count() > 0)
            std::this_thread::sleep_for(spare);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
