// Draws every image of the demo site: the sixteen tree-line images (16 by 20: dotted lines,
// plus/minus boxes), 16x16 and 32x32 icons for the demo data, and a background tile. Written as
// GIF files with one transparent colour, so the site carries no image copied from anywhere.
//
//   hx_make_images OUTPUT_FOLDER

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One palette for every image; index 0 is transparent.
enum Colour : std::uint8_t {
  // A new Canvas is filled with Clear, so pixels a drawing leaves alone stay see-through, and
  // drawing with Clear, as Gear does, cuts a hole. The values of this enum are positions in
  // kPalette.
  Clear,
  Black,
  DarkGrey,
  Grey,
  LightGrey,
  White,
  FolderYellow,
  FolderDark,
  FolderLight,
  Blue,
  LightBlue,
  DarkBlue,
  Green,
  LightGreen,
  Red,
  LightRed,
  Orange,
  Purple,
  LightPurple,
  Brown,
  Tan,
  Paper,
  Sky,
  PageLine,
  Gold,
  Skin,
  DarkGreen,
  Teal,
  DotGrey,
  BoxGrey,
  Cream,
  Silver,
};

// Colours as 0xRRGGBB in the order of the enum: FolderYellow has value 6 and picks 0xF4C542.
// Adding or moving a colour means changing both lists alike, and the 32 entries must match kBits
// in EncodeGif, which announces a table of 2 to the power 5.
constexpr std::array<std::uint32_t, 32> kPalette{
    0xFF00FF, 0x000000, 0x404040, 0x808080, 0xC0C0C0, 0xFFFFFF, 0xF4C542, 0xC8962B,
    0xFBE29A, 0x3A6EA5, 0x9DC3E6, 0x1F3F66, 0x4E9A46, 0xA8D5A0, 0xC0392B, 0xF2A49A,
    0xE67E22, 0x8E5BA8, 0xD3B8E0, 0x8B5A2B, 0xD9B382, 0xFAFAF5, 0xCFE8FF, 0xA0A8B0,
    0xE8B923, 0xF1C27D, 0x2E6B2A, 0x2A9D8F, 0x8C8C8C, 0x7A7A7A, 0xF5F0E1, 0xDDE3EA,
};

// A grid of palette indices stored row by row from the top left, so pixel (x, y) sits at y * width
// + x. The shapes paint over what is there, so the order of calls decides what ends up on top.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height, Clear) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

  // The shapes all write through here, and pixels off the canvas are dropped, so a shape may run
  // past the edge. At has no such check and needs a position inside the canvas.
  void Set(int x, int y, Colour c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[y * width_ + x] = c;
  }
  Colour At(int x, int y) const { return static_cast<Colour>(pixels_[y * width_ + x]); }

  // Both corners are included: Fill(4, 2, 6, 2, c) paints three pixels. If an end lies before its
  // start, nothing is painted.
  void Fill(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
  }
  // A filled box with a one-pixel outline.
  void Box(int x0, int y0, int x1, int y1, Colour fill, Colour outline) {
    // The outline is a full rectangle whose inside is then painted over. A box less than three
    // pixels wide or high has no inside and stays all outline.
    Fill(x0, y0, x1, y1, outline);
    if (x1 - x0 >= 2 && y1 - y0 >= 2) Fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
  }
  // Bresenham's algorithm in whole numbers, for any direction and with both ends drawn. From (0,
  // 0) to (4, 2), dx is 4, dy is -2 and error starts at 2; the pixels are (0, 0), (1, 1), (2, 1),
  // (3, 2) and (4, 2).
  void Line(int x0, int y0, int x1, int y1, Colour c) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
      Set(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      const int twice = 2 * error;
      if (twice >= dy) error += dy, x0 += sx;
      if (twice <= dx) error += dx, y0 += sy;
    }
  }
  void Disc(double cx, double cy, double r, Colour c) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        // Distance is measured to the middle of the pixel, so a centre at 8 lies on the border
        // between pixels 7 and 8 and the disc comes out symmetrical on a 16-pixel canvas.
        const double ddx = x + 0.5 - cx, ddy = y + 0.5 - cy;
        if (ddx * ddx + ddy * ddy <= r * r) Set(x, y, c);
      }
    }
  }
  void Ring(double cx, double cy, double r, Colour c) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const double ddx = x + 0.5 - cx, ddy = y + 0.5 - cy;
        const double d = std::sqrt(ddx * ddx + ddy * ddy);
        // Only the outermost pixel of the radius is kept, so a Ring with the same centre and
        // radius as a Disc outlines it without making it larger.
        if (d <= r && d > r - 1.0) Set(x, y, c);
      }
    }
  }
  // A filled convex or concave polygon (even-odd rule over pixel centres).
  void Polygon(const std::vector<std::pair<double, double>>& points, Colour c) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        bool inside = false;
        // j trails i by one and starts at the last point, so the edge that closes the shape is
        // tested too and callers need not repeat the first point.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
          const auto [xi, yi] = points[i];
          const auto [xj, yj] = points[j];
          // An edge counts only if its ends lie on different sides of the pixel's row. That skips
          // level edges, so yj - yi is never zero in the division, and a corner shared by two
          // edges is not counted twice when the outline passes through it. Each crossing to the
          // right of the pixel flips inside.
          if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) {
            inside = !inside;
          }
        }
        if (inside) Set(x, y, c);
      }
    }
  }

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

