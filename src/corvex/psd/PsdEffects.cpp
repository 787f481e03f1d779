// Layer effects in the fixed-layout form ("lrFX") and the descriptor form ("lfx2").
#include "corvex/psd/Psd.h"

#include <cstring>

namespace psd {
namespace {

// Drops the owned name and its length together, so the length can't outlive the text it describes.
// The Init functions call this before their memset and FreeEffectsRecord calls it at the end.
void FreePatternReference(PatternReference* r) {
  Release(r->name);
  r->nameLength = 0;
}

// Writes the values a shadow has when the file leaves a field out. Nothing in the shadow is
// released first, unlike the glow, bevel, overlay and stroke resets that hold gradients or names.
// The enabled flag stays 0 from the memset until a reader sets it.
void InitShadow(ShadowEffect* e) {
  std::memset(e, 0, sizeof *e);
  e->blendMode = kBlendMultiply;
  e->color = e->nativeColor = 0xFF000000u;
  e->opacity = 191;
  e->angle = 120;
  e->useGlobalLight = 1;
  e->distance = 5;
  e->size = 5;
  InitContour(&e->contour);
}

// The gradient has to be released before the memset, which would otherwise wipe the pointers that
// own its buffers. An effect that occurs twice in a file comes through here twice, so the
// structure must be zeroed or previously initialised on entry.
void InitGlow(GlowEffect* e, bool inner) {
  FreeGradient(&e->gradient);
  std::memset(e, 0, sizeof *e);
  e->blendMode = kBlendScreen;
  e->opacity = 191;
  e->color = e->nativeColor = 0xFFFFFFBEu;
  e->size = 5;
  InitContour(&e->contour);
  e->range = 50;
  // 1 is the value that kSource gives "SrcE" and 0 the one it gives "SrcC", so an inner glow
  // starts from the former.
  e->source = inner ? 1 : 0;
}

// The texture name is released first because the memset clears the only pointer to it here. Style
// 1 and technique 2 correspond to "InrB" and "Slmt" in the tables of ReadEffectDescriptor.
void InitBevel(BevelEffect* e) {
  FreePatternReference(&e->texture);
  std::memset(e, 0, sizeof *e);
  e->style = 1;
  e->technique = 2;
  e->depth = 100;
  e->size = 5;
  e->angle = 120;
  e->useGlobalLight = 1;
  e->altitude = 30;
  InitContour(&e->glossContour);
  e->highlightBlendMode = kBlendScreen;
  e->highlightColor = e->highlightNativeColor = 0xFFFFFFFFu;
  e->highlightOpacity = 191;
  e->shadowBlendMode = kBlendScreen;
  e->shadowColor = e->shadowNativeColor = 0xFF000000u;
  e->shadowOpacity = 191;
  InitContour(&e->contour);
  e->range = 50;
  e->textureScale = 100;
  e->textureDepth = 100;
  e->alignTexture = 1;
}

void InitSatin(SatinEffect* e) {
  std::memset(e, 0, sizeof *e);
  e->blendMode = kBlendMultiply;
  e->color = 0xFF000000u;
  e->opacity = 128;
  e->angle = 19;
  e->distance = 11;
  e->size = 14;
  InitContour(&e->contour);
  e->invert = 1;
}

// The blend mode is left at the zero of the memset, and nativeColor too, until a reader supplies
// them.
void InitColorOverlay(ColorOverlayEffect* e) {
  std::memset(e, 0, sizeof *e);
  e->color = 0xFFFF0000u;
  e->opacity = 255;
}

void InitGradientOverlay(GradientOverlayEffect* e) {
  FreeGradient(&e->gradient);
  std::memset(e, 0, sizeof *e);
  e->opacity = 255;
  e->align = 1;
  e->angle = 90;
  e->scale = 100;
}

void InitPatternOverlay(PatternOverlayEffect* e) {
  FreePatternReference(&e->pattern);
  std::memset(e, 0, sizeof *e);
  e->opacity = 255;
  e->scale = 100;
  e->align = 1;
}

// A stroke can own both a gradient and a pattern name, so both are released before the memset. The
// zero left in fillType means a plain colour, which also decides how ReadEffectDescriptor treats a
// "Scl " item.
void InitStroke(StrokeEffect* e) {
  FreeGradient(&e->gradient);
  FreePatternReference(&e->pattern);
  std::memset(e, 0, sizeof *e);
  e->size = 3;
  e->opacity = 255;
  e->color = 0xFFFF0000u;
  e->align = 1;
  e->angle = 90;
  e->gradientScale = 100;
  e->patternScale = 100;
  e->linked = 1;
}

// Both flags go up together. The readers call this after the fields have been read, so in the
// fixed-layout form an effect rejected for its version or signature isn't marked by that attempt.
void MarkPresent(EffectsRecord* r, int which) { r->present[which] = r->read[which] = 1; }

// ---- Fixed-layout form ----

int ReadOldEffect(Document* doc, EffectsRecord* r, uint32_t key) {
  // Each effect is delimited by its size field; reading stays inside it.
  Block block = BeginBlock(doc, ReadU32(doc));
  // The cases report a problem through rc and break, which brings success and failure to the one
  // exit below, where the block is closed on success.
  int rc = kOk;
  switch (key) {
    case Key("cmnS"):
      if (ReadU32(doc) != 0) {
        rc = kErrCommonStateVersion;
        break;
      }
      r->masterSwitch = ReadBool(doc);
      ReadU16(doc);
      break;
    case Key("dsdw"):
    case Key("isdw"): {
      const bool inner = key == Key("isdw");
      ShadowEffect* e = inner ? &r->innerShadow : &r->dropShadow;
      // Defaults go in before the version check, so a rejected effect holds defaults and not a mix
      // of old and new values.
      InitShadow(e);
      uint32_t version = ReadU32(doc);
      if (version != 0 && version != 2) {
        rc = kErrShadowVersion;
        break;
      }
      // Blur, intensity, angle and distance are 32-bit values each.
      e->size = ReadI32(doc);
      e->spread = ReadI32(doc);
      e->angle = ReadI32(doc);
      e->distance = ReadI32(doc);
      e->color = ReadColor(doc);
      // The blend mode key is preceded by its own signature. The reads follow the file order on
      // one shared cursor, so moving a line here would shift the meaning of the fields after it.
      if (ReadU32(doc) != Key("8BIM")) {
        rc = kErrBlendSignature;
        break;
      }
      e->blendMode = ReadBlendModeKey(doc);
      e->enabled = ReadBool(doc);
      e->useGlobalLight = ReadBool(doc);
      e->opacity = ReadU8(doc);
      // Version 2 adds this colour at the end. With version 0 nativeColor keeps the value from
      // InitShadow, whatever was read into color.
      if (version == 2) e->nativeColor = ReadColor(doc);
      MarkPresent(r, inner ? kEffectInnerShadow : kEffectDropShadow);
      break;
    }
    case Key("oglw"):
    case Key("iglw"): {
      const bool inner = key == Key("iglw");
      GlowEffect* e = inner ? &r->innerGlow : &r->outerGlow;
      InitGlow(e, inner);
      uint32_t version = ReadU32(doc);
      if (version != 0 && version != 2) {
        rc = inner ? kErrInnerGlowVersion : kErrOuterGlowVersion;
        break;
      }
      e->size = ReadI32(doc);
      e->spread = ReadI32(doc);
      e->color = ReadColor(doc);
      if (ReadU32(doc) != Key("8BIM")) {
        rc = kErrBlendSignature;
        break;
      }
      e->blendMode = ReadBlendModeKey(doc);
      e->enabled = ReadBool(doc);
      e->opacity = ReadU8(doc);
      if (version == 2) {
        // The extra byte exists for the inner glow alone, and the short circuit keeps an outer
        // glow from consuming it. A true value changes the source from the 1 set by InitGlow to 0;
        // a false one leaves it at 1.
        if (inner && ReadBool(doc)) e->source = 0;
        e->nativeColor = ReadColor(doc);
      }
      MarkPresent(r, inner ? kEffectInnerGlow : kEffectOuterGlow);
      break;
    }
    case Key("bevl"): {
      BevelEffect* e = &r->bevel;
      InitBevel(e);
      uint32_t version = ReadU32(doc);
      if (version != 0 && version != 2) {
        rc = kErrBevelVersion;
        break;
      }
      e->angle = ReadI32(doc);
      e->size = ReadI32(doc);
      e->soften = ReadI32(doc);
      // The highlight and shadow modes each carry a signature, so the check is made twice, and
      // both modes come before the two colours.
      if (ReadU32(doc) != Key("8BIM")) {
        rc = kErrBlendSignature;
        break;
      }
      e->highlightBlendMode = ReadBlendModeKey(doc);
      if (ReadU32(doc) != Key("8BIM")) {
        rc = kErrBlendSignature;
        break;
      }
      e->shadowBlendMode = ReadBlendModeKey(doc);
      e->highlightColor = ReadColor(doc);
      e->shadowColor = ReadColor(doc);
      e->style = ReadU8(doc);
      e->highlightOpacity = ReadU8(doc);
      e->shadowOpacity = ReadU8(doc);
      e->enabled = ReadBool(doc);
      e->useGlobalLight = ReadBool(doc);
      e->direction = ReadU8(doc);
      // Version 2 appends two colours, highlight before shadow. For version 0 both native colours
      // stay at the InitBevel values.
      if (version == 2) {
        e->highlightNativeColor = ReadColor(doc);
        e->shadowNativeColor = ReadColor(doc);
      }
      MarkPresent(r, kEffectBevel);
      break;
    }
    case Key("sofi"): {
      ColorOverlayEffect* e = &r->colorOverlay;
      InitColorOverlay(e);
      // Version 2 is the one accepted here, which is why nativeColor is read further down without
      // a version test.
      if (ReadU32(doc) != 2) {
        rc = kErrSolidFillVersion;
        break;
      }
      if (ReadU32(doc) != Key("8BIM")) {
        rc = kErrBlendSignature;
        break;
      }
      e->blendMode = ReadBlendModeKey(doc);
      e->color = ReadColor(doc);
      e->opacity = ReadU8(doc);
      e->enabled = ReadBool(doc);
      e->nativeColor = ReadColor(doc);
      MarkPresent(r, kEffectColorOverlay);
      break;
    }
    // An unknown effect key is an error in this form, while the descriptor form skips keys it
    // doesn't know.
    default:
      rc = kErrEffectKey;
      break;
  }
  // The block is closed on success. An error code travels up through ReadEffectsLayer, which stops
  // reading effects at once.
  if (rc == kOk) EndBlock(doc, block);
  return rc;
}

// ---- Descriptor form ----

uint8_t OpacityFromPercent(double p) { return uint8_t(uint32_t(TruncToInt32(p * 2.55 + 0.5)) & 0xFF); }

// One row of a lookup table. MapEnum takes the table by reference to array, so its length comes
// from the type and a new row needs no count to be updated.
struct EnumMap {
  const char* name;
  int32_t value;
};

// Maps an enumeration value; returns false (field unchanged) when it is not listed.
template <size_t N>
bool MapEnum(const ItemKey& v, const EnumMap (&map)[N], int32_t* out) {
  // The first matching row wins.
  for (const auto& m : map)
    if (KeyIs(v, m.name)) {
      *out = m.value;
      return true;
    }
  // Callers choose what an unlisted value means: some ignore the result and keep the default,
  // others test it and store 0.
  return false;
}

// Fields one effect descriptor may fill; null where the effect has no such field.
struct EffectFields {
  // These pointers also act as the filter for the reader: a key is accepted when its destination
  // is set and otherwise falls through to the skip branch. An effect therefore supports a key
  // simply by wiring the field.
  uint8_t* enabled = nullptr;
  int32_t* blendMode = nullptr;
  uint32_t* color = nullptr;
  uint32_t* nativeColor = nullptr;
  int32_t* colorFillType = nullptr;  // glows: colour sets 0, gradient sets 1
  uint8_t* opacity = nullptr;
  uint8_t* useGlobalLight = nullptr;
  int32_t* angle = nullptr;
  int32_t* distance = nullptr;
  int32_t* spread = nullptr;
  int32_t* size = nullptr;
  int32_t* noise = nullptr;
  uint8_t* antiAliased = nullptr;
  uint8_t* contourTrnS = nullptr;
  uint8_t* contourMpgS = nullptr;
  uint8_t* layerConceals = nullptr;
  int32_t* glowTechnique = nullptr;
  Gradient* gradient = nullptr;
  int32_t* range = nullptr;
  int32_t* jitter = nullptr;
  int32_t* source = nullptr;
  PatternReference* pattern = nullptr;
  int32_t* scale = nullptr;
  uint8_t* align = nullptr;
  // Set phaseX and phaseY together, since the reader tests phaseX and then writes through both.
  int32_t* phaseX = nullptr;
  int32_t* phaseY = nullptr;
  // For effects that store no phase: the "phase" item is parsed to move past it and the two
  // numbers are dropped.
  bool readPhaseOnly = false;
  uint8_t* invert = nullptr;
  uint8_t* reverse = nullptr;
  int32_t* gradientType = nullptr;
  // offsetX and offsetY also form a pair, of which the reader tests the first.
  int32_t* offsetX = nullptr;
  int32_t* offsetY = nullptr;
  // Given as a whole record because its many keys belong to the bevel alone; a null pointer
  // switches those branches off.
  BevelEffect* bevel = nullptr;
  StrokeEffect* stroke = nullptr;
};

// The present value seeds the double, so if the item reader leaves it untouched the field keeps
// its default: a size of 5 goes in as 5.0 and comes back as 5.
void ReadUnitInt(Document* doc, uint32_t type, int32_t* out, int depth) {
  double d = *out;
  ReadDoubleItem(doc, type, &d, depth);
  *out = TruncToInt32(d);
}

void ReadOpacity(Document* doc, uint32_t type, uint8_t* out, int depth) {
  // -1 marks "no number delivered" and lets the opacity keep its default. The field itself can't
  // be the seed as in ReadUnitInt, because it is stored as 0 to 255 while the item holds a
  // percentage.
  double d = -1;
  ReadDoubleItem(doc, type, &d, depth);
  // For 75 percent, 75 * 2.55 + 0.5 is about 191.75, which truncates to 191, the default of the
  // shadow and glow. The conversion keeps only the low byte, so it expects percentages from 0 to
  // 100.
  if (d != -1) *out = OpacityFromPercent(d);
}

// A blend mode given as an enumeration; another type is skipped (the mode keeps its value).
void ReadBlendModeItem(Document* doc, uint32_t type, int32_t* out, int depth) {
  if (type == Key("enum")) {
    // The enumeration's type identifier precedes its value. It is read and ignored so that the
    // cursor stands at the value for ReadBlendModeEnum.
    ItemKey typeId;
    ReadItemKey(doc, &typeId);
    *out = ReadBlendModeEnum(doc);
  } else {
    SkipDescriptorItem(doc, type, depth + 1);
  }
}

// Flags and whole-unit values that read the same way into whichever field their key names.
struct BoolKey {
  const char* key;
  // A pointer to member names the slot inside EffectFields and not a fixed address, so one static
  // table serves every effect: f.*b.field yields the destination for the effect at hand, or null.
  uint8_t* EffectFields::*field;
};
struct UnitKey {
  const char* key;
  int32_t* EffectFields::*field;
};
// A flag that needs no special handling takes one row here plus its wiring in the effect's reader.
// A row whose slot is null for the current effect is passed over.
const BoolKey kBoolKeys[] = {{"enab", &EffectFields::enabled},     {"uglg", &EffectFields::useGlobalLight},
                             {"AntA", &EffectFields::antiAliased}, {"layerConceals", &EffectFields::layerConceals},
                             {"Algn", &EffectFields::align},       {"Invr", &EffectFields::invert},
                             {"Rvrs", &EffectFields::reverse}};
// "lagl" is the angle key listed here. The gradient effects use "Angl" for the same slot, which
// has its own branch below.
const UnitKey kUnitKeys[] = {{"lagl", &EffectFields::angle},  {"Dstn", &EffectFields::distance},
                             {"Ckmt", &EffectFields::spread}, {"blur", &EffectFields::size},
                             {"Nose", &EffectFields::noise},  {"Inpr", &EffectFields::range},
                             {"ShdN", &EffectFields::jitter}};

// Shared parser for the effect descriptors. The callback runs per item and must consume that item
// exactly once, through a reader or through skip; otherwise the next key would be read from the
// middle of a value. Items may come in almost any order, the exception being a stroke's "PntT"
// before "Scl ".
void ReadEffectDescriptor(Document* doc, const EffectFields& f, int depth) {
  static const EnumMap kTechnique[] = {{"PrBL", 1}, {"Slmt", 2}};
  static const EnumMap kSource[] = {{"SrcC", 0}, {"SrcE", 1}};
  static const EnumMap kBevelStyle[] = {{"OtrB", 0}, {"InrB", 1}, {"Embs", 2}, {"PlEb", 3}, {"strokeEmboss", 4}};
  static const EnumMap kDirection[] = {{"In  ", 0}, {"Out ", 1}};
  static const EnumMap kGradientType[] = {{"Lnr ", 0}, {"Rdl ", 1}, {"Angl", 2}, {"Rflc", 3}, {"Dmnd", 4}};
  static const EnumMap kPaintType[] = {{"SClr", 0}, {"GrFl", 1}, {"Ptrn", 2}};
  static const EnumMap kStrokeStyle[] = {{"OutF", 0}, {"InsF", 1}, {"CtrF", 2}};
  BevelEffect* bv = f.bevel;
  StrokeEffect* st = f.stroke;
  ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    auto skip = [&] { SkipDescriptorItem(doc, type, depth + 1); };
    auto enumValue = [&](ItemKey* v) { ReadEnumItem(doc, type, v, depth); };
    // The return leaves the callback for this item, not the whole descriptor, so a table match
    // never reaches the branches below.
    for (const BoolKey& b : kBoolKeys)
      if (f.*b.field && KeyIs(k, b.key)) return ReadBoolItem(doc, type, f.*b.field, depth);
    for (const UnitKey& u : kUnitKeys)
      if (f.*u.field && KeyIs(k, u.key)) return ReadUnitInt(doc, type, f.*u.field, depth);
    ItemKey v;
    if (KeyIs(k, "Md  ") && f.blendMode) {
      ReadBlendModeItem(doc, type, f.blendMode, depth);
    } else if (KeyIs(k, "Clr ") && f.color) {
      // A colour of another item type is skipped, leaving colour and fill type as they were.
      if (type == Key("Objc")) {
        *f.color = ReadColorDescriptor(doc, depth + 1);
        // Descriptors supply one colour, so the native copy follows it where the effect has one.
        if (f.nativeColor) *f.nativeColor = *f.color;
        // The fill type follows whichever of "Clr " and "Grad" comes last: a colour and then a
        // gradient ends at 1, the reverse order at 0.
        if (f.colorFillType) *f.colorFillType = 0;
      } else skip();
    } else if (KeyIs(k, "Opct") && f.opacity) {
      ReadOpacity(doc, type, f.opacity, depth);
    } else if (KeyIs(k, "TrnS") && f.contourTrnS) {
      if (type == Key("Objc")) ReadContour(doc, f.contourTrnS, depth + 1);
      else skip();
    } else if (KeyIs(k, "MpgS") && f.contourMpgS) {
      if (type == Key("Objc")) ReadContour(doc, f.contourMpgS, depth + 1);
      else skip();
    } else if (KeyIs(k, "GlwT") && f.glowTechnique) {
      enumValue(&v);
      // A technique missing from the table becomes 0 and replaces the default, while an unlisted
      // "glwS" source keeps what InitGlow chose.
      if (!MapEnum(v, kTechnique, f.glowTechnique)) *f.glowTechnique = 0;
    } else if (KeyIs(k, "Grad") && f.gradient) {
      if (type == Key("Objc")) {
        ReadGradient(doc, f.gradient, depth + 1);
        if (f.colorFillType) *f.colorFillType = 1;
      } else skip();
    } else if (KeyIs(k, "glwS") && f.source) {
      enumValue(&v);
      MapEnum(v, kSource, f.source);
    } else if (KeyIs(k, "Ptrn") && f.pattern) {
      if (type == Key("Objc")) ReadPatternReference(doc, f.pattern, depth + 1);
      else skip();
    } else if (KeyIs(k, "Scl ") && (f.scale || st)) {
      // A stroke has two scales under one key, and the paint type read so far picks between them.
      // After "PntT" with "Ptrn", fillType is 2 and the number goes to patternScale; with a plain
      // colour there is no target and the item is skipped.
      int32_t* target = f.scale;
      if (st) target = st->fillType == 1 ? &st->gradientScale : (st->fillType == 2 ? &st->patternScale : nullptr);
      if (target) ReadUnitInt(doc, type, target, depth);
      else skip();
    } else if (KeyIs(k, "phase") && (f.phaseX || f.readPhaseOnly)) {
      if (type == Key("Objc")) {
        // The pair is read into locals first, so effects with readPhaseOnly can consume the object
        // without owning any phase fields.
        int32_t x = 0, y = 0;
        ReadOffset(doc, &x, &y, depth + 1);
        if (f.phaseX) {
          *f.phaseX = x;
          *f.phaseY = y;
        }
      } else skip();
    } else if (KeyIs(k, "Type") && f.gradientType) {
      enumValue(&v);
      // An identifier with a nonzero textLength leaves the type unchanged. With textLength zero, a
      // listed name is mapped and an unlisted one becomes 0, the value of "Lnr ".
      if (v.textLength == 0 && !MapEnum(v, kGradientType, f.gradientType)) *f.gradientType = 0;
    } else if (KeyIs(k, "Angl") && f.gradientType && f.angle) {
      // Requiring gradientType as well as angle confines "Angl" to the effects wired by
      // WireGradientFill.
      ReadUnitInt(doc, type, f.angle, depth);
    } else if (KeyIs(k, "Ofst") && f.offsetX) {
      if (type == Key("Objc")) ReadOffset(doc, f.offsetX, f.offsetY, depth + 1);
      else skip();
    } else if (bv && KeyIs(k, "bvlS")) {
      enumValue(&v);
      MapEnum(v, kBevelStyle, &bv->style);
    } else if (bv && KeyIs(k, "bvlT")) {
      enumValue(&v);
      // Shares the glow's technique table, with the same fallback of 0 for unlisted values.
      if (!MapEnum(v, kTechnique, &bv->technique)) bv->technique = 0;
    } else if (bv && KeyIs(k, "bvlD")) {
      enumValue(&v);
      MapEnum(v, kDirection, &bv->direction);
    } else if (bv && KeyIs(k, "srgR")) {
      ReadUnitInt(doc, type, &bv->depth, depth);
    } else if (bv && KeyIs(k, "Sftn")) {
      ReadUnitInt(doc, type, &bv->soften, depth);
    } else if (bv && KeyIs(k, "Lald")) {
      ReadUnitInt(doc, type, &bv->altitude, depth);
    } else if (bv && (KeyIs(k, "hglM") || KeyIs(k, "sdwM"))) {
      // One branch serves both modes; the key is tested again to pick the destination.
      ReadBlendModeItem(doc, type, KeyIs(k, "hglM") ? &bv->highlightBlendMode : &bv->shadowBlendMode, depth);
    } else if (bv && (KeyIs(k, "hglC") || KeyIs(k, "sdwC"))) {
      if (type == Key("Objc")) {
        uint32_t c = ReadColorDescriptor(doc, depth + 1);
        // The displayed and the native copy are set from the one colour in the descriptor.
        if (KeyIs(k, "hglC")) bv->highlightColor = bv->highlightNativeColor = c;
        else bv->shadowColor = bv->shadowNativeColor = c;
      } else skip();
    } else if (bv && KeyIs(k, "hglO")) {
      ReadOpacity(doc, type, &bv->highlightOpacity, depth);
    } else if (bv && KeyIs(k, "sdwO")) {
      ReadOpacity(doc, type, &bv->shadowOpacity, depth);
    } else if (bv && KeyIs(k, "antialiasGloss")) {
      // This flag belongs to the gloss contour, whereas "AntA" reaches the bevel's other contour
      // through the shared table.
      ReadBoolItem(doc, type, &bv->glossContour.antiAliased, depth);
    } else if (bv && KeyIs(k, "useShape")) {
      ReadBoolItem(doc, type, &bv->useContour, depth);
    } else if (bv && KeyIs(k, "useTexture")) {
      ReadBoolItem(doc, type, &bv->useTexture, depth);
    } else if (bv && KeyIs(k, "textureDepth")) {
      ReadUnitInt(doc, type, &bv->textureDepth, depth);
    } else if (bv && KeyIs(k, "InvT")) {
      ReadBoolItem(doc, type, &bv->invertTexture, depth);
    } else if (st && KeyIs(k, "Lnkd")) {
      ReadBoolItem(doc, type, &st->linked, depth);
    } else if (st && KeyIs(k, "Sz  ")) {
      ReadUnitInt(doc, type, &st->size, depth);
    } else if (st && KeyIs(k, "PntT")) {
      enumValue(&v);
      // Must be processed before the stroke's "Scl " item, which looks at fillType to find its
      // destination.
      MapEnum(v, kPaintType, &st->fillType);
    } else if (st && KeyIs(k, "Styl")) {
      enumValue(&v);
      MapEnum(v, kStrokeStyle, &st->position);
    } else {
      // Unknown keys, and known ones whose destination isn't wired for this effect, are stepped
      // over.
      skip();
    }
  });
}

