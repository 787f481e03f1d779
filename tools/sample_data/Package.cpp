/*
 * Finds pictures and sounds below one package folder, decodes the pictures into cairo surfaces and
 * paints them fitted, tiled, nine-sliced or assembled into frames. SetPackageRoot has to run
 * before any lookup, since PackageFile builds its paths from the folder stored there. Painters
 * that take a path go through PackagePicture, whose cache owns the decoded surfaces until
 * ReleasePackage destroys them. Recolouring works on a copy, so a cached picture keeps its own
 * colours.
 */
#include "Package.h"

#include <cairo.h>
// libjpeg's header needs FILE and size_t declared before it.
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <map>
#include <vector>

namespace gen {

namespace {

fs::path gRoot;
// Keyed by the path as it was asked for, not by the file it resolves to.
std::map<std::string, cairo_surface_t*> gPictures;

// The package's team-colour key: pictures draw the parts that take a side's colour in these
// shades, from the darkest to the lightest, with the reference shade first.
constexpr std::array<uint32_t, 19> kTeamKey = {0xF49AC1, 0x3F0016, 0x55002A, 0x690039, 0x7B0045, 0x8C0051, 0x9E005D,
                                               0xB10069, 0xC30074, 0xD6007F, 0xEC008C, 0xEE3D96, 0xEF5BA1, 0xF172AC,
                                               0xF287B6, 0xF6ADCD, 0xF8C1D9, 0xFAD5E5, 0xFDE9F1};

// The package keeps its large paintings as JPEG: decoded with the exact integer transform, so
// that every build gets the same pixels. libjpeg reports a damaged file by jumping back here.
struct JpegErrors {
  // Must stay the first member: the error handler casts libjpeg's pointer to mgr back to the whole
  // JpegErrors.
  jpeg_error_mgr mgr;
  std::jmp_buf back;
};

cairo_surface_t* DecodeJpeg(const fs::path& p) {
  FILE* in = std::fopen(p.c_str(), "rb");
  if (!in) Fail(p, 0, "the art package's picture cannot be opened");
  jpeg_decompress_struct info;
  JpegErrors errors;
  // Set before jpeg_create_decompress, because creating the decoder can already report an error.
  info.err = jpeg_std_error(&errors.mgr);
  // libjpeg requires that error_exit does not return to it, hence the jump.
  errors.mgr.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->back, 1); };
  std::vector<unsigned char> row;
  // Set after the jump point and read after a jump: volatile, so that the jump keeps it.
  cairo_surface_t* volatile s = nullptr;
  if (setjmp(errors.back)) {
    // Reached from any later libjpeg error. With a damaged header s is still null; with damaged
    // pixel data it is a half-filled surface to release.
    jpeg_destroy_decompress(&info);
    std::fclose(in);
    if (s) cairo_surface_destroy(s);
    Fail(p, 0, "the art package's JPEG picture is damaged");
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, in);
  jpeg_read_header(&info, TRUE);
  // Output settings go between jpeg_read_header, which fills in defaults, and
  // jpeg_start_decompress, which fixes them. Asking for RGB gives three bytes a pixel for
  // greyscale files too, as the row buffer expects.
  info.out_color_space = JCS_RGB;
  info.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width);
  s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, static_cast<int>(info.output_height));
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  row.resize(static_cast<size_t>(w) * 3);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, since jpeg_read_scanlines advances output_scanline.
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < w; ++x) {
      // Bytes 12 34 56 become 0xFF123456. At full alpha the premultiplied and straight values are
      // equal, so no scaling is needed. Cairo stores a pixel as a native-endian word, so copying
      // the whole word keeps the channels in order.
      const uint32_t px = 0xFF000000u | (uint32_t{row[3 * x]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x + 2];
      std::memcpy(data + y * stride + 4 * x, &px, 4);
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(in);
  // The pixels were written without cairo's knowledge; this makes it drop anything it cached about
  // the surface.
  cairo_surface_mark_dirty(s);
  return s;
}

// The weights add up to 1, so the result runs from 0 to 255; a top alpha byte is ignored.
double Luma(uint32_t rgb) { return 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF); }

}  // namespace

void SetPackageRoot(const fs::path& root) {
  if (!fs::is_directory(root / "data/core/images") || !fs::is_directory(root / "images"))
    Fail(root, 0, std::string("the art package is missing: install Debian's ") + kArtPackage);
  gRoot = root;
}

const fs::path& PackageRoot() { return gRoot; }

