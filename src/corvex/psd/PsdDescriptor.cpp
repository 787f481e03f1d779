// Descriptor reading: item keys, typed values, skipping by type, colour objects,
// gradients, pattern references, offsets and contour curves.
#include "corvex/psd/Psd.h"

#include <cmath>
#include <cstring>

namespace psd {

// The count is in 16-bit units. The 64-bit product keeps a huge count from wrapping to a short
// skip.
void SkipUnicode(Document* doc) { Skip(doc, 2 * int64_t(ReadU32(doc))); }

// Replaces the string in *bytes, which must be null or an allocated buffer on entry. *length
// counts 16-bit units, not bytes, and is already 0 if the allocation fails.
int ReadUnicode(Document* doc, int32_t* length, uint8_t** bytes) {
  int64_t units = ReadU32(doc);
  // A count larger than the data is cut to what is left, so a count of 1000 with 10 bytes
  // remaining allocates and reads 5 units.
  if (units > Remaining(doc) / 2) units = Remaining(doc) / 2;
  Release(*bytes);
  *length = 0;
  *bytes = AllocArray<uint8_t>(doc, size_t(2 * units + 2));
  if (!*bytes) return kErrAlloc;
  ReadBytes(doc, *bytes, int32_t(2 * units));
  *length = int32_t(units);
  return kOk;
}

// A length of 0 means a four-byte code follows. A class spelled out as text is skipped and
// reported as 0, so callers cannot tell such classes apart.
uint32_t ReadClassId(Document* doc) {
  uint32_t length = ReadU32(doc);
  if (length != 0) {
    Skip(doc, length);
    return 0;
  }
  return ReadU32(doc);
}

// Fills either key, for a four-byte code, or text and textLength, for a spelled-out name; the
// unused form is left empty. KeyIs depends on that to choose its comparison.
void ReadItemKey(Document* doc, ItemKey* k) {
  uint32_t length = ReadU32(doc);
  k->key = 0;
  k->textLength = 0;
  k->text[0] = 0;
  if (length == 0) {
    k->key = ReadU32(doc);
    return;
  }
  // Longer names are cut to kMaxTextKey and the rest is skipped below, so the reader still ends
  // right behind the key. The terminator needs one byte beyond kMaxTextKey.
  int32_t take = length > uint32_t(kMaxTextKey) ? kMaxTextKey : int32_t(length);
  take = ReadBytes(doc, k->text, take);
  k->text[take] = 0;
  k->textLength = take;
  Skip(doc, int64_t(length) - take);
}

// Without text, only a four-character name can match, packed with its first character in the top
// byte. An empty key, such as ReadEnumItem leaves for a wrong type, matches no name.
bool KeyIs(const ItemKey& k, const char* name) {
  size_t n = std::strlen(name);
  if (k.textLength == 0) {
    if (n != 4 || k.key == 0) return false;
    return k.key == ((uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
                     (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3])));
  }
  return size_t(k.textLength) == n && std::memcmp(k.text, name, n) == 0;
}

namespace {

void SkipDescriptor(Document* doc, int depth) {
  // Recurses into SkipDescriptorItem with a larger depth, which is how nested descriptors reach
  // its depth limit.
  ReadDescriptorItems(doc, [&](const ItemKey&, uint32_t type) { SkipDescriptorItem(doc, type, depth + 1); });
}

void SkipKey(Document* doc) {
  ItemKey k;
  ReadItemKey(doc, &k);
}

}  // namespace