// The switch, blend mode and opacity every effect but the bevel has.
template <class E>
EffectFields PaintedFields(E* e) {
  // The result points into *e and owns nothing, so it must not outlive the effect. Callers add the
  // fields that are particular to their effect.
  EffectFields f;
  f.enabled = &e->enabled;
  f.blendMode = &e->blendMode;
  f.opacity = &e->opacity;
  return f;
}

// The gradient fill the gradient overlay and a gradient stroke share.
template <class E>
void WireGradientFill(EffectFields* f, E* e) {
  f->gradient = &e->gradient;
  f->align = &e->align;
  f->reverse = &e->reverse;
  f->gradientType = &e->gradientType;
  f->angle = &e->angle;
  f->offsetX = &e->offsetX;
  f->offsetY = &e->offsetY;
}

// InitShadow has to run before the parse, because the descriptor may omit items and ReadUnitInt
// starts from the value already stored.
void ReadShadowDescriptor(Document* doc, ShadowEffect* e, bool drop, int depth) {
  InitShadow(e);
  EffectFields f = PaintedFields(e);
  f.color = &e->color;
  f.nativeColor = &e->nativeColor;
  f.useGlobalLight = &e->useGlobalLight;
  f.angle = &e->angle;
  f.distance = &e->distance;
  f.spread = &e->spread;
  f.size = &e->size;
  f.noise = &e->noise;
  f.antiAliased = &e->contour.antiAliased;
  f.contourTrnS = e->contour.table;
  // Wired for the drop shadow alone; in an inner shadow the "layerConceals" key is skipped.
  if (drop) f.layerConceals = &e->layerConceals;
  ReadEffectDescriptor(doc, f, depth);
}

