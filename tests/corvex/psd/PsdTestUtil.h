#pragma once
// Shared helpers of the decoder tests: documents built with the writer, decoded from memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/psd/Psd.h"
#include "tools/psdwriter/PsdWriter.h"

namespace psdtest {

using psdwriter::ByteVec;

// Owns a decoded document.
struct Doc {
  psd::Document* d = nullptr;
  Doc() = default;
  Doc(const Doc&) = delete;
  Doc& operator=(const Doc&) = delete;
  ~Doc() {
    if (d) psd::FreeDocument(d);
  }
  psd::Document* operator->() const { return d; }
};

inline int Load(const ByteVec& bytes, Doc& out) {
  if (out.d) psd::FreeDocument(out.d);
  out.d = nullptr;
  return psd::LoadDocumentFromMemory(&out.d, bytes.data(), bytes.size());
}

// A minimal RGB document of the given size with no layers and a raw merged image.
inline psdwriter::Document RgbDocument(int width, int height) {
  psdwriter::Document doc;
  doc.width = width;
  doc.height = height;
  doc.channels = 3;
  doc.depth = 8;
  doc.mode = 3;
  return doc;
}

inline std::vector<uint32_t> Fill(size_t n, uint32_t argb) { return std::vector<uint32_t>(n, argb); }

inline std::string LayerName(const psd::LayerRecord& l) { return std::string(l.name); }

// A layer with one info block and no pixels.
inline psdwriter::Layer InfoLayer(const std::string& key, const ByteVec& data) {
  psdwriter::Layer l;
  l.name = "info";
  psdwriter::InfoBlock b;
  b.key = key;
  b.data = data;
  l.info.push_back(b);
  return l;
}

// Decodes a document whose only layer carries one info block.
inline int LoadWithInfo(const std::string& key, const ByteVec& data, Doc& out) {
  psdwriter::Document doc = RgbDocument(2, 2);
  doc.layers.push_back(InfoLayer(key, data));
  return Load(psdwriter::Write(doc), out);
}

}  // namespace psdtest
