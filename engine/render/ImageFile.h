#pragma once

#include <filesystem>
#include <string>

#include "engine/render/DrawList.h"

namespace engine {

// Reads a PNG (or any image stb_image reads) into RGBA8 with rows from the top. On failure
// returns false, leaves `out` as it was and says why in `error`.
bool LoadImageFile(const std::filesystem::path& file, Image& out, std::string* error = nullptr);

// Reads only the size of an image file and leaves its pixels for their first use
// (EnsurePixels, through Image::remake, which decodes the file again whenever the renderer
// needs the whole image after letting its CPU copy go). A picture that is white all over
// with an alpha of its own decodes as a coverage mask (`Image::channels` 1), which draws
// the same in a quarter of the bytes. The file's header is checked now;
// should its pixels not decode later, the image stays without pixels and draws as plain
// white.
bool LoadImageFileLazily(const std::filesystem::path& file, Image& out,
                         std::string* error = nullptr);

// Starts decoding the pixels of an image from LoadImageFileLazily on another thread, for an
// image that is sure to be drawn soon: its first EnsurePixels takes them from there (and
// waits for them if need be). Does nothing for any other image, nor in the browser.
void DecodeAhead(Image& image);

// Writes an RGBA8 image (rows from the top) as PNG.
bool SavePng(const std::filesystem::path& file, const Image& image, std::string* error = nullptr);

}  // namespace engine
