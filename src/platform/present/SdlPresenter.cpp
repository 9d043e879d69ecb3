#include "platform/present/SdlPresenter.h"

#include "platform/animation/MediaTime.h"
#include "platform/foundation/RunLoop.h"
#include "platform/present/FramePacer.h"
#include "platform/present/PictureCache.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace platform {

namespace {
constexpr int kMouseFinger = 1;

// The graphics drivers SDL loads for a window keep caches in their own globals for the life
// of the process. When the video subsystem quits, SDL unloads them, and what they still
// hold would be left behind unreachable: the leak checker of the sanitizer build reports it
// at exit. An extra reference to every library loaded by then keeps them until the process
// ends, as a driver expects.
void keepLoadedLibraries() {
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                ::dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// The frame's ARGB pixels (0xAARRGGBB) as ABGR (0xAABBGGRR), red and blue swapped: `count`
// of them from `from` to `to`. A plain loop the compiler turns into vector steps.
void swapRedAndBlue(const std::uint32_t* from, std::uint32_t* to, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p = from[i];
        to[i] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

} // namespace

std::unique_ptr<SdlPresenter> SdlPresenter::open(Size landscape, const std::string& title,
                                                 std::string& reason) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool dummy = driver && std::string(driver) == "dummy";
    // The offscreen driver draws into memory with no display at all: a window for a test.
    bool offscreen = driver && std::string(driver) == "offscreen";
    if (!dummy && !offscreen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    if (dummy) {
        reason = "the video driver is the dummy one";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        reason = std::string("SDL cannot start its video: ") + SDL_GetError();
        return nullptr;
    }
    // Fit the window into the usable desktop, keeping the layout's aspect.
    double fit = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        fit =
            std::min({1.0, (usable.w - 40) / landscape.width, (usable.h - 60) / landscape.height});
    int w = static_cast<int>(std::lround(landscape.width * fit));
    int h = static_cast<int>(std::lround(landscape.height * fit));
    std::unique_ptr<SdlPresenter> presenter(new SdlPresenter);
    presenter->size = landscape;
    presenter->sdlWindow =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!presenter->sdlWindow) {
        reason = std::string("SDL cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    presenter->sdlRenderer =
        SDL_CreateRenderer(presenter->sdlWindow, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!presenter->sdlRenderer)
        presenter->sdlRenderer =
            SDL_CreateRenderer(presenter->sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!presenter->sdlRenderer) {
        reason = std::string("SDL cannot draw into its window: ") + SDL_GetError();
        return nullptr;
    }
    // Where the present waits for the display's refresh, it paces the frames.
    SDL_RendererInfo info{};
    presenter->presentWaits = SDL_GetRendererInfo(presenter->sdlRenderer, &info) == 0 &&
                              (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    keepLoadedLibraries();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Logical size: drawing in points, letterboxed; mouse positions come back in points.
    SDL_RenderSetLogicalSize(presenter->sdlRenderer, static_cast<int>(landscape.width),
                             static_cast<int>(landscape.height));
    // The frame is drawn by our rasterizer, the same path as the offscreen pictures, and handed
    // to SDL as one streaming texture that it scales into the window.
    int fw = static_cast<int>(landscape.width), fh = static_cast<int>(landscape.height);
    // OpenGL keeps a texture's pixels in its own byte order, red first (ABGR as SDL names
    // it): handed ARGB, the driver converts every pixel of every frame on this thread, a
    // good part of a frame's time for a whole window; handed its own order, it copies them.
    // Our rasterizer's ARGB is turned as it goes into the texture, which costs far less.
    // Other renderers take ARGB as it is.
    presenter->sdlRendererName = info.name ? info.name : "";
    bool openGl = presenter->sdlRendererName.rfind("opengl", 0) == 0;
    presenter->textureFormat = SDL_PIXELFORMAT_ARGB8888;
    if (openGl)
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == SDL_PIXELFORMAT_ABGR8888)
                presenter->textureFormat = SDL_PIXELFORMAT_ABGR8888;
    presenter->frameTexture = SDL_CreateTexture(presenter->sdlRenderer, presenter->textureFormat,
                                                SDL_TEXTUREACCESS_STREAMING, fw, fh);
    if (!presenter->frameTexture) {
        reason = std::string("SDL cannot make the frame's texture: ") + SDL_GetError();
        return nullptr;
    }
    presenter->frame.assign(static_cast<std::size_t>(fw) * static_cast<std::size_t>(fh), 0u);
    presenter->painter =
        std::make_unique<Renderer>(PixelTarget{presenter->frame.data(), fw, fh, fw}, 1);
    presenter->painter->setWarmsMemoryAhead(true);
    // One pixel a point: the workers halve the pictures made for twice that as they decode.
    PictureCache::shared().setWindowScale(1);
    // The window shows its (black) frame once as it opens, before the launch draws anything:
    // the first upload and present of a window make the graphics driver's own memory and
    // code for them (its surfaces, its shaders compiled) and the memory SDL keeps for the
    // texture's pixels (made on the first lock), which took the first frame tens of
    // milliseconds and hundreds of page faults; every frame after finds them made.
    presenter->present();
    return presenter;
}

SdlPresenter::~SdlPresenter() {
    if (painter)
        PictureCache::shared().setWindowScale(0);
    painter.reset();
    if (frameTexture)
        SDL_DestroyTexture(frameTexture);
    if (sdlRenderer)
        SDL_DestroyRenderer(sdlRenderer);
    if (sdlWindow)
        SDL_DestroyWindow(sdlWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int SdlPresenter::run(Window& window, std::optional<double> seconds) {
    // The frames keep to one run of deadlines from one call to the next (a level tool runs
    // the window a frame a call), so a call of `seconds` shows that many seconds of frames;
    // after a long while outside, the deadlines start afresh.
    if (!pacer)
        pacer = std::make_unique<FramePacer>(MediaTime::now(), presentWaits);
    const double end = std::max(pacer->lastDeadline(), MediaTime::now() - FramePacer::kPeriod) +
                       seconds.value_or(0);
    bool mouseDown = false;
    auto toPoint = [](int x, int y) {
        return Point{static_cast<double>(x), static_cast<double>(y)};
    };
    auto& app = Application::shared();
    while (true) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (event.type) {
            case SDL_QUIT:
                return 0;
            case SDL_KEYDOWN:
                if (event.key.repeat)
                    break;
                if (event.key.keysym.sym == SDLK_ESCAPE)
                    return 0;
                if (event.key.keysym.sym == SDLK_b) {
                    if (app.state() == ApplicationState::Background)
                        app.returnToForeground();
                    else
                        app.sendToBackground();
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    app.sendToBackground();
                else if (event.window.event == SDL_WINDOWEVENT_RESTORED &&
                         app.state() == ApplicationState::Background)
                    app.returnToForeground();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT &&
                    app.state() != ApplicationState::Background) {
                    mouseDown = true;
                    window.touchDown(kMouseFinger, toPoint(event.button.x, event.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown)
                    window.touchMove(kMouseFinger, toPoint(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && mouseDown) {
                    mouseDown = false;
                    window.touchUp(kMouseFinger, toPoint(event.button.x, event.button.y));
                }
                break;
            default:
                break;
            }
        }
        double now = MediaTime::now();
        if (seconds && pacer->lastDeadline() >= end - FramePacer::kPeriod / 2)
            return 0;
        // What is due up to the frame's deadline runs (waiting only for what is left of the
        // period), then the frame is drawn and shown.
        RunLoop::main().runUntil(pacer->nextFrame(now));
        showFrame(window);
        double shown = MediaTime::now();
        pacer->presented(shown);
        if (frameShown)
            frameShown(shown);
    }
}

void SdlPresenter::showFrame(Window& window) {
    painter->draw(window, Color::black());
    present();
}

void SdlPresenter::present() {
    const int width = static_cast<int>(size.width);
    void* texturePixels = nullptr;
    int pitch = 0;
    if (textureFormat == SDL_PIXELFORMAT_ABGR8888 &&
        SDL_LockTexture(frameTexture, nullptr, &texturePixels, &pitch) == 0) {
        const auto rows = frame.size() / static_cast<std::size_t>(width);
        for (std::size_t y = 0; y < rows; ++y)
            swapRedAndBlue(frame.data() + y * static_cast<std::size_t>(width),
                           reinterpret_cast<std::uint32_t*>(static_cast<char*>(texturePixels) +
                                                            y * static_cast<std::size_t>(pitch)),
                           static_cast<std::size_t>(width));
        SDL_UnlockTexture(frameTexture);
    } else {
        SDL_UpdateTexture(frameTexture, nullptr, frame.data(),
                          width * static_cast<int>(sizeof(std::uint32_t)));
    }
    SDL_SetRenderDrawColor(sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer);
    SDL_RenderCopy(sdlRenderer, frameTexture, nullptr, nullptr);
    SDL_RenderPresent(sdlRenderer);
}

std::vector<std::uint32_t> SdlPresenter::shownPixels() const {
    // The drawing's area (the viewport, in points) in the window's own pixels.
    SDL_Rect viewport{};
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetViewport(sdlRenderer, &viewport);
    SDL_RenderGetScale(sdlRenderer, &scaleX, &scaleY);
    int w = static_cast<int>(std::lround(viewport.w * scaleX));
    int h = static_cast<int>(std::lround(viewport.h * scaleY));
    if (w <= 0 || h <= 0)
        return {};
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (SDL_RenderReadPixels(sdlRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                             w * static_cast<int>(sizeof(std::uint32_t))) != 0)
        return {};
    return shown;
}

} // namespace platform
