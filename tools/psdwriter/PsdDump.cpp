// Prints what the decoder reads from documents given on the command line: a quick check
// of files written by other programs (see check-real-files.sh).
#include <cstdio>

#include "corvex/psd/Psd.h"

int main(int argc, char** argv) {
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    psd::Document* d = nullptr;
    int rc = psd::LoadDocument(&d, argv[i]);
    std::printf("%s: result %d\n", argv[i], rc);
    if (!d) {
      ++failures;
      continue;
    }
    std::printf("  %d x %d, %d channels, depth %d, mode %d, %d layers, %d patterns, composite[0] %08x\n", d->width,
                d->height, d->channelCount, d->depth, d->colorMode, d->layerCount, d->patternCount,
                d->compositePixels ? d->compositePixels[0] : 0u);
    for (int l = 0; l < d->layerCount; ++l) {
      const psd::LayerRecord& r = d->layers[l];
      long group = r.group ? long(r.group - d->layers) : -1;
      std::printf(
          "  layer %d \"%s\": type %d, at %d,%d size %d x %d, opacity %d, %d channels, group %ld, "
          "%d info records, pixel[0] %08x\n",
          l, r.name, r.type, r.left, r.top, r.width, r.height, r.opacity, r.channelCount, group, r.infoCount,
          r.pixels ? r.pixels[0] : 0u);
    }
    psd::FreeDocument(d);
  }
  return failures == 0 ? 0 : 1;
}
