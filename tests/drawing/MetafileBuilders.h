#pragma once
// Metafiles assembled record by record for the player's tests: the records a drawing
// program would write, with the fields in the formats' own order.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>
#include <string>

#include "drawing/DrawingTestSupport.h"
#include "drawing/Metafile.h"

namespace pel::test {

inline void Put16(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, int64_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline constexpr int kRedRef = 0x0000FF, kBlueRef = 0xFF0000, kGreenRef = 0x00FF00, kWhite = 0xFFFFFF;

// A packed bottom-up 24-bit DIB of one row: the colours left to right (0x00BBGGRR).
inline std::string Dib(std::initializer_list<int> row) {
  std::string s;
  const int w = static_cast<int>(row.size());
  Put32(s, 40);
  Put32(s, w);
  Put32(s, 1);
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  const int stride = (w * 3 + 3) / 4 * 4;
  Put32(s, stride);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, 0);
  for (int c : row) {
    s += static_cast<char>((c >> 16) & 0xFF);  // blue, green, red
    s += static_cast<char>((c >> 8) & 0xFF);
    s += static_cast<char>(c & 0xFF);
  }
  s.append(stride - w * 3, '\0');
  return s;
}

// Builds WMF records; the parameters are 16-bit words in record order.
struct Wmf {
  std::string records;
  int objects = 0;
  void Rec(int fn, std::initializer_list<int> words, const std::string& tail = {}) {
    std::string params;
    for (int w : words) Put16(params, w);
    params += tail;
    if (params.size() % 2) params += '\0';
    Put32(records, 3 + static_cast<int64_t>(params.size() / 2));
    Put16(records, fn);
    records += params;
  }
  // Solid brush, pen of a style (5: none) and font records.
  void Brush(int color) {
    Rec(0x02FC, {0, color & 0xFFFF, (color >> 16) & 0xFFFF, 0});
    ++objects;
  }
  void Pen(int style, int width, int color) {
    Rec(0x02FA, {style, width, 0, color & 0xFFFF, (color >> 16) & 0xFFFF});
    ++objects;
  }
  void Font(int height, const std::string& face) {
    std::string tail = face;
    tail.resize(32, '\0');
    Rec(0x02FB, {height, 0, 0, 0, 400, 0, 0, 0, 0}, tail);
    ++objects;
  }
  void Select(int i) { Rec(0x012D, {i}); }
  void Line(int x0, int y0, int x1, int y1) {
    Rec(0x0214, {y0, x0});
    Rec(0x0213, {y1, x1});
  }
  // ExtTextOut without a rectangle, with 16-bit advances (none: no Dx array).
  void Text(int x, int y, const std::string& text, const std::vector<int>& dx) {
    std::string tail = text;
    if (tail.size() % 2) tail += '\0';
    for (int d : dx) Put16(tail, d);
    Rec(0x0A32, {y, x, static_cast<int>(text.size()), 0}, tail);
  }
  void Rectangle(int l, int t, int r, int b) { Rec(0x041B, {b, r, t, l}); }
  void Window(int x, int y, int w, int h) {
    Rec(0x020B, {y, x});
    Rec(0x020C, {h, w});
  }
  // The whole file; with a placeable header when box is given.
  std::string Bytes(bool placeable, int l = 0, int t = 0, int r = 0, int b = 0, int inch = 96) const {
    std::string out;
    if (placeable) {
      Put32(out, 0x9AC6CDD7u);
      Put16(out, 0);
      Put16(out, l);
      Put16(out, t);
      Put16(out, r);
      Put16(out, b);
      Put16(out, inch);
      Put32(out, 0);
      Put16(out, 0);
    }
    const std::string eof = std::string("\x03\0\0\0\0\0", 6);
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, static_cast<int64_t>((18 + records.size() + eof.size()) / 2));
    Put16(out, objects);
    Put32(out, 0);
    Put16(out, 0);
    return out + records + eof;
  }
};

// Builds EMF records after a header whose frame is w x h pixels at 96 dpi.
struct Emf {
  std::string records;
  int handles = 1;
  void Rec(int type, std::initializer_list<int64_t> dwords, const std::string& tail = {}) {
    std::string body;
    for (int64_t d : dwords) Put32(body, d);
    body += tail;
    while (body.size() % 4) body += '\0';
    Put32(records, type);
    Put32(records, 8 + static_cast<int64_t>(body.size()));
    records += body;
  }
  void Brush(int index, int color) {
    Rec(39, {index, 0, color, 0});
    handles = std::max(handles, index + 1);
  }
  // ExtCreatePen without a pattern bitmap: style bits, width, colour, user dashes.
  void ExtPen(int index, int64_t style, int width, int color, std::vector<int> dashes = {}) {
    std::string tail;
    for (int d : dashes) Put32(tail, d);
    Rec(95, {index, 0, 0, 0, 0, style, width, 0, color, 0, static_cast<int64_t>(dashes.size())}, tail);
    handles = std::max(handles, index + 1);
  }
  // ExtCreateFontIndirectW with an em height (negative) or cell height.
  void Font(int index, int height, const std::string& face, int weight = 400, int escapement = 0) {
    std::string f;
    for (int64_t v : {int64_t(height), int64_t(0), int64_t(escapement), int64_t(escapement), int64_t(weight)}) Put32(f, v);
    f += std::string(8, '\0');
    for (char c : face) Put16(f, c);
    f.resize(20 + 8 + 64, '\0');
    Rec(82, {index}, f);
    handles = std::max(handles, index + 1);
  }
  void Select(int64_t index) { Rec(37, {index}); }
  void Line(int x0, int y0, int x1, int y1) {
    Rec(27, {x0, y0});
    Rec(54, {x1, y1});
  }
  // ExtTextOutW of ASCII text with its advances (none: no Dx array).
  void Text(int x, int y, const std::string& text, const std::vector<int>& dx, int64_t options = 0) {
    const int64_t n = static_cast<int64_t>(text.size());
    std::string tail;
    for (char c : text) Put16(tail, c);
    while (tail.size() % 4) tail += '\0';
    const int64_t offDx = dx.empty() ? 0 : 76 + static_cast<int64_t>(tail.size());
    for (int d : dx) Put32(tail, d);
    Rec(84, {0, 0, -1, -1, 1, 0x3F800000, 0x3F800000, x, y, n, 76, options, 0, 0, -1, -1, offDx}, tail);
  }
  std::string Bytes(int w, int h) const {
    std::string out;
    const std::string eof = [] {
      std::string e;
      Put32(e, 14);
      Put32(e, 20);
      Put32(e, 0);
      Put32(e, 16);
      Put32(e, 20);
      return e;
    }();
    Put32(out, 1);
    Put32(out, 88);
    for (int v : {0, 0, w - 1, h - 1}) Put32(out, v);                  // bounds, device pixels
    for (int v : {0, 0, w * 2540 / 96, h * 2540 / 96}) Put32(out, v);  // frame, 0.01 mm
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    Put32(out, static_cast<int64_t>(88 + records.size() + eof.size()));
    Put32(out, 2);
    Put16(out, handles);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 960);  // a 96 dpi reference device: 960 pixels on 254 mm
    Put32(out, 960);
    Put32(out, 254);
    Put32(out, 254);
    return out + records + eof;
  }
};

inline QImage Render(const std::string& bytes, int w, int h) {
  TMetafile mf(bytes);
  QImage img = WhiteImage(w, h);
  QPainter p(&img);
  mf.Play(p, QRectF(0, 0, w, h));
  p.end();
  return img;
}

}  // namespace pel::test
