/*
 * Writes one RGB picture to a PNG file through libpng. writePng owns the file, the libpng
 * structures and the row table, and passes them to encode, which does only the libpng calls. That
 * split matters because libpng leaves encode by longjmp, which runs no destructors. Success is
 * reported only once encoding, flushing and closing have all worked.
 */
#include "capture/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct WriteStruct {
    // Null handlers select libpng's defaults: an error prints a message and jumps to the setjmp
    // point. If png cannot be made, info stays null too, so testing info covers both.
    WriteStruct() : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr))
    {
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~WriteStruct() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
    WriteStruct(const WriteStruct&) = delete;
    WriteStruct& operator=(const WriteStruct&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// libpng reports failure by jumping out of the call; everything that must be
// released afterwards lives outside this function.
bool encode(WriteStruct& writer, std::FILE* file, png_bytep* rows, int width, int height)
{
    // setjmp returns 0 when first called and non-zero when a later libpng call fails, which brings
    // control back here.
    if (setjmp(png_jmpbuf(writer.png)))
        return false;
    png_init_io(writer.png, file);
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Sequences run to thousands of frames: a quick setting keeps the writing
    // from costing more than the drawing, for files about a fifth larger.
    png_set_compression_level(writer.png, 3);
    png_write_info(writer.png, writer.info);
    png_write_image(writer.png, rows);
    png_write_end(writer.png, nullptr);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const std::uint8_t* rgb, int width, int height, std::string& error)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (file == nullptr) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    WriteStruct writer;
    if (writer.info == nullptr) {
        error = "cannot write '" + path + "': out of memory";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    // Rows are packed without padding: at width 1024, row 2 starts at byte 6144. libpng wants
    // non-const pointers but only reads them when writing.
    for (int y = 0; y < height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3);
    const bool encoded = encode(writer, file.get(), rows.data(), width, height);
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    // release() hands the file over so that FileCloser does not close it a second time.
    const bool closed = std::fclose(file.release()) == 0;
    if (!encoded || !flushed || !closed) {
        error = "cannot write '" + path + "': " + (encoded ? std::strerror(errno) : "the PNG encoder failed");
        std::remove(path.c_str());
        return false;
    }
    return true;
}
