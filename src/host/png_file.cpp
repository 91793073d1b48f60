#include "host/png_file.h"

#include <png.h>

#include <csetjmp>
#include <string_view>
#include <vector>

#include "platform/file_write.h"

namespace host {

namespace {

// libpng's write callback: the encoded bytes go to the file it was given.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<platform::ReplacingFile*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    file->write(std::string_view(reinterpret_cast<const char*>(data), length));
  } catch (...) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

// libpng reports an error by a long jump back to the setjmp here, past
// every frame in between: nothing in this function or below it owns memory
// that a destructor would free. The row and the file belong to the caller.
bool encodeSurface(png_structp png, png_infop info, const platform::Surface& surface, png_bytep row,
                   platform::ReplacingFile* file) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, file, appendBytes, flushNothing);
  png_set_IHDR(png, info, platform::kScreenWidth, platform::kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      const std::uint32_t rgb = platform::kPaletteRgb[surface.pixel(x, y) & 0x0F];
      row[x * 3 + 0] = static_cast<png_byte>(rgb >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(rgb);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool writeSurfacePng(const platform::Surface& surface, const std::string& path) {
  // The file takes its target's place only whole.
  platform::ReplacingFile file;
  if (!file.create(path)) return false;
  std::vector<png_byte> row(platform::kScreenWidth * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool made = png && info && encodeSurface(png, info, surface, row.data(), &file);
  png_destroy_write_struct(&png, &info);
  return made && file.commit();
}

}  // namespace host
