/*
 * Cuts a line into text runs and icon pictures and draws them side by side, centred on a point.
 * build makes the chunks from the text, font and icons, and draw only reads those chunks, so build
 * must run again after any of the three changes. The chunks are raw pointers owned by the string
 * and freed in clearChunks.
 */
#include "game/world/AttributedString.h"

#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"

// Without a font the width stays 0, so the run takes no room in the line.
AttributedStringChunk::AttributedStringChunk(const std::u16string& run, render::Font* font) : text(run) {
  if (font == nullptr) return;
  float measured = 0.0f;
  {
    // The block ends the command before measured is read, since the width arrives through
    // widthOut.
    auto command = font->MakeTextParam(text);
    command->widthOut = &measured;
  }
  width = measured;
}

CXResultEnum AttributedStringChunk::draw(render::Graphics* graphics, const math::Transform2D& transform) {
  if (graphics == nullptr || graphics->mFont == nullptr) return CX_OK;
  // Text commands take a full 2D transform through their scaled form.
  auto command = graphics->DrawText(text).Align(0, 2).Scale(1.0f);
  command.GetTransform() = transform;
  return CX_OK;
}

AttributedImageChunk::AttributedImageChunk(render::Image* icon) : image(icon) {
  if (image != nullptr) width = static_cast<float>(image->GetWidth());
}

CXResultEnum AttributedImageChunk::draw(render::Graphics* graphics, const math::Transform2D& transform) {
  if (graphics == nullptr || image == nullptr) return CX_OK;
  graphics->DrawImage(image).Align(0, 2).Transform(transform);
  return CX_OK;
}

AttributedString::~AttributedString() { clearChunks(); }

void AttributedString::clearChunks() {
  while (!chunks.empty()) {
    delete chunks.front();
    chunks.erase(chunks.begin());
  }
}

void AttributedString::setIcon(char16_t character, render::Image* image) { icons[character] = image; }

// With "$" set as an icon, "5$ now" becomes the run "5", the picture and the run " now".
void AttributedString::build() {
  clearChunks();
  // Without a font the text runs measure 0 wide; the caller assigns one first.
  auto* f = static_cast<render::Font*>(font.Get());
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // find leaves the map as it is; operator[] would add an empty icon for each plain character.
    auto icon = icons.find(text[i]);
    if (icon == icons.end()) continue;
    if (i > start) chunks.push_back(new AttributedStringChunk(text.substr(start, i - start), f));
    chunks.push_back(new AttributedImageChunk(icon->second));
    start = i + 1;
  }
  // The rest is added even when empty, as after a final icon, so a built line has at least one
  // chunk.
  chunks.push_back(new AttributedStringChunk(text.substr(start), f));
}

// At scale 1, chunks 20, 16 and 24 wide total 60 and start at -30, -10 and 6.
CXResultEnum AttributedString::draw(render::Graphics* graphics, const math::Transform2D& transform) {
  float total = 0.0f;
  for (const AttributedChunk* c : chunks) total += c->width;
  float x = -0.5f * total * transform.GetScaleX();
  // Text chunks draw with the font set on the graphics, so it must be set before the loop.
  if (graphics != nullptr && font.Get() != nullptr) graphics->mFont = static_cast<render::Font*>(font.Get());
  for (AttributedChunk* c : chunks) {
    math::Transform2D placed = transform;
    placed.Translate(x, 0.0f);
    c->draw(graphics, placed);
    x += c->width;
  }
  return CX_OK;
}