void ReadGlowDescriptor(Document* doc, GlowEffect* e, bool inner, int depth) {
  InitGlow(e, inner);
  EffectFields f = PaintedFields(e);
  f.color = &e->color;
  f.nativeColor = &e->nativeColor;
  f.colorFillType = &e->fillType;
  f.spread = &e->spread;
  f.size = &e->size;
  f.noise = &e->noise;
  f.antiAliased = &e->contour.antiAliased;
  f.contourTrnS = e->contour.table;
  f.glowTechnique = &e->technique;
  f.gradient = &e->gradient;
  f.range = &e->range;
  f.jitter = &e->jitter;
  // An outer glow leaves this null, so a "glwS" item there is skipped and source stays 0.
  if (inner) f.source = &e->source;
  ReadEffectDescriptor(doc, f, depth);
}

void ReadBevelDescriptor(Document* doc, BevelEffect* e, int depth) {
  InitBevel(e);
  // Starts from empty fields and not from PaintedFields, since a bevel has separate modes and
  // opacities for highlight and shadow, reached through f.bevel.
  EffectFields f;
  f.enabled = &e->enabled;
  f.useGlobalLight = &e->useGlobalLight;
  f.angle = &e->angle;
  f.size = &e->size;
  f.antiAliased = &e->contour.antiAliased;
  // For a bevel the "TrnS" curve belongs to the gloss contour and "MpgS" to the main one.
  // Exchanging the two lines would swap the curves without any error.
  f.contourTrnS = e->glossContour.table;
  f.contourMpgS = e->contour.table;
  f.range = &e->range;
  f.pattern = &e->texture;
  f.scale = &e->textureScale;
  f.align = &e->alignTexture;
  f.phaseX = &e->texturePhaseX;
  f.phaseY = &e->texturePhaseY;
  f.bevel = e;
  ReadEffectDescriptor(doc, f, depth);
}