// Moves past one value whose type code has already been read. The readers below hand over whatever
// they do not recognise, because the next item can only be found once this one is consumed.
void SkipDescriptorItem(Document* doc, uint32_t type, int depth) {
  // Limits the recursion through nested objects and lists. With nothing remaining, the enclosing
  // list loops stop as well.
  if (depth > kMaxDescriptorDepth) {
    // Nesting this deep is not a real document: give up on the rest of the block.
    Skip(doc, Remaining(doc));
    return;
  }
  switch (type) {
    case Key("bool"):
      Skip(doc, 1);
      return;
    case Key("long"):
      Skip(doc, 4);
      return;
    case Key("doub"):
    case Key("comp"):
      Skip(doc, 8);
      return;
    case Key("UntF"):
      // Four bytes of unit and an eight-byte double.
      Skip(doc, 12);
      return;
    case Key("UnFl"): {
      Skip(doc, 4);
      // After the unit comes a count of eight-byte doubles, so a count of 3 skips 24 bytes.
      Skip(doc, 8 * int64_t(ReadU32(doc)));
      return;
    }
    case Key("TEXT"):
      SkipUnicode(doc);
      return;
    case Key("alis"):
    case Key("tdta"):
      Skip(doc, ReadU32(doc));
      return;
    case Key("enum"):
      SkipKey(doc);
      SkipKey(doc);
      return;
    case Key("type"):
    case Key("GlbC"):
      SkipUnicode(doc);
      ReadClassId(doc);
      return;
    case Key("Objc"):
    case Key("GlbO"):
      SkipDescriptor(doc, depth);
      return;
    case Key("VlLs"): {
      uint32_t count = ReadU32(doc);
      // The count comes from the data and may be huge; the test on the remaining bytes ends the
      // loop at the end of the data.
      for (uint32_t i = 0; i < count && Remaining(doc) > 0; ++i) SkipDescriptorItem(doc, ReadU32(doc), depth + 1);
      return;
    }
    case Key("obj "): {
      uint32_t count = ReadU32(doc);
      for (uint32_t i = 0; i < count && Remaining(doc) > 0; ++i) {
        switch (ReadU32(doc)) {
          case Key("Clss"):
            SkipUnicode(doc);
            ReadClassId(doc);
            break;
          case Key("Enmr"):
            SkipUnicode(doc);
            ReadClassId(doc);
            SkipKey(doc);
            SkipKey(doc);
            break;
          case Key("Idnt"):
          case Key("indx"):
            Skip(doc, 4);
            break;
          case Key("name"):
            SkipUnicode(doc);
            break;
          case Key("prop"):
            SkipUnicode(doc);
            ReadClassId(doc);
            SkipKey(doc);
            break;
          case Key("rele"):
            SkipUnicode(doc);
            ReadClassId(doc);
            Skip(doc, 4);
            break;
          default:
            break;
        }
      }
      return;
    }
    default:
      // An unknown type gives no size to skip by, so nothing is consumed.
      return;
  }
}

// On any other type the item is skipped and *out keeps its value, so callers set their default
// first. The double and long readers work the same way.
void ReadBoolItem(Document* doc, uint32_t type, uint8_t* out, int depth) {
  if (type == Key("bool")) *out = ReadBool(doc);
  else SkipDescriptorItem(doc, type, depth + 1);
}

// Takes plain doubles, unit values and integers. The unit is dropped, so 50 percent and 50 pixels
// both give 50.
void ReadDoubleItem(Document* doc, uint32_t type, double* out, int depth) {
  if (type == Key("doub")) {
    *out = ReadDouble(doc);
  } else if (type == Key("UntF")) {
    ReadU32(doc);  // unit
    *out = ReadDouble(doc);
  } else if (type == Key("long")) {
    *out = ReadI32(doc);
  } else {
    SkipDescriptorItem(doc, type, depth + 1);
  }
}

void ReadLongItem(Document* doc, uint32_t type, int32_t* out, int depth) {
  if (type == Key("long")) {
    *out = ReadI32(doc);
  } else if (type == Key("doub") || type == Key("UntF")) {
    double d = *out;
    // Goes through ReadDoubleItem so that the unit of a "UntF" value is consumed in one place.
    ReadDoubleItem(doc, type, &d, depth);
    *out = TruncToInt32(d);
  } else {
    SkipDescriptorItem(doc, type, depth + 1);
  }
}

void ReadEnumItem(Document* doc, uint32_t type, ItemKey* out, int depth) {
  // Cleared before the type test, so after an item of another type KeyIs is false for every name
  // and the caller's chain of comparisons falls through.
  out->key = 0;
  out->textLength = 0;
  out->text[0] = 0;
  if (type != Key("enum")) {
    SkipDescriptorItem(doc, type, depth + 1);
    return;
  }
  SkipKey(doc);  // type id
  ReadItemKey(doc, out);
}

