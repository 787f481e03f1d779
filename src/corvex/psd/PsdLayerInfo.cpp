// Additional layer information: adjustments, fills, the old type tool record, the
// section divider and the small layer properties. Every reader runs inside the block's
// bounded cursor; counts stop at the block end.
#include "corvex/psd/Psd.h"

#include <cstring>
#include <initializer_list>

namespace psd {
namespace {

// Yields null when the allocation fails. Callers test for that before they attach the record with
// AddInfoRecord, as attached records are what FreeInfoRecord later receives.
template <class T>
T* NewRecord(Document* doc) {
  return AllocArray<T>(doc, 1);
}

// Entries a count may have when each takes at least `bytes` of the block.
int32_t Bounded(Document* doc, int64_t count, int bytes) {
  // Negative counts, which signed 16-bit fields can hold, become an empty list.
  if (count < 0) return 0;
  // With 50 bytes left and 10 per entry, a stored count of 400 gives 5. This keeps a wrong count
  // from causing a huge allocation.
  int64_t most = Remaining(doc) / bytes;
  return int32_t(count < most ? count : most);
}

void ReadLevelsEntry(Document* doc, LevelsEntry* e) {
  e->inputFloor = ReadI16(doc);
  e->inputCeiling = ReadI16(doc);
  e->outputFloor = ReadI16(doc);
  e->outputCeiling = ReadI16(doc);
  // Gamma is stored in hundredths, so 120 becomes 1.2. The five 16-bit reads make the 10 bytes per
  // entry that ReadLevels passes to Bounded.
  e->gamma = float(ReadU16(doc) / 100.0);
}

int ReadLevels(Document* doc, LayerRecord* layer, int32_t length) {
  // Taken before the version is read, because the length check at the end covers the version field
  // too.
  const int32_t start = doc->consumed;
  if (ReadU16(doc) != 2) return kErrLevelsVersion;
  auto* rec = NewRecord<LevelsRecord>(doc);
  if (!rec) return kErrAlloc;
  if (int rc = AddInfoRecord(doc, layer, kInfoLevels, rec)) return rc;
  layer->type = kLayerLevels;
  for (auto& e : rec->entries) ReadLevelsEntry(doc, &e);
  // Up to 4 trailing bytes aren't taken for the extra section, which opens with a 4-byte key and
  // needs more after it.
  if (Remaining(doc) > 4) {
    if (ReadU32(doc) != Key("Lvls")) return kErrLevelsExtra;
    if (ReadU16(doc) != 3) return kErrLevelsExtraVersion;
    int total = ReadU16(doc);
    // The stored total is reduced by 29 and the rest goes to the extra list: 33 gives 4 more
    // entries, and 29 or fewer gives none.
    int extra = Bounded(doc, total - 29, 10);
    if (int rc = AllocList(doc, extra, &rec->extra, &rec->extraCount)) return rc;
    for (int i = 0; i < extra; ++i) ReadLevelsEntry(doc, &rec->extra[i]);
  }
  // What was read must match the given length exactly, so even unread trailing bytes make this
  // fail. The adjustment flag is set after the check, while the layer type was set earlier and
  // remains.
  if (doc->consumed - start != length) return kErrLevelsLength;
  layer->adjustment = 1;
  return kOk;
}

void ReadCurvePoints(Document* doc, Curve* c, int count) {
  for (int p = 0; p < count && Remaining(doc) > 0; ++p) {
    // The output value comes before the input value in the file. The two declarators are evaluated
    // left to right, so their order here matters.
    int16_t out = ReadI16(doc), in = ReadI16(doc);
    // Points beyond the array are still read, just not stored, so that the next curve starts at
    // the right place.
    if (p < kMaxCurvePoints) {
      c->output[p] = out;
      c->input[p] = in;
    }
  }
}

int ReadCurves(Document* doc, LayerRecord* layer) {
  ReadU8(doc);
  int version = ReadU16(doc);
  if (version != 1 && version != 4) return kErrCurvesVersion;
  auto* rec = NewRecord<CurvesRecord>(doc);
  if (!rec) return kErrAlloc;
  if (int rc = AddInfoRecord(doc, layer, kInfoCurves, rec)) return rc;
  layer->type = kLayerCurves;
  uint32_t mask = ReadU32(doc);
  int count = 0;
  // One curve is stored per set bit. A mask of binary 1011 gives three curves, for channels 0, 1
  // and 3.
  for (int b = 0; b < 32; ++b) count += (mask >> b) & 1;
  if (count > 0) {
    rec->curves = AllocArray<Curve>(doc, size_t(count));
    if (!rec->curves) return kErrAlloc;
  }
  rec->curveCount = int16_t(count);
  // Keeps the counts as the file gives them, because pointCount is clamped and the comparison with
  // the second copy needs the originals. The size of 32 matches the bits of the mask.
  int16_t fileCounts[32] = {};
  for (int b = 0, i = 0; b < 32; ++b) {
    // b walks the channels and i the stored curves, so i moves on only when a curve has been read.
    if (!((mask >> b) & 1)) continue;
    Curve* c = &rec->curves[i];
    c->channelIndex = int16_t(b);
    int points = ReadI16(doc);
    fileCounts[i] = int16_t(points);
    if (points < 0) points = 0;
    // The stored count is limited to the array, while ReadCurvePoints gets the full count and
    // consumes the surplus.
    c->pointCount = int16_t(points < kMaxCurvePoints ? points : kMaxCurvePoints);
    ReadCurvePoints(doc, c, points);
    ++i;
  }
  if (Remaining(doc) > 4) {
    if (ReadU32(doc) != Key("Crv ")) return kErrCurvesExtra;
    if (ReadU16(doc) != 4) return kErrCurvesExtraVersion;
    // The second copy must match the first; a mismatch leaves the curves incomplete.
    if (ReadU32(doc) != uint32_t(count)) return kOk;
    for (int i = 0; i < count; ++i) {
      Curve* c = &rec->curves[i];
      // The channel number of the second copy replaces the one derived from the mask.
      c->channelIndex = ReadI16(doc);
      int points = ReadI16(doc);
      if (points != fileCounts[i]) return kOk;
      for (int p = 0; p < points; ++p) {
        int16_t out = ReadI16(doc), in = ReadI16(doc);
        // Points past the array weren't kept from the first copy, so they are consumed without
        // being compared.
        if (p < kMaxCurvePoints && (out != c->output[p] || in != c->input[p])) return kOk;
        // Ends the loop once the block is used up with points still due, so a large count can't
        // keep it running.
        if (Remaining(doc) <= 0 && p + 1 < points) return kOk;
      }
    }
  }
  // Reached if the second copy agrees or is absent. The mismatch exits also return kOk, so this
  // flag, and not the result, tells a complete set of curves from an incomplete one.
  layer->adjustment = 1;
  return kOk;
}

int ReadColorStops(Document* doc, int16_t* count, ColorStop** stops) {
  // 20 is the room one stop takes, including the two bytes skipped after the colour.
  int n = Bounded(doc, ReadI16(doc), 20);
  *count = 0;
  if (int rc = AllocList(doc, n, stops, count)) return rc;
  for (int i = 0; i < n; ++i) {
    ColorStop& s = (*stops)[i];
    s.location = ReadI32(doc);
    s.midpoint = ReadI32(doc);
    s.color = ReadColor(doc);
    ReadU16(doc);
    // The type isn't read from these stops; they get the constant 2.
    s.type = 2;
  }
  return kOk;
}

int ReadGradientMap(Document* doc, LayerRecord* layer) {
  if (ReadU16(doc) != 1) return kErrGradientMapVersion;
  auto* rec = NewRecord<GradientMapRecord>(doc);
  if (!rec) return kErrAlloc;
  // Attached before the name and stop lists are allocated, so if one of them fails, FreeInfoRecord
  // can still release those already stored.
  if (int rc = AddInfoRecord(doc, layer, kInfoGradientMap, rec)) return rc;
  layer->type = kLayerGradientMap;
  rec->reverse = ReadBool(doc);
  rec->dither = ReadBool(doc);
  if (int rc = ReadUnicode(doc, &rec->nameLength, &rec->name)) return rc;
  if (int rc = ReadColorStops(doc, &rec->colorStopCount, &rec->colorStops)) return rc;
  // Two 32-bit values and one 16-bit value make 10 bytes per transparency stop.
  int n = Bounded(doc, ReadI16(doc), 10);
  if (int rc = AllocList(doc, n, &rec->transparencyStops, &rec->transparencyStopCount)) return rc;
  for (int i = 0; i < n; ++i) {
    rec->transparencyStops[i].location = ReadI32(doc);
    rec->transparencyStops[i].midpoint = ReadI32(doc);
    rec->transparencyStops[i].opacity = ReadI16(doc);
  }
  rec->expansionCount = ReadI16(doc);
  if (rec->expansionCount > 0) {
    rec->interpolation = ReadI16(doc);
    rec->length = ReadI16(doc);
    // The noise settings are read when the stored length has room for them; a shorter one leaves
    // those fields untouched.
    if (rec->length >= 32) {
      rec->mode = ReadI16(doc);
      rec->randomSeed = ReadI32(doc);
      rec->showingTransparency = ReadI16(doc);
      rec->usingVectorColor = ReadI16(doc);
      rec->roughness = ReadI32(doc);
      int model = ReadU16(doc);
      // Both colours use the model read just before, and the minimum comes first.
      for (uint32_t* target : {&rec->minColor, &rec->maxColor}) {
        uint8_t c[4];
        // Four 16-bit components are cut down to their high bytes, so 0x80FF becomes 0x80.
        for (auto& v : c) v = uint8_t(ReadU16(doc) >> 8);
        // A model that can't be converted gives white with an alpha of 0.
        if (!ColorToArgb(model, c, target)) *target = 0x00FFFFFFu;
      }
    }
  }
  ReadU16(doc);
  layer->adjustment = 1;
  return kOk;
}

// dest needs 256 bytes: a length byte of 255 fills 255 of them and the terminator takes the last.
void ReadPascal256(Document* doc, char* dest) {
  int len = ReadU8(doc);
  ReadBytes(doc, dest, len);
  dest[len] = 0;
}

int ReadTypeTool(Document* doc, LayerRecord* layer) {
  auto* rec = NewRecord<TypeToolRecord>(doc);
  if (!rec) return kErrAlloc;
  if (int rc = AddInfoRecord(doc, layer, kInfoTypeTool, rec)) return rc;
  for (double& t : rec->transform) t = ReadDouble(doc);
  // 15 is the smallest font entry: 2 + 4 bytes, three empty names of one length byte each, 2 for
  // the script and 4 for the axis count.
  int fonts = Bounded(doc, ReadI16(doc), 15);
  if (int rc = AllocList(doc, fonts, &rec->fonts, &rec->fontCount)) return rc;
  for (int i = 0; i < fonts; ++i) {
    TypeFont& f = rec->fonts[i];
    f.mark = ReadI16(doc);
    f.fontType = ReadI32(doc);
    ReadPascal256(doc, f.fontName);
    ReadPascal256(doc, f.familyName);
    ReadPascal256(doc, f.styleName);
    f.script = ReadI16(doc);
    int axes = Bounded(doc, ReadI32(doc), 4);
    // Each font owns its axis list, so FreeInfoRecord walks the fonts before it releases their
    // array.
    if (int rc = AllocList(doc, axes, &f.axisValues, &f.axisCount)) return rc;
    for (int a = 0; a < axes; ++a) f.axisValues[a] = ReadI32(doc);
  }
  // Two 16-bit values, five 32-bit values and three single bytes make 27 per style. The unnamed
  // byte between autoKern and rotate has to be consumed as well.
  int styles = Bounded(doc, ReadI16(doc), 27);
  if (int rc = AllocList(doc, styles, &rec->styles, &rec->styleCount)) return rc;
  for (int i = 0; i < styles; ++i) {
    TypeStyle& s = rec->styles[i];
    s.mark = ReadI16(doc);
    s.faceMark = ReadI16(doc);
    s.size = ReadI32(doc);
    s.tracking = ReadI32(doc);
    s.kerning = ReadI32(doc);
    s.leading = ReadI32(doc);
    s.baselineShift = ReadI32(doc);
    s.autoKern = ReadBool(doc);
    ReadU8(doc);
    s.rotate = ReadBool(doc);
  }
  rec->type = ReadI16(doc);
  rec->scalingFactor = ReadI32(doc);
  rec->characterCount = ReadI32(doc);
  rec->horizontalPlacement = ReadI32(doc);
  rec->verticalPlacement = ReadI32(doc);
  rec->selectStart = ReadI32(doc);
  rec->selectEnd = ReadI32(doc);
  // One 32-bit value and four 16-bit values make 12 bytes per line.
  int lines = Bounded(doc, ReadI16(doc), 12);
  if (int rc = AllocList(doc, lines, &rec->lines, &rec->lineCount)) return rc;
  for (int i = 0; i < lines; ++i) {
    TypeLine& l = rec->lines[i];
    l.characterCount = ReadI32(doc);
    l.orientation = ReadI16(doc);
    l.alignment = ReadI16(doc);
    l.actualCharacter = ReadI16(doc);
    l.style = ReadI16(doc);
  }
  rec->color = ReadColor(doc);
  rec->antiAlias = ReadBool(doc);
  // The layer's type and adjustment flag are left alone here, unlike in the adjustment readers.
  return kOk;
}

int ReadSolidFill(Document* doc, LayerRecord* layer) {
  if (ReadU32(doc) != 16) return kErrSolidColorVersion;
  auto* rec = NewRecord<SolidFillRecord>(doc);
  if (!rec) return kErrAlloc;
  if (int rc = AddInfoRecord(doc, layer, kInfoSolidFill, rec)) return rc;
  layer->type = kLayerSolidFill;
  SkipUnicode(doc);
  ReadU32(doc);  // class-id length
  rec->classKey = ReadU32(doc);
  // This descriptor is read by position and not by key: the four values are passed over on the
  // assumption that one colour item follows, whose object ReadColorDescriptor then parses.
  for (int i = 0; i < 4; ++i) ReadU32(doc);  // item count, key length, key, item type
  rec->color = ReadColorDescriptor(doc);
  return kOk;
}

// Gives the same numbers as the gradient type table used for layer effects. "Lnr " isn't tested
// because it shares the 0 of unlisted names.
int32_t GradientTypeFor(const ItemKey& v) {
  if (KeyIs(v, "Rdl ")) return 1;
  if (KeyIs(v, "Angl")) return 2;
  if (KeyIs(v, "Rflc")) return 3;
  if (KeyIs(v, "Dmnd")) return 4;
  return 0;
}

int ReadGradientFill(Document* doc, LayerRecord* layer) {
  if (ReadU32(doc) != 16) return kErrGradientFillVersion;
  auto* rec = NewRecord<GradientFillRecord>(doc);
  if (!rec) return kErrAlloc;
  if (int rc = AddInfoRecord(doc, layer, kInfoGradientFill, rec)) return rc;
  layer->type = kLayerGradientFill;
  // Set before the items are read, since a descriptor may leave out the scale or the alignment.
  rec->scale = 100;
  rec->align = 1;
  // The callback has to consume each item it is given. Where a branch also tests the item type, an
  // item of another type ends in the skip branch. The return value of the walk becomes the class
  // key.
  rec->classKey = ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    if (KeyIs(k, "Algn")) {
      ReadBoolItem(doc, type, &rec->align, 0);
    } else if (KeyIs(k, "Angl")) {
      ReadDoubleItem(doc, type, &rec->angle, 0);
    } else if (KeyIs(k, "Dthr")) {
      ReadBoolItem(doc, type, &rec->dither, 0);
    } else if (KeyIs(k, "Grad") && type == Key("Objc")) {
      ReadGradient(doc, &rec->gradient);
    } else if (KeyIs(k, "Rvrs")) {
      ReadBoolItem(doc, type, &rec->reverse, 0);
    } else if (KeyIs(k, "Scl ")) {
      // Starting from the present value keeps the 100 if the item delivers no number.
      double scale = rec->scale;
      ReadDoubleItem(doc, type, &scale, 0);
      rec->scale = TruncToInt32(scale);
    } else if (KeyIs(k, "Type") && type == Key("enum")) {
      ItemKey v;
      ReadEnumItem(doc, type, &v, 0);
      rec->gradientType = GradientTypeFor(v);
    } else {
      SkipDescriptorItem(doc, type);
    }
  });
  return kOk;
}

