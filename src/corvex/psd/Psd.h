#pragma once
// Layered image document decoder. Plain records: everything is allocated zero-filled
// with the C heap, operations return 0 or a negative code (below), and a document owns
// every block it points to until psd::FreeDocument releases it.
//
// All input is read through one bounded cursor: each length-delimited block limits what
// its readers can see, so a damaged block never consumes bytes of the next one, and no
// read or allocation goes past the data.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace psd {

// Result codes.
enum : int {
  kOk = 0,
  kErrNoOutput = -1,          // no output location; FreeDocument of null
  kErrOpen = -2,              // no path, or the file cannot be opened
  kErrAlloc = -4,             // an allocation failed (or exceeded the allocation limit)
  kErrShort = -5,             // empty or oversized file, short header, short channel data
  kErrDepth = -18,            // depth not 1, 8 or 16, or one the colour mode has no rule for
  kErrColorMode = -19,        // colour mode not 0-4 or 7-9 (header or pattern)
  kErrCompression = -20,      // compression code not 0-3
  kErrSize = -21,             // canvas width or height not 1-30000, or a side past LoadLimits::maxSide
  kErrBlendRanges = -56,      // blending ranges whose length is not a multiple of 8
  kErrZip = -101,             // inflating failed
  kErrSignature = -200,       // not "8BPS"
  kErrVersion = -201,         // version not 1
  kErrResource = -400,        // an image resource lacks "8BIM"
  kErrThumbnail = -401,       // the JPEG thumbnail cannot be decoded
  kErrBlendSignature = -500,  // a layer record's or old-style effect's blend signature
  kErrLevelsVersion = -503,
  kErrLevelsExtra = -505,
  kErrLevelsLength = -506,
  kErrLevelsExtraVersion = -507,
  kErrCurvesVersion = -508,
  kErrCurvesExtra = -509,
  kErrCurvesExtraVersion = -510,
  kErrHueVersion = -511,
  kErrSelectiveVersion = -512,
  kErrMixerVersion = -513,
  kErrPhotoFilterVersion = -514,
  kErrGradientMapVersion = -515,
  kErrEffectsVersion = -516,
  kErrEffectSignature = -517,
  kErrEffectKey = -518,
  kErrCommonStateVersion = -519,
  kErrShadowVersion = -520,
  kErrOuterGlowVersion = -521,
  kErrInnerGlowVersion = -522,
  kErrBevelVersion = -523,
  kErrSolidFillVersion = -524,
  kErrSolidColorVersion = -525,
  kErrGradientFillVersion = -526,
  kErrInfoSignature = -528,
  kErrDividerSignature = -529,
  kErrPatternFillVersion = -530,
  kErrPatternVersion = -531,
};

enum ColorMode : int32_t {
  kModeBitmap = 0,
  kModeGrayscale = 1,
  kModeIndexed = 2,
  kModeRgb = 3,
  kModeCmyk = 4,
  kModeMultichannel = 7,
  kModeDuotone = 8,
  kModeLab = 9,
};

enum LayerType : int32_t {
  kLayerNormal = 0,
  kLayerSectionEnd = 1,
  kLayerFolder = 2,
  kLayerSolidFill = 3,
  kLayerGradientFill = 4,
  kLayerLevels = 6,
  kLayerCurves = 7,
  kLayerBrightness = 8,
  kLayerColorBalance = 9,
  kLayerHueSaturation = 10,
  kLayerSelectiveColor = 11,
  kLayerThreshold = 12,
  kLayerInvert = 13,
  kLayerPosterize = 14,
  kLayerChannelMixer = 15,
  kLayerGradientMap = 16,
  kLayerPhotoFilter = 17,
  kLayerPatternFill = 19,
};