// Gathers components first and converts afterwards, so the order of the items does not matter.
// Components that are absent keep the defaults set here; -1 in rgbFloat marks a float component
// that was not given.
uint32_t ReadColorDescriptor(Document* doc, int depth) {
  // Components by key; a colour class names which ones apply.
  double rgb[3] = {0, 0, 0}, rgbFloat[3] = {-1, -1, -1}, hsb[3] = {0, 0, 0}, cmyk[4] = {0, 0, 0, 0}, lab[3] = {0, 0, 0},
         grey = 0;
  const uint32_t cls = ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    double* target = nullptr;
    if (KeyIs(k, "Rd  ")) target = &rgb[0];
    else if (KeyIs(k, "Grn ")) target = &rgb[1];
    else if (KeyIs(k, "Bl  ")) target = &rgb[2];
    else if (KeyIs(k, "redFloat")) target = &rgbFloat[0];
    else if (KeyIs(k, "greenFloat")) target = &rgbFloat[1];
    else if (KeyIs(k, "blueFloat")) target = &rgbFloat[2];
    else if (KeyIs(k, "H   ")) target = &hsb[0];
    else if (KeyIs(k, "Strt")) target = &hsb[1];
    else if (KeyIs(k, "Brgh")) target = &hsb[2];
    else if (KeyIs(k, "Cyn ")) target = &cmyk[0];
    else if (KeyIs(k, "Mgnt")) target = &cmyk[1];
    else if (KeyIs(k, "Ylw ")) target = &cmyk[2];
    else if (KeyIs(k, "Blck")) target = &cmyk[3];
    else if (KeyIs(k, "Lmnc")) target = &lab[0];
    else if (KeyIs(k, "A   ")) target = &lab[1];
    else if (KeyIs(k, "B   ")) target = &lab[2];
    else if (KeyIs(k, "Gry ")) target = &grey;
    if (target) ReadDoubleItem(doc, type, target, depth);
    else SkipDescriptorItem(doc, type, depth + 1);
  });
  // Keeps the low 8 bits rather than clamping, so an RGB component of 300 becomes 44.
  auto low = [](double v) { return int(uint32_t(TruncToInt32(v)) & 0xFF); };
  switch (cls) {
    case Key("HSBC"): {
      double h = std::fmod(hsb[0], 360.0), s = hsb[1] / 100, v = hsb[2] / 100;
      if (h < 0) h += 360;
      // c is the spread between the strongest and weakest channel, x the middle channel and m the
      // amount added to all three. Hue 210, saturation 50, brightness 80 gives c = 0.4, x = 0.2, m
      // = 0.4, and so 102, 153, 204.
      double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60, 2) - 1)), m = v - c;
      double r = 0, g = 0, b = 0;
      if (h < 60) r = c, g = x;
      else if (h < 120) r = x, g = c;
      else if (h < 180) g = c, b = x;
      else if (h < 240) g = x, b = c;
      else if (h < 300) r = x, b = c;
      else r = c, b = x;
      auto ch = [&](double u) {
        double w = (u + m) * 255;
        return w <= 0 ? 0 : (w >= 255 ? 255 : int(w));
      };
      return PackArgb(255, ch(r), ch(g), ch(b));
    }
    case Key("CMYC"):
      return CmykFractionsToArgb(cmyk[0] / 100, cmyk[1] / 100, cmyk[2] / 100, cmyk[3] / 100);
    case Key("LbCl"):
      return LabToArgb(255, lab[0], lab[1], lab[2]);
    case Key("Grsc"): {
      // The value is a percentage of ink, so 0 is white, 100 is black and 25 gives 191.25, cut to
      // 191.
      double w = 255 * (1 - grey / 100);
      int g = w <= 0 ? 0 : (w >= 255 ? 255 : int(w));
      return PackArgb(255, g, g, g);
    }
    default:
      // Every class not listed above is read as RGB. A float component, where 1.0 stands for 255,
      // replaces the plain one channel by channel.
      for (int c = 0; c < 3; ++c)
        if (rgbFloat[c] >= 0) rgb[c] = rgbFloat[c] * 255;
      return 0xFF000000u | uint32_t(low(rgb[0])) << 16 | uint32_t(low(rgb[1])) << 8 | uint32_t(low(rgb[2]));
  }
}