int ReadPatternFill(Document* doc, LayerRecord* layer) {
  if (ReadU32(doc) != 16) return kErrPatternFillVersion;
  auto* rec = NewRecord<PatternFillRecord>(doc);
  if (!rec) return kErrAlloc;
  if (int rc = AddInfoRecord(doc, layer, kInfoPatternFill, rec)) return rc;
  layer->type = kLayerPatternFill;
  rec->classKey = ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    // A "Ptrn" item that isn't an object is skipped and leaves the pattern as it was.
    if (KeyIs(k, "Ptrn") && type == Key("Objc")) {
      ReadPatternReference(doc, &rec->pattern);
    } else if (KeyIs(k, "Scl ")) {
      double scale = rec->scale;
      ReadDoubleItem(doc, type, &scale, 0);
      rec->scale = TruncToInt32(scale);
    } else {
      SkipDescriptorItem(doc, type);
    }
  });
  return kOk;
}

int ReadSectionDivider(Document* doc, LayerRecord* layer, int32_t length) {
  layer->dividerType = ReadI32(doc);
  // Types 1 and 2 make the layer a folder and 3 marks the end of a section. Other values, 0 among
  // them, leave the layer type alone.
  if (layer->dividerType == 1 || layer->dividerType == 2) layer->type = kLayerFolder;
  else if (layer->dividerType == 3) layer->type = kLayerSectionEnd;
  // A length of 12 means 4 bytes of type, 4 of signature and 4 of blend key; with other lengths
  // the blend mode isn't touched.
  if (length == 12) {
    if (ReadU32(doc) != Key("8BIM")) return kErrDividerSignature;
    layer->dividerBlendMode = ReadBlendModeKey(doc);
  }
  return kOk;
}

}  // namespace