// GIF writing: LZW over the palette indices, codes packed least significant bit first.
class BitWriter {
 public:
  // Fewer than 8 bits are left over between calls, so a 12-bit code fits the 32-bit buffer easily.
  // Writing 32 and then 1, both in 6 bits, makes the buffer 96: byte 0x60 goes out and 4 bits
  // wait. The code must not have bits beyond the given width.
  void Write(std::uint32_t code, int bits) {
    buffer_ |= code << count_;
    count_ += bits;
    while (count_ >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(buffer_ & 0xFF));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  // The last, partly filled byte goes out with zeros in its upper bits. Without this call the tail
  // of the final code would be lost.
  void Flush() {
    if (count_ > 0) bytes.push_back(static_cast<std::uint8_t>(buffer_ & 0xFF));
    buffer_ = 0;
    count_ = 0;
  }
  std::vector<std::uint8_t> bytes;

 private:
  std::uint32_t buffer_ = 0;
  int count_ = 0;
};

// Replaces runs of pixels seen before by a single code, in the variant GIF uses. With minCodeSize
// 5, codes 0 to 31 are the colours, 32 is clear, 33 is end, and new runs are numbered from 34. The
// pixels must not be empty and each must be below the clear code.
std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& pixels, int minCodeSize) {
  const std::uint32_t clear = 1u << minCodeSize;
  const std::uint32_t end = clear + 1;
  BitWriter out;
  std::unordered_map<std::uint32_t, std::uint32_t> table;
  int codeSize = minCodeSize + 1;
  std::uint32_t lastCode = end;
  out.Write(clear, codeSize);
  // The code of the run matched so far; -1 means that no pixel has been read yet.
  std::int64_t current = -1;
  for (const std::uint8_t pixel : pixels) {
    if (current < 0) {
      current = pixel;
      continue;
    }
    // A run is identified by the code of all but its last pixel plus that pixel. Pixels take 8
    // bits, so the two parts cannot overlap.
    const std::uint32_t key = (static_cast<std::uint32_t>(current) << 8) | pixel;
    if (const auto found = table.find(key); found != table.end()) {
      current = found->second;
      continue;
    }
    // The run cannot grow further: its code goes out, the run with the new pixel added gets the
    // next number, and that pixel starts the next run.
    out.Write(static_cast<std::uint32_t>(current), codeSize);
    table[key] = ++lastCode;
    // The decoder adds each entry one code later than this loop does, so the width grows only once
    // the number just given no longer fits. From 6 bits it changes when entry 64 is added, not at
    // 63.
    if (lastCode >= (1u << codeSize)) ++codeSize;
    // GIF codes have at most 12 bits, so 4095 is the last usable number. The clear code tells the
    // decoder to forget its table, and everything on this side must be reset in step with it.
    if (lastCode == 4095) {
      out.Write(clear, codeSize);
      table.clear();
      codeSize = minCodeSize + 1;
      lastCode = end;
    }
    current = pixel;
  }
  // The loop writes a run only when the next pixel breaks it, so the last run is still pending
  // here.
  out.Write(static_cast<std::uint32_t>(current), codeSize);
  out.Write(clear, codeSize);
  // After a clear code the decoder reads at the starting width again, hence minCodeSize + 1
  // instead of codeSize.
  out.Write(end, minCodeSize + 1);
  out.Flush();
  return out.bytes;
}