void ReadSatinDescriptor(Document* doc, SatinEffect* e, int depth) {
  InitSatin(e);
  EffectFields f = PaintedFields(e);
  f.color = &e->color;
  f.angle = &e->angle;
  f.distance = &e->distance;
  f.size = &e->size;
  f.antiAliased = &e->contour.antiAliased;
  // The satin curve arrives under "MpgS", while shadows and glows take theirs from "TrnS".
  f.contourMpgS = e->contour.table;
  f.invert = &e->invert;
  ReadEffectDescriptor(doc, f, depth);
}

void ReadColorOverlayDescriptor(Document* doc, ColorOverlayEffect* e, int depth) {
  InitColorOverlay(e);
  EffectFields f = PaintedFields(e);
  f.color = &e->color;
  f.nativeColor = &e->nativeColor;
  ReadEffectDescriptor(doc, f, depth);
}

void ReadGradientOverlayDescriptor(Document* doc, GradientOverlayEffect* e, int depth) {
  InitGradientOverlay(e);
  EffectFields f = PaintedFields(e);
  WireGradientFill(&f, e);
  f.scale = &e->scale;
  ReadEffectDescriptor(doc, f, depth);
}

void ReadPatternOverlayDescriptor(Document* doc, PatternOverlayEffect* e, int depth) {
  InitPatternOverlay(e);
  EffectFields f = PaintedFields(e);
  f.scale = &e->scale;
  f.align = &e->align;
  f.pattern = &e->pattern;
  // The phase is consumed and dropped, because phaseX and phaseY aren't wired here.
  f.readPhaseOnly = true;
  ReadEffectDescriptor(doc, f, depth);
}