enum BlendMode : int32_t {
  kBlendNormal = 0,
  kBlendDissolve = 1,
  kBlendDarken = 2,
  kBlendMultiply = 3,
  kBlendColorBurn = 4,
  kBlendLinearBurn = 5,
  kBlendLighten = 6,
  kBlendScreen = 7,
  kBlendColorDodge = 8,
  kBlendLinearDodge = 9,
  kBlendOverlay = 10,
  kBlendSoftLight = 11,
  kBlendHardLight = 12,
  kBlendVividLight = 13,
  kBlendLinearLight = 14,
  kBlendPinLight = 15,
  kBlendHardMix = 16,
  kBlendDifference = 17,
  kBlendExclusion = 18,
  kBlendHue = 19,
  kBlendSaturation = 20,
  kBlendColor = 21,
  kBlendLuminosity = 22,
  kBlendPassThrough = 23,
};

enum InfoKind : int32_t {
  kInfoLevels = 1,
  kInfoCurves = 2,
  kInfoBrightness = 3,
  kInfoColorBalance = 4,
  kInfoHueSaturation = 5,
  kInfoSelectiveColor = 6,
  kInfoThreshold = 7,
  kInfoInvert = 8,
  kInfoPosterize = 9,
  kInfoChannelMixer = 10,
  kInfoGradientMap = 11,
  kInfoPhotoFilter = 12,
  kInfoTypeTool = 13,
  kInfoEffectsLayer = 15,
  kInfoEffectsDescriptor = 16,
  kInfoSolidFill = 17,
  kInfoGradientFill = 18,
  kInfoPatternFill = 19,
};

// Limits kept by the readers.
constexpr int kMaxCurvePoints = 19;
constexpr int kMaxContourPoints = 256;
constexpr int kMaxTextKey = 255;
constexpr int kMaxIdentifier = 256;
constexpr int kMaxDescriptorDepth = 32;

// Builds a four-character key as its big-endian value.
constexpr uint32_t Key(const char (&k)[5]) {
  return (uint32_t(uint8_t(k[0])) << 24) | (uint32_t(uint8_t(k[1])) << 16) | (uint32_t(uint8_t(k[2])) << 8) |
         uint32_t(uint8_t(k[3]));
}

struct AlphaChannel {
  char name[256];
  int32_t unicodeNameLength;  // UTF-16 units
  uint8_t* unicodeName;       // raw big-endian bytes, 2 x length
  int32_t identifier;
  uint8_t* pixels;  // width x height of the document
};

struct ChannelInfo {
  int16_t id;       // 0..3 colour, -1 transparency, -2 layer mask
  uint32_t length;  // data length including the 2-byte compression code
  uint8_t restricted;
};

// ---- Additional-information records ----

struct LevelsEntry {
  int16_t inputFloor, inputCeiling, outputFloor, outputCeiling;
  float gamma;
};
struct LevelsRecord {
  LevelsEntry entries[29];
  uint16_t extraCount;
  LevelsEntry* extra;
};

struct Curve {
  int16_t channelIndex;
  int16_t pointCount;  // at most kMaxCurvePoints
  int16_t output[kMaxCurvePoints];
  int16_t input[kMaxCurvePoints];
};
struct CurvesRecord {
  int16_t curveCount;
  Curve* curves;
};

struct BrightnessRecord {
  int16_t brightness, contrast, mean;
  uint8_t labOnly;
};

struct ColorBalanceRecord {
  int16_t cyanRed[3];  // shadows, midtones, highlights
  int16_t magentaGreen[3];
  int16_t yellowBlue[3];
  uint8_t preserveLuminosity;
};

struct HueSaturationRecord {
  uint8_t colorize;
  int16_t colorizationHue, colorizationSaturation, colorizationLightness;
  int16_t masterHue, masterSaturation, masterLightness;
  int16_t ranges[6][4];
  int16_t settings[6][3];
};

struct SelectiveColorRecord {
  int16_t method;
  int16_t cyan[10], magenta[10], yellow[10], black[10];
};

struct ThresholdRecord {
  int16_t level;
};
struct PosterizeRecord {
  int16_t levels;
};

struct ChannelMixerRecord {
  uint8_t monochrome;
  int16_t matrix[5][4];  // [source][output channel]
};

struct ColorStop {
  int32_t location, midpoint;
  uint32_t color;
  int32_t type;  // 0 foreground, 1 background, 2 user
};
struct TransparencyStop {
  int32_t location, midpoint;
  int16_t opacity;
};

