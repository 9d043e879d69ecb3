// The functions of SDL, SDL_image and SDL_ttf that the program calls, each opening its
// library on first use (see SystemLibrary.h). A function called for the first time needs a
// line here; the link names any that is missing.
#include "platform/systemlibraries/SystemLibrary.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <cstdarg>
#include <cstdio>

namespace {
// Constructing this only stores the soname; the library is loaded when an entry point below first
// runs and calls function(). The SDL_ functions share this one object, so whichever is called
// first pays for the load, and the others then only look up their own name. The pointer is kept
// without copying the text, so the name must live as long as the object does.
platform::SystemLibrary sdl(TOTTERMERE_SONAME_SDL2);
// A separate object, so that a program which draws but never reads or writes a picture does not
// open SDL_image. SDL_image itself depends on SDL, and the loader keeps one copy of a library per
// soname, so a surface from IMG_Load can be handed to SDL_FreeSurface even though the two are
// reached through different handles.
platform::SystemLibrary sdlImage(TOTTERMERE_SONAME_SDL2_IMAGE);
// TTF_WasInit goes through this object like the rest, so even asking whether the text library is
// initialised opens it. Opening does not check that each function declared here exists: a library
// without TTF_SetFontWrappedAlign, for instance, opens normally and ends the program only when
// that function is first called.
platform::SystemLibrary sdlTtf(TOTTERMERE_SONAME_SDL2_TTF);
} // namespace

// Surfaces, pixels and memory streams.
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_RWops*, SDL_AllocRW, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_FreeRW, (SDL_RWops * area), (area))
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size),
                           (mem, size))
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_Surface*, SDL_CreateRGBSurfaceWithFormat,
                           (Uint32 flags, int width, int height, int depth, Uint32 format),
                           (flags, width, height, depth, format))
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
                           (void* pixels, int width, int height, int depth, int pitch,
                            Uint32 format),
                           (pixels, width, height, depth, pitch, format))
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_Surface*, SDL_ConvertSurfaceFormat,
                           (SDL_Surface * src, Uint32 format, Uint32 flags), (src, format, flags))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_FreeSurface, (SDL_Surface * surface), (surface))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_LockSurface, (SDL_Surface * surface), (surface))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_UnlockSurface, (SDL_Surface * surface), (surface))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_FillRect,
                           (SDL_Surface * dst, const SDL_Rect* rect, Uint32 color),
                           (dst, rect, color))
TOTTERMERE_SYSTEM_FUNCTION(sdl, Uint32, SDL_MapRGBA,
                           (const SDL_PixelFormat* format, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
                           (format, r, g, b, a))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_GetRGBA,
                           (Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g,
                            Uint8* b, Uint8* a),
                           (pixel, format, r, g, b, a))

// Errors and hints.
TOTTERMERE_SYSTEM_FUNCTION(sdl, const char*, SDL_GetError, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_bool, SDL_SetHint, (const char* name, const char* value),
                           (name, value))

// The message is formatted here, where its arguments are, and handed on as it reads.
extern "C" int(SDL_SetError)(const char* fmt, ...) {
    // Written out by hand because the macro forwards named arguments, and C++ has no way to pass a
    // "..." on to another variadic function. The static is initialised once, even when several
    // threads make the first call together, and later calls reuse the pointer. The address of this
    // function serves twice: it gives the pointer its type, and it lets function() recognise and
    // reject this very definition, which would otherwise call itself without end.
    static const auto real = platform::systemFunction(sdl, "SDL_SetError", &SDL_SetError);
    // Room for 1023 characters and the terminator; a message of 1500 characters loses its last
    // 477. The buffer is on the stack, so threads that report errors at the same time do not share
    // it.
    char message[1024];
    std::va_list arguments;
    // fmt has to be named here because it is the last parameter before the variable ones. The
    // arguments must match its conversions, as for printf: nothing in this function can check
    // them.
    va_start(arguments, fmt);
    // Bounded by the size of the buffer and terminated even when the text is cut. The returned
    // length, which would tell of a cut, is not used: a shortened message is still passed on.
    std::vsnprintf(message, sizeof message, fmt, arguments);
    // Each va_start needs its va_end in the same function. The text is complete by now, so the
    // list can be closed before the library is called.
    va_end(arguments);
    // The text goes in as an argument, never as the format, because it may contain percent signs
    // of its own. With the format "%d%% done" and the value 50, message reads "50% done"; used as
    // a format, its "% d" would be taken for another conversion and read an argument that was not
    // passed. SDL's function returns -1, and passing that on keeps the usual "return
    // SDL_SetError(...)" working in callers.
    return real("%s", message);
}