// Reads a single key, the value. Unlike ReadEnumItem it does not skip a type id first, so the
// reader must already stand at the value.
int32_t ReadBlendModeEnum(Document* doc) {
  ItemKey v;
  ReadItemKey(doc, &v);
  static const struct {
    const char* name;
    int32_t mode;
  } kModes[] = {{"Dslv", 1},      {"Drkn", 2},       {"Mltp", 3},        {"CBrn", 4},        {"Lghn", 6},
                {"Scrn", 7},      {"CDdg", 8},       {"Ovrl", 10},       {"SftL", 11},       {"HrdL", 12},
                {"Dfrn", 17},     {"Xclu", 18},      {"H   ", 19},       {"Strt", 20},       {"Clr ", 21},
                {"Lmns", 22},     {"linearBurn", 5}, {"linearDodge", 9}, {"vividLight", 13}, {"linearLight", 14},
                {"pinLight", 15}, {"hardMix", 16}};
  for (const auto& m : kModes)
    if (KeyIs(v, m.name)) return m.mode;
  // Normal is also the answer for names missing from the table, so an unknown mode is not reported
  // as an error.
  return kBlendNormal;
}

namespace {

void ReadColorStop(Document* doc, ColorStop* s, int depth) {
  ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    // A colour that is not an object fails this test, matches none of the later keys and is
    // skipped at the end of the chain.
    if (KeyIs(k, "Clr ") && type == Key("Objc")) {
      s->color = ReadColorDescriptor(doc, depth + 1);
    } else if (KeyIs(k, "Type")) {
      ItemKey v;
      ReadEnumItem(doc, type, &v, depth);
      // An unrecognised value leaves the stop's type as it was.
      if (KeyIs(v, "BckC")) s->type = 1;
      else if (KeyIs(v, "FrgC")) s->type = 0;
      else if (KeyIs(v, "UsrS")) s->type = 2;
    } else if (KeyIs(k, "Lctn")) {
      ReadLongItem(doc, type, &s->location, depth);
    } else if (KeyIs(k, "Mdpn")) {
      ReadLongItem(doc, type, &s->midpoint, depth);
    } else {
      SkipDescriptorItem(doc, type, depth + 1);
    }
  });
}

void ReadTransparencyStop(Document* doc, TransparencyStop* s, int depth) {
  ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    if (KeyIs(k, "Opct")) {
      // Read as a double because the value may carry a unit, then narrowed to the 16-bit field.
      // Starting from the current opacity keeps it when the item has another type.
      double d = s->opacity;
      ReadDoubleItem(doc, type, &d, depth);
      s->opacity = int16_t(TruncToInt32(d));
    } else if (KeyIs(k, "Lctn")) {
      ReadLongItem(doc, type, &s->location, depth);
    } else if (KeyIs(k, "Mdpn")) {
      ReadLongItem(doc, type, &s->midpoint, depth);
    } else {
      SkipDescriptorItem(doc, type, depth + 1);
    }
  });
}

// A list of stop descriptors; elements of another type are skipped.
template <class Stop, class ReadFn>
bool ReadStopList(Document* doc, uint32_t type, int16_t* count, Stop** stops, int depth, ReadFn read) {
  // Returns true although nothing was stored, since false is reserved for a failed allocation.
  if (type != Key("VlLs")) {
    SkipDescriptorItem(doc, type, depth + 1);
    return true;
  }
  int64_t n = ReadU32(doc);
  // Limits the allocation by the data that is really there: with 40 bytes left at most 10 stops
  // are allocated, whatever the count says.
  if (n > Remaining(doc) / 4) n = Remaining(doc) / 4;  // each element has at least its type
  if (n > INT16_MAX) n = INT16_MAX;
  // A second list under the same key replaces the first instead of adding to it.
  Release(*stops);
  *count = 0;
  if (n > 0) {
    *stops = AllocArray<Stop>(doc, size_t(n));
    if (!*stops) return false;
  }
  for (int64_t i = 0; i < n && Remaining(doc) > 0; ++i) {
    uint32_t t = ReadU32(doc);
    if (t == Key("Objc")) {
      read(&(*stops)[*count], depth + 1);
      // Counts only the objects, so stops stay packed: an object, an integer and another object
      // give a count of 2 in an array of 3.
      ++*count;
    } else {
      SkipDescriptorItem(doc, t, depth + 1);
    }
  }
  return true;
}

}  // namespace