// GIF stores 16-bit numbers with the low byte first: 300 becomes 0x2C, 0x01.
void Put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::vector<std::uint8_t> EncodeGif(const Canvas& canvas) {
  constexpr int kBits = 5;  // 32 palette entries
  std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, canvas.Width());
  Put16(out, canvas.Height());
  // The top bit says that a colour table follows. Sizes are stored as the bit count less one, so 5
  // bits give 0xC4, and the decoder expects exactly 2 to the power 5 colours of three bytes each.
  out.push_back(0x80 | ((kBits - 1) << 4) | (kBits - 1));  // global colour table
  out.push_back(0);                                        // background index
  out.push_back(0);                                        // aspect ratio
  for (const std::uint32_t rgb : kPalette) {
    out.push_back(static_cast<std::uint8_t>(rgb >> 16));
    out.push_back(static_cast<std::uint8_t>(rgb >> 8));
    out.push_back(static_cast<std::uint8_t>(rgb));
  }
  // Graphic control extension: index 0 is transparent.
  for (const int byte : {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, int{Clear}, 0x00}) {
    out.push_back(static_cast<std::uint8_t>(byte));
  }
  // The image descriptor: a single picture placed at the top left corner and covering the whole
  // canvas.
  out.push_back(0x2C);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, canvas.Width());
  Put16(out, canvas.Height());
  out.push_back(0);  // no local table, not interlaced
  // The decoder takes its starting code width from this byte, so it must be the same value that is
  // passed to Lzw.
  out.push_back(kBits);
  const std::vector<std::uint8_t> data = Lzw(canvas.Pixels(), kBits);
  // Image data is stored in blocks led by a one-byte length, so 255 bytes is the most a block can
  // hold: 300 bytes become blocks of 255 and 45.
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
               data.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  // A block of length zero ends the image data; the byte after it ends the file.
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

// ---- Tree lines (16 by 20). The vertical line runs at x 7 with dots on even rows, so columns
// stacked line under line join without a seam; the connector runs at y 10 to the right edge.

constexpr int kMidX = 7;
// An even row and the odd column 7 make the dots of both lines meet at (7, 10). Moving the centre
// to another parity would break the joint.
constexpr int kMidY = 10;

enum class Toggle { None, Plus, Minus };

void VerticalDots(Canvas& c, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) {
    if (y % 2 == 0) c.Set(kMidX, y, DotGrey);
  }
}

// Dots on odd columns run from the centre to 15, the last column, leaving an even gap to a
// neighbour that starts with a clear pixel.
void HorizontalDots(Canvas& c, int x0) {
  for (int x = x0; x < 16; ++x) {
    if (x % 2 == 1) c.Set(x, kMidY, DotGrey);
  }
}

// The 9 by 9 box around the line's centre, with a minus or a plus.
void ToggleBox(Canvas& c, Toggle toggle) {
  if (toggle == Toggle::None) return;
  // The white inside hides the dots beneath the box, which is why TreeImage draws the lines first.
  // It covers columns 3 to 11 and rows 6 to 14.
  c.Box(kMidX - 4, kMidY - 4, kMidX + 4, kMidY + 4, White, BoxGrey);
  c.Fill(kMidX - 2, kMidY, kMidX + 2, kMidY, Black);
  if (toggle == Toggle::Plus) c.Fill(kMidX, kMidY - 2, kMidX, kMidY + 2, Black);
}

// above/below: the vertical line reaches the top or the bottom edge; right: the connector.
Canvas TreeImage(bool above, bool below, bool right, Toggle toggle) {
  Canvas c(16, 20);
  if (above) VerticalDots(c, 0, kMidY);
  if (below) VerticalDots(c, kMidY, 19);
  if (right) HorizontalDots(c, kMidX);
  ToggleBox(c, toggle);
  return c;
}

// ---- Icons, drawn for a size s of 16 or 32 on a grid of sixteenths.

struct Grid {
  // Turns sixteenths of the icon into whole pixels, with halves rounded away from zero: 2.5 gives
  // pixel 3 at size 16 and pixel 5 at size 32.
  int s;
  int operator()(double sixteenths) const {
    return static_cast<int>(std::lround(sixteenths * s / 16.0));
  }
};