struct GradientMapRecord {
  uint8_t reverse, dither;
  int32_t nameLength;
  uint8_t* name;
  int16_t colorStopCount;
  ColorStop* colorStops;
  int16_t transparencyStopCount;
  TransparencyStop* transparencyStops;
  int16_t expansionCount, interpolation, length, mode;
  int32_t randomSeed;
  int16_t showingTransparency, usingVectorColor;
  int32_t roughness;
  uint32_t minColor, maxColor;
};

struct PhotoFilterRecord {
  int32_t x, y, z;
  int32_t density;
  uint8_t preserveLuminosity;
};

struct TypeFont {
  int16_t mark;
  int32_t fontType;
  char fontName[256], familyName[256], styleName[256];
  int16_t script;
  int32_t axisCount;
  int32_t* axisValues;
};
struct TypeStyle {
  int16_t mark, faceMark;
  int32_t size, tracking, kerning, leading, baselineShift;
  uint8_t autoKern, rotate;
};
struct TypeLine {
  int32_t characterCount;
  int16_t orientation, alignment, actualCharacter, style;
};
struct TypeToolRecord {
  double transform[6];
  int16_t fontCount;
  TypeFont* fonts;
  int16_t styleCount;
  TypeStyle* styles;
  int16_t type;
  int32_t scalingFactor, characterCount, horizontalPlacement, verticalPlacement, selectStart, selectEnd;
  int16_t lineCount;
  TypeLine* lines;
  uint32_t color;
  uint8_t antiAlias;
};

struct Gradient {
  int32_t interpolation;
  int32_t nameLength;
  uint8_t* name;
  int16_t colorStopCount;
  ColorStop* colorStops;
  int16_t transparencyStopCount;
  TransparencyStop* transparencyStops;
};

struct PatternReference {
  int32_t nameLength;
  uint8_t* name;
  char identifier[kMaxIdentifier + 1];
};

struct SolidFillRecord {
  uint32_t classKey;
  uint32_t color;
};
struct GradientFillRecord {
  uint32_t classKey;
  double angle;
  int32_t gradientType;  // 0 linear, 1 radial, 2 angle, 3 reflected, 4 diamond
  int32_t scale;
  uint8_t reverse, dither, align;
  Gradient gradient;
};
struct PatternFillRecord {
  uint32_t classKey;
  PatternReference pattern;
  int32_t scale;
};

// ---- Effects ----

struct Contour {
  uint8_t table[256];
  uint8_t antiAliased;
};

struct ShadowEffect {  // drop shadow; inner shadow keeps the choke in spread
  uint8_t enabled;
  int32_t blendMode;
  uint32_t color, nativeColor;
  uint8_t opacity;
  int32_t angle;
  uint8_t useGlobalLight;
  int32_t distance, spread, size;
  Contour contour;
  int32_t noise;
  uint8_t layerConceals;
};

struct GlowEffect {  // outer glow; inner glow keeps the choke in spread and uses source
  uint8_t enabled;
  int32_t blendMode;
  uint8_t opacity;
  int32_t noise;
  int32_t fillType;  // 0 colour, 1 gradient
  uint32_t color, nativeColor;
  Gradient gradient;
  int32_t technique;
  int32_t source;  // inner glow: 0 centre, 1 edge
  int32_t spread, size;
  Contour contour;
  int32_t range, jitter;
};

struct BevelEffect {
  uint8_t enabled;
  int32_t style, technique, depth, direction, size, soften, angle;
  uint8_t useGlobalLight;
  int32_t altitude;
  Contour glossContour;
  int32_t highlightBlendMode;
  uint32_t highlightColor, highlightNativeColor;
  uint8_t highlightOpacity;
  int32_t shadowBlendMode;
  uint32_t shadowColor, shadowNativeColor;
  uint8_t shadowOpacity;
  uint8_t useContour;
  Contour contour;
  int32_t range;
  uint8_t useTexture;
  PatternReference texture;
  int32_t textureScale, textureDepth;
  uint8_t invertTexture, alignTexture;
  int32_t texturePhaseX, texturePhaseY;
};

struct SatinEffect {
  uint8_t enabled;
  int32_t blendMode;
  uint32_t color;
  uint8_t opacity;
  int32_t angle, distance, size;
  Contour contour;
  uint8_t invert;
};

