#include "window/win32/shadowed_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "window/win32/gdi_object.h"

namespace relay::win32 {

namespace {

// As the Linux window's: stamps up to two pixels away, at 70/255 opacity
// over the distance (70, 35, 23 for one, two and three pixels in steps).
constexpr int kRadius = 2;
constexpr int kShadowAlpha = 70;

// A top-down 32-bit picture in memory, selected into a device context of
// its own; BGRA, one std::uint32_t a pixel.
class Picture {
 public:
  Picture(HDC like, int width, int height)
      : width_(width), height_(height), dc_(::CreateCompatibleDC(like)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels_ = static_cast<std::uint32_t*>(bits);
    if (bitmap_ != nullptr) previous_ = ::SelectObject(dc_, bitmap_);
  }
  ~Picture() {
    if (bitmap_ != nullptr) ::SelectObject(dc_, previous_);
    if (bitmap_ != nullptr) ::DeleteObject(bitmap_);
    if (dc_ != nullptr) ::DeleteDC(dc_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool Ready() const { return pixels_ != nullptr; }
  HDC Dc() const { return dc_; }
  std::uint32_t& At(int x, int y) { return pixels_[y * width_ + x]; }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
};

// How much of each pixel the text covers, 0 to 1, from the text drawn white
// on black; a smoothed edge's colour fringes are averaged.
std::vector<float> Coverage(Picture& picture, int width, int height) {
  std::vector<float> coverage(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      const int sum = static_cast<int>((p & 0xff) + ((p >> 8) & 0xff) + ((p >> 16) & 0xff));
      coverage[static_cast<std::size_t>(y * width + x)] = static_cast<float>(sum) / (3 * 255);
    }
  }
  return coverage;
}

// What of the background comes through the shadow's stamps at (x, y): each
// stamp is the text's coverage shifted by its offset, black at its opacity.
float ThroughShadow(const std::vector<float>& coverage, int width, int height, int x, int y) {
  float through = 1.0f;
  for (int dx = -kRadius; dx <= kRadius; ++dx) {
    for (int dy = -kRadius; dy <= kRadius; ++dy) {
      const int distance = std::abs(dx) + std::abs(dy);
      const int from_x = x - dx;
      const int from_y = y - dy;
      if (distance == 0 || distance > kRadius + 1 || from_x < 0 || from_y < 0 || from_x >= width ||
          from_y >= height)
        continue;
      const float alpha = static_cast<float>(kShadowAlpha / distance) / 255.0f;
      through *= 1.0f - alpha * coverage[static_cast<std::size_t>(from_y * width + from_x)];
    }
  }
  return through;
}

std::uint32_t Channel(COLORREF colour, int shift) { return (colour >> shift) & 0xff; }

// The background darkened by the shadow, then the white text over it.
std::uint32_t Composed(COLORREF background, float through, float text) {
  std::uint32_t bgra = 0;
  for (const auto& [from, to] : {std::pair(0, 16), std::pair(8, 8), std::pair(16, 0)}) {
    const float shadowed = static_cast<float>(Channel(background, from)) * through;
    const float value = shadowed * (1.0f - text) + 255.0f * text;
    bgra |= static_cast<std::uint32_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)) << to;
  }
  return bgra;
}

}  // namespace

void PaintShadowedText(HDC dc, const Place& place, std::wstring_view text, HFONT font,
                       COLORREF background) {
  const int width = place.width + 2 * kRadius;
  const int height = place.height + 2 * kRadius;
  Picture picture(dc, width, height);
  if (!picture.Ready()) return;  // no memory for it: the form goes without
  const RECT all{0, 0, width, height};
  ::FillRect(picture.Dc(), &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  {
    const Selected with_font(picture.Dc(), font);
    ::SetBkMode(picture.Dc(), TRANSPARENT);
    ::SetTextColor(picture.Dc(), RGB(255, 255, 255));
    RECT inside{kRadius, kRadius, kRadius + place.width, kRadius + place.height};
    // Where the Linux window's label puts it: at the left, centred in height.
    ::DrawTextW(picture.Dc(), text.data(), static_cast<int>(text.size()), &inside,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  }
  ::GdiFlush();
  const std::vector<float> coverage = Coverage(picture, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float through = ThroughShadow(coverage, width, height, x, y);
      picture.At(x, y) =
          Composed(background, through, coverage[static_cast<std::size_t>(y * width + x)]);
    }
  }
  ::BitBlt(dc, place.x - kRadius, place.y - kRadius, width, height, picture.Dc(), 0, 0, SRCCOPY);
}

}  // namespace relay::win32