void Folder(Canvas& c, bool open) {
  const Grid g{c.Width()};
  // Right edges are counted back from the last pixel, so both margins are equal: a left edge at
  // g(1) is matched by last - g(1), which is 1 and 14 at size 16, and 2 and 29 at size 32.
  const int last = c.Width() - 1;
  // The tab, then the back of the folder.
  c.Box(g(1), g(2.5), g(6.5), g(5), FolderYellow, FolderDark);
  c.Box(g(1), g(4), last - g(1), g(13.5), FolderYellow, FolderDark);
  if (open) {
    c.Fill(g(2.5), g(5.5), last - g(2.5), g(7), White);
    // The outline is the dark shape showing around a slightly smaller light one, since Polygon has
    // no outline of its own.
    c.Polygon({{g(3.5), g(7.5)},
               {c.Width() - 0.0, g(7.5)},
               {last - g(1), g(13.5) + 1.0},
               {g(1), g(13.5) + 1.0}},
              FolderDark);
    c.Polygon({{g(3.5) + 1.0, g(7.5) + 1.0},
               {c.Width() - 1.5, g(7.5) + 1.0},
               {last - g(1) - 0.5, g(13.5)},
               {g(1) + 1.0, g(13.5)}},
              FolderLight);
  } else {
    // The highlight stays one pixel inside the outline at each side and is two rows thick on the
    // larger icon.
    c.Fill(g(1) + 1, g(5), last - g(1) - 1, g(5) + (c.Width() > 16 ? 1 : 0), FolderLight);
  }
}

void Page(Canvas& c, Colour fill) {
  const Grid g{c.Width()};
  // r and b are the last pixels covered, 12 and 14 at size 16. Polygon fills up to an edge without
  // including the pixel beyond it, so the outer shape below uses r + 1.0 and b + 1.0.
  const int l = g(3), r = g(13) - 1, t = g(1), b = g(15) - 1, fold = g(3.5);
  c.Polygon({{l, t}, {r + 1.0 - fold, t}, {r + 1.0, t + fold}, {r + 1.0, b + 1.0}, {l, b + 1.0}},
            Grey);
  c.Polygon({{l + 1.0, t + 1.0},
             {r + 0.5 - fold, t + 1.0},
             {r + 0.0, t + fold + 0.5},
             {r + 0.0, b + 0.0},
             {l + 1.0, b + 0.0}},
            fill);
  // The folded corner.
  c.Polygon({{r + 1.0 - fold, t}, {r + 1.0 - fold, t + fold + 0.0}, {r + 1.0, t + fold + 0.0}},
            LightGrey);
  // The crease is drawn last, over the corner's fill, so that the fold stands out from the page.
  c.Line(r + 1 - fold, t, r + 1 - fold, t + fold, Grey);
  c.Line(r + 1 - fold, t + fold, r, t + fold, Grey);
}

void TextLines(Canvas& c, int from, int to, Colour colour) {
  const Grid g{c.Width()};
  // from and to are rows in sixteenths. Document passes 6 and 13, giving lines at 6, 8, 10 and 12;
  // rows divisible by 4, here 8 and 12, end two sixteenths earlier, like the uneven ends of text.
  for (double y = from; y <= to; y += 2) {
    c.Fill(g(4.5), g(y), g(11.5) - 1 - (static_cast<int>(y) % 4 == 0 ? g(2) : 0), g(y), colour);
  }
}

void Document(Canvas& c) {
  Page(c, White);
  TextLines(c, 6, 13, PageLine);
}

void SourceFile(Canvas& c) {
  const Grid g{c.Width()};
  Page(c, White);
  // Angle brackets in the page.
  c.Line(g(7), g(7), g(5), g(9.5), Blue);
  c.Line(g(5), g(9.5), g(7), g(12), Blue);
  c.Line(g(9), g(7), g(11), g(9.5), Blue);
  c.Line(g(11), g(9.5), g(9), g(12), Blue);
}

void Picture(Canvas& c) {
  const Grid g{c.Width()};
  const int last = c.Width() - 1;
  c.Box(g(1), g(2.5), last - g(1), g(13.5), Sky, DarkGrey);
  // The sun comes before the hills, so they would cover it where the shapes meet.
  c.Disc(g(11), g(5.5), g(1.5), Gold);
  // The hills stop one pixel inside the frame: Polygon leaves out the row at g(13.5), where Box
  // has drawn its bottom line.
  c.Polygon({{g(1) + 1.0, g(13.5)},
             {g(6), g(7)},
             {g(9.5), g(11)},
             {g(11), g(9)},
             {last - g(1) + 0.0, g(13.5)}},
            Green);
  c.Polygon({{g(6), g(7)}, {g(7.2), g(8.6)}, {g(4.8), g(8.6)}}, White);
}