struct ColorOverlayEffect {
  uint8_t enabled;
  int32_t blendMode;
  uint32_t color;
  uint8_t opacity;
  uint32_t nativeColor;
};

struct GradientOverlayEffect {
  uint8_t enabled;
  int32_t blendMode;
  uint8_t opacity;
  Gradient gradient;
  uint8_t reverse;
  int32_t gradientType;
  uint8_t align;
  int32_t angle, scale, offsetX, offsetY;
};

struct PatternOverlayEffect {
  uint8_t enabled;
  int32_t blendMode;
  uint8_t opacity;
  int32_t scale;
  uint8_t align;
  PatternReference pattern;
  int32_t phaseX, phaseY;
};

struct StrokeEffect {
  uint8_t enabled;
  int32_t size, position, blendMode;
  uint8_t opacity;
  int32_t fillType;  // 0 colour, 1 gradient, 2 pattern
  uint32_t color;
  Gradient gradient;
  uint8_t reverse;
  int32_t gradientType;
  uint8_t align;
  int32_t angle, gradientScale, offsetX, offsetY;
  PatternReference pattern;
  int32_t patternScale;
  uint8_t linked;
  int32_t phaseX, phaseY;
};

enum EffectIndex : int {
  kEffectDropShadow = 0,
  kEffectInnerShadow,
  kEffectOuterGlow,
  kEffectInnerGlow,
  kEffectSatin,
  kEffectColorOverlay,
  kEffectGradientOverlay,
  kEffectPatternOverlay,
  kEffectStroke,
  kEffectBevel,
  kEffectCount
};

struct EffectsRecord {
  int16_t effectCount;
  uint8_t masterSwitch;
  ShadowEffect dropShadow;
  ShadowEffect innerShadow;
  GlowEffect outerGlow;
  GlowEffect innerGlow;
  BevelEffect bevel;
  SatinEffect satin;
  ColorOverlayEffect colorOverlay;
  GradientOverlayEffect gradientOverlay;
  PatternOverlayEffect patternOverlay;
  StrokeEffect stroke;
  uint8_t present[kEffectCount];  // indexed by EffectIndex
  uint8_t read[kEffectCount];
};

// ---- Layers ----

struct LayerRecord {
  int32_t type;  // LayerType
  int32_t top, left, bottom, right;
  int32_t width, height;
  int16_t channelCount;
  ChannelInfo* channels;
  int32_t blendMode;  // BlendMode
  uint8_t opacity;
  uint8_t clipping;
  uint8_t transparencyProtected, visible, obsolete, pixelDataIrrelevant;
  int32_t maskTop, maskLeft, maskBottom, maskRight;
  int32_t maskWidth, maskHeight;
  uint8_t maskDefaultColor;
  uint8_t maskRelative, maskDisabled, maskInvert;
  uint8_t* maskPixels;
  uint16_t greyBlendRanges[4];
  int32_t blendRangeCount;
  uint16_t* sourceBlack;
  uint16_t* sourceWhite;
  uint16_t* destinationBlack;
  uint16_t* destinationWhite;
  char name[264];
  uint32_t* pixels;  // width x height ARGB
  int32_t infoCount, infoCapacity;
  int32_t* infoKinds;  // InfoKind per record
  void** infoRecords;  // owned; null for "nvrt"
  uint8_t adjustment;
  uint8_t fillOpacity;
  int32_t unicodeNameLength;
  uint8_t* unicodeName;  // raw big-endian UTF-16 bytes, 2 x length
  uint32_t nameSourceKey;
  int32_t layerId;
  int32_t layerVersion;
  uint8_t blendClippedElements, blendInteriorElements, knockout;
  uint8_t protectTransparency, protectComposite, protectPosition;
  uint32_t sheetColor;
  int32_t referenceX, referenceY;
  uint8_t transparencyShapes, layerMaskHidesEffects, vectorMaskHidesEffects;
  int32_t dividerType;
  int32_t dividerBlendMode;
  LayerRecord* group;  // folder this layer belongs to, not owned
};

