#include "engine/render/ImageFile.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <future>
#include <memory>

namespace engine {

bool LoadImageFile(const std::filesystem::path& file, Image& out, std::string* error) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
  if (!pixels) {
    if (error) *error = std::string("cannot read image: ") + stbi_failure_reason();
    return false;
  }
  out.width = width;
  out.height = height;
  out.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  ++out.version;
  stbi_image_free(pixels);
  return true;
}

namespace {

// Decodes an image file for drawing. A picture that is white all over with an alpha of its
// own (an icon sheet) is kept as a coverage mask, a quarter of the bytes, which draws the
// same (white with that alpha). Its grey-and-alpha decode tells: grey is 255 only where
// red, green and blue all are.
bool DecodeForDrawing(const std::filesystem::path& file, Image& out) {
  int width = 0, height = 0, channels = 0;
  const std::string name = file.string();
  if (stbi_info(name.c_str(), &width, &height, &channels) && (channels == 2 || channels == 4)) {
    if (stbi_uc* pixels = stbi_load(name.c_str(), &width, &height, &channels, 2)) {
      const size_t count = static_cast<size_t>(width) * height;
      bool white = true;
      for (size_t i = 0; i < count && white; ++i) white = pixels[2 * i] == 255;
      if (white) {
        out.width = width;
        out.height = height;
        out.channels = 1;
        out.pixels.resize(count);
        for (size_t i = 0; i < count; ++i) out.pixels[i] = pixels[2 * i + 1];
        ++out.version;
      }
      stbi_image_free(pixels);
      if (white) return true;
    }
  }
  out.channels = 4;
  return LoadImageFile(file, out);
}

// The pixels of an image file, decoded when first needed, or taken from a decode started
// ahead on another thread.
struct LazyImageFile {
  std::filesystem::path file;
  std::shared_ptr<std::future<Image>> ahead;

  void operator()(Image& image) {
    Image decoded;
    if (ahead && ahead->valid()) {
      decoded = ahead->get();
    } else if (!DecodeForDrawing(file, decoded)) {
      return;
    }
    if (decoded.width != image.width || decoded.height != image.height) return;
    image.channels = decoded.channels;
    image.pixels = std::move(decoded.pixels);
    ++image.version;
  }
};

}  // namespace

bool LoadImageFileLazily(const std::filesystem::path& file, Image& out, std::string* error) {
  int width = 0, height = 0, channels = 0;
  if (!stbi_info(file.string().c_str(), &width, &height, &channels)) {
    if (error) *error = std::string("cannot read image: ") + stbi_failure_reason();
    return false;
  }
  out.width = width;
  out.height = height;
  out.channels = 4;
  out.pixels.clear();
  out.remake = LazyImageFile{file, nullptr};
  ++out.version;
  return true;
}

void DecodeAhead(Image& image) {
#if defined(__EMSCRIPTEN__)
  // The page has no threads: the image decodes when first drawn.
  (void)image;
#else
  auto* lazy = image.remake.target<LazyImageFile>();
  if (!lazy || lazy->ahead || !image.pixels.empty()) return;
  lazy->ahead = std::make_shared<std::future<Image>>(
      std::async(std::launch::async, [file = lazy->file] {
        Image decoded;
        DecodeForDrawing(file, decoded);
        return decoded;
      }));
#endif
}

bool SavePng(const std::filesystem::path& file, const Image& image, std::string* error) {
  const size_t size = static_cast<size_t>(image.width) * image.height * 4;
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size) {
    if (error) *error = "the image has no pixels or the wrong number of them";
    return false;
  }
  if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.pixels.data(),
                      image.width * 4)) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace engine