void Music(Canvas& c) {
  const Grid g{c.Width()};
  c.Disc(g(5), g(12), g(2.3), Purple);
  c.Disc(g(11.5), g(10.5), g(2.3), Purple);
  // Stems are one pixel wide at size 16 and two at size 32, to keep their weight in proportion.
  c.Fill(g(6.5), g(3), g(6.5) + (c.Width() > 16 ? 1 : 0), g(12), Purple);
  c.Fill(g(13), g(1.5), g(13) + (c.Width() > 16 ? 1 : 0), g(10.5), Purple);
  c.Polygon({{g(6.5), g(3)}, {g(14), g(1.5)}, {g(14), g(4)}, {g(6.5), g(5.5)}}, Purple);
}

void Archive(Canvas& c) {
  const Grid g{c.Width()};
  const int last = c.Width() - 1;
  c.Box(g(2), g(4), last - g(2), g(14.5), Tan, Brown);
  c.Box(g(1), g(1.5), last - g(1), g(5), Tan, Brown);
  // The zip down the middle.
  for (int y = g(5); y < g(14.5); y += 2) c.Fill(g(7.5), y, g(8.5) - 1, y, DarkGrey);
  c.Box(g(6.5), g(9), g(9.5) - 1, g(11.5), Silver, DarkGrey);
}

void Spreadsheet(Canvas& c) {
  const Grid g{c.Width()};
  Page(c, White);
  // The steps of 2.5 are exact in floating point, so the loop does reach 13 and draws four lines,
  // at 5.5, 8, 10.5 and 13.
  for (double y = 5.5; y <= 13; y += 2.5) c.Fill(g(4), g(y), g(12), g(y), Green);
  for (double x = 4; x <= 12; x += 4) c.Fill(g(x), g(5.5), g(x), g(13), Green);
}

void Drive(Canvas& c) {
  const Grid g{c.Width()};
  const int last = c.Width() - 1;
  c.Box(g(1), g(5), last - g(1), g(11.5), Silver, DarkGrey);
  c.Fill(g(1) + 1, g(9.5), last - g(1) - 1, g(11.5) - 1, LightGrey);
  c.Fill(g(11.5), g(10), g(12.5), g(10.5), Green);
  c.Fill(g(3), g(7), g(9), g(7), Grey);
}

void Computer(Canvas& c) {
  const Grid g{c.Width()};
  const int last = c.Width() - 1;
  c.Box(g(1.5), g(1.5), last - g(1.5), g(10.5), Blue, DarkGrey);
  // Moving in two pixels leaves the grey outline and one pixel of blue as the screen's border.
  c.Fill(g(1.5) + 2, g(1.5) + 2, last - g(1.5) - 2, g(10.5) - 2, Sky);
  // The stand starts on the screen's bottom line and ends under the base, which is drawn after it,
  // so no gap shows at either end.
  c.Fill(g(6.5), g(10.5), g(9.5) - 1, g(12.5), Grey);
  c.Box(g(3.5), g(12.5), last - g(3.5), g(14.5), LightGrey, DarkGrey);
}

void Globe(Canvas& c) {
  const Grid g{c.Width()};
  c.Disc(g(8), g(8), g(6.8), Blue);
  c.Polygon({{g(4), g(4)},
             {g(8), g(3)},
             {g(9), g(6)},
             {g(6), g(9)},
             {g(7), g(12)},
             {g(4), g(10)},
             {g(2.5), g(7)}},
            Green);
  c.Polygon({{g(10), g(8)}, {g(13.5), g(7)}, {g(13), g(11)}, {g(10.5), g(12.5)}}, Green);
  // The rim goes on last, with the same radius as the sea, so it runs unbroken over any land that
  // reaches the edge.
  c.Ring(g(8), g(8), g(6.8), DarkBlue);
}

void Book(Canvas& c) {
  const Grid g{c.Width()};
  const int last = c.Width() - 1;
  c.Box(g(2.5), g(1.5), last - g(2.5), g(14.5), Red, DarkGrey);
  c.Fill(g(4), g(1.5) + 1, g(4), g(14.5) - 1, Brown);
  c.Box(g(6), g(4), last - g(4.5), g(7), Cream, Brown);
  // A single white column just inside the right outline suggests the edges of the pages.
  c.Fill(last - g(2.5) - 1, g(12.5), last - g(2.5) - 1, g(14.5) - 1, White);
}