struct Pattern {
  int32_t colorMode;
  int16_t height, width;
  int32_t nameLength;
  uint8_t* name;
  char identifier[256];
  int32_t arrayVersion;
  int16_t top, left, bottom, right;
  int32_t channelCount;  // decoded channels
  uint32_t* pixels;
};

struct Document {
  // Reading state.
  const char* path;
  FILE* file;
  const uint8_t* memory;  // memory source, when not reading a file
  uint8_t* readBuffer;
  int32_t readFill, readPos;
  int32_t fileSize;
  int32_t consumed;
  int32_t limit;  // end of the block being read (absolute)
  int32_t sectionState;
  uint8_t* decodeBuffer;
  int32_t decodeCapacity;
  uint8_t* inputBuffer;
  int32_t inputCapacity;
  int32_t planeSize, slotStride;
  size_t allocationLimit;  // 0: none
  int32_t sideLimit;       // the largest canvas, layer, mask or pattern side; 0: none
  size_t allocated;        // bytes allocated so far (counted, never decreased)

  // Header and colour-mode data.
  int32_t width, height;
  uint16_t channelCount;
  uint16_t depth;
  int32_t colorMode;
  int16_t colorChannelCount;
  int32_t paletteCount;
  uint32_t* palette;

  // Image resources.
  char caption[256];
  uint8_t hasResolutionInfo;
  float horizontalResolution;
  uint16_t horizontalResolutionUnit, widthUnit;
  float verticalResolution;
  uint16_t verticalResolutionUnit, heightUnit;
  uint8_t hasDisplayInfo;
  uint32_t displayColor;
  uint16_t displayOpacity;
  uint8_t displayKind;
  uint8_t hasAlphaInfo;
  uint16_t alphaChannelCount;
  AlphaChannel* alphaChannels;
  uint16_t targetLayerIndex;
  uint8_t hasGroupInfo;
  int32_t groupCount;
  uint16_t* groupIds;
  uint8_t hasThumbnail;
  int32_t thumbnailFormat, thumbnailWidth, thumbnailHeight, thumbnailWidthBytes, thumbnailTotalSize,
      thumbnailCompressedSize;
  uint16_t thumbnailBitsPerPixel, thumbnailPlanes;
  int32_t thumbnailPixelWidth, thumbnailPixelHeight;  // size of the decoded JPEG
  uint32_t* thumbnailPixels;
  uint8_t hasVersionInfo;
  int32_t version;
  uint8_t hasRealMergedData;
  int32_t writerNameLength;
  uint8_t* writerName;
  int32_t readerNameLength;
  uint8_t* readerName;
  int32_t fileVersion;
  uint8_t rightsFlag;
  int32_t globalAngle, globalAltitude;
  uint8_t effectsVisible;
  uint8_t hasIndexedColorCount, hasTransparentIndex;
  uint16_t indexedColorCount, transparentIndex;

  // Layers, global mask, patterns, merged image.
  int16_t layerCount;
  LayerRecord* layers;
  uint32_t globalMaskColor;
  uint16_t globalMaskOpacity;
  uint8_t globalMaskKind;
  int32_t patternCapacity, patternCount;
  Pattern* patterns;
  uint32_t* compositePixels;  // width x height ARGB
};

// The budget of the file's length (LimitsForFileSize), as when no limits are given.
constexpr size_t kFileBudget = SIZE_MAX;

struct LoadLimits {
  size_t maxAllocation = kFileBudget;  // total bytes one document may allocate; 0 for no limit
  // The largest side of the canvas, a layer, a layer mask or a pattern; 0: the canvas's
  // 30000 and no other. A picture past it is refused (kErrSize) before its pixels are read.
  int32_t maxSide = 0;
};

// The budget a file of this many bytes gets when the caller gives none: room for what its
// compressed channels can decode to, and a floor for small files. A few bytes that claim a
// huge canvas or layer fail with kErrAlloc instead of allocating it.
LoadLimits LimitsForFileSize(int64_t fileBytes);