int ReadAdditionalInfo(Document* doc, LayerRecord* layer, uint32_t key, int32_t length) {
  // Adjustment records that share one shape: allocate, list, set the type and flag.
  auto simple = [&](auto* rec, int32_t kind, int32_t type) -> int {
    // The null test sits here so that the cases can pass the result of NewRecord straight in. They
    // use the record only after this returned 0.
    if (!rec) return kErrAlloc;
    if (int rc = AddInfoRecord(doc, layer, kind, rec)) return rc;
    layer->type = type;
    layer->adjustment = 1;
    return kOk;
  };
  switch (key) {
    case Key("levl"):
      return ReadLevels(doc, layer, length);
    case Key("curv"):
      return ReadCurves(doc, layer);
    case Key("brit"): {
      auto* r = NewRecord<BrightnessRecord>(doc);
      if (int rc = simple(r, kInfoBrightness, kLayerBrightness)) return rc;
      r->brightness = ReadI16(doc);
      r->contrast = ReadI16(doc);
      r->mean = ReadI16(doc);
      r->labOnly = ReadU8(doc);
      return kOk;
    }
    case Key("blnc"): {
      auto* r = NewRecord<ColorBalanceRecord>(doc);
      if (int rc = simple(r, kInfoColorBalance, kLayerColorBalance)) return rc;
      // The file groups the values by range, three per range, while the record keeps one array per
      // colour axis.
      for (int range = 0; range < 3; ++range) {
        r->cyanRed[range] = ReadI16(doc);
        r->magentaGreen[range] = ReadI16(doc);
        r->yellowBlue[range] = ReadI16(doc);
      }
      r->preserveLuminosity = uint8_t(ReadU16(doc));
      return kOk;
    }
    case Key("hue2"): {
      // Versions are checked before the allocation, so an unsupported one adds no record and
      // leaves the layer type unchanged.
      if (ReadU16(doc) != 2) return kErrHueVersion;
      auto* r = NewRecord<HueSaturationRecord>(doc);
      if (int rc = simple(r, kInfoHueSaturation, kLayerHueSaturation)) return rc;
      r->colorize = ReadU8(doc);
      ReadU8(doc);
      r->colorizationHue = ReadI16(doc);
      r->colorizationSaturation = ReadI16(doc);
      r->colorizationLightness = ReadI16(doc);
      r->masterHue = ReadI16(doc);
      r->masterSaturation = ReadI16(doc);
      r->masterLightness = ReadI16(doc);
      for (int i = 0; i < 6; ++i) {
        // Ranges and settings alternate per entry, so the two loops can't be split into separate
        // passes over i.
        for (auto& v : r->ranges[i]) v = ReadI16(doc);
        for (auto& v : r->settings[i]) v = ReadI16(doc);
      }
      return kOk;
    }
    case Key("selc"): {
      if (ReadU16(doc) != 1) return kErrSelectiveVersion;
      auto* r = NewRecord<SelectiveColorRecord>(doc);
      if (int rc = simple(r, kInfoSelectiveColor, kLayerSelectiveColor)) return rc;
      r->method = ReadI16(doc);
      for (int i = 0; i < 10; ++i) {
        r->cyan[i] = ReadI16(doc);
        r->magenta[i] = ReadI16(doc);
        r->yellow[i] = ReadI16(doc);
        r->black[i] = ReadI16(doc);
      }
      return kOk;
    }
    case Key("thrs"): {
      auto* r = NewRecord<ThresholdRecord>(doc);
      if (int rc = simple(r, kInfoThreshold, kLayerThreshold)) return rc;
      r->level = ReadI16(doc);
      ReadU16(doc);
      return kOk;
    }
    case Key("post"): {
      auto* r = NewRecord<PosterizeRecord>(doc);
      if (int rc = simple(r, kInfoPosterize, kLayerPosterize)) return rc;
      r->levels = ReadI16(doc);
      ReadU16(doc);
      return kOk;
    }
    case Key("nvrt"):
      // Inversion has no parameters, so the entry carries a null record, which FreeInfoRecord
      // accepts.
      if (int rc = AddInfoRecord(doc, layer, kInfoInvert, nullptr)) return rc;
      layer->type = kLayerInvert;
      layer->adjustment = 1;
      return kOk;
    case Key("mixr"): {
      if (ReadU16(doc) != 1) return kErrMixerVersion;
      auto* r = NewRecord<ChannelMixerRecord>(doc);
      if (int rc = simple(r, kInfoChannelMixer, kLayerChannelMixer)) return rc;
      r->monochrome = uint8_t(ReadU16(doc));
      // The file stores five source values per k, but the matrix is indexed by source first: the
      // first five numbers go to matrix[0][0] through matrix[4][0].
      for (int k = 0; k < 4; ++k)
        for (int src = 0; src < 5; ++src) r->matrix[src][k] = ReadI16(doc);
      return kOk;
    }
    case Key("grdm"):
      return ReadGradientMap(doc, layer);
    case Key("phfl"): {
      if (ReadU16(doc) != 3) return kErrPhotoFilterVersion;
      auto* r = NewRecord<PhotoFilterRecord>(doc);
      if (int rc = simple(r, kInfoPhotoFilter, kLayerPhotoFilter)) return rc;
      // The shift drops the low 8 bits, so 0x12345 becomes 0x123.
      r->x = ReadI32(doc) >> 8;
      r->y = ReadI32(doc) >> 8;
      r->z = ReadI32(doc) >> 8;
      r->density = ReadI32(doc);
      r->preserveLuminosity = ReadBool(doc);
      ReadU8(doc);
      return kOk;
    }
    case Key("tySh"):
      return ReadTypeTool(doc, layer);
    case Key("SoCo"):
      return ReadSolidFill(doc, layer);
    case Key("GdFl"):
      return ReadGradientFill(doc, layer);
    case Key("PtFl"):
      return ReadPatternFill(doc, layer);
    case Key("lrFX"):
      return ReadEffectsLayer(doc, layer);
    case Key("lfx2"):
      return ReadEffectsDescriptor(doc, layer);
    case Key("lsct"):
      return ReadSectionDivider(doc, layer, length);
    case Key("brst"): {
      // The block is a list of 4-byte channel ids: 12 bytes hold three. An id that matches no
      // channel has no effect, and repeats do no harm.
      for (int32_t n = length / 4; n > 0 && Remaining(doc) > 0; --n) {
        int32_t id = ReadI32(doc);
        for (int c = 0; c < layer->channelCount; ++c)
          if (int32_t(layer->channels[c].id) == id) layer->channels[c].restricted = 1;
      }
      return kOk;
    }
    case Key("luni"): {
      // Held in 64 bits so that doubling it for the byte size can't overflow. With 10 bytes left,
      // a stored count of 100 is cut to 5.
      int64_t units = ReadU32(doc);
      if (units > Remaining(doc) / 2) units = Remaining(doc) / 2;
      // The key may come up more than once for a layer, so an earlier name is released first. The
      // length is zeroed before the allocation, so a failure doesn't leave the old length behind.
      Release(layer->unicodeName);
      layer->unicodeNameLength = 0;
      // Two bytes more than the text, room for a 16-bit terminator that unicodeNameLength doesn't
      // count.
      layer->unicodeName = AllocArray<uint8_t>(doc, size_t(2 * units + 2));
      if (!layer->unicodeName) return kErrAlloc;
      ReadBytes(doc, layer->unicodeName, int32_t(2 * units));
      layer->unicodeNameLength = int32_t(units);
      return kOk;
    }
    case Key("lclr"): {
      uint8_t b[4];
      ReadBytes(doc, b, 4);
      // The first three bytes become red, green and blue with full alpha, so 12 34 56 in hex gives
      // 0xFF123456. The fourth byte is ignored.
      layer->sheetColor = 0xFF000000u | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
      Skip(doc, 4);
      return kOk;
    }
    case Key("lspf"): {
      uint32_t v = ReadU32(doc);
      // Three independent bits: a value of 5 protects transparency and position but not the
      // composite.
      layer->protectTransparency = v & 1;
      layer->protectComposite = (v >> 1) & 1;
      layer->protectPosition = (v >> 2) & 1;
      return kOk;
    }
    case Key("fxrp"):
      // The x coordinate is stored first, and both lose their fraction here.
      layer->referenceX = TruncToInt32(ReadDouble(doc));
      layer->referenceY = TruncToInt32(ReadDouble(doc));
      return kOk;
    case Key("iOpa"):
      layer->fillOpacity = ReadU8(doc);
      // The value takes one byte and three more are passed over, as in the similar cases below.
      Skip(doc, 3);
      return kOk;
    case Key("clbl"):
      layer->blendClippedElements = ReadBool(doc);
      Skip(doc, 3);
      return kOk;
    case Key("infx"):
      layer->blendInteriorElements = ReadBool(doc);
      Skip(doc, 3);
      return kOk;
    case Key("knko"):
      layer->knockout = ReadBool(doc);
      Skip(doc, 3);
      return kOk;
    case Key("tsly"):
      layer->transparencyShapes = ReadBool(doc);
      Skip(doc, 3);
      return kOk;
    case Key("lmgm"):
      layer->layerMaskHidesEffects = ReadBool(doc);
      Skip(doc, 3);
      return kOk;
    case Key("vmgm"):
      layer->vectorMaskHidesEffects = ReadBool(doc);
      Skip(doc, 3);
      return kOk;
    case Key("lnsr"):
      layer->nameSourceKey = ReadU32(doc);
      return kOk;
    case Key("lyid"):
      layer->layerId = ReadI32(doc);
      return kOk;
    case Key("lyvr"):
      layer->layerVersion = ReadI32(doc);
      return kOk;
    // Unknown keys count as success and nothing is read, so stepping over their data is left to
    // the caller.
    default:
      return kOk;
  }
}