// The window, its events and its renderer.
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_InitSubSystem, (Uint32 flags), (flags))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_QuitSubSystem, (Uint32 flags), (flags))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
                           (displayIndex, rect))
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_Window*, SDL_CreateWindow,
                           (const char* title, int x, int y, int w, int h, Uint32 flags),
                           (title, x, y, w, h, flags))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_DestroyWindow, (SDL_Window * window), (window))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_PollEvent, (SDL_Event * event), (event))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_PushEvent, (SDL_Event * event), (event))
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_Renderer*, SDL_CreateRenderer,
                           (SDL_Window * window, int index, Uint32 flags), (window, index, flags))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_GetRendererInfo,
                           (SDL_Renderer * renderer, SDL_RendererInfo* info), (renderer, info))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_RenderSetLogicalSize,
                           (SDL_Renderer * renderer, int w, int h), (renderer, w, h))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_SetRenderDrawColor,
                           (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
                           (renderer, r, g, b, a))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_RenderCopy,
                           (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                            const SDL_Rect* dstrect),
                           (renderer, texture, srcrect, dstrect))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
TOTTERMERE_SYSTEM_FUNCTION(sdl, SDL_Texture*, SDL_CreateTexture,
                           (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
                           (renderer, format, access, w, h))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_UpdateTexture,
                           (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels,
                            int pitch),
                           (texture, rect, pixels, pitch))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_LockTexture,
                           (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
                           (texture, rect, pixels, pitch))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_UnlockTexture, (SDL_Texture * texture), (texture))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_RenderGetViewport,
                           (SDL_Renderer * renderer, SDL_Rect* rect), (renderer, rect))
TOTTERMERE_SYSTEM_FUNCTION(sdl, void, SDL_RenderGetScale,
                           (SDL_Renderer * renderer, float* scaleX, float* scaleY),
                           (renderer, scaleX, scaleY))
TOTTERMERE_SYSTEM_FUNCTION(sdl, int, SDL_RenderReadPixels,
                           (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format,
                            void* pixels, int pitch),
                           (renderer, rect, format, pixels, pitch))

// Pictures read and written.
TOTTERMERE_SYSTEM_FUNCTION(sdlImage, int, IMG_Init, (int flags), (flags))
TOTTERMERE_SYSTEM_FUNCTION(sdlImage, SDL_Surface*, IMG_Load, (const char* file), (file))
TOTTERMERE_SYSTEM_FUNCTION(sdlImage, SDL_Surface*, IMG_Load_RW, (SDL_RWops * src, int freesrc),
                           (src, freesrc))
TOTTERMERE_SYSTEM_FUNCTION(sdlImage, int, IMG_SavePNG, (SDL_Surface * surface, const char* file),
                           (surface, file))
TOTTERMERE_SYSTEM_FUNCTION(sdlImage, int, IMG_SavePNG_RW,
                           (SDL_Surface * surface, SDL_RWops* dst, int freedst),
                           (surface, dst, freedst))

// Text.
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, int, TTF_Init, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, int, TTF_WasInit, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, void, TTF_Quit, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, TTF_Font*, TTF_OpenFontRW,
                           (SDL_RWops * src, int freesrc, int ptsize), (src, freesrc, ptsize))
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, void, TTF_CloseFont, (TTF_Font * font), (font))
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, int, TTF_FontHeight, (const TTF_Font* font), (font))
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, int, TTF_FontLineSkip, (const TTF_Font* font), (font))
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, void, TTF_SetFontOutline, (TTF_Font * font, int outline),
                           (font, outline))
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, void, TTF_SetFontWrappedAlign, (TTF_Font * font, int align),
                           (font, align))
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, int, TTF_SizeUTF8,
                           (TTF_Font * font, const char* text, int* w, int* h), (font, text, w, h))
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, SDL_Surface*, TTF_RenderUTF8_Blended,
                           (TTF_Font * font, const char* text, SDL_Color fg), (font, text, fg))
TOTTERMERE_SYSTEM_FUNCTION(sdlTtf, SDL_Surface*, TTF_RenderUTF8_Blended_Wrapped,
                           (TTF_Font * font, const char* text, SDL_Color fg, Uint32 wrapLength),
                           (font, text, fg, wrapLength))