fs::path PackageFile(const std::string& rel) {
  // The package's own emblem and title art are never ours to show.
  const std::string name = fs::path(rel).filename().string();
  // Only the last part of the path is tested, case-sensitively and by substring, so a folder named
  // this way does not matter.
  if (name.find("logo") != std::string::npos || name.find("title") != std::string::npos)
    Fail(rel, 0, "the art package's logo and title pictures are not used");
  // The package's campaigns hold a few pictures of their own (crystals among them).
  if (rel.rfind("campaigns/", 0) == 0 && fs::is_regular_file(gRoot / "data" / rel)) return gRoot / "data" / rel;
  // Sound paths already carry their folder, while picture paths get images/ put in front:
  // "units/a.png" is tried as data/core/images/units/a.png, then images/units/a.png. A campaign
  // path not found above is tried here like any other picture.
  const bool sound = rel.rfind("sounds/", 0) == 0 || rel.rfind("music/", 0) == 0;
  // The game's own pictures and sounds first, then those of the interface.
  for (const fs::path& p :
       {gRoot / "data/core" / (sound ? rel : "images/" + rel), gRoot / (sound ? rel : "images/" + rel)})
    if (fs::is_regular_file(p)) return p;
  const char* package = rel.rfind("music/", 0) == 0 ? kMusicPackage : kArtPackage;
  Fail(gRoot / rel, 0, std::string("not in the art package: install Debian's ") + package);
}

cairo_surface_t* PackagePicture(const std::string& rel) {
  auto it = gPictures.find(rel);
  if (it != gPictures.end()) return it->second;
  const fs::path p = PackageFile(rel);
  if (p.extension() == ".jpg") return gPictures[rel] = DecodeJpeg(p);
  cairo_surface_t* s = cairo_image_surface_create_from_png(p.c_str());
  // Cairo returns an error surface rather than null on failure, so the status is what tells.
  // Nothing has entered the cache yet.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    Fail(p, 0, "the art package's picture cannot be read");
  }
  gPictures[rel] = s;
  return s;
}

void ReleasePackage() {
  for (auto& [rel, s] : gPictures) cairo_surface_destroy(s);
  gPictures.clear();
}

Box OpaqueBounds(cairo_surface_t* s, int minAlpha) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  // Starts as an inside-out box, so the first pixel that counts sets all four sides, and x1 stays
  // -1 when none does.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p;
      std::memcpy(&p, data + y * stride + 4 * x, 4);
      if (static_cast<int>(p >> 24) < minAlpha) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  if (x1 < 0) return {0, 0, w, h};
  // Both ends are inclusive: columns 3 to 7 give a width of 5.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Alpha is masked off and the match is exact, so a blend between two shades does not count.
bool IsTeamColour(uint32_t rgb) {
  return std::find(kTeamKey.begin(), kTeamKey.end(), rgb & 0xFFFFFFu) != kTeamKey.end();
}