// Entry points.
int LoadDocument(Document** out, const char* path);
// Without limits a document gets LimitsForFileSize of its length.
int OpenDocument(const char* path, Document** out, const LoadLimits* limits = nullptr);
int LoadDocumentFromMemory(Document** out, const void* data, size_t size, const LoadLimits* limits = nullptr);
int ReadSections(Document* doc);
int FreeDocument(Document* doc);

// Whether a picture of these sides is within the document's side limit.
bool SidesFit(const Document* doc, int64_t width, int64_t height);

// Reader primitives (bounded by the current block).
int32_t ReadBytes(Document* doc, void* dest, int32_t n);
int32_t Skip(Document* doc, int64_t n);
uint8_t ReadU8(Document* doc);
uint16_t ReadU16(Document* doc);
uint32_t ReadU32(Document* doc);
inline int16_t ReadI16(Document* doc) { return int16_t(ReadU16(doc)); }
inline int32_t ReadI32(Document* doc) { return int32_t(ReadU32(doc)); }
double ReadDouble(Document* doc);
bool ReadBool(Document* doc);
uint32_t ReadColor(Document* doc);
int32_t ReadBlendModeKey(Document* doc);
int32_t FileSize(Document* doc);
void CloseFile(Document* doc);

// A length-delimited block: readers inside it see only its bytes. EndBlock moves to its
// end and restores the enclosing limit.
struct Block {
  int32_t start;
  int32_t end;
  int32_t outerLimit;
};
Block BeginBlock(Document* doc, int64_t length);
void EndBlock(Document* doc, const Block& block);
int32_t Remaining(const Document* doc);

// Heap helpers: zero-filled, counted against the allocation limit, null on failure or
// when count x size overflows.
void* Alloc(Document* doc, size_t count, size_t size);
template <class T>
T* AllocArray(Document* doc, size_t count) {
  return static_cast<T*>(Alloc(doc, count, sizeof(T)));
}
// A list of `n` entries and its count; nothing happens when n is not positive.
template <class T, class Count>
int AllocList(Document* doc, int64_t n, T** items, Count* count) {
  if (n <= 0) return kOk;
  *items = AllocArray<T>(doc, size_t(n));
  if (!*items) return kErrAlloc;
  *count = Count(n);
  return kOk;
}
// Gives back a block of Alloc (or of malloc); null is fine.
void Free(void* block);
template <class T>
void Release(T*& p) {
  Free(static_cast<void*>(p));
  p = nullptr;
}

// Truncates toward zero; NaN gives 0 and values outside the range saturate.
inline int32_t TruncToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// Colour conversions.
bool ColorToArgb(int space, const uint8_t c[4], uint32_t* argb);
inline uint32_t PackArgb(int a, int r, int g, int b) {
  return uint32_t(a & 0xFF) << 24 | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}
uint32_t CmykToArgb(int alpha, int c, int m, int y, int k);
uint32_t CmykFractionsToArgb(double c, double m, double y, double k);
uint32_t HlsToArgb(int alpha, double h, double s, double l);
uint32_t LabToArgb(int alpha, double l, double a, double b);

// Layer and mask information.
int ReadLayerAndMaskInfo(Document* doc);
// Values a layer record has before (or without) its fields in the file.
void SetLayerDefaults(LayerRecord* layer);
int ReadLayerInfo(Document* doc);
int ReadGlobalLayerMask(Document* doc);
int ReadChannelImageData(Document* doc, LayerRecord* layer);
int Inflate(const uint8_t* input, int32_t inputSize, uint8_t* output, int32_t outputSize);
int InflatePredicted(const uint8_t* input, int32_t inputSize, uint8_t* output, int32_t outputSize, int32_t rowWidth,
                     int depth);
// PackBits rows: counts of rowCount 16-bit values, then rows; clips at both ends. Returns
// the bytes written, from the start of the output; the rest is left as it was.
int32_t DecodeRle(const uint8_t* input, int32_t inputSize, int32_t rowCount, uint8_t* output, int32_t outputSize);
void FreeLayerRecord(LayerRecord* layer);
int64_t PlaneBytes(int depth, int32_t width, int32_t height);
bool Reserve(Document* doc, uint8_t** buffer, int32_t* capacity, int64_t needed, int32_t minimum);

