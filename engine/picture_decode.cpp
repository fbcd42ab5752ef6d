#include "engine/picture_decode.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/status.h"

namespace qm {
namespace {

struct ContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};

}  // namespace

int DecodeHeic(std::string_view bytes, DecodedPicture& out) {
  out = {};
  const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context ||
      heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr)
              .code != heif_error_Ok)
    return kInvalidInput;
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
    return kInvalidInput;
  const std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kMaxDecodedPixels)
    return kInvalidInput;
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                        nullptr)
          .code != heif_error_Ok)
    return kInvalidInput;
  const std::unique_ptr<heif_image, ImageFree> image(rawImage);
  const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (plane == nullptr || w <= 0 || h <= 0 || stride < 4 * w ||
      uint64_t(w) * uint64_t(h) > kMaxDecodedPixels)
    return kInvalidInput;
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  const size_t row = size_t{4} * out.width;
  out.rgba.resize(row * out.height);
  for (uint32_t y = 0; y < out.height; ++y)
    std::memcpy(out.rgba.data() + row * y, plane + size_t(stride) * y, row);
  return kOk;
}

int DecodeHeicFile(const std::string& path, DecodedPicture& out) {
  std::string bytes;
  if (const int rc = ReadWholeFile(path, bytes); rc != kOk) return rc;
  return DecodeHeic(bytes, out);
}

}  // namespace qm