// Brightness relative to the reference shade (luma about 185.4) picks the new shade. With red
// 0xFF0000, the key shade 0x9E005D has k of about 0.31 and becomes 0x500000; the lightest,
// 0xFDE9F1, has k of about 1.29 and becomes red with green and blue raised to 120. The pixel keeps
// its own alpha, and the top byte of argb is ignored.
cairo_surface_t* TeamColoured(cairo_surface_t* s, uint32_t argb) {
  const double refLuma = Luma(kTeamKey[0]);
  return Recoloured(s, [&](uint32_t p) {
    if (!IsTeamColour(p)) return p;
    // Shades below the reference darken the colour, those above lighten it towards white.
    const double k = Luma(p & 0xFFFFFFu) / refLuma;
    auto ch = [&](int shift) {
      const double c = (argb >> shift) & 0xFF;
      const double v = k <= 1 ? c * k : c + (255 - c) * std::min(1.0, (k - 1) * 1.6);
      return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return (p & 0xFF000000u) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
  });
}

void PaintSurface(cairo_t* cr, cairo_surface_t* s, double x, double y, double w, double h, const Paint& p) {
  // Zero means no recolouring, so black has to be given with a non-zero top byte, as 0xFF000000.
  cairo_surface_t* owned = p.team ? TeamColoured(s, p.team) : nullptr;
  if (owned) s = owned;
  const Box src =
      p.crop ? OpaqueBounds(s) : Box{0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  // A 40 x 80 source in a 100 x 100 box gives factors 2.5 and 1.25; the smaller one wins and it is
  // drawn 50 x 100. With scale 0.5 it becomes 25 x 50, and the default anchors put it 37.5 from
  // the left and 50 from the top, still touching the bottom.
  double kx = w / src.w, ky = h / src.h;
  if (!p.stretch) kx = ky = std::min(kx, ky);
  kx *= p.scale, ky *= p.scale;
  const double dw = src.w * kx, dh = src.h * ky;
  const double dx = x + (w - dw) * p.anchorX, dy = y + (h - dh) * p.anchorY;
  cairo_save(cr);
  // A scale above 1 makes the spare room negative; the anchor still holds and this clip cuts the
  // excess.
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  if (p.mirror) {
    // The flip turns about x = 0 and would land left of the box; moving by the drawn width first
    // brings it back into place.
    cairo_translate(cr, dw, 0);
    cairo_scale(cr, -1, 1);
  }
  cairo_scale(cr, kx, ky);
  cairo_set_source_surface(cr, s, -src.x, -src.y);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Limits painting to the source box, so faint pixels outside the cropped bounds do not show.
  cairo_rectangle(cr, 0, 0, src.w, src.h);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, p.alpha);
  cairo_restore(cr);
  if (owned) cairo_surface_destroy(owned);
}

namespace {

// Source box (sx, sy, sw, sh) of the picture into the box (x, y, w, h).
void PaintPart(cairo_t* cr, cairo_surface_t* s, double sx, double sy, double sw, double sh, double x, double y,
               double w, double h, double alpha) {
  // Empty bands occur when the border takes up half the picture or box; scaling by zero would put
  // the context into an error state.
  if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / sw, h / sh);
  cairo_set_source_surface(cr, s, -sx, -sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Filtering at the picture's rim reads beyond it; repeating the edge pixels avoids a fade to
  // transparent there.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

}  // namespace

void PaintTiled(cairo_t* cr, cairo_surface_t* s, double x, double y, double w, double h, double alpha) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  // The source origin sets where the tiles begin, so partial tiles fall at the right and bottom.
  cairo_set_source_surface(cr, s, x, y);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void PaintSliced(cairo_t* cr, cairo_surface_t* s, double x, double y, double w, double h, int border, double alpha) {
  const double sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
  // The border is held to half the picture, then to half the box, so opposite corners never
  // overlap. Border 10 with a 30 x 30 picture and a 100 x 12 box squeezes the corners to 10 x 6
  // and leaves the middle row with no height.
  const double b = std::min({static_cast<double>(border), sw / 2, sh / 2});
  const double bw = std::min(b, w / 2), bh = std::min(b, h / 2);
  const double sxs[] = {0, b, sw - b, sw}, sys[] = {0, b, sh - b, sh};
  const double dxs[] = {x, x + bw, x + w - bw, x + w}, dys[] = {y, y + bh, y + h - bh, y + h};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      PaintPart(cr, s, sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j], dxs[i], dys[j], dxs[i + 1] - dxs[i],
                dys[j + 1] - dys[j], alpha);
}

void PaintFrame(cairo_t* cr, const std::string& prefix, double x, double y, double w, double h, bool background) {
  auto piece = [&](const char* part) { return PackagePicture(prefix + part + ".png"); };
  auto width = [](cairo_surface_t* p) { return static_cast<double>(cairo_image_surface_get_width(p)); };
  auto height = [](cairo_surface_t* p) { return static_cast<double>(cairo_image_surface_get_height(p)); };
  cairo_surface_t* tl = piece("-border-topleft");
  cairo_surface_t* br = piece("-border-botright");
  if (background) PaintTiled(cr, piece("-background"), x, y, w, h);
  // These two corners set where all four edges start and stop: with l = 16 and r = 20, a frame 200
  // wide has top and bottom edges of 164.
  const double l = width(tl), t = height(tl), r = width(br), b = height(br);
  cairo_surface_t* top = piece("-border-top");
  cairo_surface_t* left = piece("-border-left");
  cairo_surface_t* right = piece("-border-right");
  // The package names the bottom edge in two ways.
  cairo_surface_t* bottom = fs::exists(PackageRoot() / "images" / (prefix + "-border-bottom.png")) ||
                                    fs::exists(PackageRoot() / "data/core/images" / (prefix + "-border-bottom.png"))
                                ? piece("-border-bottom")
                                : piece("-border_bottom");
  // Each edge strip is as thick as its picture, so the tile repeats only along the side.
  PaintTiled(cr, top, x + l, y, w - l - r, height(top));
  PaintTiled(cr, bottom, x + l, y + h - height(bottom), w - l - r, height(bottom));
  PaintTiled(cr, left, x, y + t, width(left), h - t - b);
  PaintTiled(cr, right, x + w - width(right), y + t, width(right), h - t - b);
  PaintTiled(cr, tl, x, y, l, t);
  cairo_surface_t* tr = piece("-border-topright");
  cairo_surface_t* bl = piece("-border-botleft");
  PaintTiled(cr, tr, x + w - width(tr), y, width(tr), height(tr));
  PaintTiled(cr, bl, x, y + h - height(bl), width(bl), height(bl));
  PaintTiled(cr, br, x + w - r, y + h - b, r, b);
}

// Repeated calls share one decoded surface, but a team colour is applied afresh each time.
void PaintPicture(cairo_t* cr, const std::string& rel, double x, double y, double w, double h, const Paint& p) {
  PaintSurface(cr, PackagePicture(rel), x, y, w, h, p);
}

}  // namespace gen
