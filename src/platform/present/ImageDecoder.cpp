/*
 * Turns image files and bytes into premultiplied 32-bit bitmaps. Bytes with a PNG signature go to
 * a libpng reader first, which writes plain 8-bit colour straight into the bitmap's rows. Other
 * formats, and PNG kinds that reader declines, go through SDL_image and a converted surface. A PNG
 * that the reader accepts but cannot finish is an error and is not tried again through SDL. Both
 * paths apply the same size caps and call finish() once every row is filled; a null result comes
 * with a reason in `error`.
 */
#include "platform/present/ImageDecoder.h"

#include "platform/graphics/Image.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {

namespace {

// The wide parameters take libpng's unsigned sizes and SDL's signed ones unchanged, so a zero or
// negative side is refused before the caps are asked.
bool sizeAllowed(long long width, long long height) {
    // The same caps as an image's declared size: a file replaced after it was measured is
    // held to them again here, where its pixels are about to be made.
    return width > 0 && height > 0 &&
           Image::withinPixelCaps(Size{static_cast<double>(width), static_cast<double>(height)});
}

std::string tooLarge(long long width, long long height) {
    return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels is larger than any this game draws";
}

// libpng reads the bytes through this, and reports its errors by a long jump back into
// `readPng`, which holds nothing that needs destroying between its setjmp and the jump.
struct PngSource {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t at;
    char message[160];
};

void readPngBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // `at` never passes `size`, so the subtraction cannot wrap: with 100 bytes and `at` at 90, a
    // request for 12 exceeds the 10 left. png_error does not return, so the copy below is reached
    // only when the bytes are there.
    if (count > source->size - source->at)
        png_error(png, "the file ends too soon");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

// libpng requires that an error handler never return. The message is copied into the source, cut
// to fit its buffer, because it has to outlive the jump and the read struct.
void pngFailed(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {
}

enum class PngOutcome { Decoded, NotMine, Failed };

// Decodes 8-bit RGB or RGBA (no interlacing, no transparent colour) straight into `made`;
// anything else is not for this reader.
PngOutcome readPng(PngSource& source, std::shared_ptr<Bitmap>& made) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngFailed, pngWarned);
    if (!png)
        return PngOutcome::NotMine;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PngOutcome::NotMine;
    }
    // Errors raised from here on land in this branch. The bitmap may be half filled by then, so it
    // is dropped along with libpng's structures.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        made.reset();
        return PngOutcome::Failed;
    }
    png_set_read_fn(png, &source, readPngBytes);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info);
    int kind = png_get_color_type(png, info);
    bool mine = depth == 8 && (kind == PNG_COLOR_TYPE_RGB || kind == PNG_COLOR_TYPE_RGBA) &&
                png_get_interlace_type(png, info) == PNG_INTERLACE_NONE &&
                !png_get_valid(png, info, PNG_INFO_tRNS);
    // These answers come from the header chunks, so png_read_info must run first. Declining here
    // costs no pixel work, and the caller starts again from the first byte with SDL.
    if (!mine) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngOutcome::NotMine;
    }
    if (!sizeAllowed(width, height)) {
        std::snprintf(source.message, sizeof source.message, "%s", tooLarge(width, height).c_str());
        png_destroy_read_struct(&png, &info, nullptr);
        return PngOutcome::Failed;
    }
    // Blue, green, red, alpha in memory: the bitmap's 0xAARRGGBB.
    png_set_bgr(png);
    bool alpha = kind == PNG_COLOR_TYPE_RGBA;
    // RGB has three bytes a pixel; the filler adds a fourth, 0xFF, after them, so each pixel fills
    // a 32-bit word and is opaque.
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // png_read_row writes this many bytes into a bitmap row, so the size must match exactly: a
    // width of 100 needs 400. The figure reflects the conversions above only after
    // png_read_update_info.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        png_error(png, "unexpected row size");
    // The failure is carried out of the handler in a flag, because a long jump from inside the
    // catch block would skip the end of the exception's handling.
    bool allocated = true;
    try {
        made = std::make_shared<Bitmap>(static_cast<int>(width), static_cast<int>(height),
                                        Bitmap::Unset{});
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated)
        png_error(png, "not enough memory for its pixels");
    for (png_uint_32 y = 0; y < height; ++y) {
        std::uint32_t* row = made->row(static_cast<int>(y));
        png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
        // Opaque rows need no premultiplying, since full alpha leaves the colours as they are.
        if (alpha)
            Bitmap::premultiplyRow(row, static_cast<int>(width));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return PngOutcome::Decoded;
}

} // namespace