void Gear(Canvas& c) {
  const Grid g{c.Width()};
  const double cx = g(8), cy = g(8);
  for (int tooth = 0; tooth < 8; ++tooth) {
    // Eight teeth stand an eighth of a turn apart. w is half a tooth's width at the root as an
    // angle, and the tip is narrowed to 0.6 of it.
    const double a = tooth * std::numbers::pi / 4, w = 0.32;
    const double r0 = g(4.5), r1 = g(7.4);
    c.Polygon({{cx + r0 * std::cos(a - w), cy + r0 * std::sin(a - w)},
               {cx + r1 * std::cos(a - w * 0.6), cy + r1 * std::sin(a - w * 0.6)},
               {cx + r1 * std::cos(a + w * 0.6), cy + r1 * std::sin(a + w * 0.6)},
               {cx + r0 * std::cos(a + w), cy + r0 * std::sin(a + w)}},
              Grey);
  }
  // The body covers the straight inner ends of the teeth. The hole must follow it, or the body
  // would fill the hole again.
  c.Disc(cx, cy, g(5.3), Grey);
  c.Disc(cx, cy, g(2.2), Clear);
}

void Person(Canvas& c) {
  const Grid g{c.Width()};
  c.Polygon(
      {{g(2.5), g(15)}, {g(3.5), g(10.5)}, {g(8), g(9)}, {g(12.5), g(10.5)}, {g(13.5), g(15)}},
      Teal);
  // The head overlaps the shoulders and the hair overlaps the head, so the three shapes have to be
  // drawn in this order.
  c.Disc(g(8), g(5.5), g(3.3), Skin);
  c.Polygon({{g(4.7), g(5)},
             {g(5.5), g(2.3)},
             {g(8), g(1.6)},
             {g(10.5), g(2.3)},
             {g(11.3), g(5)},
             {g(8), g(3.6)}},
            Brown);
}

void Star(Canvas& c) {
  const Grid g{c.Width()};
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 10; ++i) {
    // Rows count downwards, so starting at minus a quarter turn puts the first point at the top.
    // The ten corners are 36 degrees apart and alternate between the outer and the inner radius,
    // which gives five points.
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double r = i % 2 == 0 ? g(7.5) : g(3.1);
    points.emplace_back(g(8) + r * std::cos(a), g(8.5) + r * std::sin(a));
  }
  c.Polygon(points, Gold);
}

void Mail(Canvas& c) {
  const Grid g{c.Width()};
  const int last = c.Width() - 1;
  c.Box(g(1), g(3.5), last - g(1), g(12.5), White, DarkGrey);
  // Both lines run from an upper corner to the same point, forming the envelope's flap.
  c.Line(g(1), g(3.5), g(8), g(9), DarkGrey);
  c.Line(last - g(1), g(3.5), g(8), g(9), DarkGrey);
}

void Calendar(Canvas& c) {
  const Grid g{c.Width()};
  const int last = c.Width() - 1;
  c.Box(g(1.5), g(2.5), last - g(1.5), g(14.5), White, DarkGrey);
  c.Fill(g(1.5) + 1, g(2.5) + 1, last - g(1.5) - 1, g(5.5), Red);
  // Three rows of four day cells. The -1 makes up for Fill including its end, so a cell is one
  // pixel square at size 16 and two at size 32.
  for (double y = 7.5; y <= 13; y += 2.5) {
    for (double x = 3.5; x <= 12; x += 2.5) c.Fill(g(x), g(y), g(x + 1) - 1, g(y + 1) - 1, Grey);
  }
}

void Help(Canvas& c) {
  const Grid g{c.Width()};
  c.Disc(g(8), g(8), g(7), Blue);
  // A question mark.
  c.Ring(g(8), g(6.2), g(3), White);
  // Wiping the ring's lower left part leaves the hook of the question mark. The stem and the dot
  // must come afterwards, because this fill also covers the place where the stem begins.
  c.Fill(g(5), g(6.2), g(8), g(9.5), Blue);
  c.Fill(g(7.2), g(8.6), g(8.8) - 1, g(10.2), White);
  c.Fill(g(7.2), g(11.4), g(8.8) - 1, g(12.9), White);
  c.Ring(g(8), g(8), g(7), DarkBlue);
}