// Also called by the effect resets on gradients that were never filled. The counts are cleared
// with the lists so that a later loop over the stops finds none.
void FreeGradient(Gradient* g) {
  Release(g->name);
  Release(g->colorStops);
  Release(g->transparencyStops);
  g->colorStopCount = g->transparencyStopCount = 0;
}

// kind must be the value the record was registered under, as it alone decides the cast. Owned
// buffers go first and the record last.
void FreeInfoRecord(int32_t kind, void* record) {
  if (!record) return;
  switch (kind) {
    case kInfoLevels:
      Release(static_cast<LevelsRecord*>(record)->extra);
      break;
    case kInfoCurves:
      Release(static_cast<CurvesRecord*>(record)->curves);
      break;
    case kInfoGradientMap: {
      auto* r = static_cast<GradientMapRecord*>(record);
      Release(r->name);
      Release(r->colorStops);
      Release(r->transparencyStops);
      break;
    }
    case kInfoTypeTool: {
      auto* r = static_cast<TypeToolRecord*>(record);
      // The axis lists have to go before the font array that holds their pointers.
      for (int i = 0; i < r->fontCount; ++i) Release(r->fonts[i].axisValues);
      Release(r->fonts);
      Release(r->styles);
      Release(r->lines);
      break;
    }
    case kInfoGradientFill:
      FreeGradient(&static_cast<GradientFillRecord*>(record)->gradient);
      break;
    case kInfoPatternFill:
      Release(static_cast<PatternFillRecord*>(record)->pattern.name);
      break;
    // Both forms of layer effects fill the same record type, so they share one release path.
    case kInfoEffectsLayer:
    case kInfoEffectsDescriptor:
      FreeEffectsRecord(static_cast<EffectsRecord*>(record));
      break;
    // The remaining kinds have no separate buffers released here; the final free is enough for
    // them.
    default:
      break;
  }
  // Ends with std::free, so records handed to AddInfoRecord must come from an allocator that
  // matches it.
  std::free(record);
}

}  // namespace psd