std::shared_ptr<Bitmap> ImageDecoder::decodeFile(const std::filesystem::path& file,
                                                 std::string& error) {
    std::error_code failure;
    auto size = std::filesystem::file_size(file, failure);
    if (failure) {
        error = failure.message();
        return nullptr;
    }
    if (size > kMaxFileBytes) {
        error = "larger than an image file may be";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    // Exactly the measured size must arrive, so a file that shrank after it was measured fails
    // here rather than being decoded with a tail of zeros.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = "cannot be read";
        return nullptr;
    }
    return decodeBytes(bytes.data(), bytes.size(), error);
}

std::shared_ptr<Bitmap> ImageDecoder::decodeBytes(const std::uint8_t* bytes, std::size_t size,
                                                  std::string& error) {
    // The signature is only compared, not consumed: the source starts at 0, since libpng expects
    // to read those eight bytes itself.
    if (size >= 8 && png_sig_cmp(bytes, 0, 8) == 0) {
        PngSource source{bytes, size, 0, {}};
        std::shared_ptr<Bitmap> made;
        switch (readPng(source, made)) {
        case PngOutcome::Decoded:
            made->finish();
            return made;
        case PngOutcome::Failed:
            error = source.message;
            return nullptr;
        case PngOutcome::NotMine:
            break;
        }
    }
    return decodeBytesThroughSdl(bytes, size, error);
}

std::shared_ptr<Bitmap> ImageDecoder::decodeBytesThroughSdl(const std::uint8_t* bytes,
                                                            std::size_t size, std::string& error) {
    // SDL takes the length as an int. decodeBytes can be called without decodeFile's limit, so the
    // range is checked before the cast.
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        error = "larger than an image file may be";
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    // The 1 hands the stream to SDL_image, which closes it whether or not the load succeeds. The
    // surface belongs to this method, and each way out below frees it.
    SDL_Surface* surface = stream ? IMG_Load_RW(stream, 1) : nullptr;
    if (!surface) {
        error = IMG_GetError();
        return nullptr;
    }
    if (!sizeAllowed(surface->w, surface->h)) {
        error = tooLarge(surface->w, surface->h);
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto bitmap = fromSurface(surface);
    SDL_FreeSurface(surface);
    if (!bitmap)
        error = SDL_GetError();
    return bitmap;
}

// The caller keeps ownership of `surface`; only the converted copy is freed here. Null means that
// the conversion failed, and SDL then holds the reason.
std::shared_ptr<Bitmap> ImageDecoder::fromSurface(SDL_Surface* surface) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return nullptr;
    auto bitmap = std::make_shared<Bitmap>(argb->w, argb->h, Bitmap::Unset{});
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        std::uint32_t* out = bitmap->row(y);
        // Rows are copied one at a time because a surface may pad them: at a width of 5, 20 bytes
        // are copied even if the pitch is 24.
        std::memcpy(out, static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch,
                    static_cast<std::size_t>(argb->w) * 4);
        Bitmap::premultiplyRow(out, argb->w);
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    bitmap->finish();
    return bitmap;
}

std::shared_ptr<Bitmap> ImageDecoder::fromRgba(const std::vector<std::uint8_t>& rgba, int width,
                                               int height) {
    return Bitmap::fromRgba(rgba, width, height);
}

} // namespace platform