void ReadStrokeDescriptor(Document* doc, StrokeEffect* e, int depth) {
  InitStroke(e);
  EffectFields f = PaintedFields(e);
  f.color = &e->color;
  WireGradientFill(&f, e);
  f.pattern = &e->pattern;
  f.readPhaseOnly = true;
  // With stroke set, the scale goes to gradientScale or patternScale, which is why f.scale isn't
  // wired.
  f.stroke = e;
  ReadEffectDescriptor(doc, f, depth);
}

}  // namespace

// Reads the fixed-layout form. The record is attached to the layer before its contents are read,
// so after a later error the layer's record list still holds what was read.
int ReadEffectsLayer(Document* doc, LayerRecord* layer) {
  auto* r = AllocArray<EffectsRecord>(doc, 1);
  if (!r) return kErrAlloc;
  if (int rc = AddInfoRecord(doc, layer, kInfoEffectsLayer, r)) return rc;
  if (ReadU16(doc) != 0) return kErrEffectsVersion;
  r->effectCount = ReadI16(doc);
  // The count comes from the file. A negative value gives no passes, and a count larger than the
  // data ends when the block is used up.
  for (int i = 0; i < r->effectCount && Remaining(doc) > 0; ++i) {
    if (ReadU32(doc) != Key("8BIM")) return kErrEffectSignature;
    // The key is read here as the argument; ReadOldEffect then takes the size field that follows
    // it.
    if (int rc = ReadOldEffect(doc, r, ReadU32(doc))) return rc;
  }
  return kOk;
}

