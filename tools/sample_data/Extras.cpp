// Particle atlases and splash logos.
#include <cairo.h>
#include <tinyxml2.h>

#include <cmath>
#include <cstdio>

#include "Art.h"
#include "Generator.h"

namespace gen {

void WriteParticleAtlases(const fs::path& particleFile, const fs::path& root) {
  const std::string text = ReadFile(particleFile);
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
    Fail(particleFile, doc.ErrorLineNum(), "malformed XML");
  const tinyxml2::XMLElement* top = doc.RootElement();
  for (const auto* a = top ? top->FirstChildElement("atlas") : nullptr; a; a = a->NextSiblingElement("atlas")) {
    const char* file = a->Attribute("file");
    if (!file) Fail(particleFile, a->GetLineNum(), "atlas without a file");
    const int size = a->IntAttribute("width", 256);
    // A 4 x 4 grid of white particle shapes; colours come from the emitters.
    cairo_surface_t* s = NewSurface(size, size);
    cairo_t* cr = cairo_create(s);
    const double cell = size / 4.0;
    for (int i = 0; i < 16; ++i) {
      const double cx = (i % 4 + 0.5) * cell, cy = (i / 4 + 0.5) * cell, r = cell * 0.45;
      cairo_save(cr);
      switch (i % 4) {
        case 0: {  // soft dot
          cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
          cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
          cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0);
          cairo_set_source(cr, p);
          cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
          cairo_fill(cr);
          cairo_pattern_destroy(p);
          break;
        }
        case 1:  // spark
          cairo_set_source_rgba(cr, 1, 1, 1, 1);
          cairo_set_line_width(cr, cell * 0.08);
          for (int k = 0; k < 4; ++k) {
            const double ang = k * M_PI / 4;
            cairo_move_to(cr, cx - r * std::cos(ang), cy - r * std::sin(ang));
            cairo_line_to(cr, cx + r * std::cos(ang), cy + r * std::sin(ang));
          }
          cairo_stroke(cr);
          break;
        case 2:  // ring
          cairo_set_source_rgba(cr, 1, 1, 1, 1);
          cairo_set_line_width(cr, cell * 0.1);
          cairo_arc(cr, cx, cy, r * 0.8, 0, 2 * M_PI);
          cairo_stroke(cr);
          break;
        default:  // solid square
          cairo_set_source_rgba(cr, 1, 1, 1, 1);
          cairo_rectangle(cr, cx - r * 0.6, cy - r * 0.6, r * 1.2, r * 1.2);
          cairo_fill(cr);
      }
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    WriteFile(particleFile.parent_path() / file, PngBytes(s));
    cairo_surface_destroy(s);
  }
  (void)root;
}

void WriteLogos(const fs::path& logoIni, const fs::path& root, std::string& probeTable) {
  const std::string text = ReadFile(logoIni);
  int number = 0;
  for (const std::string& raw : Split(text, '\n')) {
    ++number;
    std::string line;
    for (char c : raw)
      if (c != ' ' && c != '\t') line += c;
    if (line.empty()) continue;
    const size_t semi = line.find(';');
    if (semi == std::string::npos) Fail(logoIni, number, "expected label;name,name");
    for (const std::string& name : Split(line.substr(semi + 1), ',')) {
      if (name.empty()) continue;
      const uint32_t h = Hash(name);
      cairo_surface_t* s = NewSurface(480, 240);
      cairo_t* cr = cairo_create(s);
      Style style;
      style.shape = Shape::kRound;
      style.fill = 0xFF000000u | (h & 0x7F7F7F) | 0x202020;
      style.line = 0xFFF0F0F0u;
      style.lineWidth = 6;
      DrawShape(cr, style, 480, 240);
      DrawText(cr, name, 20, 60, 440, 120, 0xFFF8F8F8u);
      cairo_destroy(cr);
      WriteFile(root / "logo" / (name + ".png"), PngBytes(s));
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", PixelAt(s, 30, 120));
      probeTable += "logo_" + name + " " + std::to_string(512 - 240 + 30) + " " + std::to_string(384 - 120 + 120) + " " +
                    hex + " logo/" + name + " 30 120\n";
      cairo_surface_destroy(s);
    }
  }
}

}  // namespace gen