// Returns kOk in every case; a false from the callback only ends the item loop. Fields whose keys
// are absent keep what the caller put there.
int ReadGradient(Document* doc, Gradient* g, int depth) {
  ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) -> bool {
    if (KeyIs(k, "Clrs")) {
      if (!ReadStopList(doc, type, &g->colorStopCount, &g->colorStops, depth,
                        [doc](ColorStop* s, int d) { ReadColorStop(doc, s, d); }))
        return false;  // allocation failure ends the reader silently
    } else if (KeyIs(k, "Trns")) {
      if (!ReadStopList(doc, type, &g->transparencyStopCount, &g->transparencyStops, depth,
                        [doc](TransparencyStop* s, int d) { ReadTransparencyStop(doc, s, d); }))
        return false;
    } else if (KeyIs(k, "Intr")) {
      double d = g->interpolation;
      ReadDoubleItem(doc, type, &d, depth);
      g->interpolation = TruncToInt32(d);
    } else if (KeyIs(k, "Nm  ") && type == Key("TEXT")) {
      if (ReadUnicode(doc, &g->nameLength, &g->name)) return false;
    } else {
      SkipDescriptorItem(doc, type, depth + 1);
    }
    return true;
  });
  return kOk;
}

int ReadPatternReference(Document* doc, PatternReference* r, int depth) {
  ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) -> bool {
    if (KeyIs(k, "Idnt") && type == Key("TEXT")) {
      uint32_t units = ReadU32(doc);
      std::memset(r->identifier, 0, sizeof r->identifier);
      // Units past kMaxIdentifier are still read, only not stored, so that the next item starts at
      // the right place. Each 16-bit unit is reduced to its low byte.
      for (uint32_t u = 0; u < units && Remaining(doc) > 0; ++u) {
        uint16_t unit = ReadU16(doc);
        if (u < uint32_t(kMaxIdentifier)) r->identifier[u] = char(unit & 0xFF);
      }
    } else if (KeyIs(k, "Nm  ") && type == Key("TEXT")) {
      if (ReadUnicode(doc, &r->nameLength, &r->name)) return false;
    } else {
      SkipDescriptorItem(doc, type, depth + 1);
    }
    return true;
  });
  return kOk;
}

// x and y are changed only by their own keys, so the caller's values stand for a missing one.
void ReadOffset(Document* doc, int32_t* x, int32_t* y, int depth) {
  ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    if (KeyIs(k, "Hrzn")) ReadLongItem(doc, type, x, depth);
    else if (KeyIs(k, "Vrtc")) ReadLongItem(doc, type, y, depth);
    else SkipDescriptorItem(doc, type, depth + 1);
  });
}

// The identity curve. ReadContour leaves the table alone when it finds no points, so this mapping
// survives an empty contour.
void InitContour(Contour* c) {
  for (int i = 0; i < 256; ++i) c->table[i] = uint8_t(i);
  c->antiAliased = 0;
}