// A faint paper tile for the ListView's background.
Canvas Background() {
  Canvas c(64, 64);
  c.Fill(0, 0, 63, 63, Cream);
  // The lines fall on rows 7, 15 and so on to 63, the last row, so the spacing of 8 carries on
  // unbroken where one tile follows another.
  for (int y = 7; y < 64; y += 8) c.Fill(0, y, 63, y, Silver);
  return c;
}

// Expects the folder to exist and replaces a file of the same name. It reports failure by its
// result instead of throwing, so main can go on with the other images.
bool Save(const std::filesystem::path& folder, const std::string& name, const Canvas& canvas) {
  const std::vector<std::uint8_t> bytes = EncodeGif(canvas);
  std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened leaves the stream in its failed state through the write, so
  // this check catches that case as well.
  if (!file) std::cerr << "hx_make_images: cannot write " << (folder / name) << '\n';
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  // Exit codes: 2 for wrong usage, 1 if the folder or an image could not be written, 0 if all went
  // well.
  if (argc != 2) {
    std::cerr << "usage: hx_make_images OUTPUT_FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  // Missing parent folders are created as well, and a folder that already exists is not an error,
  // so the tool can be run again over its own output.
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::cerr << "hx_make_images: cannot create " << folder << ": " << error.message() << '\n';
    return 1;
  }
  bool ok = true;

  // The tree's sixteen images. t: the first node of the tree (no line above), b: no sibling
  // follows (no line below), plus and minus: the closed and the open toggle on the line.
  struct TreeFile {
    const char* name;
    bool above, below, right;
    Toggle toggle;
  };
  const TreeFile treeFiles[] = {
      {"tv_space.gif", false, false, false, Toggle::None},
      {"tv_plus.gif", false, false, false, Toggle::Plus},
      {"tv_minus.gif", false, false, false, Toggle::Minus},
      {"tv_dotsl.gif", true, true, false, Toggle::None},
      {"tv_dots.gif", true, true, true, Toggle::None},
      {"tv_dotst.gif", false, true, true, Toggle::None},
      {"tv_dotsb.gif", true, false, true, Toggle::None},
      {"tv_dotsbt.gif", false, false, true, Toggle::None},
      {"tv_plusdots.gif", true, true, true, Toggle::Plus},
      {"tv_plusdotst.gif", false, true, true, Toggle::Plus},
      {"tv_plusdotsb.gif", true, false, true, Toggle::Plus},
      {"tv_plusdotsbt.gif", false, false, true, Toggle::Plus},
      {"tv_minusdots.gif", true, true, true, Toggle::Minus},
      {"tv_minusdotst.gif", false, true, true, Toggle::Minus},
      {"tv_minusdotsb.gif", true, false, true, Toggle::Minus},
      {"tv_minusdotsbt.gif", false, false, true, Toggle::Minus},
  };
  for (const auto& file : treeFiles) {
    // Save stands before && ok so that it runs even after an earlier failure. The other way round,
    // the first failure would skip all later images.
    ok = Save(folder, file.name, TreeImage(file.above, file.below, file.right, file.toggle)) && ok;
  }

  // The name is the start of the file name, to which the size is added: folder16.gif and
  // folder32.gif. Folder needs a second argument, so two small lambdas fix it; the other functions
  // fit as they are.
  const std::pair<const char*, std::function<void(Canvas&)>> icons[] = {
      {"folder", [](Canvas& c) { Folder(c, false); }},
      {"folderopen", [](Canvas& c) { Folder(c, true); }},
      {"document", Document},
      {"source", SourceFile},
      {"picture", Picture},
      {"music", Music},
      {"archive", Archive},
      {"sheet", Spreadsheet},
      {"drive", Drive},
      {"computer", Computer},
      {"globe", Globe},
      {"book", Book},
      {"gear", Gear},
      {"person", Person},
      {"star", Star},
      {"mail", Mail},
      {"calendar", Calendar},
      {"help", Help},
  };
  for (const auto& [name, draw] : icons) {
    for (const int size : {16, 32}) {
      // Each size is drawn afresh on an empty canvas instead of being scaled, so outlines stay one
      // pixel wide at both sizes.
      Canvas canvas(size, size);
      draw(canvas);
      ok = Save(folder, std::string(name) + std::to_string(size) + ".gif", canvas) && ok;
    }
  }
  ok = Save(folder, "background.gif", Background()) && ok;
  return ok ? 0 : 1;
}
