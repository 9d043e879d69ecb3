// The functions of OpenAL and libsndfile that the sound device calls, each opening its library
// on first use (see SystemLibrary.h): a program that never opens the device, as a headless
// level play, loads neither. A function called for the first time needs a line here; the link
// names any that is missing.
#include "platform/systemlibraries/SystemLibrary.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <sndfile.h>

namespace {
// Serves both the alc functions (device and context) and the al functions (buffers and sources),
// which live in the same library. Even a mere question such as alcGetCurrentContext or alGetError
// opens it, so code that must not load OpenAL has to avoid these calls too. Functions obtained
// through alcGetProcAddress come straight from the library as pointers and need no entry point
// here. Once opened, the library stays open, so such pointers are not left dangling by an unload
// from this side.
platform::SystemLibrary openAl(TOTTERMERE_SONAME_OPENAL);
// Kept apart from OpenAL, so that SoundFile::length can read a header without loading the audio
// library. In SoundFile the first call is sf_open, so that is where the library is opened. If it
// cannot be, the program ends there; the "cannot be decoded" log line is only for files that an
// opened library refuses. The four functions share one handle, so sf_strerror(nullptr) asks the
// same copy of the library in which sf_open has just failed.
platform::SystemLibrary sndfile(TOTTERMERE_SONAME_SNDFILE);
} // namespace

// The device and its context.
TOTTERMERE_SYSTEM_FUNCTION(openAl, ALCdevice*, alcOpenDevice, (const ALCchar* name), (name))
TOTTERMERE_SYSTEM_FUNCTION(openAl, ALCboolean, alcCloseDevice, (ALCdevice * device), (device))
TOTTERMERE_SYSTEM_FUNCTION(openAl, ALCcontext*, alcCreateContext,
                           (ALCdevice * device, const ALCint* attributes), (device, attributes))
TOTTERMERE_SYSTEM_FUNCTION(openAl, ALCboolean, alcMakeContextCurrent, (ALCcontext * context),
                           (context))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alcDestroyContext, (ALCcontext * context), (context))
TOTTERMERE_SYSTEM_FUNCTION(openAl, ALCcontext*, alcGetCurrentContext, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(openAl, ALCboolean, alcIsExtensionPresent,
                           (ALCdevice * device, const ALCchar* extension), (device, extension))
TOTTERMERE_SYSTEM_FUNCTION(openAl, ALCvoid*, alcGetProcAddress,
                           (ALCdevice * device, const ALCchar* function), (device, function))

// Buffers and sources.
TOTTERMERE_SYSTEM_FUNCTION(openAl, ALenum, alGetError, (void), ())
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alDeleteBuffers, (ALsizei n, const ALuint* buffers),
                           (n, buffers))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alBufferData,
                           (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size,
                            ALsizei frequency),
                           (buffer, format, data, size, frequency))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alGenSources, (ALsizei n, ALuint* sources), (n, sources))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alDeleteSources, (ALsizei n, const ALuint* sources),
                           (n, sources))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alSourcei, (ALuint source, ALenum param, ALint value),
                           (source, param, value))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alSourcef, (ALuint source, ALenum param, ALfloat value),
                           (source, param, value))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alGetSourcei, (ALuint source, ALenum param, ALint* value),
                           (source, param, value))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alSourcePlay, (ALuint source), (source))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alSourcePause, (ALuint source), (source))
TOTTERMERE_SYSTEM_FUNCTION(openAl, void, alSourceStop, (ALuint source), (source))

// Sound files.
TOTTERMERE_SYSTEM_FUNCTION(sndfile, SNDFILE*, sf_open, (const char* path, int mode, SF_INFO* info),
                           (path, mode, info))
TOTTERMERE_SYSTEM_FUNCTION(sndfile, sf_count_t, sf_readf_short,
                           (SNDFILE * file, short* frames, sf_count_t count), (file, frames, count))
TOTTERMERE_SYSTEM_FUNCTION(sndfile, const char*, sf_strerror, (SNDFILE * file), (file))
TOTTERMERE_SYSTEM_FUNCTION(sndfile, int, sf_close, (SNDFILE * file), (file))