// Draws a smooth curve through n points into a 256-entry lookup table. The flat ends treat the
// first input as the lowest and the last as the highest, so points are expected in ascending
// order. With one point the whole table takes its output value.
void BuildContourTable(const uint8_t* outputs, uint8_t table[256], int n, const uint8_t* inputs,
                       const uint8_t* corners) {
  if (n <= 0) return;
  for (int i = 0; i < inputs[0]; ++i) table[i] = outputs[0];
  for (int i = inputs[n - 1]; i < 256; ++i) table[i] = outputs[n - 1];
  // Catmull-Rom basis; the rows give the factors of t cubed, t squared, t and 1. Such a curve
  // passes through its two middle points, and the outer two only shape the slopes.
  static const double kBasis[4][4] = {{-0.5, 1.5, -1.5, 0.5}, {1, -2.5, 2, -0.5}, {-0.5, 0, 0.5, 0}, {0, 1, 0, 0}};
  const double d = 1.0 / 512, d2 = d * d, d3 = d2 * d;
  // Turns the cubic's coefficients into a start value and its first, second and third differences
  // for steps of 1/512, so the loop below needs additions only.
  const double kStep[4][4] = {{0, 0, 0, 1}, {d3, d2, d, 0}, {6 * d3, 2 * d2, 0, 0}, {6 * d3, 0, 0, 0}};
  auto clampTrunc = [](double v) { return v <= 0 ? 0 : (v >= 255 ? 255 : int(v)); };
  for (int i = 0; i + 1 < n; ++i) {
    // Outer neighbours are clamped to the list, so the first segment uses point 0 twice. For the
    // points (0,0) and (255,255) x and y get equal coefficients, which yields the identity table.
    int p[4] = {i > 0 ? i - 1 : 0, i, i + 1, i + 2 < n ? i + 2 : n - 1};
    // A corner repeats its own point in place of the neighbour beyond it, so the curve on one side
    // does not bend towards the other side.
    if (corners[i]) p[0] = i;
    if (corners[i + 1]) p[3] = i + 1;
    double coef[4][2], diff[4][2];
    for (int r = 0; r < 4; ++r) {
      coef[r][0] = coef[r][1] = 0;
      for (int c = 0; c < 4; ++c) {
        coef[r][0] += kBasis[r][c] * inputs[p[c]];
        coef[r][1] += kBasis[r][c] * outputs[p[c]];
      }
    }
    for (int r = 0; r < 4; ++r) {
      diff[r][0] = diff[r][1] = 0;
      for (int c = 0; c < 4; ++c) {
        diff[r][0] += kStep[r][c] * coef[c][0];
        diff[r][1] += kStep[r][c] * coef[c][1];
      }
    }
    double px = diff[0][0], py = diff[0][1];
    int lastX = clampTrunc(px), lastY = clampTrunc(py);
    table[lastX] = uint8_t(lastY);
    for (int step = 0; step < 512; ++step) {
      // Position first, then the first difference, then the second: each addition must use the
      // value from the previous step, so this order cannot be changed.
      px += diff[1][0];
      py += diff[1][1];
      diff[1][0] += diff[2][0];
      diff[1][1] += diff[2][1];
      diff[2][0] += diff[3][0];
      diff[2][1] += diff[3][1];
      // Adding 0.5 rounds to the nearest entry, and clamping keeps a curve that overshoots within
      // the table.
      int x = clampTrunc(px + 0.5), y = clampTrunc(py + 0.5);
      // Several steps can fall on one x; the last differing y is the one that stays.
      if (x != lastX || y != lastY) table[x] = uint8_t(y);
      lastX = x;
      lastY = y;
    }
  }
  // Puts the exact outputs back at the control points, where rounding along the curve may have
  // left a neighbouring value. If two points share an input, the later one wins.
  for (int k = 0; k < n; ++k) table[inputs[k]] = outputs[k];
}

void ReadContour(Document* doc, uint8_t table[256], int depth) {
  uint8_t xs[kMaxContourPoints], ys[kMaxContourPoints], corners[kMaxContourPoints];
  int n = 0;
  ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    if (!(KeyIs(k, "Crv ") && type == Key("VlLs"))) {
      SkipDescriptorItem(doc, type, depth + 1);
      return;
    }
    // A repeated curve item starts over, so the last one counts.
    n = 0;
    uint32_t points = ReadU32(doc);
    for (uint32_t p = 0; p < points && Remaining(doc) > 0; ++p) {
      uint32_t t = ReadU32(doc);
      if (t != Key("Objc")) {
        SkipDescriptorItem(doc, t, depth + 1);
        continue;
      }
      // Reset for every point, so a missing coordinate reads as 0 and not as the previous point's
      // value.
      double x = 0, y = 0;
      uint8_t continuous = 1;
      bool hasCorner = false;
      ReadDescriptorItems(doc, [&](const ItemKey& pk, uint32_t pt) {
        if (KeyIs(pk, "Hrzn")) ReadDoubleItem(doc, pt, &x, depth + 1);
        else if (KeyIs(pk, "Vrtc")) ReadDoubleItem(doc, pt, &y, depth + 1);
        else if (KeyIs(pk, "Cnty")) {
          ReadBoolItem(doc, pt, &continuous, depth + 1);
          hasCorner = true;
        } else SkipDescriptorItem(doc, pt, depth + 2);
      });
      // Points beyond the array size are parsed to keep the position right, but dropped.
      if (n < kMaxContourPoints) {
        xs[n] = uint8_t(uint32_t(TruncToInt32(x)) & 0xFF);
        ys[n] = uint8_t(uint32_t(TruncToInt32(y)) & 0xFF);
        // A point is a corner only if the item is present and false; without it the curve stays
        // smooth there.
        corners[n] = hasCorner ? uint8_t(1 - (continuous ? 1 : 0)) : 0;
        ++n;
      }
    }
  });
  // Built only after all items are read, since the curve needs the neighbours of each point. With
  // no points the table keeps its contents.
  if (n > 0) BuildContourTable(ys, table, n, xs, corners);
}

}  // namespace psd