int ReadEffectsDescriptor(Document* doc, LayerRecord* layer) {
  auto* r = AllocArray<EffectsRecord>(doc, 1);
  if (!r) return kErrAlloc;
  if (int rc = AddInfoRecord(doc, layer, kInfoEffectsDescriptor, r)) return rc;
  // The two numbers are read in order, and the second one only if the first is 0. Either mismatch
  // ends the read, so the position afterwards doesn't matter.
  if (ReadU32(doc) != 0 || ReadU32(doc) != 16) return kErrEffectsVersion;
  const int depth = 1;
  // Carries state from one callback to the next: the item after "Scl " is recognised by its
  // position.
  bool switchFollows = false;
  ReadDescriptorItems(doc, [&](const ItemKey& k, uint32_t type) {
    if (switchFollows) {
      // The global scale is followed by the master switch, whatever that item's key.
      switchFollows = false;
      ReadBoolItem(doc, type, &r->masterSwitch, depth);
      return;
    }
    int which = -1;
    if (KeyIs(k, "DrSh")) which = kEffectDropShadow;
    else if (KeyIs(k, "IrSh")) which = kEffectInnerShadow;
    else if (KeyIs(k, "OrGl")) which = kEffectOuterGlow;
    else if (KeyIs(k, "IrGl")) which = kEffectInnerGlow;
    else if (KeyIs(k, "ebbl")) which = kEffectBevel;
    else if (KeyIs(k, "ChFX")) which = kEffectSatin;
    else if (KeyIs(k, "SoFi")) which = kEffectColorOverlay;
    else if (KeyIs(k, "GrFl")) which = kEffectGradientOverlay;
    else if (KeyIs(k, "patternFill")) which = kEffectPatternOverlay;
    else if (KeyIs(k, "FrFX")) which = kEffectStroke;
    // An effect key whose item isn't an object falls through the remaining tests and is skipped
    // without being marked present.
    if (which >= 0 && type == Key("Objc")) {
      switch (which) {
        case kEffectDropShadow:
          ReadShadowDescriptor(doc, &r->dropShadow, true, depth);
          break;
        case kEffectInnerShadow:
          ReadShadowDescriptor(doc, &r->innerShadow, false, depth);
          break;
        case kEffectOuterGlow:
          ReadGlowDescriptor(doc, &r->outerGlow, false, depth);
          break;
        case kEffectInnerGlow:
          ReadGlowDescriptor(doc, &r->innerGlow, true, depth);
          break;
        case kEffectBevel:
          ReadBevelDescriptor(doc, &r->bevel, depth);
          break;
        case kEffectSatin:
          ReadSatinDescriptor(doc, &r->satin, depth);
          break;
        case kEffectColorOverlay:
          ReadColorOverlayDescriptor(doc, &r->colorOverlay, depth);
          break;
        case kEffectGradientOverlay:
          ReadGradientOverlayDescriptor(doc, &r->gradientOverlay, depth);
          break;
        case kEffectPatternOverlay:
          ReadPatternOverlayDescriptor(doc, &r->patternOverlay, depth);
          break;
        case kEffectStroke:
          ReadStrokeDescriptor(doc, &r->stroke, depth);
          break;
        default:
          break;
      }
      MarkPresent(r, which);
      // Counts the effect objects met, where ReadEffectsLayer stores the number the file declares.
      // A second object for the same effect resets and refills that effect and counts again.
      ++r->effectCount;
    } else if (KeyIs(k, "Scl ")) {
      SkipDescriptorItem(doc, type, depth);
      switchFollows = true;
    } else if (KeyIs(k, "masterFXSwitch")) {
      // Reached when the switch doesn't directly follow the scale, since the positional case above
      // returns first.
      ReadBoolItem(doc, type, &r->masterSwitch, depth);
    } else {
      SkipDescriptorItem(doc, type, depth);
    }
  });
  return kOk;
}

// Releases what the effects own but not the record itself, which FreeInfoRecord frees afterwards.
// A new gradient or pattern in an effect needs a line here and a release in its Init function.
void FreeEffectsRecord(EffectsRecord* r) {
  if (!r) return;
  FreeGradient(&r->outerGlow.gradient);
  FreeGradient(&r->innerGlow.gradient);
  FreeGradient(&r->gradientOverlay.gradient);
  FreeGradient(&r->stroke.gradient);
  FreePatternReference(&r->bevel.texture);
  FreePatternReference(&r->patternOverlay.pattern);
  FreePatternReference(&r->stroke.pattern);
}

}  // namespace psd