// Plane-to-ARGB conversion by colour mode and depth (16-bit samples give their high byte).
// Pairs without a rule leave the output untouched (zero-filled).
struct ConvertInput {
  int32_t mode;
  int depth;
  const uint8_t* planes[4];  // never null: missing planes point at zeros
  const uint8_t* alpha;      // null: opaque
  const uint8_t* black;      // multichannel black plane, null: none
  const uint32_t* palette;
  int64_t colors;            // palette entries an index may use
  int32_t transparentIndex;  // -1: none
};
ConvertInput DocumentConvertInput(const Document* doc);
void ConvertPlanes(const ConvertInput& in, uint32_t* out, int32_t width, int32_t height);
int AddInfoRecord(Document* doc, LayerRecord* layer, int32_t kind, void* record);

// Additional layer information (one reader per key; length is the block's even length).
int ReadAdditionalInfo(Document* doc, LayerRecord* layer, uint32_t key, int32_t length);
int ReadGradient(Document* doc, Gradient* gradient, int depth = 0);
int ReadPatternReference(Document* doc, PatternReference* reference, int depth = 0);
void FreeInfoRecord(int32_t kind, void* record);

// Composite image and patterns.
int ReadCompositeImage(Document* doc);
int ReadPattern(Document* doc);

// Layer effects and descriptors.
int ReadEffectsLayer(Document* doc, LayerRecord* layer);
int ReadEffectsDescriptor(Document* doc, LayerRecord* layer);
void SkipDescriptorItem(Document* doc, uint32_t type, int depth = 0);
uint32_t ReadColorDescriptor(Document* doc, int depth = 0);
int32_t ReadBlendModeEnum(Document* doc);
void ReadContour(Document* doc, uint8_t table[256], int depth = 0);
void BuildContourTable(const uint8_t* outputs, uint8_t table[256], int pointCount, const uint8_t* inputs,
                       const uint8_t* corners);
void ReadOffset(Document* doc, int32_t* x, int32_t* y, int depth = 0);
void InitContour(Contour* contour);

// Descriptor reading: an item key (or enumeration value) is a 32-bit length followed by
// that many bytes of text, or by a four-character key when the length is 0.
struct ItemKey {
  uint32_t key;
  int32_t textLength;
  char text[kMaxTextKey + 1];
};
void ReadItemKey(Document* doc, ItemKey* key);
bool KeyIs(const ItemKey& key, const char* name);
void SkipUnicode(Document* doc);
// A UTF-16 string kept as its unit count and raw bytes (replacing what was there); a count
// beyond the block keeps what the block holds.
int ReadUnicode(Document* doc, int32_t* length, uint8_t** bytes);
uint32_t ReadClassId(Document* doc);  // the key, or 0 for a text class id
// Typed values: read when the item has the expected type, else skipped by its type
// (the output keeps its value).
void ReadBoolItem(Document* doc, uint32_t type, uint8_t* out, int depth);
void ReadDoubleItem(Document* doc, uint32_t type, double* out, int depth);  // doub, UntF
void ReadLongItem(Document* doc, uint32_t type, int32_t* out, int depth);
void ReadEnumItem(Document* doc, uint32_t type, ItemKey* out, int depth);
// Reads a descriptor's name and class id, then hands each item's key and type to `item`,
// which reads or skips the value; an `item` that returns false ends the descriptor there.
// Returns the class id.
template <class ItemFn>
uint32_t ReadDescriptorItems(Document* doc, ItemFn&& item) {
  SkipUnicode(doc);
  const uint32_t cls = ReadClassId(doc);
  const uint32_t count = ReadU32(doc);
  for (uint32_t i = 0; i < count && Remaining(doc) > 0; ++i) {
    ItemKey k;
    ReadItemKey(doc, &k);
    const uint32_t type = ReadU32(doc);
    if constexpr (std::is_void_v<decltype(item(k, type))>) item(k, type);
    else if (!item(k, type)) break;
  }
  return cls;
}
void FreeGradient(Gradient* gradient);
// Releases the gradients and pattern references an effects record owns (not the record).
void FreeEffectsRecord(EffectsRecord* record);

}  // namespace psd
